#pragma once
// What the kiosk and tableside order screens share: the order state, the counts of
// every rendering, the heading of the content area with its empty-state texts, and
// the menu grid of tiles. Each screen lays these out its own way.
#include <QColor>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/kiosk/order/self_service_rules.h"

class QLabel;
class QVBoxLayout;

namespace kestrio {

class SelfServiceLazyGrid;

class SelfServiceOrderScreen : public QWidget {
  Q_OBJECT
 public:
  SelfServiceOrderScreen(OrderPageEnv env, self_service::SelfServiceApp app, QString storeId, QWidget* parent);

  SelfServiceOrderState& state() const { return *state_; }
  SelfServiceLazyGrid* grid() const { return grid_; }
  // The content area's heading and its text in place of the grid ("" when the grid shows).
  QString headingText() const;
  QString itemsCountText() const;
  QString messageText() const;
  int cartCount() const { return cartCount_; }
  // Renders now; changes of the state, the orders and the store render once, queued.
  void render();
  // The category tap: nothing for the selected one, else the tick and the load.
  void tapCategory(const std::string& id);
  // The back control: the cover in place of this screen.
  void back();

  // The looks a menu tile takes by its width, widest first: the app's own sizes, then (on
  // tableside) smaller pictures, prices and steppers, so a narrower tile keeps its
  // buttons whole.
  static std::vector<self_service::SelfServiceSizes> tileForms(const self_service::SelfServiceVariant& variant);
  // The first form whose tile fits an entry of `entryWidth`, else the smallest.
  static int tileFormFor(const std::vector<self_service::SelfServiceSizes>& forms, int entryWidth);
  // Of `asked` columns, the most whose tiles fit at their smallest form in a grid
  // `gridWidth` wide with `gap` between entries (at least 1), its scroll bar allowed for.
  int columnsThatFit(int asked, int gridWidth, int gap) const;

 protected:
  virtual void renderScreen() = 0;
  void changeEvent(QEvent* event) override;
  // The heading, the empty-state text and the grid, once; then on every rendering.
  void buildContent(QVBoxLayout* column);
  void renderContent(int columns, int rowHeight, int gap);
  // The category's line count.
  int catCount(const std::string& catId) const;
  l10n::AppLocalizations texts() const { return state_->texts(); }
  QString storeName() const;
  void scheduleRender();

  QString storeId_;
  SelfServiceOrderState* state_;
  std::optional<Json> snapshot_;
  self_service::Counts itemCounts_, sentCounts_, catCounts_;
  int cartCount_ = 0;
  QWidget* head_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* itemsCount_ = nullptr;
  QLabel* message_ = nullptr;
  SelfServiceLazyGrid* grid_ = nullptr;
  bool renderQueued_ = false;
  QColor builtPrimary_, builtSurface_;
};

}  // namespace kestrio
