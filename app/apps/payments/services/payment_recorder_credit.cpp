// The recorder's gift-card credit backs: the intent kept in the box before the reload,
// the reload (answered as done when repeated), then the payment's mark; and a kept
// gift-card charge or points spend finished under its own reference.
#include <QString>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// Moves gift-card money, or a points spend, for a payment and returns the JSON keys that record
// the movement. A first credit back keeps its intent, reloads the card, writes the mark and then
// drops the intent. The kept-entry methods rebuild the same call from a box entry and repeat it
// under its stored or derived reference. Their three results must stay distinct: keys to write,
// JSON null for a refusal, and an empty optional when the outcome is still unknown.
const QString kCreditBackTag = QStringLiteral("PaymentRecorder");

// Shared by the first run and the kept retry, so both send the same movement. The strings are
// taken by value because the coroutine outlives the caller's temporaries; the ledger is only
// referenced and must outlive the call.
QCoro::Task<GiftCardTxResult> reloadForVoid(GiftCardLedger& ledger, std::string card, double amount,
                                            std::string orderId, std::string paymentId) {
  GiftCardTxOptions options;
  options.orderId = std::move(orderId);
  // Payment "g1" gives "VOID-g1". A repeat is recognised by this text, so changing its form would
  // let an intent already in a box credit the card a second time.
  options.refNumber = "VOID-" + paymentId;
  // The credit back is a reload of the card, not a gift-card void transaction.
  co_return co_await ledger.transact(std::move(card), GiftCardTxType::RELOAD, amount, std::move(options));
}

}  // namespace

Json giftCardCreditKeys(const GiftCardTxResult& tx, const std::string& paymentId) {
  Json keys = Json::object();
  keys["action"] = "VOID";
  // Without a string id from the backend, payment "g1" is marked "RELOAD-VOID-g1", so the record
  // still names its credit.
  keys["void_tx_id"] = tx.txId.is_string() ? tx.txId : Json("RELOAD-VOID-" + paymentId);
  keys["void_credited"] = true;
  // An unknown balance is written as null, so it cannot be read as a card with 0 left.
  keys["void_new_balance"] = tx.newBalance.is_number() ? tx.newBalance : Json(nullptr);
  return keys;
}

// Returns at once while the store's task does the work. Screen and task share the recording, so
// either may let go of it first.
std::shared_ptr<CreditBackRecording> PaymentRecorder::creditGiftCardBack(CreditBack credit) {
  auto recording = std::make_shared<CreditBackRecording>();
  tasks_.start(QStringLiteral("gift card credit back"), runCreditBack(std::move(credit), recording));
  return recording;
}

QCoro::Task<> PaymentRecorder::runCreditBack(CreditBack c, std::shared_ptr<CreditBackRecording> recording) {
  try {
    GiftCardLedger* ledger = completion_.giftCardService;
    if (!ledger) {
      recording->message = "gift cards are not available";
    } else {
      // The caller's keys travel in the intent, so a flush after a restart can still write the
      // same void stamp.
      const Json intent = UnrecordedPayments::creditEntry(c.orderId, c.idx, c.paymentId, c.cardNumber, c.amount, c.keys);
      const std::string intentKey = intent["key"].get<std::string>();
      // Unkept, the reload still goes: a repeat under its reference is answered as done.
      (void)co_await keep(intent);
      const GiftCardTxResult tx = co_await reloadForVoid(*ledger, c.cardNumber, c.amount, c.orderId, c.paymentId);
      if (tx.success) {
        // Set before the mark is written: the card has its money even if the mark then only
        // reaches the box, as when the store is being left.
        recording->credited = true;
        Json keys = giftCardCreditKeys(tx, c.paymentId);
        // The caller's keys win where both sets hold the same name; finishKeptCreditBack merges in
        // the same order.
        keys.update(c.keys);
        Mark mark{c.orderId, c.idx, c.paymentId, std::move(keys), std::nullopt};
        // The mark is kept before the intent goes, so one of them is always in the box.
        auto marking = std::make_shared<PaymentRecording>();
        // The mark gets a recording of its own, and only its outcome is copied, so the screen's
        // recording ends once, at the bottom of this method.
        co_await markSteps(std::move(mark), marking);
        recording->outcome = marking->outcome;
        co_await box_.drop(intentKey);
      } else {
        recording->message = tx.message;
        // Refused: nothing moved. No answer: the reload may have gone through, so the
        // intent stays for the next flush to ask again.
        if (tx.answered) co_await box_.drop(intentKey);
        else recording->outcome.kept = true;
      }
    }
  } catch (const std::exception& e) {
    loge(kCreditBackTag, QStringLiteral("Crediting a gift card back failed: %1").arg(QString::fromUtf8(e.what())));
  }
  // Reached after success, refusal, a missing ledger or a caught exception, so a screen waiting on
  // the recording goes on.
  if (!recording->done) recording->finish();
}

