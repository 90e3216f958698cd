#pragma once
// Blocking HTTP and WebSocket helpers for the gateway tests: real requests over
// loopback, waited for with a local event loop.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <memory>

#include "kestrio/json.h"

namespace kestrio::backend::testing {

struct Reply {
  int status = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  Json json() const;
  QByteArray header(const QByteArray& name) const;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// method "GET", "POST", ...; path with query, already percent-encoded where needed.
Reply request(const QString& base, const QByteArray& method, const QString& path, const QByteArray& body = {},
              const Headers& headers = {}, int timeoutMs = 10000);

// The same over a connection made from the local address `source` ("127.0.0.2": every
// 127.x address reaches a loopback server on Linux), so the server sees another client.
Reply requestFrom(const QString& source, const QString& base, const QByteArray& method, const QString& path,
                  const QByteArray& body = {}, const Headers& headers = {}, int timeoutMs = 10000);

// A WebSocket client that keeps every text message it receives.
class WsClient {
 public:
  explicit WsClient(const QString& url);
  ~WsClient();
  bool connected() const;
  void send(const Json& msg);
  // Waits until a message matching pred arrives (taking it from the queue), or times out.
  Json waitFor(const std::function<bool(const Json&)>& pred, int timeoutMs = 5000);
  // Messages received so far and not yet taken.
  std::vector<Json> drain(int settleMs = 0);
  void close();
  // Drops the connection without the closing handshake (for tests with many sockets).
  void abort();

 private:
  std::unique_ptr<QWebSocket> ws_;
  std::vector<Json> inbox_;
};

}  // namespace kestrio::backend::testing
