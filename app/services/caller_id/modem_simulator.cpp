/*
 * Plays a modem on the master end of a pseudo-terminal while the service opens the slave end by
 * name. A socket notifier calls onReadable(), which records what was written and can answer it.
 * The object holds a slave descriptor of its own until hangUp(), so the line stays up between two
 * opens by the service.
 */
#include "app/services/caller_id/modem_simulator.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <QSocketNotifier>

ModemSimulator::ModemSimulator() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  slaveName_ = QString::fromLocal8Bit(name);
  // Raw line: no echo of what we announce, no newline translation.
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  // onReadable() reads until nothing is left, and a blocking read would hang there.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ModemSimulator::onReadable);
}

ModemSimulator::~ModemSimulator() {
  hangUp();
  if (slave_ >= 0) ::close(slave_);
}

void ModemSimulator::send(const QByteArray& bytes) {
  if (master_ >= 0) (void)::write(master_, bytes.constData(), bytes.size());
}

void ModemSimulator::hangUp() {
  if (master_ < 0) return;
  // Deleted before the descriptor is closed, so it never watches a closed one.
  delete notifier_;
  notifier_ = nullptr;
  ::close(master_);
  master_ = -1;
  // Our own slave descriptor would keep the line up; drop it too.
  if (slave_ >= 0) {
    ::close(slave_);
    slave_ = -1;
  }
}

void ModemSimulator::onReadable() {
  char buf[256];
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    received_.append(buf, n);
    any = true;
  }
  if (!any) return;
  if (answer_ && received_.endsWith('\r')) send("\r\nOK\r\n");
  emit commandReceived();
}
