#pragma once
// The tableside order screen: a row of category chips over the menu grid, and the cart
// as a column at the right that slides open and closed.
#include "app/apps/kiosk/screens/self_service_order_screen.h"

class QScrollArea;
class QVariantAnimation;

namespace kestrio {

class AppBar;
class SelfServiceCartButton;
class SelfServiceCartPane;
class TableSideBinding;

class TableSideOrderPage : public SelfServiceOrderScreen {
  Q_OBJECT
 public:
  TableSideOrderPage(OrderPageEnv env, QString storeId, QWidget* parent = nullptr);

  AppBar* appBar() const { return bar_; }
  TableSideBinding& binding() const { return *binding_; }
  SelfServiceCartButton* cartButton() const { return cartButton_; }
  QScrollArea* chipRow() const { return chips_; }
  QWidget* cartColumn() const { return cartColumn_; }
  SelfServiceCartPane* cartPane() const { return pane_; }
  QVariantAnimation* cartAnimation() const { return slide_; }
  int gridColumns() const;
  // The columns the grid shows, the cart open or closed: those of gridColumns() whose
  // tiles fit beside the open cart, so opening it narrows the tiles and moves none.
  int shownColumns() const;
  // The cart column's width once its move is over.
  int cartTargetWidth() const;

 protected:
  void renderScreen() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renderChips();
  void slideCart();
  int openCartWidth() const;
  AppBar* bar_;
  TableSideBinding* binding_;
  SelfServiceCartButton* cartButton_;
  QWidget* body_;
  QWidget* menuArea_;
  QScrollArea* chips_;
  QWidget* cartColumn_;
  SelfServiceCartPane* pane_ = nullptr;
  QVariantAnimation* slide_;
  int builtColumns_ = -1;
  bool bound_ = false;
};

}  // namespace kestrio
