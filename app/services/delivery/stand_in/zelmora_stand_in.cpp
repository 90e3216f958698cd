/*
 * Plays the remote side on two loopback servers, one for HTTP requests and one for the order feed,
 * all driven by the Qt event loop. onHttp gathers a request, answer picks the reply from the state
 * the test has set, and the request is recorded before requestSeen is emitted. onFeed keeps the
 * open sockets in feeds_, which pushFrame writes to and dropConnections empties. The HTTP and feed
 * halves meet in pending_ and pushOrder, when an order is posted to the development route.
 */
#include "app/services/delivery/stand_in/zelmora_stand_in.h"

#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <memory>

namespace kestrio {

// A failed listen does not throw; listening() tells whether both ports were opened.
ZelmoraStandIn::ZelmoraStandIn(quint16 httpPort, quint16 feedPort, QObject* parent)
    : QObject(parent), feed_(QStringLiteral("zelmora-stand-in"), QWebSocketServer::NonSecureMode) {
  http_.listen(QHostAddress::LocalHost, httpPort);
  feed_.listen(QHostAddress::LocalHost, feedPort);
  connect(&http_, &QTcpServer::newConnection, this, &ZelmoraStandIn::onHttp);
  connect(&feed_, &QWebSocketServer::newConnection, this, &ZelmoraStandIn::onFeed);
}

// Runs while the members still exist, so no socket's disconnected handler can reach feeds_ after
// it is gone.
ZelmoraStandIn::~ZelmoraStandIn() { dropConnections(); }

// Asks the server for its actual port, so the address is right when port 0 was requested.
QString ZelmoraStandIn::apiBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(http_.serverPort()); }
QString ZelmoraStandIn::gatewayBase() const { return apiBase() + QStringLiteral("/prod/pos"); }
QString ZelmoraStandIn::feedBase() const { return QStringLiteral("ws://127.0.0.1:%1").arg(feed_.serverPort()); }

void ZelmoraStandIn::addRestaurant(const QString& key, Json record) { restaurants_[key] = std::move(record); }

std::pair<int, QByteArray> ZelmoraStandIn::answer(const Request& r) {
  // Comes before every route, so a refused request changes neither the pending nor the accepted
  // orders.
  if (refusal_) return *refusal_;
  // The demo's way to place an order: pending, and announced on the feed.
  if (r.method == "POST" && r.target == "/dev/orders") {
    // With exceptions off, bad JSON gives a discarded value, which is no object and so ends in the
    // 400.
    const Json order = Json::parse(r.body.toStdString(), nullptr, false);
    if (!order.is_object() || !order.contains("order_id")) return {400, R"({"message":"an order with order_id"})"};
    pending_.push_back(order);
    pushOrder(order);
    return {200, R"({"ok":true})"};
  }
  // The development route above needs no key; everything from here on does.
  const QString key = QString::fromUtf8(r.headers.value("authorization"));
  if (!restaurants_.contains(key)) return {401, R"({"message":"invalid api key"})"};
  // Cuts the query off: "/prod/pos/menu/list?a=1" matches as "/prod/pos/menu/list".
  const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
  if (r.method == "GET" && path == "/corp/pos/restaurant/detail/get")
    return {200, QByteArray::fromStdString(restaurants_.value(key).dump())};
  if (r.method == "GET" && path == "/prod/pos/menu/list") return {200, QByteArray::fromStdString(menu_.dump())};
  if (r.method == "POST" && path == "/prod/pos/restaurant/orders/list") {
    Json body = Json::parse(r.body.toStdString(), nullptr, false);
    // Only the exclusion list filters; the time window and statuses in the query are not applied.
    // A missing list excludes nothing.
    const Json exclusion = body.is_object() ? body.value("exclusion", Json::array()) : Json::array();
    Json orders = Json::array();
    for (const Json& order : pending_) {
      bool excluded = false;
      for (const Json& id : exclusion) excluded = excluded || id == order.value("order_id", Json());
      if (!excluded) orders.push_back(order);
    }
    return {200, QByteArray::fromStdString(Json{{"orders", orders}}.dump())};
  }
  const QByteArray statusPrefix = "/prod/pos/restaurant/status/";
  if (r.method == "PATCH" && path.startsWith(statusPrefix) && path.endsWith("/update")) {
    // 7 is the length of "/update". For ".../status/z2/update" the path has 37 bytes and the
    // prefix 28, so 37 - 28 - 7 = 2 bytes remain: "z2".
    const QByteArray id = path.mid(statusPrefix.size(), path.size() - statusPrefix.size() - 7);
    // An id that is not pending removes nothing, yet is still recorded as accepted and answered
    // with 200.
    std::erase_if(pending_, [&id](const Json& o) { return o.value("order_id", Json()) == id.toStdString(); });
    accepted_.append(id);
    return {200, R"({"ok":true})"};
  }
  return {404, R"({"message":"no such route"})"};
}

void ZelmoraStandIn::onHttp() {
  while (QTcpSocket* socket = http_.nextPendingConnection()) {
    // A request may arrive in pieces, so the buffer is shared with the handler and lives across
    // its calls.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      const int end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      Request request;
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      const qsizetype length = request.headers.value("content-length", "0").toLongLong();
      // The 4 is the blank line's "\r\n\r\n". Until the whole body is in, nothing is consumed and
      // the next readyRead parses the headers again.
      if (buffer->size() < end + 4 + length) return;
      request.body = buffer->mid(end + 4, length);
      buffer->clear();
      const auto [status, body] = answer(request);
      requests_.append(request);
      QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n";
      out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      socket->write(out);
      // Closes only after the pending bytes are written, so the reply is not cut short.
      socket->disconnectFromHost();
      emit requestSeen();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void ZelmoraStandIn::onFeed() {
  while (QWebSocket* socket = feed_.nextPendingConnection()) {
    // Counted and its key noted before the close check, so tests can count the attempts that are
    // turned away.
    ++feedConnections_;
    feedKeys_.append(QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("apikey")));
    if (closeEvery_) {
      socket->close();
      socket->deleteLater();
      emit feedOpened();
      continue;
    }
    feeds_.append(socket);
    // Other messages from the client are ignored.
    connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString& text) {
      const Json frame = Json::parse(text.toStdString(), nullptr, false);
      if (frame.is_object() && frame.value("type", Json()) == "ping")
        socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
    });
    // Bound to this object rather than the socket, which lets dropConnections detach it.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      feeds_.removeAll(socket);
      socket->deleteLater();
    });
    emit feedOpened();
  }
}

void ZelmoraStandIn::pushOrder(const Json& order) {
  pushFrame(QString::fromStdString(Json{{"kind", "ONLINE_ORDER"}, {"data", order}}.dump()));
}

void ZelmoraStandIn::pushFrame(const QString& text) {
  for (QWebSocket* socket : feeds_) socket->sendTextMessage(text);
}

void ZelmoraStandIn::dropConnections() {
  // Works on a copy and detaches the handler first, because abort emits disconnected, whose
  // handler would edit feeds_ and schedule the deletion a second time.
  const QList<QWebSocket*> open = feeds_;
  feeds_.clear();
  for (QWebSocket* socket : open) {
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
  }
}

}  // namespace kestrio
