#include "backend/gateway/server.h"
#include "backend/gateway/response_compression.h"

#include <sys/socket.h>

#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include "backend/gateway/auth_handler.h"
#include "backend/gateway/client_address.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/functions_handler.h"
#include "backend/gateway/instagram.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/guest_payments.h"
#include "backend/gateway/guest_site.h"
#include "backend/gateway/request_head.h"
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
    case 304:
      return "Not Modified";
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
    case 431:
      return "Request Header Fields Too Large";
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

// The gateway's own counters, for the service key only.
HttpResponse debugStats(Gateway& gw, const HttpRequest& req) {
  if (auto e = gw.checkApiKey(req)) return *e;
  Caller caller;
  if (auto e = gw.resolveCaller(req, &caller)) return *e;
  if (caller.role != "service_role") return postgrestError(403, "42501", "The debug stats need the service key");
  return HttpResponse::json(200, gw.debugStats());
}

constexpr int kHeadTimeoutMs = 15000;
// A function other than the guest order's reads a small JSON body.
constexpr qsizetype kFunctionBodyLimit = 256 * 1024;
// How long a refused connection's further bytes are read and dropped before it is cut.
constexpr int kRefusedDrainMs = 5000;

bool guestOrderPath(const std::string& path) {
  return path == "/functions/v1/guest-order" || path == "/functions/v1/guest-order-quote" ||
         path == "/rest/v1/rpc/submit_online_order" || path == "/rest/v1/rpc/quote_online_order";
}

HttpResponse tooLarge(const std::string& path) {
  return postgrestError(413, "PGRST413", guestOrderPath(path) ? kGuestOrderTooLarge : "Payload too large");
}

// Past a budget of the bodies in flight: the server's, or this address's share of it.
HttpResponse overBudget(BodyBudget::Take t) {
  HttpResponse r = t == BodyBudget::Take::AddressFull
                       ? postgrestError(429, "PGRST429", "Too many request bodies are on their way from this address")
                       : postgrestError(503, "PGRST503", "Too many request bodies are on their way: try again shortly");
  r.setHeader("Retry-After", "1");
  return r;
}

std::string peerOf(QTcpSocket* socket) { return socket->peerAddress().toString().toStdString(); }

// An answer almost always fits the socket's send buffer: written straight to it, it
// costs one system call instead of arming and disarming a write notifier around a
// buffered write. What does not fit goes through the socket's own buffer.
void writeNow(QTcpSocket* socket, const QByteArray& bytes) {
  qsizetype sent = 0;
  if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
    const ssize_t n = ::send(static_cast<int>(socket->socketDescriptor()), bytes.constData(),
                             static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent = n;
  }
  if (sent < bytes.size()) socket->write(bytes.constData() + sent, bytes.size() - sent);
}

}  // namespace

qsizetype requestBodyBound(const GatewayConfig& cfg, const std::string& path) {
  if (guestOrderPath(path)) return static_cast<qsizetype>(kGuestOrderBodyLimit);
  if (startsWith(path, "/functions/v1")) return std::min(kFunctionBodyLimit, cfg.maxBodyBytes);
  return cfg.maxBodyBytes;
}

