/*
 * Accepts loopback connections, gathers the bytes of each socket until a full request is there,
 * records it, asks the handler for a response and writes that out after its delay. The list of
 * requests and the handler are shared by the connections. The work is done in socket and timer
 * callbacks, so a test gets its answers only while the event loop is spinning.
 */
#include "app/platform/supabase/test/fake_http_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace kestrio::supabase::testing {

FakeHttpServer::FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
  // Port 0 lets the system pick a free port; url() reads back the one it got.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &FakeHttpServer::onConnection);
}

QString FakeHttpServer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

int FakeHttpServer::countPath(const QByteArray& path) const {
  int n = 0;
  for (const auto& request : requests_) n += request.path() == path ? 1 : 0;
  return n;
}

void FakeHttpServer::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      int end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      RecordedRequest request;
      QList<QByteArray> lines = buffer->left(end).split('\n');
      QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        int colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      qsizetype length = request.headers.value("content-length", "0").toLongLong();
      // The body may arrive after the headers: with the blank line found at 40 and a
      // Content-Length of 5, nothing is recorded until 49 bytes are in. Until then each readyRead
      // parses again from the start of the buffer.
      if (buffer->size() < end + 4 + length) return;
      request.body = buffer->mid(end + 4, length);
      buffer->clear();
      requests_.append(request);
      FakeResponse response = handler_(request);
      QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
      for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
      const qsizetype announced = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
      out += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
      if (request.method != "HEAD") out += response.body;
      // The socket is the timer's context, so a delayed answer is dropped if the client has gone
      // and the socket is already deleted.
      QTimer::singleShot(response.delayMs, socket, [socket, out] {
        socket->write(out);
        socket->disconnectFromHost();
      });
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace kestrio::supabase::testing
