#pragma once
// Writes what a terminal, a gift card or a points balance has already answered: the
// payment onto its ticket (or a void or a tip onto its record), then what follows a
// paid ticket, in a task of the store, so the screen that asked may go at any moment.
// The record goes into the station's box first and out again once it is on the ticket:
// an edit that fails, a store being left, or a station that stops in between leaves it
// there, and it is written at the next flush (at the latest when the store opens).
// One per open store; the screens only show what it did.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/apps/payments/services/card_sale_hold.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "kestrio/json.h"

namespace kestrio {

class OnlineChargeVoids;
class OrderSession;
class StoreTaskOwner;
struct GiftCardTxResult;

struct RecordedPayment {
  bool recorded = false;  // on the ticket now
  bool kept = false;      // waits in the box (when not recorded)
  bool paid = false;      // the ticket is paid now
  std::optional<GiftCardFulfillmentResult> completion;
};

// One recording as a screen follows it.
class PaymentRecording : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  RecordedPayment outcome;
  void finish();
 signals:
  void finished();
};

// What a screen says of a change to a record (a void, a tip) that is not on its ticket:
// kept in the box it is written at the next flush, else it is not recorded. None once
// it is on the ticket.
std::optional<QString> unrecordedChangeText(const RecordedPayment& out, const QString& change);

// A gift-card credit back as a screen follows it: `outcome` is its mark.
class CreditBackRecording : public PaymentRecording {
 public:
  bool credited = false;  // the card has the money back (now or before)
  std::string message;    // the backend's reason when not credited
};

// The keys a payment credited back to its gift card gets (before the void stamp).
Json giftCardCreditKeys(const GiftCardTxResult& tx, const std::string& paymentId);

// A dialog's check just before its charge (none: no check): true when the charge may go;
// a refusal goes to `refuse` while the dialog `self` is still there.
QCoro::Task<bool> chargeAllowed(std::function<QCoro::Task<std::optional<QString>>()> check, QPointer<QObject> self,
                                std::function<void(QString)> refuse);

// A card record of the order (its root or any split ticket) whose answer never came,
// not yet settled by staff.
bool hasUnsettledCardSale(const Json& order);

class PaymentRecorder {
 public:
  static constexpr const char* kSaleRunning = "A card transaction is still running";
  static constexpr const char* kSaleRunningOn = "A card transaction is still running on %1";
  static constexpr const char* kNotRecordedYet = "A payment of this order is not recorded yet";
  static constexpr const char* kCheckTerminal = "Check the terminal before charging again.";

  struct Deps {
    OrderSession& orders;
    StoreTaskOwner& tasks;
    CompletionServices completion;
  };
  // A step after the payment is on its ticket, run in the same task; it gets the ticket
  // as it is then.
  using SideStep = std::function<QCoro::Task<>(Json ticket)>;
  struct Payment {
    std::string orderId;
    int idx = -1;
    Json record;  // approved
    PayMethod method = PayMethod::cash;
    SideStep beforeCompletion;  // the cash drawer
    SideStep afterCompletion;   // the card copies
  };
  struct Mark {
    std::string orderId;
    int idx = -1;
    std::string paymentId;
    Json keys;                               // written into the record
    std::optional<std::int64_t> tipCents;  // a tip adjust: the tip and the new total
  };

  explicit PaymentRecorder(Deps deps);
  PaymentRecorder(const PaymentRecorder&) = delete;
  PaymentRecorder& operator=(const PaymentRecorder&) = delete;

  std::shared_ptr<PaymentRecording> recordPayment(Payment payment);
  std::shared_ptr<PaymentRecording> markPayment(Mark mark);
  // A screen's wait for a recording; the screen checks it is still there afterwards.
  static QCoro::Task<RecordedPayment> outcome(std::shared_ptr<PaymentRecording> recording);

  // A void or credit back runs once per payment: the claim is refused (null) while
  // another holds that payment id.
  [[nodiscard]] std::shared_ptr<void> claim(const std::string& paymentId);

