#pragma once
// The one realtime socket of a client: opens on the first subscription, beats every
// heartbeat interval and closes itself when a beat goes unanswered. After a drop the
// channels report an error; while one of them wants to rejoin, the socket is opened
// again with back-off and those channels join again.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/supabase/phoenix_message.h"

class QWebSocket;

namespace kestrio::supabase {

class RealtimeChannel;
class SupabaseClient;

class RealtimeClient : public QObject {
  Q_OBJECT
 public:
  explicit RealtimeClient(SupabaseClient& client);
  ~RealtimeClient() override;

  // A new channel owned by this client until removeChannel().
  RealtimeChannel* channel(const QString& name);
  void removeChannel(RealtimeChannel* channel);
  const std::vector<std::unique_ptr<RealtimeChannel>>& channels() const { return channels_; }

  // The token sent with joins and pushed to joined channels; empty: the anon key's rights.
  void setAuth(const QString& accessToken);
  QString joinAccessToken() const;

  bool isConnected() const;
  void disconnectSocket();
  // "ws(s)://<host>/realtime/v1/websocket?apikey=...&vsn=1.0.0"
  QUrl socketUrl() const;

  // Used by channels.
  void ensureConnected();
  QString nextRef();
  void push(const PhoenixMessage& message);
  std::chrono::milliseconds joinTimeout() const;
  // The wait before reconnect or rejoin attempt `attempt` (0 first).
  std::chrono::milliseconds reconnectDelay(int attempt) const;

 private:
  SupabaseClient& client_;
  std::unique_ptr<QWebSocket> socket_;
  std::vector<std::unique_ptr<RealtimeChannel>> channels_;
  QString accessToken_;
  qint64 refCounter_ = 0;
  QTimer heartbeatTimer_;
  QTimer reconnectTimer_;
  int reconnectAttempt_ = 0;
  std::optional<QString> pendingHeartbeat_;
  bool open_ = false;

  void onConnected();
  void onDisconnected();
  void onText(const QString& text);
  void onHeartbeat();
  void scheduleReconnect();
  bool anyChannelWantsRejoin() const;
};

}  // namespace kestrio::supabase