QCoro::Task<std::optional<Json>> PaymentRecorder::finishKeptCreditBack(Json entry) {
  GiftCardLedger* ledger = completion_.giftCardService;
  // A missing ledger says nothing about the money, so it counts as no answer rather than as a
  // refusal.
  if (!ledger) co_return std::nullopt;
  const std::string paymentId = settings::textOr(entry.value("payment_id", Json(nullptr)));
  const Json amount = entry.value("amount", Json(nullptr));
  const GiftCardTxResult tx = co_await reloadForVoid(*ledger, settings::textOr(entry.value("card_number", Json(nullptr))),
                                                     amount.is_number() ? amount.get<double>() : 0.0,
                                                     settings::textOr(entry.value("order_id", Json(nullptr))), paymentId);
  if (!tx.success) {
    logw(kCreditBackTag, QStringLiteral("Kept credit back of payment %1: %2")
                             .arg(QString::fromStdString(paymentId), QString::fromStdString(tx.message)));
    if (tx.answered) co_return Json(nullptr);
    co_return std::nullopt;
  }
  Json keys = giftCardCreditKeys(tx, paymentId);
  const Json extra = entry.value("keys", Json::object());
  if (extra.is_object()) keys.update(extra);
  co_return keys;
}

QCoro::Task<std::optional<Json>> PaymentRecorder::finishKeptLoad(Json entry) {
  GiftCardLedger* ledger = completion_.giftCardService;
  const Json kept = entry.value("load", Json::object());
  if (!ledger || !kept.is_object()) co_return std::nullopt;
  GiftCardLoad load;
  load.lineId = settings::textOr(kept.value("line_id", Json(nullptr)));
  load.cardNumber = settings::textOr(kept.value("card_number", Json(nullptr)));
  const Json amount = kept.value("amount", Json(nullptr));
  load.amount = amount.is_number() ? amount.get<double>() : 0.0;
  // Only a JSON true means reload; a missing or differently typed value leaves it an activation.
  load.reload = kept.value("reload", Json(false)) == Json(true);
  load.reference = settings::textOr(kept.value("reference", Json(nullptr)));
  // Written as !(amount > 0) so that NaN is turned away along with zero and negative amounts.
  // Nothing is sent for such an entry.
  if (load.reference.empty() || load.cardNumber.empty() || !(load.amount > 0)) co_return std::nullopt;
  const GiftCardTxResult tx =
      co_await loadGiftCard(*ledger, load, settings::textOr(entry.value("order_id", Json(nullptr))));
  if (!tx.success) {
    logw(kCreditBackTag, QStringLiteral("Kept card load %1: %2")
                             .arg(QString::fromStdString(load.reference), QString::fromStdString(tx.message)));
    if (tx.answered) {
      // No screen follows a flush, so staff hear of the refusal here. A lost answer tells nobody,
      // because the load may have gone through and is asked again.
      tellStaff(
          refusedLoadNotice(settings::textOr(entry.value("order_id", Json(nullptr))), load.cardNumber, load.amount));
      co_return Json(nullptr);
    }
    co_return std::nullopt;
  }
  Json keys = Json::object();
  // These keys go onto the sold line, not onto a payment record.
  keys["gc_fulfilled"] = true;
  keys["gc_tx_id"] = tx.txId;
  keys["gc_new_balance"] = tx.newBalance;
  co_return keys;
}

