/*
 * Hands links to the desktop through one shared launcher, whose check accepts a valid URL only
 * when it names a scheme.
 */
#include "app/platform/url_launcher.h"

#include <QDesktopServices>

namespace kestrio {
namespace {

class SystemUrlLauncher final : public UrlLauncher {
 public:
  bool canLaunchUrl(const QUrl& url) override { return url.isValid() && !url.scheme().isEmpty(); }
  bool launchUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

UrlLauncher& systemUrlLauncher() {
  static SystemUrlLauncher launcher;
  return launcher;
}

}  // namespace kestrio
