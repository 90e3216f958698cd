#pragma once
#include <optional>
// Voids from the order details page: one helper per action, over the dialog of the
// order and the page under it, where its messages show.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/apps/ecr/ecr_context.h"
#include "app/services/access/auth_manager.h"
#include "kestrio/json.h"

namespace kestrio {

class GiftCardLedger;
class OrderSession;
class PaymentRecorder;
class SnackSink;
class StoreContext;
class StoreTaskOwner;

struct PaymentVoidHost {
  OrderSession* orders = nullptr;
  StoreContext* store = nullptr;
  GiftCardLedger* giftCards = nullptr;
  // The store's recorder and task owner: a void claims its payment, holds the store's
  // money while it runs and is marked through the recorder. None: marked directly.
  PaymentRecorder* recorder = nullptr;
  StoreTaskOwner* tasks = nullptr;
  EcrContext ecr;  // store and view are taken from here
  SnackSink* snacks = nullptr;
  PinPadPrompt pad;  // the PIN pad of the access check
  // The messages' words in the host's language; absent: English.
  std::function<QString(const QString&)> wording;
};

class PaymentVoidHelper {
 public:
  // `screen`: the order details dialog; `snackPage`: the page under it.
  PaymentVoidHelper(PaymentVoidHost host, QPointer<QWidget> screen, std::string orderId, int idx,
                    QPointer<QWidget> snackPage);

  // True when the record was voided. Each asks "pay_void" first.
  QCoro::Task<bool> handleVoidPayment(Json record);
  QCoro::Task<bool> handleCreditVoid(Json record);
  // A card sale whose answer never came, found not charged on the terminal: a decline.
  QCoro::Task<bool> markNotCharged(Json record);

 private:
  QCoro::Task<bool> _requireAuth();
  // An unknown card record whose sale still runs on another device: told, and true.
  QCoro::Task<bool> unknownSaleRunsElsewhere();
  QCoro::Task<bool> _handleGiftCardVoid(Json record, std::string paymentId, double amount);
  // Through the gateway that took it, or marked as refunded in that gateway's portal.
  QCoro::Task<bool> _handleOnlineVoid(Json record);
  void message(const QString& text, bool success);
  QString said(const char* english) const;
  // The payment's claim, or null (with the message) when another void holds it.
  std::shared_ptr<void> claimPayment(const std::string& paymentId, bool& refused);
  // Writes the void keys: through the recorder when there is one.
  // The change's text when the order did not take it (kept in the box, or not recorded).
  QCoro::Task<std::optional<QString>> mark(std::string paymentId, Json keys, QString change);

  PaymentVoidHost host_;
  QPointer<QWidget> screen_;
  // True when the void may go on; otherwise the refusal is shown.
  bool soldGiftCardsAllowVoid();
  std::string orderId_;
  int idx_;
  QPointer<QWidget> snackPage_;
};

namespace payment_void_helper {
// The order details page's row: Void (filled red) and Print; no Tip.
// A card sale whose answer never came offers Void and, with `onNotCharged`, "Not Charged".
QWidget* buildPaymentActionButtons(const Json& record, std::function<void()> onPrint, std::function<void()> onVoid,
                                   QWidget* parent, std::function<void()> onNotCharged = {},
                                   // The buttons' words in the host's language; absent: English.
                                   std::function<QString(const QString&)> wording = {});
}  // namespace payment_void_helper

}  // namespace kestrio
