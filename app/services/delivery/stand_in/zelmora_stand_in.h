#pragma once
// A local Zelmora for tests and the demo store: the restaurant records of its keys, a
// menu, pending orders that accepting takes off the list, and the feed (pong, pushed
// order messages, dropped connections). Serves plain http and ws on a loopback port;
// POST /dev/orders adds a pending order and announces it on the feed.
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>
#include <optional>
#include <vector>

#include "kestrio/json.h"

class QWebSocket;

namespace kestrio {

class ZelmoraStandIn : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
  };

  // `port` 0 picks a free one.
  explicit ZelmoraStandIn(quint16 httpPort = 0, quint16 feedPort = 0, QObject* parent = nullptr);
  bool listening() const { return http_.isListening() && feed_.isListening(); }
  ~ZelmoraStandIn() override;

  QString apiBase() const;      // "http://127.0.0.1:<port>"
  QString gatewayBase() const;  // apiBase + "/prod/pos"
  QString feedBase() const;     // "ws://127.0.0.1:<port>"

  // The restaurant a key opens; other keys get 401.
  void addRestaurant(const QString& key, Json record);
  void setMenu(Json menu) { menu_ = std::move(menu); }
  void addPending(Json order) { pending_.push_back(std::move(order)); }
  const std::vector<Json>& pending() const { return pending_; }
  const QList<QByteArray>& accepted() const { return accepted_; }
  const QList<Request>& requests() const { return requests_; }
  // Every request answers this until cleared.
  void refuse(int status, QByteArray body) { refusal_ = {status, std::move(body)}; }
  void clearRefusal() { refusal_.reset(); }

  // The feed: every new connection is closed at once while set.
  void setCloseEveryConnection(bool close) { closeEvery_ = close; }
  int feedConnections() const { return feedConnections_; }
  int openFeeds() const { return static_cast<int>(feeds_.size()); }
  QList<QString> feedKeys() const { return feedKeys_; }
  // An ONLINE_ORDER message to every open feed; the order joins no list.
  void pushOrder(const Json& order);
  void pushFrame(const QString& text);
  void dropConnections();

 signals:
  void requestSeen();
  void feedOpened();

 private:
  void onHttp();
  void onFeed();
  std::pair<int, QByteArray> answer(const Request& request);

  QTcpServer http_;
  QWebSocketServer feed_;
  QMap<QString, Json> restaurants_;
  Json menu_ = Json::array();
  std::vector<Json> pending_;
  QList<QByteArray> accepted_;
  QList<Request> requests_;
  std::optional<std::pair<int, QByteArray>> refusal_;
  bool closeEvery_ = false;
  int feedConnections_ = 0;
  QList<QWebSocket*> feeds_;
  QList<QString> feedKeys_;
};

}  // namespace kestrio
