#pragma once
// A developer page that shows every shared control in one theme: the look the screens
// share, kept in view for review and screenshots.
#include <QWidget>
#include <memory>

namespace kestrio {

class CallerIdOverlay;
class CallerIdService;
class OneTimeCodeClient;
class PinPadSheet;

class WidgetGalleryPage : public QWidget {
  Q_OBJECT
 public:
  // themeName: "modern", "cafe" or "dark". The service feeds the caller-ID pieces.
  WidgetGalleryPage(const QString& themeName, CallerIdService& service, QWidget* parent = nullptr);
  ~WidgetGalleryPage() override;
  void setTheme(const QString& themeName);
  // Enters a refused PIN on the third pad: it shows the wrong-PIN state for 380 ms.
  void showWrongPin();
  CallerIdOverlay* callerIdOverlay() const { return overlay_; }

 private:
  std::unique_ptr<OneTimeCodeClient> otp_;
  PinPadSheet* wrongPinSheet_ = nullptr;
  CallerIdOverlay* overlay_ = nullptr;
};

}  // namespace kestrio
