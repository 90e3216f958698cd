#pragma once
// The kiosk's order screen: categories in a side panel, the menu grid, and the cart
// as a floating panel over a dimmed screen.
#include "app/apps/kiosk/screens/self_service_order_screen.h"

namespace kestrio {

class AppBar;
class SelfServiceCartButton;
class SelfServiceCartPane;

class KioskOrderPage : public SelfServiceOrderScreen {
  Q_OBJECT
 public:
  KioskOrderPage(OrderPageEnv env, QString storeId, QWidget* parent = nullptr);

  AppBar* appBar() const { return bar_; }
  SelfServiceCartButton* cartButton() const { return cartButton_; }
  SelfServiceCartButton* floatingButton() const { return fab_; }
  QWidget* scrim() const { return scrim_; }
  QWidget* cartPanel() const { return cartPanel_; }
  SelfServiceCartPane* cartPane() const { return pane_; }
  SelfServiceLazyGrid* categoryList() const { return categories_; }
  int gridColumns() const;

 protected:
  void renderScreen() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeOverlays();
  void clearFloatingCart();
  AppBar* bar_;
  SelfServiceCartButton* cartButton_;
  QWidget* body_;
  SelfServiceLazyGrid* categories_;
  SelfServiceCartButton* fab_;
  QWidget* scrim_;
  QWidget* cartPanel_;
  SelfServiceCartPane* pane_ = nullptr;
};

}  // namespace kestrio
