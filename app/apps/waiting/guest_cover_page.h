#pragma once
// A guest app's cover: a full-screen invitation with the store's name, left in front of
// guests; a tap anywhere below the bar opens the guest page in the theme of that
// moment. The waitlist and VIP covers are this page with their own texts.
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace kestrio {

class AppBar;
struct AppBarActions;
struct ThemeData;

struct GuestCoverConfig {
  QString title;
  QString emblem;  // a glyph
  QString prompt;
  QString note;
  // The page a tap opens, made anew for each guest.
  std::function<QWidget*()> guestPage;
};

struct GuestCoverDeps {
  QString storeName;
  std::shared_ptr<AppBarActions> actions;  // the language and theme toggles'
  std::function<void()> exit;               // the host's exit, which asks for the section's key
  std::function<const ThemeData&()> theme;  // the store's theme now
  std::function<void(QWidget* page)> pushPage;
  std::function<void()> pulse;  // a medium pulse; none: the device's
};

class GuestCoverPage : public QWidget {
  Q_OBJECT
 public:
  GuestCoverPage(GuestCoverConfig config, GuestCoverDeps deps, QWidget* parent = nullptr);

  // Width above height: two columns.
  bool wide() const { return wide_; }
  // Height under 600: smaller type.
  bool isShort() const { return short_; }
  // The factor the block is drawn at to fit: at most 1.
  double scale() const { return scale_; }
  AppBar* appBar() const { return bar_; }
  QWidget* body() const { return body_; }

  // The tap: a pulse, then the guest page over the cover in the theme of this moment.
  void enter();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* block(double scale);
  void _buildPortraitLayout(QVBoxLayout* column, double scale);
  void _buildLandscapeLayout(QVBoxLayout* column, double scale);

  GuestCoverConfig config_;
  GuestCoverDeps deps_;
  bool wide_ = false;
  bool short_ = false;
  double scale_ = 1.0;
  AppBar* bar_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* block_ = nullptr;
  // The theme the page was last drawn in: a new one draws it again.
  QColor builtPrimary_;
  QColor builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
