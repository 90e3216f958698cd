#pragma once
// The four bars of order buttons under a ticket. One bar widget lays out a table of
// buttons (three columns, the eighth across two); each bar only reads its table.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/ticket_bar_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

namespace kestrio {

class OrderActionButton;

class TicketControlBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 8;

  void rebuild();
  const std::vector<OrderActionButton*>& buttons() const { return buttons_; }
  int buttonHeight() const;
  QSize sizeHint() const override;

 protected:
  // `read` gives the button table from the current snapshot.
  TicketControlBar(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                   std::function<std::vector<ActionButtonSpec>()> read, QWidget* parent);
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

  TicketViewEnv env_;
  std::string orderId_;

 private:
  void placeButtons();
  int barHeight() const;

  OrderEventHandler onEvent_;
  std::function<std::vector<ActionButtonSpec>()> read_;
  std::vector<OrderActionButton*> buttons_;
};

// Under the ticket of the order menu pages.
class TicketControls : public TicketControlBar {
  Q_OBJECT
 public:
  TicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent, QWidget* parent = nullptr);
};

// Under the ticket of the pay page.
class PayTicketControls : public TicketControlBar {
  Q_OBJECT
 public:
  PayTicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                    QWidget* parent = nullptr);
};

// Under the whole order on the split overview.
class SplitTicketMasterControls : public TicketControlBar {
  Q_OBJECT
 public:
  SplitTicketMasterControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                            QWidget* parent = nullptr);
};

// Under the selected split ticket on the split overview.
class SplitTicketSubControls : public TicketControlBar {
  Q_OBJECT
 public:
  SplitTicketSubControls(const TicketViewEnv& env, std::string orderId, int splitIndex, OrderEventHandler onEvent,
                         QWidget* parent = nullptr);
};

}  // namespace kestrio
