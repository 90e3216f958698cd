#pragma once
// The recall screens' read-only ticket of an order: the split selector ("M", "1",
// "2", ...) when the order has split tickets, and the ticket pane of the chosen ticket.
// A tap on a line makes it the ticket's selected line.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/ticket_view_env.h"

class QPushButton;
class QVBoxLayout;

namespace kestrio {

class TicketPane;

class SplitSelector : public QWidget {
  Q_OBJECT
 public:
  SplitSelector(int count, int selected, std::function<void(int)> onSelect, QWidget* parent = nullptr);
  // "M" first, then "1".."count".
  const std::vector<QPushButton*>& buttons() const { return buttons_; }

 private:
  std::vector<QPushButton*> buttons_;
};

class OrderTicketPane : public QWidget {
  Q_OBJECT
 public:
  OrderTicketPane(const TicketViewEnv& env, std::string orderId, int initialIdx = -1,
                  std::function<void(int)> onIdxChanged = {}, QWidget* parent = nullptr);

  int selectedIdx() const { return _selectedIdx; }
  void _selectIdx(int idx);
  SplitSelector* selector() const { return selector_; }
  TicketPane* ticket() const { return ticket_; }

 private:
  void rebuild();
  void _handleTap(const Json& event);

  TicketViewEnv env_;
  std::string orderId_;
  std::function<void(int)> onIdxChanged_;
  int _selectedIdx;
  int shownSplits_ = -1;
  QVBoxLayout* layout_;
  SplitSelector* selector_ = nullptr;
  QWidget* divider_ = nullptr;
  TicketPane* ticket_ = nullptr;
};

}  // namespace kestrio