  // One card sale per order at a time, from whichever screen of the station: the claim
  // is refused (null) while another sale on that order id has not answered. Held from
  // before the sale until its answer is recorded.
  [[nodiscard]] std::shared_ptr<void> claimSale(const std::string& orderId);
  bool saleRunning(const std::string& orderId) const { return salesInFlight_.count(orderId) > 0; }
  // Whether something of the order waits in the box (a payment, a void, a sale's intent).
  bool holdsFor(const std::string& orderId) const { return box_.holdsFor(orderId); }
  // Why no tender of the order may start now, for every screen and method (none: one
  // may): a card sale of it runs on this station, a card sale of it whose answer was
  // lost is not settled by staff, or one of its payments still waits in the box after a
  // flush. Another tender then could pay what the guest may have paid already.
  QCoro::Task<std::optional<QString>> tenderRefusal(std::string orderId);
  // The same asked by a dialog just before its charge (a gift card, points).
  using ChargeCheck = std::function<QCoro::Task<std::optional<QString>>()>;
  ChargeCheck chargeCheck(std::string orderId) {
    return [this, orderId]() { return tenderRefusal(orderId); };
  }
  // The order's store-wide hold when another device keeps it (none: no such hold, or
  // the backend could not be asked). A copy of the order may show that device's sale as
  // an unknown record while its terminal still works on it.
  QCoro::Task<std::optional<CardSaleLease::State>> otherDeviceHold(std::string orderId);
  // What a tender, a void or "Not Charged" of the order is told while a card sale of it
  // runs on another device; none when none runs there.
  QCoro::Task<std::optional<QString>> runningElsewhere(std::string orderId);
  static QString runningOn(const CardSaleLease::State& held);

  // A change of the device's own hold of an order, sent now; one the backend did not
  // answer waits in the box (not counted as the order's payment) and every flush sends it
  // again, after the order's upload (the hold guards what the backend's copy may not show
  // yet). Each change replaces the order's earlier one. True once the backend has it.
  struct HoldChange {
    enum class Op { answered, release, settle };
    Op op = Op::answered;
    std::string orderId;
    CardSaleLease::Holder holder;
    int seconds = 0;
    bool unknown = false;
  };
  QCoro::Task<bool> changeHold(HoldChange change);
  // The same, left to the flush.
  QCoro::Task<> keepHoldChange(HoldChange change);

  // A gift-card payment's amount reloaded onto its card under "VOID-<payment id>", then
  // the payment marked with the credit's keys and `keys`. The intent goes into the box
  // before the reload, so a lost answer or a station that stops before the mark is
  // finished by a later flush; the backend answers a repeat of the reload as done.
  struct CreditBack {
    std::string orderId;
    int idx = -1;
    std::string paymentId;
    std::string cardNumber;
    double amount = 0;
    Json keys;  // the void stamp and the caller's own marks
  };
  std::shared_ptr<CreditBackRecording> creditGiftCardBack(CreditBack credit);

  // The store-wide hold of an order during a card sale; none: each station's claim only.
  void setCardSaleLease(CardSaleLease* lease) { lease_ = lease; }
  // The id this installation made for itself once and keeps in its box: the holder of
  // its card-sale holds (a station name is shared by every machine set up under it).
  // Empty when the box cannot keep it.
  static constexpr const char* kDeviceIdKey = "card_sale_device_id";
  QCoro::Task<std::string> deviceId();
  CardSaleLease* cardSaleLease() const { return lease_; }
  // The guest card gateway's void of an online charge; none: such a charge cannot be voided here.
  void setOnlineChargeVoids(OnlineChargeVoids* voids) { onlineVoids_ = voids; }
  OnlineChargeVoids* onlineChargeVoids() const { return onlineVoids_; }
  // The services a completion uses, as the store provides them.
  void setCompletion(CompletionServices completion) { completion_ = completion; }
  // Told of a ticket that a kept payment has just paid, once it is completed (the
  // store's kitchen send of a paid self-service order hangs on this).
  using AfterKeptPaid = std::function<void(const std::string& orderId, int idx)>;
  void setAfterKeptPaid(AfterKeptPaid after) { afterKeptPaid_ = std::move(after); }
  // Staff told of what needs them where none of them stands: the header of a staff
  // notice ("text" and the facts it names). Without one set it is only logged.
  using TellStaff = std::function<void(Json header)>;
  void setTellStaff(TellStaff tell) { tellStaff_ = std::move(tell); }
  void tellStaff(Json header) const;
  // The order as staff find it: "#<daily number>", else its id.
  std::string orderLabel(const std::string& orderId) const;
  // A sold card the backend refused to load.
  Json refusedLoadNotice(const std::string& orderId, const std::string& cardNumber, double amount) const;
  // A self-service card sale staff must settle: its result unknown, or `approvedCents`
  // of `askedCents` paid.
  Json cardSaleNotice(const std::string& orderId, const std::string& station, std::int64_t askedCents,
                      std::optional<std::int64_t> approvedCents, const std::string& reference) const;

