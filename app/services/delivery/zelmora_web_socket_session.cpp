#include "app/services/delivery/zelmora_web_socket_session.h"

#include <algorithm>

namespace kestrio {

ZelmoraWebSocketSession::ZelmoraWebSocketSession(QObject* parent) : QObject(parent) {}

ZelmoraWebSocketSession::~ZelmoraWebSocketSession() { dispose(); }

ZelmoraWebSocketSession::SubscriberId ZelmoraWebSocketSession::subscribe(Subscriber subscriber) {
  if (disposed_) return 0;
  const SubscriberId id = nextId_++;
  subscribers_.push_back({id, std::move(subscriber)});
  return id;
}

void ZelmoraWebSocketSession::unsubscribe(SubscriberId id) {
  std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
}

void ZelmoraWebSocketSession::setConnected(bool connected) {
  if (disposed_ || connected == connected_) return;
  connected_ = connected;
  emit changed();
}

void ZelmoraWebSocketSession::dispose() {
  if (disposed_) return;
  disposed_ = true;
  connected_ = false;
  subscribers_.clear();
  disconnect(this, &ZelmoraWebSocketSession::changed, nullptr, nullptr);
}

}  // namespace kestrio
