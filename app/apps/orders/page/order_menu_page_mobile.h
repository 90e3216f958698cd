#pragma once
// The menu mode of the order page on narrow screens: the whole width for the menu, the
// ticket with its line and order buttons in a bottom sheet, a kind chip and split chips.
// Its events run through the same steps as the wide page's.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/orders/page/order_page_env.h"

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QHBoxLayout;
class QScrollArea;

namespace kestrio {

class AnimatedCountBadge;
class MenuPagePipeline;
class OrderMenuAndEditPane;
class QuickCountValue;

// The items on a ticket as the cart bar counts them.
std::int64_t _itemCount(const Json* ticket);

// What the selected line allows in the sheet's line buttons.
struct SelectedLineFlags {
  bool itemLine = false, editable = false, separator = false, togo = false;
};
SelectedLineFlags selectedLineFlags(const Json* ticket, const std::optional<std::string>& selectedId);

struct HorizontalControl {
  const char* op;
  const char* fallback;  // "" for an icon-only button
  bool enabled;
  bool toggled;
};
// The fourteen buttons in order, with their enabling.
std::vector<HorizontalControl> horizontalControls(const SelectedLineFlags& flags);

class _HorizontalItemControls : public QWidget {
  Q_OBJECT
 public:
  _HorizontalItemControls(const TicketViewEnv& tickets, SelectedLineFlags flags, std::function<void(Json)> onEvent,
                          QWidget* parent = nullptr);
  QPushButton* button(const std::string& op) const;
  // Follows a new selection in place, so the row stays where it was scrolled.
  void setFlags(const SelectedLineFlags& flags);
  QScrollArea* scroll() const { return scroll_; }
  // The row fades out at an end only while more buttons lie beyond it.
  bool fadesStart() const { return fadeStart_; }
  bool fadesEnd() const { return fadeEnd_; }

 private:
  void updateFade();
  std::vector<std::pair<std::string, QPushButton*>> buttons_;
  QScrollArea* scroll_;
  QGraphicsOpacityEffect* fade_;
  bool fadeStart_ = false, fadeEnd_ = false;
};

// The ticket in a sheet from the bottom: opens at 85 % of the height, drags between 40 % and 95 %.
class _TicketSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kOpen = 0.85, kMin = 0.40, kMax = 0.95;
  _TicketSheet(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback onEvent, QWidget* host);
  // Hands an event of the sheet to the page, closing the sheet first for the ops that
  // open something over the page.
  QCoro::Task<Json> _dismissAndFire(Json event);
  double heightFraction() const { return fraction_; }
  void dragTo(double fraction);
  _HorizontalItemControls* controls() const { return controls_; }
  void rebuild();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void place();
  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  OrderEventCallback onEvent_;
  double fraction_ = kOpen;
  QWidget* card_;
  QWidget* handle_;
  QWidget* controlsHost_;
  _HorizontalItemControls* controls_ = nullptr;
  int dragStartY_ = 0;
  double dragStartFraction_ = kOpen;
};

class OrderMenuPageMobile : public QWidget {
  Q_OBJECT
 public:
  OrderMenuPageMobile(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback host,
                      QWidget* parent = nullptr);
  ~OrderMenuPageMobile() override;

  QCoro::Task<Json> _handleUiEvent(Json event);
  int ticketIndex() const { return idx_; }
  void setTicketIndex(int idx);
  std::int64_t itemCount() const;
  void _showTicketSheet();
  _TicketSheet* ticketSheet() const { return sheet_; }
  QWidget* viewCartBar() const { return cartBar_; }
  AnimatedCountBadge* cartBadge() const { return cartBadge_; }
  QPushButton* kindChip() const { return kindChip_; }
  OrderMenuAndEditPane* pane() const { return pane_; }
  const std::vector<QPushButton*>& splitChips() const { return splitChips_; }
  QCoro::Task<> _changeOrderKind(std::string kind);
  QCoro::Task<> _addOneSplit();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void _showKindPicker();
  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  std::unique_ptr<QuickCountValue> quickCount_;
  std::unique_ptr<MenuPagePipeline> pipeline_;
  QPushButton* kindChip_;
  QWidget* splitBox_;
  QHBoxLayout* splitLayout_;
  std::vector<QPushButton*> splitChips_;
  QPushButton* ticketButton_;
  QLabel* ticketBadge_;
  OrderMenuAndEditPane* pane_;
  QWidget* cartBar_;
  AnimatedCountBadge* cartBadge_ = nullptr;
  QLabel* cartText_;
  QPointer<_TicketSheet> sheet_;
};

}  // namespace kestrio
