#include "app/services/delivery/zelmora_web_socket_session.h"

#include <QDateTime>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kZelmoraFeedTag = QStringLiteral("ZelmoraWebSocketSession");

QString zelmoraFeedLine(const char* text) { return QStringLiteral("ZelmoraWebSocketSession: ") + QLatin1String(text); }

class ZelmoraQtTimer final : public ZelmoraFeedTimer {
 public:
  void start(int ms, bool periodic, std::function<void()> fire) override {
    timer_.stop();
    QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
    timer_.setSingleShot(!periodic);
    QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
    timer_.start(ms);
  }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

ZelmoraWebSocketSession::ZelmoraWebSocketSession(QString feedBase, ZelmoraFeedTimers timers, QObject* parent)
    : QObject(parent), feedBase_(std::move(feedBase)), timers_(std::move(timers)) {
  if (!timers_) timers_ = [] { return std::make_unique<ZelmoraQtTimer>(); };
  ping_ = timers_();
  reconnect_ = timers_();
}

ZelmoraWebSocketSession::~ZelmoraWebSocketSession() { dispose(); }

QString ZelmoraWebSocketSession::wsUrl() const {
  if (!hasApiKey() || feedBase_.isEmpty()) return {};
  return feedBase_ + QStringLiteral("/prod?apikey=") + apiKey_;
}

void ZelmoraWebSocketSession::connect(const QString& apiKey) {
  if (disposed_) {
    logw(kZelmoraFeedTag, zelmoraFeedLine("Cannot connect - session disposed"));
    return;
  }
  const QString key = apiKey.trimmed();
  if (key.isEmpty()) {
    logw(kZelmoraFeedTag, zelmoraFeedLine("Empty API key provided"));
    disconnect();
    return;
  }
  if (key != apiKey_) {
    logi(kZelmoraFeedTag, zelmoraFeedLine("API key changed, reconnecting..."));
    apiKey_ = key;
    cleanup();
    open();
    return;
  }
  if (connected_) {
    logd(kZelmoraFeedTag, zelmoraFeedLine("Already connected"));
    return;
  }
  open();
}

void ZelmoraWebSocketSession::open() {
  const QString url = wsUrl();
  if (url.isEmpty()) {
    logw(kZelmoraFeedTag, zelmoraFeedLine("No WebSocket URL available"));
    return;
  }
  cleanup();
  // The address ends with the key: the log names the feed, never any of the key.
  logd(kZelmoraFeedTag, zelmoraFeedLine("Connecting to ") + feedBase_ + QStringLiteral("/prod?apikey=***"));
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  socket_ = socket;
  QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
    if (disposed_ || socket != socket_) return;
    setConnected(true);
    logi(kZelmoraFeedTag, zelmoraFeedLine("Connected successfully at ") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ping_->start(kPingMs, true, [this] { sendPing(); });
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
    if (socket == socket_) onFrame(text);
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
    if (socket != socket_ || disposed_) return;
    loge(kZelmoraFeedTag, zelmoraFeedLine("Error handling message"), QStringLiteral("the frame is no text"));
  });
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
    if (socket != socket_) return;
    loge(kZelmoraFeedTag, zelmoraFeedLine(connected_ ? "WebSocket error" : "Connection failed"),
         socket->errorString());
    handleLoss();
  });
  QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    if (socket != socket_) return;
    logd(kZelmoraFeedTag, zelmoraFeedLine("WebSocket connection closed"));
    handleLoss();
  });
  socket->open(QUrl(url));
}

void ZelmoraWebSocketSession::handleLoss() {
  // The lost socket goes first, so that its later signals find nothing to do.
  if (socket_) {
    QWebSocket* socket = socket_;
    socket_ = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
  }
  ping_->stop();
  const bool was = connected_;
  connected_ = false;
  if (was && !disposed_) emit changed();
  if (disposed_ || !hasApiKey()) return;
  logd(kZelmoraFeedTag, zelmoraFeedLine("Scheduling reconnect in 5 seconds..."));
  reconnect_->stop();
  reconnect_->start(kReconnectMs, false, [this] {
    if (!disposed_ && hasApiKey()) open();
  });
}

void ZelmoraWebSocketSession::cleanup() {
  reconnect_->stop();
  ping_->stop();
  if (socket_) {
    QWebSocket* socket = socket_;
    socket_ = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
  }
  connected_ = false;
}

void ZelmoraWebSocketSession::sendPing() {
  if (!socket_ || !connected_) return;
  if (socket_->sendTextMessage(QStringLiteral("{\"type\":\"ping\"}")) < 0)
    loge(kZelmoraFeedTag, zelmoraFeedLine("Error sending ping"), socket_->errorString());
}

void ZelmoraWebSocketSession::disconnect() {
  logd(kZelmoraFeedTag, zelmoraFeedLine("Disconnecting..."));
  cleanup();
  apiKey_.clear();
  if (!disposed_) emit changed();
}

void ZelmoraWebSocketSession::onFrame(const QString& text) {
  if (disposed_) return;
  const ZelmoraMessage message = ZelmoraMessage::fromRaw(text);
  if (message.kind == ZelmoraMessageKind::pong) {
    logd(kZelmoraFeedTag, zelmoraFeedLine("Server is live at ") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  } else {
    logd(kZelmoraFeedTag, zelmoraFeedLine("Message received"), zelmoraMessageKindWire(message.kind));
  }
  deliver(message);
}

void ZelmoraWebSocketSession::deliver(const ZelmoraMessage& message) {
  const std::vector<Entry> copy = subscribers_;
  for (const Entry& e : copy) {
    try {
      e.subscriber(message);
    } catch (const std::exception& err) {
      loge(kZelmoraFeedTag, zelmoraFeedLine("Error in message handler"), QString::fromUtf8(err.what()));
    } catch (...) {
      loge(kZelmoraFeedTag, zelmoraFeedLine("Error in message handler"));
    }
  }
}

ZelmoraWebSocketSession::SubscriberId ZelmoraWebSocketSession::subscribe(Subscriber subscriber) {
  if (disposed_) return 0;
  const SubscriberId id = nextId_++;
  subscribers_.push_back({id, std::move(subscriber)});
  logd(kZelmoraFeedTag, zelmoraFeedLine("Subscriber added"), QStringLiteral("total: %1").arg(subscribers_.size()));
  return id;
}

void ZelmoraWebSocketSession::unsubscribe(SubscriberId id) {
  const auto removed = std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
  if (removed)
    logd(kZelmoraFeedTag, zelmoraFeedLine("Subscriber removed"),
         QStringLiteral("remaining: %1").arg(subscribers_.size()));
}

void ZelmoraWebSocketSession::setConnected(bool connected) {
  if (disposed_ || connected == connected_) return;
  connected_ = connected;
  emit changed();
}

void ZelmoraWebSocketSession::dispose() {
  if (disposed_) return;
  logd(kZelmoraFeedTag, zelmoraFeedLine("Disposing..."));
  disposed_ = true;
  disconnect();
  connected_ = false;
  subscribers_.clear();
  QObject::disconnect(this, &ZelmoraWebSocketSession::changed, nullptr, nullptr);
}

}  // namespace kestrio
