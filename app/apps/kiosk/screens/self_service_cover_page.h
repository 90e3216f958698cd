#pragma once
// The kiosk and tableside cover: a welcome card with the store's name (and on
// tableside the bound table) left in front of guests; a tap anywhere below the bar
// opens the order screen in place of the cover.
#include <QColor>
#include <QWidget>
#include <functional>

#include "app/apps/kiosk/order/self_service_screen_rules.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class StoreContext;
struct AppBarActions;

struct SelfServiceCoverDeps {
  StoreContext* store = nullptr;            // name, language; the page redraws on its changes
  std::shared_ptr<const AppBarActions> actions = nullptr;  // the language and theme toggles'
  std::function<void()> exit;               // the shell's exit, which asks for "<section>_exit"
  std::function<void(const QString& route)> go;  // in place of the current location
  std::function<void()> pulse;              // a medium pulse; none: the device's
};

class SelfServiceCoverPage : public QWidget {
  Q_OBJECT
 public:
  // chipText: the table chip's text, "" for none (tableside).
  SelfServiceCoverPage(self_service::SelfServiceApp app, QString storeId, SelfServiceCoverDeps deps,
                       std::function<QString()> chipText = {}, QWidget* parent = nullptr);

  // The pulse, then the order screen.
  void start();
  self_service::CoverMetrics metrics() const;
  AppBar* appBar() const { return bar_; }
  QWidget* body() const { return body_; }
  QString chipShown() const;  // "" without a chip
  QPushButton* startButton() const { return startButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  self_service::SelfServiceApp app_;
  QString storeId_;
  SelfServiceCoverDeps deps_;
  std::function<QString()> chipText_;
  AppBar* bar_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* chip_ = nullptr;
  QPushButton* startButton_ = nullptr;
  self_service::CoverSize builtSize_ = self_service::CoverSize::regular;
  int builtPadSides_ = -1;
  QColor builtPrimary_, builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
