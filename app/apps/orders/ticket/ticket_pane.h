#pragma once
// One ticket of one order as the staff screens show it: header, lines and totals. It
// brings the selected line into view after each build and turns taps on lines and
// modifiers into "tap_detail" and "double_tap_detail" events for its owner.
#include <QWidget>
#include <string>

#include "app/apps/orders/ticket/ticket_body.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

class QLabel;
class QPropertyAnimation;

namespace kestrio {

class TicketHeader;
class TicketSummary;

class TicketPane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kScrollMs = 250;
  static constexpr double kScrollFraction = 0.1;  // of the visible height, from the top

  // `idx` -1 is the whole order; an index past the splits shows the order but the
  // events still carry it.
  TicketPane(const TicketViewEnv& env, std::string orderId, int idx, OrderEventHandler onEvent,
             QWidget* parent = nullptr);
  ~TicketPane() override;

  void rebuild();

  TicketHeader* header() const { return header_; }
  TicketBody* body() const { return body_; }
  TicketSummary* summary() const { return summary_; }
  QLabel* emptyLabel() const { return empty_; }
  const TicketLineKeys& lineKeys() const { return keys_; }
  QPropertyAnimation* scrollAnimation() const { return scroll_; }

 private:
  void scheduleScrollToSelected();
  void scrollToSelected();

  TicketViewEnv env_;
  std::string orderId_;
  int idx_;
  OrderEventHandler onEvent_;
  TicketLineKeys keys_;
  TicketHeader* header_;
  TicketBody* body_;
  TicketSummary* summary_;
  QWidget* dividers_[2];
  QLabel* empty_;
  QPropertyAnimation* scroll_;
};

}  // namespace kestrio
