#pragma once
// The strip above a ticket: number and line count, kind or table, time and server.
// Read-only; takes no space when the store has no such ticket.
#include <QWidget>
#include <optional>
#include <string>

#include "app/apps/orders/ticket/ticket_header_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

namespace kestrio {

class TicketHeader : public QWidget {
  Q_OBJECT
 public:
  TicketHeader(const TicketViewEnv& env, std::string orderId, int idx, QWidget* parent = nullptr);
  void refresh();
  const std::optional<TicketHeaderContent>& content() const { return content_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TicketViewEnv env_;
  std::string orderId_;
  int idx_;
  std::optional<TicketHeaderContent> content_;
  bool drawn_ = false;  // content_ is what was last drawn
};

}  // namespace kestrio
