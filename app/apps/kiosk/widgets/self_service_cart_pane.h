#pragma once
// The guest's cart on the kiosk (a floating panel) and tableside (a column): a header
// with the item count and the clear of unsent lines, the lines or an empty state, and
// the ticket summary with its pay or place-order button. Holds no state: it reads the
// draft afresh and every action is handed in by the screen.
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/l10n/app_localizations.h"

class QVBoxLayout;

namespace kestrio {

class OrderSession;
class StoreContext;

struct SelfServiceCartInputs {
  std::optional<std::string> orderId;
  bool creatingDraft = false;  // the screen's draft creation is running
  bool placing = false;        // tableside
  std::function<QCoro::Task<>()> onClearTicket;
  std::function<void()> onPlaceOrder;  // tableside
  std::function<void(std::string lineId, int delta)> onChangeQty;
  std::function<void(std::string lineId)> onOpenEditor;
  bool creditPay = false;  // tableside
  bool paying = false;
  bool staffNeeded = false;  // the last sale needs staff: Pay off
  std::function<void()> onPay;
  std::function<void()> onClose;  // kiosk
};

class SelfServiceTicketSummary : public QWidget {
 public:
  SelfServiceTicketSummary(OrderSession* orders, SelfServiceCartInputs inputs,
                           const self_service::SelfServiceVariant& variant, QWidget* parent = nullptr,
                           l10n::AppLocalizations texts = l10n::AppLocalizations());
  void rebuild();
  QPushButton* actionButton() const { return action_; }  // none when none shows
  QString rowValue(const QString& key) const;            // by the row's text key; "" when not shown

 private:
  OrderSession* orders_;
  SelfServiceCartInputs in_;
  const self_service::SelfServiceVariant& variant_;
  l10n::AppLocalizations texts_;
  QVBoxLayout* root_;
  QWidget* body_ = nullptr;
  QPushButton* action_ = nullptr;
};

class SelfServiceCartPane : public QWidget {
 public:
  SelfServiceCartPane(OrderSession* orders, StoreContext* store, SelfServiceCartInputs inputs,
                      const self_service::SelfServiceVariant& variant, QWidget* parent = nullptr);
  void rebuild();

  QString pillText() const { return pill_ && !pill_->isHidden() ? pill_->text() : QString(); }
  QPushButton* clearButton() const { return clear_; }  // none without pending lines
  QPushButton* closeButton() const { return close_; }
  QWidget* body() const { return body_; }
  SelfServiceTicketSummary* summary() const { return summary_; }
  // The confirmation; runs the clear when answered "Clear".
  QCoro::Task<> clearFlow();

 private:
  OrderSession* orders_;
  StoreContext* store_;
  SelfServiceCartInputs in_;
  const self_service::SelfServiceVariant& variant_;
  QVBoxLayout* root_;
  QWidget* content_ = nullptr;
  QLabel* pill_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* close_ = nullptr;
  QWidget* body_ = nullptr;
  SelfServiceTicketSummary* summary_ = nullptr;
};

}  // namespace kestrio
