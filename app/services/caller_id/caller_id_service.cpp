/*
 * Drives a modem through a CallerIdPort and turns its text into calls. start() opens the port and
 * sends two commands, then a timer calls readData(), which hands the text to takeLines() and each
 * finished line to processLine(). A line that yields a number goes into the history and out as
 * callReceived. The methods share generation_: stop() raises it, and start() and readData()
 * compare it with a saved copy to learn that their run has ended.
 */
#include "app/services/caller_id/caller_id_service.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <QCollator>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

#include "app/services/caller_id/caller_id_parser.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("CallerIdService");
}

CallerIdService::CallerIdService(QObject* parent) : CallerIdService(Options{}, parent) {}

CallerIdService::CallerIdService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), pollTimer_(new QTimer(this)) {
  qRegisterMetaType<CallerIdData>();
  if (!options_.makePort) options_.makePort = makeSerialCallerIdPort;
  pollTimer_->setInterval(options_.pollInterval);
  connect(pollTimer_, &QTimer::timeout, this, &CallerIdService::readData);
}

CallerIdService::~CallerIdService() {
  // Does not go through stop(), so no statusChanged goes out while the object is being destroyed.
  pollTimer_->stop();
  if (port_) port_->close();
}

QCoro::Task<bool> CallerIdService::start(QString port) {
  // Turns null if the service is deleted while this coroutine is suspended, so it is tested after
  // each co_await before a member is touched.
  QPointer<CallerIdService> self(this);
  // Overlay, history dialog and hardware panel each start on their own; one at a
  // time keeps a second start from reopening a port the first is still setting up.
  while (starting_) {
    co_await qCoro(this, &CallerIdService::startSettled);
    if (!self) co_return false;
  }
  if (running_ && currentPort_ == port) co_return true;

  starting_ = true;
  // Its destructor runs on each co_return below, failures included. The flag is cleared before the
  // signal because a waiting start tests it again on waking.
  struct Settle {
    QPointer<CallerIdService> s;
    ~Settle() {
      if (s) {
        s->starting_ = false;
        emit s->startSettled();
      }
    }
  } settle{self};

  stop();
  // Saved after stop(), which raises the counter itself; a copy taken earlier would never match
  // and each start would give up.
  const quint64 generation = generation_;
  port_ = options_.makePort();
  int code = 0;
  switch (port_->open(port, &code)) {
    case CallerIdPort::OpenStep::ok:
      break;
    case CallerIdPort::OpenStep::open:
      logw(kTag, QStringLiteral("CallerID: Failed to open %1, error: %2").arg(port).arg(code));
      port_.reset();
      co_return false;
    case CallerIdPort::OpenStep::getState:
      logw(kTag, QStringLiteral("CallerID: Failed to get comm state"));
      port_.reset();
      co_return false;
    case CallerIdPort::OpenStep::setState:
      logw(kTag, QStringLiteral("CallerID: Failed to set comm state"));
      port_.reset();
      co_return false;
  }

  writeData("ATZ\r");
  // The modem's reply is not checked; a fixed pause separates the two commands.
  co_await QCoro::sleepFor(options_.modemPause);
  if (!self) co_return false;
  if (generation != generation_) co_return false;  // stopped meanwhile
  writeData("AT+VCID=1\r");
  co_await QCoro::sleepFor(options_.modemPause);
  if (!self) co_return false;
  if (generation != generation_) co_return false;

  lineBuffer_.clear();
  readErrorCount_ = 0;
  pollTimer_->start();
  currentPort_ = port;
  running_ = true;
  emit statusChanged(true);
  logi(kTag, QStringLiteral("CallerID: Started on %1").arg(port));
  co_return true;
}

void CallerIdService::stop() {
  // Saved before the reset below, so that statusChanged(false) goes out just for a run that had
  // really begun.
  const bool wasRunning = running_;
  ++generation_;
  running_ = false;
  currentPort_.reset();
  readErrorCount_ = 0;
  pollTimer_->stop();
  if (port_) {
    port_->close();
    port_.reset();
  }
  lineBuffer_.clear();
  if (wasRunning) emit statusChanged(false);
  logi(kTag, QStringLiteral("CallerID: Stopped"));
}

void CallerIdService::sendTestCommand() {
  if (running_ && port_ && port_->isOpen()) writeData("AT\r");
}

void CallerIdService::addSampleCall() {
  pushHistory(CallerIdData{kSampleNumber, QStringLiteral("Sample Customer"), QDateTime::currentDateTime()});
}

void CallerIdService::writeData(const QByteArray& bytes) {
  if (port_ && port_->isOpen()) port_->write(bytes);
}

void CallerIdService::readData() {
  if (!port_ || !port_->isOpen()) return;
  const qint64 waiting = port_->waiting();
  if (waiting < 0) {
    // Counts failures in a row, since a good poll resets it. The ninth leaves 9 and polling goes
    // on; the tenth reaches 10 and stops, after about one second at the default 100 ms interval.
    if (++readErrorCount_ >= kMaxReadErrors) {
      loge(kTag, QStringLiteral("CallerID: Too many read errors (%1), port may be disconnected. Stopping.")
                     .arg(readErrorCount_));
      stop();
    }
    return;
  }
  readErrorCount_ = 0;
  if (waiting == 0) return;
  // With 300 bytes waiting, 256 are taken now and 44 are left for the next poll.
  const QByteArray bytes = port_->read(std::min<qint64>(waiting, kMaxReadBytes));
  if (bytes.isEmpty()) return;
  // Latin-1 maps each byte to one character, so the end of a read cannot cut a character in two.
  const QString chunk = QString::fromLatin1(bytes);
  emit rawDataReceived(chunk);
  const quint64 generation = generation_;
  for (const QString& line : caller_id::takeLines(lineBuffer_, chunk)) {
    if (generation != generation_) return;  // a listener stopped the service
    processLine(line);
  }
}

void CallerIdService::processLine(const QString& line) {
  if (line.isEmpty()) return;
  logd(kTag, QStringLiteral("CallerID raw: %1").arg(line));
  const auto number = caller_id::parseCallerIdLine(line);
  if (!number) return;
  CallerIdData call{*number, std::nullopt, QDateTime::currentDateTime()};
  logd(kTag, QStringLiteral("CallerID parsed: %1").arg(call.toText()));
  // Stored before the signal, so a listener that reads history() finds this call at the front.
  pushHistory(call);
  emit callReceived(call);
}

void CallerIdService::pushHistory(CallerIdData call) {
  history_.prepend(std::move(call));
  while (history_.size() > kHistoryLimit) history_.removeLast();
}

QCoro::Task<QStringList> CallerIdService::getAvailablePortsAsync() {
  // Runs on a pool thread and captures nothing, so it needs no service object. QSerialPort opens
  // ports exclusively, so one already in use fails the probe and is left out.
  QStringList names = co_await QtConcurrent::run([] {
    QStringList found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
      QSerialPort probe(info);
      if (probe.open(QIODevice::ReadWrite)) {
        found << info.portName();
        probe.close();
      }
    }
    return found;
  });
  QCollator collator;
  // Compares digit runs as numbers, which puts COM2 before COM10.
  collator.setNumericMode(true);
  std::sort(names.begin(), names.end(), collator);
  co_return names;
}

}  // namespace kestrio
