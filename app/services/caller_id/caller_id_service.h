#pragma once
// Reads caller-ID announcements from a telephone modem on a serial port, keeps the
// last 100 calls and reports calls, the running state and the raw modem text.
// One object serves the whole process; its owner hands it to the overlay, the
// history dialog and the hardware panel.
#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "app/services/caller_id/caller_id_data.h"
#include "app/services/caller_id/caller_id_port.h"

class QTimer;

namespace kestrio {

class CallerIdService : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds modemPause{500};
    std::chrono::milliseconds pollInterval{100};
    CallerIdPortFactory makePort;  // empty: the serial port
  };
  static constexpr int kHistoryLimit = 100;
  static constexpr int kMaxReadErrors = 10;
  static constexpr int kMaxReadBytes = 256;
  static inline const QString kSampleNumber = QStringLiteral("5551234567");

  explicit CallerIdService(QObject* parent = nullptr);
  CallerIdService(Options options, QObject* parent = nullptr);
  ~CallerIdService() override;

  // Opens the port, resets the modem, turns on caller-ID reports and starts polling.
  // True at once when already running on that port. Starts run one after another.
  QCoro::Task<bool> start(QString port);
  // Stops polling and closes the port; safe when stopped.
  void stop();
  // Writes "AT\r" while running; the reply only shows as raw data.
  void sendTestCommand();

  QList<CallerIdData> history() const { return history_; }
  void clearHistory() { history_.clear(); }
  void addSampleCall();

  bool isRunning() const { return running_; }
  std::optional<QString> currentPort() const { return currentPort_; }
  int readErrorCount() const { return readErrorCount_; }

  // The system's serial ports that can be opened now, scanned off the UI thread.
  static QCoro::Task<QStringList> getAvailablePortsAsync();

 signals:
  void callReceived(const kestrio::CallerIdData& call);
  void statusChanged(bool running);
  void rawDataReceived(const QString& chunk);
  void startSettled();

 private:
  void writeData(const QByteArray& bytes);
  void readData();
  void processLine(const QString& line);
  void pushHistory(CallerIdData call);

  Options options_;
  std::unique_ptr<CallerIdPort> port_;
  QTimer* pollTimer_ = nullptr;
  QString lineBuffer_;
  std::optional<QString> currentPort_;
  bool running_ = false;
  bool starting_ = false;
  quint64 generation_ = 0;  // bumped by stop(), so a start cut short by it gives up
  int readErrorCount_ = 0;
  QList<CallerIdData> history_;
};

}  // namespace kestrio
