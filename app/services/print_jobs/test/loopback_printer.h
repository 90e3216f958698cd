#pragma once
// A network printer on loopback for tests: listens on a free port and keeps the bytes
// of each connection once the sender closes it.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <vector>

namespace kestrio::testing {

class LoopbackPrinter : public QObject {
 public:
  LoopbackPrinter();
  quint16 port() const { return server_.serverPort(); }
  // One entry per closed connection, in the order they closed.
  const std::vector<QByteArray>& prints() const { return prints_; }

  // A loopback port nobody listens on.
  static quint16 closedPort();

 private:
  QTcpServer server_;
  std::vector<QByteArray> prints_;
};

}  // namespace kestrio::testing
