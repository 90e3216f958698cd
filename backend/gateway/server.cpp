#include "backend/gateway/server.h"
#include "backend/gateway/response_compression.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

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
    case 408:
      return "Request Timeout";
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

// A function other than the guest order's reads a small JSON body.
constexpr qsizetype kFunctionBodyLimit = 256 * 1024;
// Realtime messages are small: joins, heartbeats, tokens.
constexpr quint64 kRealtimeMessageLimit = 64 * 1024;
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

// A request that came too slowly: cut, and what it held of the bodies in flight given back.
HttpResponse requestTimeout() { return postgrestError(408, "PGRST408", "The request came too slowly: send it again"); }

// What a connection's socket buffers at most: the plain reader's largest request, head and
// body. Past it nothing more is read off the connection until the reader has taken some.
constexpr qint64 kSocketReadLimit = kPlainHeadLimit + kPlainBodyLimit;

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

// Half-closes a connection once its last answer is out; what the client still sends is
// dropped as it comes (never kept), so it reads the answer rather than a reset, and the
// connection is cut after a while.
void endAfterAnswer(QTcpSocket* socket) {
  const int fd = static_cast<int>(socket->socketDescriptor());
  auto closeOurSide = [socket, fd]() {
    if (socket->bytesToWrite() == 0 && fd >= 0) ::shutdown(fd, SHUT_WR);
  };
  if (socket->bytesToWrite() == 0)
    closeOurSide();
  else
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, closeOurSide);
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket]() { socket->skip(socket->bytesAvailable()); });
  socket->skip(socket->bytesAvailable());
  QTimer::singleShot(kRefusedDrainMs, socket, [socket]() { socket->abort(); });
}

}  // namespace

void prepareServerProcess() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // A request body of a few MB is read on any of the HTTP threads; mapped on its own, it
  // goes back to the system when it goes, rather than staying in that thread's heap.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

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

HttpServer::HttpServer(Gateway& gw, QObject* parent) : QObject(parent), gw_(gw) {}

void HttpServer::adopt(QTcpSocket* socket) {
  QPointer<QTcpSocket> guard(socket);
  Conn& conn = conns_[socket];
  conn.timer = new QTimer(socket);
  conn.timer->setSingleShot(true);
  connect(conn.timer, &QTimer::timeout, this, [this, socket]() { onTimer(socket); });
  connect(socket, &QObject::destroyed, this, [this, socket]() { conns_.erase(socket); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readPlain(socket); });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // The head is already waiting in the socket's buffer: no new readyRead would come.
  readPlain(socket);
  // Closed while it changed threads: no disconnected signal is left to end it.
  if (guard && guard->state() == QAbstractSocket::UnconnectedState) guard->deleteLater();
}

void HttpServer::readPlain(QTcpSocket* socket) {
  auto found = conns_.find(socket);
  if (found == conns_.end() || found->second.refused) return;
  Conn& conn = found->second;
  while (!conn.refused && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() > 0) {
    if (conn.body) {
      if (!readBody(socket, conn)) break;
      continue;
    }
    const QByteArray bytes = socket->peek(std::min<qint64>(socket->bytesAvailable(), kPlainHeadLimit + kPlainBodyLimit));
    HttpRequest req;
    qsizetype used = 0;
    const PlainRead got = readPlainRequest(bytes, &req, &used);
    if (got == PlainRead::Incomplete) break;
    if (got == PlainRead::Request) {
      socket->skip(used);
      conn.taken += used;
      gw_.stats().plainRequests.fetch_add(1, std::memory_order_relaxed);
      answer(std::move(req), socket);
      continue;
    }
    // The head before the body: a body larger than its route takes is refused before a
    // byte of it is read, and any other is read here, counted as it comes.
    RequestHead head;
    const HeadRead h = readRequestHead(bytes, &head);
    if (h == HeadRead::Incomplete) break;
    if (h == HeadRead::TooLong) {
      refuse(socket, postgrestError(431, "PGRST431", "Request head too large"));
      break;
    }
    startBody(socket, conn, std::move(head));
  }
  arm(socket, conn);
}

void HttpServer::startBody(QTcpSocket* socket, Conn& conn, RequestHead head) {
  if (head.malformed) {
    refuse(socket, postgrestError(400, "PGRST400", "Unreadable request framing"));
    return;
  }
  const qsizetype bound = requestBodyBound(gw_.config(), head.request.path);
  if (head.length > bound) {
    refuse(socket, tooLarge(head.request.path));
    return;
  }
  auto body = std::make_unique<PendingBody>();
  body->hold = std::make_unique<BodyHold>(
      bodyBudget(), clientAddress(gw_.config().trustedProxies, peerOf(socket), head.request.header("x-forwarded-for")));
  // A stated body holds its whole length from the start: refused now, none of it is read.
  if (const BodyBudget::Take t = body->hold->holdTotal(head.chunked ? 0 : head.length); t != BodyBudget::Take::Taken) {
    refuse(socket, overBudget(t));
    return;
  }
  socket->skip(head.size);
  conn.taken += head.size;
  gw_.stats().framedRequests.fetch_add(1, std::memory_order_relaxed);
  if (head.expectsContinue && (head.chunked || head.length > 0)) writeNow(socket, "HTTP/1.1 100 Continue\r\n\r\n");
  body->request = std::move(head.request);
  body->bound = bound;
  body->chunked = head.chunked;
  body->left = head.chunked ? 0 : head.length;
  if (!body->chunked) body->request.body.reserve(static_cast<qsizetype>(body->left));
  if (!body->chunked && body->left == 0) {
    answer(std::move(body->request), socket);
    return;
  }
  conn.body = std::move(body);
}

