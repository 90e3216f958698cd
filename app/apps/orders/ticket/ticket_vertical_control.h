#pragma once
// The narrow column of line operations between the ticket and the menu: moves,
// quantity, the line operations enabled by the whole order's selected line, and a
// "more" menu of order operations. Every control sends {"op": op} and nothing else.
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/ticket_bar_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace kestrio {

class _VerticalControl;

class VerticalTicketControls : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTextWidth = 62;

  VerticalTicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                         QWidget* parent = nullptr);

  void rebuild();
  const std::vector<VerticalControlSpec>& specs() const { return specs_; }
  // The control of an op ("" for the more button); null when there is none.
  QWidget* control(const std::string& op) const;
  // Opens the more menu beside the more button; the menu lives while it is open.
  QMenu* openMoreMenu();
  QScrollArea* scroll() const { return scroll_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void send(const std::string& op);

  TicketViewEnv env_;
  std::string orderId_;
  OrderEventHandler onEvent_;
  std::vector<VerticalControlSpec> specs_;
  QStringList captions_;
  std::vector<_VerticalControl*> controls_;
  QVBoxLayout* column_;
  QScrollArea* scroll_;
};

}  // namespace kestrio
