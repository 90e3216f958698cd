#include "host/plugin_registry.h"

namespace kestrio::host {

void HostPluginRegistry::registerAll() {
  entries_.clear();
  // Qt provides each kind itself; the registry records which facility stands in.
  // "noOpHere" marks kinds that need no native work on a Linux desktop.
  entries_ = {
      // Deep links are dispatched by the desktop, not by a handler in the process.
      {"app_links", "QDesktopServices URL handlers", true},
      {"window_frame", "frameless QMainWindow with the module's title bar", false},
      {"charset_converter", "QStringConverter / ICU (GB18030 for printers)", false},
      {"connectivity", "QNetworkInformation", false},
      {"secure_storage", "QtKeychain, owner-only file store without a keyring", false},
      // Linux desktops have no run-time permission prompts for what the program uses.
      {"permissions", "none needed", true},
      {"printing", "QtPrintSupport, QPdfWriter, CUPS raw queues", false},
      {"screen_info", "QScreen", false},
      {"url_launcher", "QDesktopServices::openUrl", false},
      {"window_manager", "QWindow", false},
  };
}

bool HostPluginRegistry::contains(const QString& name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return true;
  }
  return false;
}

}  // namespace kestrio::host