QCoro::Task<std::optional<Json>> PaymentRecorder::finishKeptRedeem(Json entry) {
  GiftCardLedger* ledger = completion_.giftCardService;
  const Json charge = entry.value("charge", Json::object());
  if (!charge.is_object()) co_return std::nullopt;
  const std::string kind = settings::textOr(charge.value("kind", Json(nullptr)));
  const std::string reference = settings::textOr(charge.value("reference", Json(nullptr)));
  // Without its reference a repeat could not be matched to the first request and might take the
  // money twice.
  if (reference.empty()) co_return std::nullopt;
  // Handled before the ledger check below, so a points spend can finish at a store without a
  // gift-card service.
  if (kind == "points") {
    CustomerService* customers = completion_.customerService;
    if (!customers) co_return std::nullopt;
    const Json asked = charge.value("amount", Json(nullptr));
    const CustomerService::PointsSpend spent =
        co_await customers->spendPoints(settings::textOr(charge.value("phone", Json(nullptr))),
                                        asked.is_number() ? asked.get<double>() : 0.0, reference);
    // Tests whether a balance came back, not its size: a guest left with 0 points has still spent
    // successfully.
    if (!spent.points) {
      logw(kCreditBackTag, QStringLiteral("Kept points spend %1: %2")
                               .arg(QString::fromStdString(reference),
                                    spent.answered ? QStringLiteral("refused") : QStringLiteral("no answer")));
      if (spent.answered) co_return Json(nullptr);
      co_return std::nullopt;
    }
    const std::int64_t rate = customers->pointsPerDollar();
    Json keys = Json::object();
    // The remaining points are stored as a dollar value: 250 points at a rate of 100 give 2.5. The
    // casts keep the fraction, and a rate of 0 or less gives 0.0 instead of a division by zero.
    keys["ext_info"] = Json{{"new_balance", rate > 0 ? static_cast<double>(*spent.points) / static_cast<double>(rate) : 0.0}};
    co_return keys;
  }
  // An unrecognised kind is reported as unanswered, not refused, so it is never taken for a
  // declined charge.
  if (!ledger || kind != "gift_card") co_return std::nullopt;
  GiftCardTxOptions options;
  options.orderId = settings::textOr(entry.value("order_id", Json(nullptr)));
  options.refNumber = reference;
  const Json amount = charge.value("amount", Json(nullptr));
  const GiftCardTxResult tx =
      co_await ledger->transact(settings::textOr(charge.value("card_number", Json(nullptr))), GiftCardTxType::REDEEM,
                                amount.is_number() ? amount.get<double>() : 0.0, std::move(options));
  if (!tx.success) {
    logw(kCreditBackTag, QStringLiteral("Kept gift-card charge %1: %2")
                             .arg(QString::fromStdString(reference), QString::fromStdString(tx.message)));
    if (tx.answered) co_return Json(nullptr);
    co_return std::nullopt;
  }
  Json keys = Json::object();
  // trans_id is always text, empty when the backend's id is not a string; ext_info keeps the id as
  // it came.
  keys["trans_id"] = tx.txId.is_string() ? tx.txId.get<std::string>() : std::string();
  keys["ext_info"] = Json{{"tx_id", tx.txId}};
  // Here an unknown balance is left out altogether, unlike the credit back's explicit null.
  if (tx.newBalance.is_number()) keys["ext_info"]["new_balance"] = tx.newBalance;
  co_return keys;
}

}  // namespace kestrio
