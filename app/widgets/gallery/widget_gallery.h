#pragma once
// A developer page that shows every shared control in one theme: the look the screens
// share, kept in view for review and screenshots.
#include <QWidget>
#include <functional>
#include <memory>

class QDialog;

namespace kestrio {

class OneTimeCodeClient;
class PinPadSheet;

// The gallery's cells whose controls sit above the shared ones: the caller-ID banner and
// history run the caller-ID service, so their own folder makes them
// (app/apps/caller_id/caller_id_showcase.h). A cell without its maker stays empty.
struct GalleryShowcase {
  // The banner and "Calls" button over a stand-in store screen, parented to the page.
  std::function<QWidget*(QWidget* page)> callerIdBanner;
  // The history dialog, which the gallery shows in place.
  std::function<QDialog*()> callerIdHistory;
};

class WidgetGalleryPage : public QWidget {
  Q_OBJECT
 public:
  // themeName: "modern", "cafe" or "dark".
  WidgetGalleryPage(const QString& themeName, GalleryShowcase showcase, QWidget* parent = nullptr);
  ~WidgetGalleryPage() override;
  void setTheme(const QString& themeName);
  // Enters a refused PIN on the third pad: it shows the wrong-PIN state for 380 ms.
  void showWrongPin();

 private:
  std::unique_ptr<OneTimeCodeClient> otp_;
  PinPadSheet* wrongPinSheet_ = nullptr;
};

}  // namespace kestrio
