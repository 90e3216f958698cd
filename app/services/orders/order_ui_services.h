#pragma once
// The open store's services the order actions print and send through. Owned by the
// store, so work started from a screen goes on after the screen has gone.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class CustomerService;
class GiftCardLedger;
class OrderSession;
class PaymentRecorder;
class SelfServiceKitchenDuty;
class StoreReceiptPrinting;
class StoreTaskOwner;

struct KitchenSendRequest {
  bool autoPack = false;
  bool autoReceiptAfterKitchen = false;
  bool forceUpsert = true;
  int idx = -1;  // -1 the whole order, 0 and up a split ticket
};

// Sends a ticket's lines to the kitchen; true once the ticket is numbered and marked
// sent (the printing goes on in the background).
using OrderKitchenSend =
    std::function<QCoro::Task<bool>(Json ticket, std::string orderId, OrderSession& orders, KitchenSendRequest)>;

struct OrderUiServices {
  StoreTaskOwner* tasks = nullptr;               // none: background steps run detached
  const StoreReceiptPrinting* receipts = nullptr;  // none: no receipt printer here
  OrderKitchenSend sendToKitchen;                // none: nothing goes to the kitchen
  // The store's kitchen send of paid self-service orders, retried until it goes out;
  // none: the screen sends once through sendToKitchen.
  SelfServiceKitchenDuty* kitchenDuty = nullptr;
  std::function<QDateTime()> clock;              // none: the system clock
  // Tells the managers of an operation ("void") with its values; none: nobody is told.
  std::function<void(QString op, Json values)> notifyManagers;
  // Prints a ticket's lines grouped by kitchen, without marking it sent; none: no print.
  std::function<QCoro::Task<>(Json ticket)> printKitchenGrouped;
  // The store's coupon and gift-card look-ups, each the row found or null; none: nothing
  // is found. A task started by one must not need the function object once it runs.
  std::function<QCoro::Task<Json>(std::string code)> lookupRedemption;
  std::function<QCoro::Task<Json>(std::string number)> findGiftCard;       // this store's or shared
  std::function<QCoro::Task<Json>(std::string number)> findGiftCardInOrg;  // any store's
  // What an order void gives back: a gift-card payment to its card, a points payment to
  // its customer. None: such a payment keeps the order from being voided.
  GiftCardLedger* giftCards = nullptr;
  CustomerService* customers = nullptr;
  // The store's recorder of money outcomes: an order void claims each payment it gives
  // back and credits gift cards through it. None: the void writes the order directly.
  PaymentRecorder* recorder = nullptr;
  // Starts the guest's notice of an order state ("PREPARING", "READY", "COMPLETED");
  // nothing waits for it and its failures are logged. None: no notices.
  std::function<void(Json order, QString state)> notifyOrderState;
};

}  // namespace kestrio
