#pragma once
// A developer page that shows every shared control in one theme: the look the screens
// share, kept in view for review and screenshots.
#include <QWidget>
#include <memory>

namespace kestrio {

class CallerIdService;

class WidgetGalleryPage : public QWidget {
  Q_OBJECT
 public:
  // themeName: "modern", "cafe" or "dark". The service feeds the caller-ID pieces.
  WidgetGalleryPage(const QString& themeName, CallerIdService& service, QWidget* parent = nullptr);
  void setTheme(const QString& themeName);
};

}  // namespace kestrio
