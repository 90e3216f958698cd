/*
 * Keeps one WebSocket for all channels and routes its traffic. ensureConnected() creates the
 * socket, onConnected() lets the channels send, and onText() hands each frame to the channels of
 * its topic. Every loss ends in onDisconnected(), which clears the socket state first, then tells
 * the channels, then plans a reconnect if one of them still wants to rejoin. A non-null socket_
 * means connecting or open; only together with open_ does it mean usable.
 */
#include "app/platform/supabase/realtime_client.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>

#include "app/platform/supabase/realtime_channel.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio::supabase {
namespace {
const QString kRealtimeClientTag = QStringLiteral("Realtime");
}

RealtimeClient::RealtimeClient(SupabaseClient& client) : client_(client) {
  connect(&heartbeatTimer_, &QTimer::timeout, this, &RealtimeClient::onHeartbeat);
  reconnectTimer_.setSingleShot(true);
  connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
    // Checked again when the timer fires: meanwhile a subscription may have opened a socket, or
    // the last channel that wanted to rejoin may be gone.
    if (!socket_ && anyChannelWantsRejoin()) ensureConnected();
  });
}

RealtimeClient::~RealtimeClient() {
  if (socket_) {
    // abort() can emit disconnected, which would run onDisconnected() and the channels' callbacks
    // on a half-destroyed client.
    socket_->disconnect(this);
    socket_->abort();
  }
}

RealtimeChannel* RealtimeClient::channel(const QString& name) {
  channels_.push_back(std::make_unique<RealtimeChannel>(*this, name));
  return channels_.back().get();
}

void RealtimeClient::removeChannel(RealtimeChannel* channel) {
  auto it = std::find_if(channels_.begin(), channels_.end(), [channel](const auto& c) { return c.get() == channel; });
  if (it == channels_.end()) return;
  // Deferred: the caller may be inside one of the channel's own callbacks.
  it->release()->deleteLater();
  channels_.erase(it);
  if (channels_.empty()) disconnectSocket();
}

void RealtimeClient::setAuth(const QString& accessToken) {
  // Stored first, because joinAccessToken() reads it. An empty token thus pushes the fallback
  // instead.
  accessToken_ = accessToken;
  QString token = joinAccessToken();
  for (const auto& channel : channels_) channel->pushAccessToken(token);
}

QString RealtimeClient::joinAccessToken() const {
  if (!accessToken_.isEmpty()) return accessToken_;
  return client_.anonKeyIsJwt() ? client_.options().anonKey : QString();
}

bool RealtimeClient::isConnected() const { return socket_ && open_; }

std::chrono::milliseconds RealtimeClient::joinTimeout() const { return client_.options().realtime.joinTimeout; }

std::chrono::milliseconds RealtimeClient::reconnectDelay(int attempt) const {
  const auto& delays = client_.options().realtime.reconnectAfter;
  if (delays.empty()) return std::chrono::milliseconds(1000);
  // The last delay repeats: with 20 and 40 ms, attempt 0 waits 20 and attempts 1 and 5 wait 40. An
  // empty list is handled above, as it would leave no valid index.
  return delays[static_cast<size_t>(std::clamp(attempt, 0, static_cast<int>(delays.size()) - 1))];
}

QUrl RealtimeClient::socketUrl() const {
  QUrl url = QUrl::fromEncoded(client_.baseUrl());
  url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setPath(url.path() + QStringLiteral("/realtime/v1/websocket"));
  QUrlQuery query;
  // QUrlQuery expects values that are already percent-encoded.
  query.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(client_.options().anonKey)));
  query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  url.setQuery(query);
  return url;
}

// Starts at "1" and is not reset on reconnect, so refs stay unique across sockets.
QString RealtimeClient::nextRef() { return QString::number(++refCounter_); }

