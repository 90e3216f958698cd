#include "backend/gateway/server.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtConcurrent>

#include "backend/gateway/auth_handler.h"
#include "backend/gateway/functions_handler.h"
#include "backend/gateway/realtime.h"
#include "backend/gateway/rest_handler.h"
#include "backend/gateway/storage_handler.h"

namespace kestrio::gateway {

namespace {

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Status";
  }
}

std::string methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    default:
      return "UNKNOWN";
  }
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0 &&
         (s.size() == prefix.size() || s[prefix.size()] == '/');
}

}  // namespace

HttpResponse routeRequest(Gateway& gw, const HttpRequest& req) {
  if (req.body.size() > gw.config().maxBodyBytes) return postgrestError(413, "PGRST413", "Payload too large");
  if (req.method == "OPTIONS") {
    HttpResponse r = HttpResponse::empty(204);
    r.setHeader("Access-Control-Allow-Origin", "*");
    r.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, PUT, DELETE, HEAD, OPTIONS");
    r.setHeader("Access-Control-Allow-Headers", "*");
    return r;
  }
  try {
    if (startsWith(req.path, "/rest/v1")) return handleRest(gw, req);
    if (startsWith(req.path, "/auth/v1")) return handleAuth(gw, req);
    if (startsWith(req.path, "/storage/v1")) return handleStorage(gw, req);
    if (startsWith(req.path, "/functions/v1")) return handleFunctions(gw, req);
  } catch (const std::exception&) {
    // A handler bug must not take the gateway down or leak a trace to the caller.
    return postgrestError(500, "PGRST000", "Internal gateway error");
  }
  return HttpResponse::json(404, Json{{"message", "no Route matched with those values"}});
}

QByteArray serializeResponse(const HttpResponse& r, bool head) {
  QByteArray out;
  out.reserve(256 + r.body.size());
  out += "HTTP/1.1 " + QByteArray::number(r.status) + " " + reason(r.status) + "\r\n";
  bool hasType = false;
  for (const auto& [k, v] : r.headers) {
    out += QByteArray::fromStdString(k) + ": " + QByteArray::fromStdString(v) + "\r\n";
    if (k == "Content-Type") hasType = true;
  }
  if (!hasType && !r.body.isEmpty()) out += "Content-Type: application/octet-stream\r\n";
  if (r.status != 204) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
  out += "\r\n";
  if (!head && r.status != 204) out += r.body;
  return out;
}

HttpServer::HttpServer(Gateway& gw, Realtime* realtime, int threads, QObject* parent)
    : QAbstractHttpServer(parent), gw_(gw), realtime_(realtime) {
  pool_.setMaxThreadCount(threads);
  pool_.setExpiryTimeout(-1);
}

HttpServer::~HttpServer() { pool_.waitForDone(); }

FrontDoor::FrontDoor(HttpServer& http, Realtime* realtime, QObject* parent)
    : QTcpServer(parent), ws_("kestrio-backend", QWebSocketServer::NonSecureMode), realtime_(realtime) {
  http.bind(&handoff_);
  connect(this, &QTcpServer::newConnection, this, &FrontDoor::onConnection);
  connect(&ws_, &QWebSocketServer::newConnection, this, [this]() {
    while (ws_.hasPendingConnections()) {
      std::unique_ptr<QWebSocket> ws(ws_.nextPendingConnection());
      if (!ws) continue;
      if (realtime_) {
        realtime_->accept(std::move(ws));
      } else {
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "realtime is not available");
      }
    }
  });
}

void FrontDoor::onConnection() {
  while (hasPendingConnections()) {
    QTcpSocket* s = nextPendingConnection();
    connect(s, &QTcpSocket::readyRead, this, [this, s]() { inspect(s); });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // A connection that never sends a request head is dropped.
    QTimer::singleShot(15000, s, [s]() {
      if (!s->property("kestrio_routed").toBool()) s->abort();
    });
  }
}

void FrontDoor::inspect(QTcpSocket* s) {
  if (s->property("kestrio_routed").toBool()) return;
  QByteArray head = s->peek(16384);
  int end = head.indexOf("\r\n\r\n");
  if (end < 0 && head.size() < 16384) return;  // wait for the rest of the head
  s->setProperty("kestrio_routed", true);
  disconnect(s, &QTcpSocket::readyRead, this, nullptr);
  disconnect(s, &QTcpSocket::disconnected, s, nullptr);
  bool upgrade = false;
  for (const QByteArray& line : head.left(end < 0 ? head.size() : end).split('\n')) {
    int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "upgrade" &&
        line.mid(colon + 1).trimmed().toLower() == "websocket")
      upgrade = true;
  }
  if (upgrade) {
    ws_.handleConnection(s);
  } else {
    handoff_.give(s);
  }
  // The new owner listens for readyRead from now on; the head is already waiting.
  emit s->readyRead();
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  HttpRequest req;
  req.method = methodName(request.method());
  QUrl url = request.url();
  req.path = url.path(QUrl::FullyDecoded).toStdString();
  req.query = decodeQueryString(url.query(QUrl::FullyEncoded).toLatin1());
  for (const auto& [k, v] : request.headers()) {
    std::string key = k.toLower().toStdString();
    auto it = req.headers.find(key);
    if (it == req.headers.end())
      req.headers[key] = v.toStdString();
    else
      it->second += ", " + v.toStdString();
  }
  req.body = request.body();
  bool close = QByteArray::fromStdString(req.header("connection")).toLower() == "close";
  bool head = req.method == "HEAD";
  SocketQueue& q = queues_[socket];
  if (q.next == 0 && q.nextToWrite == 0 && q.ready.empty()) {
    connect(socket, &QObject::destroyed, this, [this, socket]() { queues_.remove(socket); });
  }
  quint64 seq = q.next++;
  QPointer<QTcpSocket> guard(socket);
  Gateway* gw = &gw_;
  QtConcurrent::run(&pool_, [gw, req = std::move(req)]() {
    return routeRequest(*gw, req);
  }).then(this, [this, guard, seq, close, head](HttpResponse r) {
    deliver(guard, seq, serializeResponse(r, head), close);
  });
  return true;
}

void HttpServer::deliver(QPointer<QTcpSocket> socket, quint64 seq, QByteArray bytes, bool close) {
  if (!socket) return;
  auto it = queues_.find(socket.data());
  if (it == queues_.end()) return;
  SocketQueue& q = it.value();
  q.ready[seq] = {std::move(bytes), close};
  while (!q.ready.empty() && q.ready.begin()->first == q.nextToWrite) {
    auto [data, closeAfter] = std::move(q.ready.begin()->second);
    q.ready.erase(q.ready.begin());
    ++q.nextToWrite;
    socket->write(data);
    if (closeAfter) {
      socket->disconnectFromHost();
      return;
    }
  }
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  (void)request;
  socket->write(
      serializeResponse(HttpResponse::json(404, Json{{"message", "no Route matched with those values"}}), false));
}

}  // namespace kestrio::gateway
