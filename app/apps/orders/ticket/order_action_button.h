#pragma once
// The one button of the control bars under a ticket: an operation's caption, maybe an
// amount, a discount or gratuity summary, follow-up badges and a payment count. A tap
// hands the bar's owner the operation's event; the button decides nothing.
#include <QWidget>
#include <string>

#include "app/apps/orders/ticket/ticket_bar_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

namespace kestrio {

class OrderActionButton : public QWidget {
  Q_OBJECT
 public:
  // `label` is the catalogue's label of the op ("Release" for the release button).
  OrderActionButton(ActionButtonSpec spec, std::string orderId, QString label, OrderEventHandler onEvent,
                    QWidget* parent = nullptr);

  const ActionButtonSpec& spec() const { return spec_; }
  // New content for the same place in the bar; repaints only when what it draws differs.
  void setContent(ActionButtonSpec spec, QString label);
  QString caption() const;
  std::optional<std::string> summary() const { return actionSummary(spec_); }
  // Sends the button's event, as a tap does.
  void tap();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void paintBadges(QPainter& p, bool left);

  ActionButtonSpec spec_;
  std::string orderId_;
  QString label_;
  OrderEventHandler onEvent_;
  bool pressed_ = false;
};

}  // namespace kestrio
