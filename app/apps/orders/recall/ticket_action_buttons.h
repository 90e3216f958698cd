#pragma once
// The four actions under a recalled order's ticket: void; edit or re-open, or for a web
// order send or ready; receipt; and pay, release or view, with the approved payments'
// count. Edit, re-open and pay leave for the order page with an initial event.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/apps/orders/recall/recall_env.h"
#include "app/apps/orders/recall/recall_rules.h"

class QLabel;
class QPushButton;

namespace kestrio {

struct TicketActionOptions {
  std::function<void()> onBeforeNavigate;
  QPointer<QWidget> pageContext;  // where the dispatcher runs and messages show; none: the buttons
  std::function<void()> onView, onPay, onEdit;
};

class TicketActionButtons : public QWidget {
  Q_OBJECT
 public:
  TicketActionButtons(const RecallEnv& env, std::string orderId, TicketActionOptions options = {},
                      QWidget* parent = nullptr);

  const recall::TicketActionState& state() const { return state_; }
  QPushButton* voidButton() const { return void_; }
  QPushButton* secondButton() const { return second_; }  // Re-Open, Edit, Send or Ready
  QPushButton* receiptButton() const { return receipt_; }
  QPushButton* mainButton() const { return main_; }      // View, Release or the amount
  QLabel* countChip() const { return chip_; }

  bool _isClosed() const { return state_.closed; }
  bool _isWebOrder() const { return state_.web; }
  bool _needsKitchen() const { return state_.kitchen; }
  bool _hasHoldItems() const { return state_.hold; }
  std::int64_t _paymentCount() const { return state_.count; }
  double _subtotal() const { return state_.amount; }

  void _handleAction(const std::string& op);
  QCoro::Task<> _handleSendToKitchen();
  QCoro::Task<> _handleReady();
  QCoro::Task<> dispatch(std::string op);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* messageContext() const;
  void snack(const QString& text) const;

  RecallEnv env_;
  std::string orderId_;
  TicketActionOptions options_;
  recall::TicketActionState state_;
  QPushButton* void_ = nullptr;
  QPushButton* second_ = nullptr;
  QPushButton* receipt_ = nullptr;
  QPushButton* main_ = nullptr;
  QLabel* chip_ = nullptr;
};

}  // namespace kestrio