HttpResponse routeRequest(Gateway& gw, const HttpRequest& req) {
  if (req.body.size() > requestBodyBound(gw.config(), req.path)) return tooLarge(req.path);
  if (req.method == "OPTIONS") {
    HttpResponse r = HttpResponse::empty(204);
    r.setHeader("Access-Control-Allow-Origin", "*");
    r.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, PUT, DELETE, HEAD, OPTIONS");
    // "*" alone does not cover Authorization, which a function call carries.
    r.setHeader("Access-Control-Allow-Headers", "authorization, apikey, content-type, x-client-info, *");
    return r;
  }
  const GatewayConfig& cfg = gw.config();
  try {
    if (cfg.servesFunctions) {
      if (startsWith(req.path, "/functions/v1")) {
        // Guest pages served from elsewhere (the project's site) call a functions server
        // across origins.
        HttpResponse r = handleFunctions(gw, req);
        r.setHeader("Access-Control-Allow-Origin", "*");
        return r;
      }
      // A receipt's link beside a hosted project names this server, which reads the PDF
      // from the project's storage.
      if (!cfg.servesProject && (req.method == "GET" || req.method == "HEAD") && req.path.rfind("/receipt/", 0) == 0)
        return serveReceipt(gw, req);
      // The local hosted checkout page settles on one press: only where the local card
      // stand-ins are on.
      if (startsWith(req.path, "/checkout") && (req.method == "GET" || req.method == "POST")) {
        if (!cfg.localPayments) return HttpResponse::json(503, Json{{"message", kNoCardGateway}});
        return handleCheckoutPage(gw, req);
      }
    }
    if (!cfg.servesProject) return HttpResponse::json(404, Json{{"message", "no Route matched with those values"}});
    if (req.path == "/debug/v1/stats") return debugStats(gw, req);
    // The project's API answers pages of any origin, as a hosted project's does: the
    // guest site may be on a static host of its own.
    const auto api = [](HttpResponse r) {
      r.setHeader("Access-Control-Allow-Origin", "*");
      r.setHeader("Access-Control-Expose-Headers", "Content-Range, Content-Location, Location, Preference-Applied");
      return r;
    };
    if (startsWith(req.path, "/rest/v1")) return api(handleRest(gw, req));
    if (startsWith(req.path, "/auth/v1")) return api(handleAuth(gw, req));
    if (startsWith(req.path, "/storage/v1")) return api(handleStorage(gw, req));
    // The local stand-in of the Facebook login dialog, for Instagram's Connect.
    if (req.path == "/v21.0/dialog/oauth" && req.method == "GET") return handleInstagramLoginPage(gw, req);
    // The guest pages a phone's browser opens from a table's QR code or a receipt's link.
    if ((req.method == "GET" || req.method == "HEAD") &&
        (isGuestSitePath(req.path) || req.path.rfind(kGuestAssetsPrefix, 0) == 0))
      return serveGuestSite(gw, req);
    // A receipt's link from an e-mail or a text.
    if ((req.method == "GET" || req.method == "HEAD") && req.path.rfind("/receipt/", 0) == 0) return serveReceipt(gw, req);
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
  // 204 and 304 carry no body, nor its length.
  const bool bodiless = r.status == 204 || r.status == 304;
  if (!bodiless) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
  out += "\r\n";
  if (!head && !bodiless) out += r.body;
  return out;
}

void HttpServer::Handoff::give(QTcpSocket* s) {
  queue_.append(s);
  // Qt HttpServer listens for this signal, which only QTcpServer itself may emit
  // directly; through the meta-object it runs the same connections.
  QMetaObject::invokeMethod(this, "pendingConnectionAvailable", Qt::DirectConnection);
  emit newConnection();  // what Qt HttpServer listened for before Qt 6.4
}

HttpServer::HttpServer(Gateway& gw, QObject* parent) : QAbstractHttpServer(parent), gw_(gw) { bind(&handoff_); }

void HttpServer::adopt(QTcpSocket* socket) {
  QPointer<QTcpSocket> guard(socket);
  connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readPlain(socket); });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // The head is already waiting in the socket's buffer: no new readyRead would come.
  readPlain(socket);
  // Closed while it changed threads: no disconnected signal is left to end it.
  if (guard && guard->state() == QAbstractSocket::UnconnectedState) guard->deleteLater();
}

