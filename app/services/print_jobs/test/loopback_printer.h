#pragma once
// A network printer on loopback for tests: listens on a free port and keeps the bytes
// of each connection once the sender closes it. The demo printer runs it on a fixed
// port and hands each job on instead of keeping it.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <vector>

namespace kestrio::testing {

class LoopbackPrinter : public QObject {
 public:
  // Port 0 picks a free one.
  explicit LoopbackPrinter(quint16 port = 0);
  bool listening() const { return server_.isListening(); }
  QString errorString() const { return server_.errorString(); }
  quint16 port() const { return server_.serverPort(); }
  // Receives each job as its connection closes; while it is set, prints() stays empty.
  std::function<void(const QByteArray&)> onPrint;
  // One entry per closed connection, in the order they closed.
  const std::vector<QByteArray>& prints() const { return prints_; }

  // A loopback port nobody listens on, that a printer can start on again later: outside
  // the range the kernel gives connections' local ends.
  static quint16 closedPort();

  // Stops listening once this many connections came in, so later ones are refused: a
  // printer that went off in the middle of a job of several tickets.
  void refuseAfter(int connections) { refuseAfter_ = connections; }

 private:
  QTcpServer server_;
  std::vector<QByteArray> prints_;
  int accepted_ = 0;
  int refuseAfter_ = -1;
};

}  // namespace kestrio::testing
