#include "host/binary_messenger.h"

#include <QThread>
#include <cstdio>

#include "host/ui_thread.h"

namespace kestrio::host {

HostMessenger::HostMessenger(QObject* parent) : QObject(parent), alive_(std::make_shared<std::atomic<bool>>(true)) {}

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
  // Worker threads must not touch the messenger itself (it may be gone): they post
  // to the UI thread, and the shared flag tells whether the messenger still wants
  // the reply.
  QThread* uiThread = thread();
  BinaryReply reply = [callback, answered, alive, uiThread](const QByteArray& bytes) {
    // Exactly one reply per call; a second one is a handler fault worth seeing.
    if (answered->exchange(true)) {
      std::fputs("Error: Response can be set only once. Ignoring duplicate response.\n", stderr);
      return;
    }
    if (!alive->load()) return;
    auto deliver = [callback, alive, bytes] {
      if (alive->load() && *callback) (*callback)(bytes);
    };
    if (QThread::currentThread() == uiThread) {
      deliver();
    } else {
      postToUiThread(deliver);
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
