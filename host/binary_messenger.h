#pragma once
#include <QHash>
#include <QObject>
#include <atomic>
#include <memory>

#include "kestrio/host_api.h"

namespace kestrio::host {

// The in-process messenger between the module and the host. Lives on the UI
// thread; replies from worker threads are queued back to it.
class HostMessenger final : public QObject, public BinaryMessenger {
  Q_OBJECT
 public:
  explicit HostMessenger(QObject* parent = nullptr);
  ~HostMessenger() override;

  void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;
  bool hasHandler(const QString& channel) const override;
  void send(const QString& channel, const QByteArray& message, std::function<void(const QByteArray&)> onReply) override;

  // After this no handler runs and every pending or later reply is dropped.
  void shutdown();
  bool isShutDown() const { return alive_->load() == false; }

 private:
  QHash<QString, BinaryMessageHandler> handlers_;
  // Shared with every outstanding reply so a late reply can see the messenger is gone.
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace kestrio::host