  QCoro::Task<int> flush();
  // The same as a task of the store, not waited for.
  void flushInBackground();
  // While the box holds entries they are tried again this often (and before each charge).
  static constexpr int kRetryMs = 30000;
  void setRetryInterval(int ms) { retry_.setInterval(ms); }
  UnrecordedPayments& box() { return box_; }
  OrderSession& orders() { return orders_; }

 private:
  QCoro::Task<> runPayment(Payment payment, std::shared_ptr<PaymentRecording> recording);
  QCoro::Task<> runMark(Mark mark, std::shared_ptr<PaymentRecording> recording);
  QCoro::Task<> paymentSteps(Payment payment, std::shared_ptr<PaymentRecording> recording);
  QCoro::Task<> markSteps(Mark mark, std::shared_ptr<PaymentRecording> recording);
  QCoro::Task<bool> keep(const Json& entry);
  QCoro::Task<> completeKept(std::string orderId, int idx, Json payment);
  // A card sale's intent left in the box, its record on the ticket now: the backend gets
  // the order, and the device's hold stays unsettled while the sale is unknown (staff
  // told of a self-service one) or ends once the answer is uploaded.
  QCoro::Task<bool> keptSale(std::string orderId, int idx, Json record);
  // A kept hold change sent again: null once the backend has it, none while it waits.
  QCoro::Task<std::optional<Json>> finishKeptHold(Json entry);
  QCoro::Task<bool> sendHold(const HoldChange& change, bool afterUpload);
  QCoro::Task<> runCreditBack(CreditBack credit, std::shared_ptr<CreditBackRecording> recording);
  // A kept credit back done again: the keys to mark with, null when refused, none when
  // there was no answer.
  QCoro::Task<std::optional<Json>> finishKeptCreditBack(Json entry);
  // A kept gift-card charge or points spend asked again under its reference: the keys its record takes,
  // null when refused, none when there was no answer.
  QCoro::Task<std::optional<Json>> finishKeptRedeem(Json entry);
  // A kept card load of the completion made again under its reference: the line's marks,
  // null when refused, none when there was no answer.
  QCoro::Task<std::optional<Json>> finishKeptLoad(Json entry);
  // A completion a stopped station left, finished: null when done, none when it failed.
  QCoro::Task<std::optional<Json>> finishKeptCompletion(Json entry);
  // The completion with its entry in the box: kept (if not already) before it runs and
  // taken out once it ran to its end. `customers` false: the ticket's points were counted
  // by the run that closed it.
  QCoro::Task<std::optional<GiftCardFulfillmentResult>> completeKeptEntry(std::string orderId, int idx, PayMethod method,
                                                                          bool customers);
  // The completion's card loads of a ticket kept in the box before they are sent.
  GiftCardLoadIntents loadIntents(const std::string& orderId, int idx);

  OrderSession& orders_;
  StoreTaskOwner& tasks_;
  CompletionServices completion_;
  AfterKeptPaid afterKeptPaid_;
  TellStaff tellStaff_;
  UnrecordedPayments box_;
  std::set<std::string> claimed_;
  std::set<std::string> salesInFlight_;
  CardSaleLease* lease_ = nullptr;
  OnlineChargeVoids* onlineVoids_ = nullptr;
  std::string deviceId_;
  QTimer retry_;
  bool retrying_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrio
