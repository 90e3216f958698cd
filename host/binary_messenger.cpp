#include "host/binary_messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace kestrio::host {

HostMessenger::HostMessenger(QObject* parent)
    : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true)) {}

HostMessenger::~HostMessenger() { shutdown(); }

void HostMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
  if (handler) {
    handlers_.insert(channel, std::move(handler));
  } else {
    handlers_.remove(channel);
  }
}

bool HostMessenger::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

void HostMessenger::shutdown() {
  alive_->store(false);
  handlers_.clear();
}

void HostMessenger::send(const QString& channel, const QByteArray& message,
                         std::function<void(const QByteArray&)> onReply) {
  if (!alive_->load()) return;
  auto callback = std::make_shared<std::function<void(const QByteArray&)>>(std::move(onReply));
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto alive = alive_;
  QPointer<HostMessenger> self(this);
  BinaryReply reply = [callback, answered, alive, self](const QByteArray& bytes) {
    if (answered->exchange(true)) return;  // exactly one reply per call
    if (!alive->load()) return;
    auto deliver = [callback, alive, bytes] {
      if (alive->load() && *callback) (*callback)(bytes);
    };
    HostMessenger* target = self.data();
    if (target == nullptr) return;
    if (QThread::currentThread() == target->thread()) {
      deliver();
    } else {
      QMetaObject::invokeMethod(target, deliver, Qt::QueuedConnection);
    }
  };
  auto it = handlers_.constFind(channel);
  if (it == handlers_.constEnd()) {
    reply(QByteArray());  // no handler: the caller reports "channel-error"
    return;
  }
  // Copy: the handler may replace itself while it runs.
  BinaryMessageHandler handler = it.value();
  handler(message, reply);
}

}  // namespace kestrio::host