void HttpServer::readPlain(QTcpSocket* socket) {
  while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() > 0) {
    auto pending = pending_.find(socket);
    if (pending != pending_.end()) {
      if (!readBody(socket, pending->second)) return;
      continue;
    }
    const QByteArray bytes = socket->peek(std::min<qint64>(socket->bytesAvailable(), kPlainHeadLimit + kPlainBodyLimit));
    HttpRequest req;
    qsizetype used = 0;
    const PlainRead got = readPlainRequest(bytes, &req, &used);
    if (got == PlainRead::Incomplete) return;
    if (got == PlainRead::Request) {
      socket->skip(used);
      gw_.stats().plainRequests.fetch_add(1, std::memory_order_relaxed);
      answer(std::move(req), socket);
      continue;
    }
    // The head before the body: a body larger than its route takes is refused before a
    // byte of it is read, and a large or chunked one is read here, counted as it comes.
    RequestHead head;
    const HeadRead h = readRequestHead(bytes, &head);
    if (h == HeadRead::Incomplete) return;
    if (h == HeadRead::TooLong) {
      refuse(socket, postgrestError(431, "PGRST431", "Request head too large"));
      return;
    }
    if (head.malformed) {
      refuse(socket, postgrestError(400, "PGRST400", "Unreadable body framing"));
      return;
    }
    const qsizetype bound = requestBodyBound(gw_.config(), head.request.path);
    if (head.length > bound) {
      refuse(socket, tooLarge(head.request.path));
      return;
    }
    if (!head.chunked && head.length <= kPlainBodyLimit) {
      toQt(socket);
      return;
    }
    PendingBody body;
    body.hold = std::make_unique<BodyHold>(
        bodyBudget(), clientAddress(gw_.config().trustedProxies, peerOf(socket), head.request.header("x-forwarded-for")));
    // A stated body holds its whole length from the start: refused now, none of it is read.
    if (const BodyBudget::Take t = body.hold->holdTotal(head.chunked ? 0 : head.length); t != BodyBudget::Take::Taken) {
      refuse(socket, overBudget(t));
      return;
    }
    socket->skip(head.size);
    if (head.expectsContinue) writeNow(socket, "HTTP/1.1 100 Continue\r\n\r\n");
    body.request = std::move(head.request);
    body.bound = bound;
    body.chunked = head.chunked;
    body.left = head.chunked ? 0 : head.length;
    if (pending_.emplace(socket, std::move(body)).second)
      connect(socket, &QObject::destroyed, this, [this, socket]() { pending_.erase(socket); });
  }
}

bool HttpServer::readBody(QTcpSocket* socket, PendingBody& body) {
  // One line of the chunked framing, without its line end; false while it has not come.
  auto line = [&](QByteArray* out) {
    const QByteArray ahead = socket->peek(std::min<qint64>(socket->bytesAvailable(), 4096));
    const qsizetype nl = ahead.indexOf('\n');
    if (nl < 0) {
      if (ahead.size() >= 4096) refuse(socket, postgrestError(400, "PGRST400", "Unreadable chunk"));
      return false;
    }
    *out = ahead.left(nl).endsWith('\r') ? ahead.left(nl - 1) : ahead.left(nl);
    socket->skip(nl + 1);
    return true;
  };
  bool done = false;
  while (!done && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() > 0) {
    if (!body.chunked || body.stage == PendingBody::Data) {
      const qint64 n = std::min<qint64>(socket->bytesAvailable(), body.left);
      body.request.body += socket->read(n);
      body.left -= n;
      if (body.left > 0) continue;
      if (!body.chunked) done = true;
      body.stage = PendingBody::DataEnd;
      continue;
    }
    QByteArray text;
    if (!line(&text)) return false;
    if (body.stage == PendingBody::DataEnd) {
      if (!text.isEmpty()) {
        refuse(socket, postgrestError(400, "PGRST400", "Unreadable chunk"));
        return false;
      }
      body.stage = PendingBody::Size;
    } else if (body.stage == PendingBody::Size) {
      const QByteArray digits = text.left(text.indexOf(';') < 0 ? text.size() : text.indexOf(';')).trimmed();
      bool ok = !digits.isEmpty() && digits.size() <= 15;
      const long long size = ok ? digits.toLongLong(&ok, 16) : 0;
      if (!ok || size < 0) {
        refuse(socket, postgrestError(400, "PGRST400", "Unreadable chunk"));
        return false;
      }
      // Cut at the bound: a chunk that would carry the body past it is not read.
      if (body.request.body.size() + size > body.bound) {
        refuse(socket, tooLarge(body.request.path));
        return false;
      }
      if (const BodyBudget::Take t = body.hold->holdTotal(body.request.body.size() + size);
          t != BodyBudget::Take::Taken) {
        refuse(socket, overBudget(t));
        return false;
      }
      body.left = size;
      body.stage = size == 0 ? PendingBody::Trailer : PendingBody::Data;
    } else if (text.isEmpty()) {
      done = true;
    } else if ((body.trailer += text.size()) > kPlainHeadLimit) {
      refuse(socket, postgrestError(431, "PGRST431", "Request head too large"));
      return false;
    }
  }
  if (!done) return false;
  HttpRequest req = std::move(body.request);
  pending_.erase(socket);
  answer(std::move(req), socket);
  return true;
}

