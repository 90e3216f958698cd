#pragma once
// The totals under a ticket: sub total, tax, fees, gratuity, discount and the grand
// total or the cash and card prices. Shows what pricing wrote; computes nothing.
#include <QWidget>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/ticket_summary_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

namespace kestrio {

class TicketSummary : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kValueColumn = 80;

  TicketSummary(const TicketViewEnv& env, std::string orderId, int idx, QWidget* parent = nullptr);
  void refresh();
  const std::vector<SummaryRow>& rows() const { return rows_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int rowHeight(const SummaryRow& row) const;

  TicketViewEnv env_;
  std::string orderId_;
  int idx_;
  std::vector<SummaryRow> rows_;
};

}  // namespace kestrio
