#pragma once
// A CodePay terminal for tests: a WebSocket server on 127.0.0.1 that records each
// request and plays what the test scripted (a reply, silence, a close, two messages).
#include <QObject>
#include <QWebSocketServer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

class QWebSocket;

namespace kestrio::testing {

struct PeerAnswer {
  enum class Kind { reply, silence, close };
  Kind kind = Kind::reply;
  std::string text;                   // sent as one text message
  std::optional<std::string> second;  // sent right after it
  int delayMs = 0;                    // how long the terminal takes
};

class ScriptedCodePayPeer : public QObject {
  Q_OBJECT
 public:
  ScriptedCodePayPeer();
  ~ScriptedCodePayPeer() override;

  quint16 port() const { return server_.serverPort(); }
  // The requests received, decoded, in order.
  const std::vector<Json>& requests() const { return requests_; }
  int connections() const { return connections_; }
  // Whether every connection the client opened has been closed again.
  bool allClosed() const;

  // What the terminal does with each request; approves in full by default.
  std::function<PeerAnswer(const Json& request)> script;

  // The terminal's usual reply: response code, message, and the business data echoing
  // the request's merchant order number and amount, with `biz` laid over it.
  static PeerAnswer reply(const Json& request, const std::string& code, const std::string& message, Json biz);
  static PeerAnswer approve(const Json& request, Json biz = Json::object());
  static PeerAnswer text(std::string text);
  static PeerAnswer silence();
  static PeerAnswer closeWithoutReply();

 private:
  void onConnection();

  QWebSocketServer server_;
  std::vector<Json> requests_;
  std::vector<QWebSocket*> sockets_;
  int connections_ = 0;
};

}  // namespace kestrio::testing
