/*
 * Carries out what a finished order owes: it redeems the order's coupon codes and puts money on
 * the gift cards it sold. Both passes go item by item, log a failure and carry on, and mark the
 * order in place only for what succeeded. For gift cards, fulfillGiftCardsInOrder checks a line,
 * has its intent kept, moves the money through loadGiftCard and then marks the line or settles the
 * intent. The caller's order must outlive either coroutine, since it is held by reference.
 */
#include "app/services/payments/order_fulfillment.h"

#include <QString>

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kCouponFulfillmentTag = QStringLiteral("CouponFulfillment");
const QString kGiftcardFulfillmentTag = QStringLiteral("GiftCardFulfillment");

// Values that aren't text are written out as JSON, so a numeric id 7 reads as "7"; absent and null
// both give an empty string.
std::string orderFulfillmentTextAt(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string balanceText(const Json& v) { return v.is_null() ? std::string("null") : v.dump(); }

// Ledger texts may quote the card; only its last four digits reach the log.
std::string masked(std::string text, const std::string& card) {
  // The card must not be empty, as an empty search text matches everywhere; the fulfilment loop
  // skips lines without a number before it gets here. The search resumes after each inserted mask,
  // so a replacement is never scanned again.
  const std::string shown = maskedCardNumber(card);
  for (auto at = text.find(card); at != std::string::npos; at = text.find(card, at + shown.size()))
    text.replace(at, card.size(), shown);
  return text;
}

}  // namespace

// Must give the same text on each run, or a repeat would look like a new movement. A uuid "u1"
// gives "LOAD-u1"; a line without ids at index 2 of order "o-9" gives "LOAD-o-9:2".
std::string giftCardLoadReference(const Json& line, const std::string& orderId, std::size_t index) {
  std::string id = orderFulfillmentTextAt(line, "uuid");
  if (id.empty()) id = orderFulfillmentTextAt(line, "id");
  // A line without an id is known by its place in its order.
  if (id.empty()) id = orderId + ":" + std::to_string(index);
  return "LOAD-" + id;
}

QCoro::Task<CouponFulfillmentResult> fulfillCouponsInOrder(CouponRedeemer& service, Json& order, std::string orderId) {
  const auto codes = _collectRedemptionCodes(order);
  for (const auto& code : codes) {
    try {
      const bool used = co_await service.useRedemption(code, orderId);
      if (!used) {
        loge(kCouponFulfillmentTag, QString::fromStdString("Coupon fulfillment failed: " + code));
        continue;
      }
      markCouponFulfilled(order, code);
      logi(kCouponFulfillmentTag, QString::fromStdString("Coupon redemption fulfilled: " + code));
    } catch (const std::exception& e) {
      loge(kCouponFulfillmentTag, QString::fromStdString("Coupon fulfillment error: " + code + " - " + e.what()));
    }
  }
  // Counts the codes tried, including those that failed.
  co_return CouponFulfillmentResult{static_cast<int>(codes.size())};
}

// A reload goes straight to the transaction; otherwise the card is looked up and made if the
// lookup gives null.
QCoro::Task<GiftCardTxResult> loadGiftCard(GiftCardLedger& service, GiftCardLoad load, std::string orderId) {
  // A named value, not a braced temporary: g++ 12 destroys such a temporary twice inside
  // a co_await.
  GiftCardTxOptions byOrder;
  byOrder.orderId = orderId;
  byOrder.refNumber = load.reference;
  if (load.reload) co_return co_await service.transact(load.cardNumber, GiftCardTxType::RELOAD, load.amount, byOrder);
  Json existing = co_await service.findByCardNumber(load.cardNumber);
  if (existing.is_null()) {
    // Made with a zero balance, so the money arrives only through the ACTIVATE below, under the
    // line's reference.
    Json created = co_await service.createCard(load.cardNumber, true, 0.0);
    if (created.is_null()) {
      GiftCardTxResult failed;
      failed.message = "the card could not be made";
      co_return failed;
    }
  }
  co_return co_await service.transact(load.cardNumber, GiftCardTxType::ACTIVATE, load.amount, byOrder);
}