void RealtimeClient::ensureConnected() {
  if (socket_) return;
  socket_ = std::make_unique<QWebSocket>();
  connect(socket_.get(), &QWebSocket::connected, this, &RealtimeClient::onConnected);
  connect(socket_.get(), &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
  socket_->open(socketUrl());
}

void RealtimeClient::push(const PhoenixMessage& message) {
  // Messages are dropped, not queued, while the socket is connecting; handleSocketOpen() gives the
  // channels their turn later.
  if (isConnected()) socket_->sendTextMessage(QString::fromUtf8(message.encode()));
}

void RealtimeClient::onConnected() {
  // Must be set before the channels are told, or push() would drop what they send.
  open_ = true;
  reconnectTimer_.stop();
  reconnectAttempt_ = 0;
  pendingHeartbeat_.reset();
  heartbeatTimer_.start(client_.options().realtime.heartbeatInterval);
  logi(kRealtimeClientTag, QStringLiteral("Socket open"));
  for (const auto& channel : channels_) channel->handleSocketOpen();
}

void RealtimeClient::onDisconnected() {
  // Callers that close the socket themselves also call this directly, so the signal may come as
  // well; the second call ends here.
  if (!socket_) return;
  QString reason = socket_->errorString();
  socket_->disconnect(this);
  // Deleted later because this may run inside the socket's own signal. With socket_ already empty,
  // a callback that subscribes again opens a fresh one.
  socket_.release()->deleteLater();
  open_ = false;
  heartbeatTimer_.stop();
  pendingHeartbeat_.reset();
  logw(kRealtimeClientTag, QStringLiteral("Socket closed"), reason);
  // Channels report on a copy: a status callback may remove its channel.
  std::vector<RealtimeChannel*> current;
  for (const auto& channel : channels_) current.push_back(channel.get());
  for (RealtimeChannel* channel : current) channel->handleSocketClosed(reason);
  scheduleReconnect();
}

bool RealtimeClient::anyChannelWantsRejoin() const {
  return std::any_of(channels_.begin(), channels_.end(), [](const auto& c) { return c->wantsRejoin(); });
}

void RealtimeClient::scheduleReconnect() {
  if (socket_ || reconnectTimer_.isActive()) return;
  if (!anyChannelWantsRejoin()) return;
  // The counter grows with each planned attempt and returns to 0 once a socket opens.
  std::chrono::milliseconds delay = reconnectDelay(reconnectAttempt_++);
  logi(kRealtimeClientTag, QStringLiteral("Reconnecting in %1 ms").arg(delay.count()));
  reconnectTimer_.start(delay);
}

void RealtimeClient::disconnectSocket() {
  reconnectTimer_.stop();
  if (!socket_) return;
  socket_->close();
  // Called directly, so the channels hear of the close without waiting for the closing handshake.
  onDisconnected();
  // Asked for: no reconnect follows.
  reconnectTimer_.stop();
}

void RealtimeClient::onText(const QString& text) {
  std::optional<PhoenixMessage> message = PhoenixMessage::parse(text.toUtf8());
  if (!message) return;
  if (message->topic == QLatin1String("phoenix")) {
    // A late reply to an older beat has another ref and doesn't count.
    if (message->event == QLatin1String("phx_reply") && pendingHeartbeat_ && message->ref == pendingHeartbeat_) {
      pendingHeartbeat_.reset();
    }
    return;
  }
  // Collected first because a handler may remove its channel and so change channels_.
  std::vector<RealtimeChannel*> targets;
  for (const auto& channel : channels_) {
    if (channel->topic() == message->topic) targets.push_back(channel.get());
  }
  for (RealtimeChannel* channel : targets) channel->handleMessage(*message);
}

void RealtimeClient::onHeartbeat() {
  if (!isConnected()) return;
  if (pendingHeartbeat_) {
    // The last beat went unanswered: the connection is dead even if TCP has not noticed.
    logw(kRealtimeClientTag, QStringLiteral("Heartbeat not answered, closing the socket"));
    socket_->abort();
    onDisconnected();
    return;
  }
  // Remembered until the next tick. At a 30 ms interval, a beat sent at 30 and still unanswered at
  // 60 closes the socket.
  pendingHeartbeat_ = nextRef();
  push(PhoenixMessage{QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Json::object(), pendingHeartbeat_,
                      std::nullopt});
}

}  // namespace kestrio::supabase
