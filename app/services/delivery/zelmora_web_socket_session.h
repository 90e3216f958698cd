#pragma once
// The station's connection to the Zelmora order feed, shared by everything that
// listens to Zelmora messages. The feed client that connects it comes with the Zelmora
// intake; until then it stays not connected.
#include <QObject>
#include <functional>
#include <vector>

#include "app/state/store/store_parts.h"
#include "kestrio/json.h"

namespace kestrio {

class ZelmoraWebSocketSession : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  using Subscriber = std::function<void(const Json& message)>;
  using SubscriberId = quint64;

  // Not connected, not disposed, no subscribers.
  explicit ZelmoraWebSocketSession(QObject* parent = nullptr);
  ~ZelmoraWebSocketSession() override;

  bool isConnected() const { return connected_; }
  bool isDisposed() const { return disposed_; }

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
  // What the feed client reports; notifies when the flag changes, ignored once disposed.
  void setConnected(bool connected);

 private:
  struct Entry {
    SubscriberId id;
    Subscriber subscriber;
  };
  bool connected_ = false;
  bool disposed_ = false;
  std::vector<Entry> subscribers_;
  SubscriberId nextId_ = 1;
};

}  // namespace kestrio
