/*
 * Accepts connections through Qt signals, gathers each one's bytes until it closes, and then
 * passes them to onPrint or stores them. Nothing is received unless the owner's event loop runs.
 */
#include "app/services/print_jobs/test/loopback_printer.h"

#include <QTcpSocket>
#include <memory>

#include "common/testing/free_port.h"

namespace kestrio::testing {

LoopbackPrinter::LoopbackPrinter(quint16 port) {
  server_.listen(QHostAddress::LocalHost, port);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      // The default of -1 never matches the count; with refuseAfter(2) the second connection is
      // still served.
      if (++accepted_ == refuseAfter_) server_.close();
      auto received = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::readyRead, socket, [socket, received] { *received += socket->readAll(); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
        *received += socket->readAll();
        if (onPrint)
          onPrint(*received);
        else
          prints_.push_back(*received);
        // Deleting the socket directly would destroy it inside its own signal.
        socket->deleteLater();
      });
    }
  });
}

quint16 LoopbackPrinter::closedPort() { return static_cast<quint16>(testing::freeLoopbackPort()); }

}  // namespace kestrio::testing