bool HttpServer::readBody(QTcpSocket* socket, Conn& conn) {
  PendingBody& body = *conn.body;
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
    conn.taken += nl + 1;
    return true;
  };
  bool done = false;
  while (!done && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() > 0) {
    if (!body.chunked || body.stage == PendingBody::Data) {
      const qint64 n = std::min<qint64>(socket->bytesAvailable(), body.left);
      body.request.body += socket->read(n);
      conn.taken += n;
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
      body.request.body.reserve(body.request.body.size() + static_cast<qsizetype>(size));
    } else if (text.isEmpty()) {
      done = true;
    } else if ((body.trailer += text.size()) > kPlainHeadLimit) {
      refuse(socket, postgrestError(431, "PGRST431", "Request head too large"));
      return false;
    }
  }
  if (!done) return false;
  HttpRequest req = std::move(body.request);
  conn.body.reset();
  answer(std::move(req), socket);
  return true;
}

void HttpServer::refuse(QTcpSocket* socket, HttpResponse r) {
  if (auto it = conns_.find(socket); it != conns_.end()) {
    // Its share of the bodies in flight goes back now.
    it->second.body.reset();
    it->second.refused = true;
    it->second.timer->stop();
  }
  disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
  r.setHeader("Connection", "close");
  writeNow(socket, serializeResponse(r, false));
  endAfterAnswer(socket);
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

void HttpServer::arm(QTcpSocket* socket, Conn& conn) {
  if (conn.refused || socket->state() != QAbstractSocket::ConnectedState) return;
  const GatewayConfig& cfg = gw_.config();
  if (!conn.body && socket->bytesAvailable() == 0) {
    // Between requests: the idle wait starts again after each answer.
    conn.idle = true;
    conn.timer->start(cfg.connectionIdleMs);
  } else if (conn.idle || !conn.timer->isActive()) {
    conn.idle = false;
    conn.mark = conn.taken + socket->bytesAvailable();
    conn.timer->start(cfg.requestStallMs);
  }
}

void HttpServer::onTimer(QTcpSocket* socket) {
  auto it = conns_.find(socket);
  if (it == conns_.end() || it->second.refused) return;
  Conn& conn = it->second;
  const GatewayConfig& cfg = gw_.config();
  if (conn.idle) {
    socket->disconnectFromHost();
    return;
  }
  // A request begun: it must bring at least the minimum rate's bytes in every window.
  const long long came = conn.taken + socket->bytesAvailable();
  const long long least =
      std::max<long long>(1, static_cast<long long>(cfg.minRequestBytesPerSecond) * cfg.requestStallMs / 1000);
  if (came - conn.mark < least) {
    refuse(socket, requestTimeout());
    return;
  }
  conn.mark = came;
  conn.timer->start(cfg.requestStallMs);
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
    : QTcpServer(parent), gw_(gw), ws_("kestrio-backend", QWebSocketServer::NonSecureMode), realtime_(realtime) {
  for (int i = 0; i < std::max(1, threads); ++i) {
    threads_.push_back(std::make_unique<HttpThread>(gw));
    threads_.back()->startAndWait();
  }
  connect(this, &QTcpServer::newConnection, this, &FrontDoor::onConnection);
  connect(&ws_, &QWebSocketServer::newConnection, this, [this]() {
    while (ws_.hasPendingConnections()) {
      std::unique_ptr<QWebSocket> ws(ws_.nextPendingConnection());
      if (!ws) continue;
      // A frame or message past this is not read: the socket is closed with 1009.
      ws->setMaxAllowedIncomingFrameSize(kRealtimeMessageLimit);
      ws->setMaxAllowedIncomingMessageSize(kRealtimeMessageLimit);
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
  const GatewayConfig& cfg = gw_.config();
  while (hasPendingConnections()) {
    QTcpSocket* s = nextPendingConnection();
    s->setReadBufferSize(kSocketReadLimit);
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // Connections are counted by the address they come from; a trusted proxy's are its
    // clients', which it answers for.
    const std::string peer = peerOf(s);
    if (!isTrustedProxy(cfg.trustedProxies, peer)) {
      const std::string bucket = addressBucket(peer);
      int& open = perAddress_[bucket];
      if (open >= cfg.connectionsPerAddress) {
        HttpResponse r = postgrestError(429, "PGRST429", "Too many connections from this address");
        r.setHeader("Retry-After", "1");
        r.setHeader("Connection", "close");
        writeNow(s, serializeResponse(r, false));
        endAfterAnswer(s);
        continue;
      }
      ++open;
      connect(s, &QObject::destroyed, this, [this, bucket]() {
        auto it = perAddress_.find(bucket);
        if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
      });
    }
    // Answers and realtime frames are small and each is written whole: send at once.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(s, &QTcpSocket::readyRead, this, [this, s]() { inspect(s); });
    // A connection whose first request head has not come by then is cut.
    auto* timer = new QTimer(s);
    timer->setObjectName("kestrio_head_timer");
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, s, [s]() {
      disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
      HttpResponse r = requestTimeout();
      r.setHeader("Connection", "close");
      writeNow(s, serializeResponse(r, false));
      endAfterAnswer(s);
    });
    timer->start(cfg.requestStallMs);
  }
}

void FrontDoor::inspect(QTcpSocket* s) {
  QByteArray head = s->peek(kPlainHeadLimit);
  qsizetype end = head.indexOf("\r\n\r\n");
  if (const qsizetype bare = head.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) end = bare;
  if (end < 0 && head.size() < kPlainHeadLimit) return;  // wait for the rest of the head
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
