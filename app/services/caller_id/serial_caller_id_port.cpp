/*
 * Implements CallerIdPort on top of QSerialPort and offers it through a factory function. open()
 * reports the step that failed, and waiting() turns the port's error state into -1, the value the
 * polling service counts as a failed read.
 */
#include <QSerialPort>

#include "app/services/caller_id/caller_id_port.h"

namespace kestrio {
namespace {

class SerialCallerIdPort final : public CallerIdPort {
 public:
  OpenStep open(const QString& name, int* errorCode) override {
    // Closing and clearing first lets the object be opened again without an old error showing up
    // in the next poll.
    port_.close();
    port_.clearError();
    port_.setPortName(name);
    if (!port_.open(QIODevice::ReadWrite)) {
      *errorCode = static_cast<int>(port_.error());
      return OpenStep::open;
    }
    const bool set = port_.setBaudRate(QSerialPort::Baud9600) && port_.setDataBits(QSerialPort::Data8) &&
                     port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop);
    // The port is already open at this point, so it is closed again before the failure is
    // returned.
    if (!set) {
      *errorCode = static_cast<int>(port_.error());
      port_.close();
      return OpenStep::setState;
    }
    *errorCode = 0;
    return OpenStep::ok;
  }

  void close() override { port_.close(); }
  bool isOpen() const override { return port_.isOpen(); }

  qint64 waiting() override {
    if (!port_.isOpen()) return -1;
    switch (port_.error()) {
      case QSerialPort::NoError:
      // A timeout is not a fault, so the bytes waiting are still reported.
      case QSerialPort::TimeoutError:
        return port_.bytesAvailable();
      case QSerialPort::ResourceError:
        // The device went away: it stays failed, so every later poll counts too.
        return -1;
      default:
        // Cleared so that one passing error costs one failed poll and the next can succeed.
        port_.clearError();
        return -1;
    }
  }

  QByteArray read(qint64 maxBytes) override { return port_.read(maxBytes); }
  void write(const QByteArray& bytes) override { port_.write(bytes); }

 private:
  QSerialPort port_;
};

}  // namespace

std::unique_ptr<CallerIdPort> makeSerialCallerIdPort() { return std::make_unique<SerialCallerIdPort>(); }

}  // namespace kestrio
