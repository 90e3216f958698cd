#pragma once
// A telephone modem on the master side of a pseudo-terminal pair: it records the
// commands the service writes, answers "OK" and announces calls on request.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class ModemSimulator : public QObject {
  Q_OBJECT
 public:
  ModemSimulator();
  ~ModemSimulator() override;

  bool ok() const { return master_ >= 0; }
  // The slave device path, the name the service opens.
  QString portName() const { return slaveName_; }
  // Bytes the service wrote so far.
  const QByteArray& received() const { return received_; }
  void send(const QByteArray& bytes);
  // Answer each command with "OK", as a real modem does.
  void setAnswerCommands(bool on) { answer_ = on; }
  // Closes the master side: the slave's reads start failing, as with a pulled cable.
  void hangUp();

 signals:
  void commandReceived();

 private:
  void onReadable();
  int master_ = -1;
  int slave_ = -1;
  QString slaveName_;
  QByteArray received_;
  bool answer_ = false;
  QSocketNotifier* notifier_ = nullptr;
};
