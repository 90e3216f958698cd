/*
 * Plays a payment terminal on a local WebSocket server. Each text message is parsed, recorded and
 * handed to script, whose PeerAnswer decides between silence, closing the socket and a delayed
 * reply. The static builders make these answers. Everything runs from the event loop, so a test
 * has to keep it turning.
 */
#include "app/apps/ecr/test/scripted_codepay_peer.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>

namespace kestrio::testing {

ScriptedCodePayPeer::ScriptedCodePayPeer()
    : server_(QStringLiteral("codepay"), QWebSocketServer::NonSecureMode) {
  script = [](const Json& request) { return approve(request); };
  // Port 0 lets the system choose a free port, so several peers can run at once.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QWebSocketServer::newConnection, this, &ScriptedCodePayPeer::onConnection);
}

ScriptedCodePayPeer::~ScriptedCodePayPeer() {
  // The sockets are children, deleted only after this object's members are gone; a late signal
  // must not reach them.
  for (QWebSocket* s : sockets_) s->disconnect(this);
  server_.close();
}

bool ScriptedCodePayPeer::allClosed() const {
  // Also true when no client ever connected.
  for (QWebSocket* s : sockets_)
    if (s->state() != QAbstractSocket::UnconnectedState) return false;
  return true;
}

void ScriptedCodePayPeer::onConnection() {
  while (QWebSocket* socket = server_.nextPendingConnection()) {
    ++connections_;
    socket->setParent(this);
    sockets_.push_back(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
      // Parsing does not throw: malformed text becomes a discarded value that is still recorded
      // and passed on.
      const Json request = Json::parse(message.toStdString(), nullptr, false);
      // Recorded before script runs, so a script sees the current request counted.
      requests_.push_back(request);
      const PeerAnswer answer = script(request);
      switch (answer.kind) {
        case PeerAnswer::Kind::silence:
          return;
        case PeerAnswer::Kind::close:
          socket->close();
          return;
        case PeerAnswer::Kind::reply: {
          // Becomes null if the socket is deleted during the delay.
          QPointer<QWebSocket> to = socket;
          QTimer::singleShot(answer.delayMs, this, [to, answer] {
            if (!to) return;
            to->sendTextMessage(QString::fromStdString(answer.text));
            if (answer.second) to->sendTextMessage(QString::fromStdString(*answer.second));
          });
          return;
        }
      }
    });
  }
}

PeerAnswer ScriptedCodePayPeer::reply(const Json& request, const std::string& code, const std::string& message,
                                      Json biz) {
  const Json& asked = request.is_object() ? request.value("biz_data", Json::object()) : Json::object();
  Json data = Json::object();
  data["merchant_order_no"] = asked.value("merchant_order_no", "");
  if (asked.contains("order_amount")) data["order_amount"] = asked["order_amount"];
  data["trans_type"] = asked.value("trans_type", "");
  // Code "000" or "0" gives "2"; "106" gives "3".
  data["trans_status"] = code == "000" || code == "0" ? "2" : "3";
  // Applied last, so biz can replace an echoed field.
  for (const auto& [key, value] : biz.items()) data[key] = value;
  Json out = Json::object();
  out["topic"] = request.is_object() ? request.value("topic", "") : "";
  out["response_code"] = code;
  out["response_msg"] = message;
  out["biz_data"] = data;
  return {PeerAnswer::Kind::reply, out.dump(), std::nullopt};
}

PeerAnswer ScriptedCodePayPeer::approve(const Json& request, Json biz) {
  return reply(request, "000", "Success", std::move(biz));
}
PeerAnswer ScriptedCodePayPeer::text(std::string text) { return {PeerAnswer::Kind::reply, std::move(text), {}}; }
PeerAnswer ScriptedCodePayPeer::silence() { return {PeerAnswer::Kind::silence, {}, {}}; }
PeerAnswer ScriptedCodePayPeer::closeWithoutReply() { return {PeerAnswer::Kind::close, {}, {}}; }

}  // namespace kestrio::testing