QCoro::Task<GiftCardFulfillmentResult> fulfillGiftCardsInOrder(GiftCardLedger& service, Json& order,
                                                               std::string orderId,
                                                               const GiftCardLoadIntents* intents) {
  GiftCardFulfillmentResult result;
  if (!order.is_object() || !order.contains("data") || !order["data"].is_object()) co_return result;
  Json& data = order["data"];
  if (!data.contains("details") || !data["details"].is_array()) co_return result;
  // Lines are addressed by position: the caller copies the marks back by position.
  const std::size_t count = data["details"].size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!giftCardLineDue(data["details"][i])) continue;
    if (intents && intents->keptElsewhere && intents->keptElsewhere(orderFulfillmentTextAt(data["details"][i], "id")))
      continue;
    // Counted after the skips, so a line counted here ends either in failed or in loaded.
    ++result.processed;
    // A copy, because the order may be touched while the awaits below are suspended; the line is
    // looked up again by index when it is marked.
    const Json line = data["details"][i];
    GiftCardLoad load;
    load.cardNumber = orderFulfillmentTextAt(line, "gc_card_number");
    const Json amountValue = line.value("gc_amount", Json(nullptr));
    load.amount = amountValue.is_number() ? amountValue.get<double>() : 0.0;
    // Written as a negated comparison so that NaN is turned down along with zero and negative
    // amounts. An amount held as text became 0.0 above and fails here too.
    if (load.cardNumber.empty() || !(load.amount > 0)) {
      ++result.failed;
      continue;
    }
    load.lineId = orderFulfillmentTextAt(line, "id");
    load.reload = line.value("gc_is_reload", Json(false)) == Json(true);
    // Each line loads its card under its own reference, so a completion run again after
    // a lost answer (or two lines loading one card) moves each line's money once.
    load.reference = giftCardLoadReference(line, orderId, i);
    const std::string shown = maskedCardNumber(load.cardNumber);
    // The intent is kept before any money moves, so a record exists if the answer is then lost; if
    // it can't be kept, the card is not loaded.
    if (intents && intents->keep) {
      const bool kept = co_await intents->keep(load);
      if (!kept) {
        ++result.failed;
        loge(kGiftcardFulfillmentTag,
             QString::fromStdString("Gift card not loaded: " + shown + " - its intent could not be kept"));
        continue;
      }
    }
    // Declared outside the try because C++ allows no co_await inside a catch handler; the settling
    // below works from this value instead.
    GiftCardTxResult tx;
    try {
      tx = co_await loadGiftCard(service, load, orderId);
    } catch (const std::exception& e) {
      // The answer is not known: the intent stays for the flush.
      tx = GiftCardTxResult{};
      tx.message = e.what();
    }
    if (!tx.success) {
      ++result.failed;
      loge(kGiftcardFulfillmentTag, QString::fromStdString("Gift card fulfillment failed: " + shown + " - " +
                                                           masked(tx.message, load.cardNumber)));
      // The flag tells a refusal (true) from an outcome that is not known (false).
      if (intents && intents->settle) co_await intents->settle(load, tx.answered);
      continue;
    }
    Json& target = data["details"][i];
    // Reached for a repeat too, since a movement already done comes back as a success; the line
    // then gets the marks an earlier run could not leave.
    target["gc_fulfilled"] = true;
    target["gc_tx_id"] = tx.txId;
    target["gc_new_balance"] = tx.newBalance;
    result.loaded.push_back(load);
    logi(kGiftcardFulfillmentTag,
         QString::fromStdString("Gift card fulfilled: " + shown + ", new balance: " + balanceText(tx.newBalance)));
  }
  co_return result;
}

}  // namespace kestrio
