#pragma once
#include <QMainWindow>
#include <memory>

#include "host/binary_messenger.h"
#include "host/engine.h"
#include "host/plugin_registry.h"

namespace kestrio::host {

// The one top-level window: starts the module inside it, registers the plug-ins,
// binds the terminal channels and shows itself once the first frame has rendered
// and the module has declared it ready.
class HostWindow final : public QMainWindow {
  Q_OBJECT
 public:
  explicit HostWindow(EngineProject project);
  ~HostWindow() override;

  // Creates the window at the DPI-scaled origin and size and starts the module.
  // False (with error()) when the module cannot be brought up.
  bool create(const QString& title, QPoint origin, QSize size);
  const QString& error() const { return error_; }
  HostMessenger& messenger() { return *messenger_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void renderFirstFrame();

  EngineProject project_;
  std::unique_ptr<HostMessenger> messenger_;
  HostPluginRegistry plugins_;
  std::unique_ptr<Engine> engine_;
  QString error_;
};

}  // namespace kestrio::host