void HttpServer::refuse(QTcpSocket* socket, HttpResponse r) {
  pending_.erase(socket);
  qtReads_.erase(socket);
  disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
  r.setHeader("Connection", "close");
  writeNow(socket, serializeResponse(r, false));
  // Half-closed once the answer is out; what the client still sends is read and dropped,
  // so it reads the answer rather than a reset, and is cut after a while.
  const int fd = static_cast<int>(socket->socketDescriptor());
  auto closeOurSide = [socket, fd]() {
    if (socket->bytesToWrite() == 0 && fd >= 0) ::shutdown(fd, SHUT_WR);
  };
  if (socket->bytesToWrite() == 0)
    closeOurSide();
  else
    connect(socket, &QTcpSocket::bytesWritten, socket, closeOurSide);
  connect(socket, &QTcpSocket::readyRead, socket, [socket]() { socket->skip(socket->bytesAvailable()); });
  socket->skip(socket->bytesAvailable());
  QTimer::singleShot(kRefusedDrainMs, socket, [socket]() { socket->abort(); });
}

void HttpServer::toQt(QTcpSocket* socket) {
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
  // Qt HttpServer reads a body whole, whatever its size: connected ahead of it, this
  // reads each request's head as it comes and refuses the connection before a body past
  // its route's bound, or past the budget of bodies in flight, is buffered.
  const GatewayConfig& cfg = gw_.config();
  qtReads_[socket] = std::make_unique<QtRead>([&cfg](const std::string& path) { return requestBodyBound(cfg, path); });
  connect(socket, &QObject::destroyed, this, [this, socket]() { qtReads_.erase(socket); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { watchQt(socket); });
  gw_.stats().connectionsToQt.fetch_add(1, std::memory_order_relaxed);
  handoff_.give(socket);
  // What is buffered already raises no new readyRead.
  emit socket->readyRead();
}

bool HttpServer::watchQt(QTcpSocket* socket) {
  auto it = qtReads_.find(socket);
  if (it == qtReads_.end()) return false;
  QtRead& read = *it->second;
  // Every byte waiting now is new: Qt HttpServer took all that came before.
  const RequestStream::Verdict v = read.stream.feed(socket->peek(socket->bytesAvailable()));
  const RequestHead& head = read.stream.head();
  switch (v) {
    case RequestStream::Verdict::Fine:
      break;
    case RequestStream::Verdict::TooLarge:
      refuse(socket, tooLarge(head.request.path));
      return false;
    case RequestStream::Verdict::HeadTooLong:
      refuse(socket, postgrestError(431, "PGRST431", "Request head too large"));
      return false;
    case RequestStream::Verdict::Malformed:
      refuse(socket, postgrestError(400, "PGRST400", "Unreadable body framing"));
      return false;
  }
  const std::string address =
      clientAddress(gw_.config().trustedProxies, peerOf(socket), head.request.header("x-forwarded-for"));
  if (!read.hold || read.hold->address() != address) read.hold = std::make_unique<BodyHold>(bodyBudget(), address);
  // The request being read holds what came of its body (or its whole stated length);
  // one whose body is whole is answered before the next readyRead.
  const long long holding =
      !read.stream.readingBody() ? 0 : std::max<long long>(read.stream.bodySeen(), head.chunked ? 0 : head.length);
  if (const BodyBudget::Take t = read.hold->holdTotal(holding); t != BodyBudget::Take::Taken) {
    refuse(socket, overBudget(t));
    return false;
  }
  return true;
}

void HttpServer::answer(HttpRequest req, QTcpSocket* socket) {
  req.peer = peerOf(socket);
  const bool close = QByteArray::fromStdString(req.header("connection")).toLower() == "close";
  const bool head = req.method == "HEAD";
  // Answered here, in order: the connection's next request is read after this one.
  HttpResponse r = routeRequest(gw_, req);
  compressForClient(req, r);
  writeNow(socket, serializeResponse(r, head));
  if (close) socket->disconnectFromHost();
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
  answer(std::move(req), socket);
  return true;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  (void)request;
  socket->write(
      serializeResponse(HttpResponse::json(404, Json{{"message", "no Route matched with those values"}}), false));
}

HttpThread::~HttpThread() {
  quit();
  wait();
}

void HttpThread::startAndWait() {
  start();
  while (!ready_.load()) QThread::yieldCurrentThread();
}

void HttpThread::run() {
  HttpServer server(gw_);
  server_ = &server;
  ready_ = true;
  exec();
  server_ = nullptr;
}

FrontDoor::FrontDoor(Gateway& gw, Realtime* realtime, int threads, QObject* parent)
    : QTcpServer(parent), ws_("kestrio-backend", QWebSocketServer::NonSecureMode), realtime_(realtime) {
  // Qt HttpServer warns once for every server it is bound to that does not listen; the
  // hand-off servers never do, by design.
  QLoggingCategory::setFilterRules("qt.httpserver.warning=false");
  for (int i = 0; i < std::max(1, threads); ++i) {
    threads_.push_back(std::make_unique<HttpThread>(gw));
    threads_.back()->startAndWait();
  }
  QLoggingCategory::setFilterRules(QString());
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

FrontDoor::~FrontDoor() { threads_.clear(); }

void FrontDoor::onConnection() {
  while (hasPendingConnections()) {
    QTcpSocket* s = nextPendingConnection();
    // Answers and realtime frames are small and each is written whole: send at once.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(s, &QTcpSocket::readyRead, this, [this, s]() { inspect(s); });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // A connection that never sends a request head is dropped.
    auto* timer = new QTimer(s);
    timer->setObjectName("kestrio_head_timer");
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, s, [s]() { s->abort(); });
    timer->start(kHeadTimeoutMs);
  }
}

void FrontDoor::inspect(QTcpSocket* s) {
  QByteArray head = s->peek(16384);
  int end = head.indexOf("\r\n\r\n");
  if (end < 0 && head.size() < 16384) return;  // wait for the rest of the head
  delete s->findChild<QTimer*>("kestrio_head_timer", Qt::FindDirectChildrenOnly);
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
    // The new owner listens for readyRead from now on; the head is already waiting.
    emit s->readyRead();
  } else {
    // Not moved from here: this runs inside the socket's own read notification, whose
    // guards against reentry would then be shared with the new thread, and a request
    // read there while this thread had not yet left it was swallowed. What comes in
    // meanwhile waits in the socket's buffer for adopt().
    QPointer<QTcpSocket> guard(s);
    QMetaObject::invokeMethod(
        this, [this, guard]() { if (guard) toHttpThread(guard); }, Qt::QueuedConnection);
  }
}

void FrontDoor::toHttpThread(QTcpSocket* s) {
  HttpThread* target = threads_.front().get();
  for (const auto& t : threads_)
    if (t->connections.load() < target->connections.load()) target = t.get();
  ++target->connections;
  connect(s, &QObject::destroyed, [target]() { --target->connections; });
  s->setParent(nullptr);
  s->moveToThread(target);
  HttpServer* server = target->server();
  QMetaObject::invokeMethod(server, [server, s]() { server->adopt(s); }, Qt::QueuedConnection);
}

}  // namespace kestrio::gateway
