#pragma once
// The serial line under the caller-ID service. The real one is a QSerialPort; tests
// can put a scripted one in its place.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kestrio {

class CallerIdPort {
 public:
  enum class OpenStep { ok, open, getState, setState };
  virtual ~CallerIdPort() = default;
  // Opens the port and sets 9600 baud, 8 data bits, no parity, one stop bit.
  // On failure says which step failed and the system's error code.
  virtual OpenStep open(const QString& name, int* errorCode) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Bytes waiting to be read, or -1 when the port reports a failure.
  virtual qint64 waiting() = 0;
  virtual QByteArray read(qint64 maxBytes) = 0;
  virtual void write(const QByteArray& bytes) = 0;
};

using CallerIdPortFactory = std::function<std::unique_ptr<CallerIdPort>()>;

// The QSerialPort-backed port. Port names are the system's own ("ttyUSB0",
// "ttyS0") or a device path.
std::unique_ptr<CallerIdPort> makeSerialCallerIdPort();

}  // namespace kestrio
