#pragma once
// A raw connection to a server under test, for requests the HTTP client would send whole
// or not at all (a body in pieces, a head and then nothing), optionally from another
// loopback address (127.0.0.2 and up reach a server on 127.0.0.1), and the memory of the
// server's process.
#include <QByteArray>
#include <QString>
#include <QTcpSocket>

namespace kestrio::backend::testing {

class RawConnection {
 public:
  // To the server at url ("http://127.0.0.1:<port>"; the harness's gateway when empty),
  // from the loopback address from (the usual one when empty).
  explicit RawConnection(const QString& url = {}, const QString& from = {});
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  bool send(const QByteArray& bytes);
  // The answer's head and body, once whole (or what came before the timeout); from
  // skips the bytes of earlier answers.
  QByteArray answer(int timeoutMs = 5000, qsizetype from = 0);
  // What has come so far, without waiting for more.
  QByteArray poll();
  // Whether the server closed the connection within timeoutMs (what it sent is kept; 1
  // looks once).
  bool closedByServer(int timeoutMs);
  QTcpSocket& socket() { return socket_; }

 private:
  QTcpSocket socket_;
  QByteArray got_;
};

// A POST head with the service key and the given framing lines ("Content-Length: 5").
QByteArray serviceRequestHead(const QString& path, const QByteArray& framing);

// The resident memory of a process in kB, from its /proc entry; -1 when it cannot be read.
long long processMemoryKb(int pid);

}  // namespace kestrio::backend::testing
