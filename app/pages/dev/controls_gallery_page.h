#pragma once
// "/dev/controls": the gallery of shared controls, scrollable, in a theme picked at
// the top. Its caller-ID pieces read a service of their own that never opens a port.
#include <QWidget>

class QScrollArea;

namespace kestrio {

class CallerIdService;
class WidgetGalleryPage;

class ControlsGalleryPage : public QWidget {
  Q_OBJECT
 public:
  explicit ControlsGalleryPage(QWidget* parent = nullptr);
  ~ControlsGalleryPage() override;
  WidgetGalleryPage* gallery() const { return gallery_; }
  void showTheme(const QString& themeName);

 private:
  CallerIdService* service_;
  QScrollArea* scroll_;
  WidgetGalleryPage* gallery_ = nullptr;
};

}  // namespace kestrio
