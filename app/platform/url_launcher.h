#pragma once
// Handing a link to the system: whether it can be opened, and opening it in the
// application the system picks for it (the browser for an https link).
#include <QUrl>

namespace kestrio {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual bool canLaunchUrl(const QUrl& url) = 0;
  // False when the system could not open it.
  virtual bool launchUrl(const QUrl& url) = 0;
};

// The system's own opener.
UrlLauncher& systemUrlLauncher();

}  // namespace kestrio
