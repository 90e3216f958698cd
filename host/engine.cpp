#include "host/engine.h"

#include <QFileInfo>

namespace kestrio::host {

Engine::Engine(EngineProject project) : project_(std::move(project)) {}

// The module stays loaded until the process ends: Qt objects it created (widgets,
// metatypes) may still be referenced while the window is torn down.
Engine::~Engine() = default;

bool Engine::start(const HostInterface& host) {
  const QString path = project_.modulePath();
  if (!QFileInfo::exists(path)) {
    error_ = QStringLiteral("application module not found: %1").arg(path);
    return false;
  }
  library_.setFileName(path);
  library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library_.load()) {
    error_ = QStringLiteral("cannot load application module %1: %2").arg(path, library_.errorString());
    return false;
  }
  auto entry = reinterpret_cast<AppEntryFunction>(library_.resolve(kAppEntrySymbol));
  if (entry == nullptr) {
    error_ =
        QStringLiteral("application module %1 has no entry point %2").arg(path, QString::fromLatin1(kAppEntrySymbol));
    return false;
  }
  host_ = host;
  host_.arguments = project_.arguments;
  const int rc = entry(&host_);
  if (rc != 0) {
    error_ = QStringLiteral("application module failed to start (code %1)").arg(rc);
    return false;
  }
  return true;
}

}  // namespace kestrio::host
