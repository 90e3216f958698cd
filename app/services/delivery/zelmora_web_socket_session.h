#pragma once
// The station's connection to the Zelmora order feed, shared by everything that
// listens to Zelmora messages: one WebSocket per API key, a ping every 300 s while
// connected and a new attempt 5 s after every loss, for as long as it has a key.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "app/services/delivery/zelmora_message.h"
#include "app/state/store/store_parts.h"

class QWebSocket;

namespace kestrio {

// A one-shot or periodic timer; tests put in their own to run time by hand.
class ZelmoraFeedTimer {
 public:
  virtual ~ZelmoraFeedTimer() = default;
  virtual void start(int ms, bool periodic, std::function<void()> fire) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};
using ZelmoraFeedTimers = std::function<std::unique_ptr<ZelmoraFeedTimer>()>;

class ZelmoraWebSocketSession : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  using Subscriber = std::function<void(const ZelmoraMessage& message)>;
  using SubscriberId = quint64;
  static constexpr int kPingMs = 300 * 1000;
  static constexpr int kReconnectMs = 5 * 1000;

  // `feedBase` is the whole base address of the feed ("wss://host" or "ws://127.0.0.1:port");
  // without one the session never opens. Not connected, not disposed, no subscribers.
  explicit ZelmoraWebSocketSession(QString feedBase = {}, ZelmoraFeedTimers timers = {}, QObject* parent = nullptr);
  ~ZelmoraWebSocketSession() override;

  bool isConnected() const { return connected_; }
  bool isDisposed() const { return disposed_; }
  const QString& apiKey() const { return apiKey_; }
  bool hasApiKey() const { return !apiKey_.isEmpty(); }
  // The feed address for the key; empty without a key or a base.
  QString wsUrl() const;

  // Starts (or keeps) the feed for the key: refused once disposed; a blank key
  // disconnects; another key reconnects; the same key while connected does nothing.
  void connect(const QString& apiKey);
  // Closes the feed and forgets the key, so that nothing reconnects.
  void disconnect();

  // Once disposed, nothing more is kept (the id 0 names no subscriber).
  SubscriberId subscribe(Subscriber subscriber);
  void unsubscribe(SubscriberId id);
  size_t subscriberCount() const { return subscribers_.size(); }

  // No reconnect and no message after this: disconnects, forgets the subscribers and
  // drops the listeners.
  void dispose() override;

 signals:
  void changed();

 protected:
  // What the feed reports; notifies when the flag changes, ignored once disposed.
  void setConnected(bool connected);
  // Every subscriber over a copy of the list, each failure caught and logged.
  void deliver(const ZelmoraMessage& message);
  // One incoming text frame.
  void onFrame(const QString& text);

 private:
  struct Entry {
    SubscriberId id;
    Subscriber subscriber;
  };
  void open();
  void cleanup();
  void handleLoss();
  void sendPing();

  QString feedBase_;
  ZelmoraFeedTimers timers_;
  QString apiKey_;
  QPointer<QWebSocket> socket_;
  std::unique_ptr<ZelmoraFeedTimer> ping_;
  std::unique_ptr<ZelmoraFeedTimer> reconnect_;
  bool connected_ = false;
  bool disposed_ = false;
  std::vector<Entry> subscribers_;
  SubscriberId nextId_ = 1;
};

}  // namespace kestrio
