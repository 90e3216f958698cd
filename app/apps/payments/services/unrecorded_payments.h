#pragma once
// The station's box of money that was taken or moved (a card charged, a gift card or
// points redeemed, a payment voided or tipped) but is not yet on its order: kept until
// the order can be edited again, so none of it is lost. Every change of the list goes
// through one lock, so a record kept while a flush runs stays in the box.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/state/orders/async_mutex.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderSession;

class UnrecordedPayments {
 public:
  static constexpr const char* kBoxKey = "unrecorded_payments";
  // What follows a kept payment that a flush put on its ticket (completing the ticket
  // when the payment paid it).
  using AfterRecorded = std::function<QCoro::Task<>(std::string orderId, int idx, Json payment)>;

  // Finishes a kept intent (a gift-card credit back whose answer may be lost): the keys
  // to mark its payment with, null when the money was refused (the intent goes), none
  // while it cannot tell (the intent stays).
  using FinishIntent = std::function<QCoro::Task<std::optional<Json>>(Json entry)>;

  explicit UnrecordedPayments(OrderSession& session, AfterRecorded afterRecorded = {});
  void setFinishIntent(FinishIntent finish) { finishIntent_ = std::move(finish); }
  // A kept card sale's intent that a flush found after its run ended (a stop, or the run
  // left it until the backend had the answer): `record` is the sale's record on the ticket
  // now, still the unknown intent or its answer. True once it is done with (the entry
  // goes), false to keep it for the next flush.
  using KeptSale = std::function<QCoro::Task<bool>(std::string orderId, int idx, Json record)>;
  void setKeptSale(KeptSale kept) { keptSale_ = std::move(kept); }

  // The entries of the box, each with the "key" it is taken out by:
  // a payment for a ticket (idx -1 or a split index),
  static Json paymentEntry(std::string orderId, int idx, Json payment);
  // keys written into a recorded payment (a void); with `tipCents` also the tip and the
  // total of amount plus tip,
  static Json markEntry(std::string orderId, int idx, std::string paymentId, Json keys,
                        std::optional<std::int64_t> tipCents = std::nullopt);
  // a register order that could not be stored: made again with `overrides`, then the
  // lines, payments and order fields of `record` added to it.
  static Json orderEntry(std::string storeId, Json overrides, Json record);
  // a gift-card credit back about to be asked for, with the keys its mark adds.
  static Json creditEntry(std::string orderId, int idx, std::string paymentId, std::string cardNumber,
                          double amount, Json keys);
  // a card sale about to be sent to the terminal: its record as an unknown sale, written
  // to the ticket when the station stopped before the answer was recorded.
  static Json saleEntry(std::string orderId, int idx, Json unknownRecord);
  // a gift-card or points charge about to be asked for: the payment `record` it makes
  // and the `charge` ({kind "gift_card" or "points", card_number or phone, amount,
  // reference}) asked again under the same reference when its answer was lost; the
  // intent's finish gives the keys to add to the record.
  static Json redeemEntry(std::string orderId, int idx, Json record, Json charge);
  static std::string redeemKey(const std::string& orderId, const std::string& paymentId) {
    return "redeem:" + orderId + ":" + paymentId;
  }
  // a gift-card line's card load about to be sent (`load`: line_id, card_number, amount,
  // reload, reference "LOAD-<line id>"); asked again under the same reference when the
  // station stopped before the line was marked, then the line takes the keys the finish
  // gives.
  static Json loadEntry(std::string orderId, int idx, Json load);
  // a paid ticket's completion (its close, sold cards, coupons and points), kept before
  // its payment leaves the box and taken out once its loads are kept or done; a flush
  // finishes one that a stopped station left (each card load is safe to repeat).
  static Json completionEntry(std::string orderId, int idx, std::string method);
  static std::string completionKey(const std::string& orderId, int idx) {
    return "completion:" + orderId + ":" + std::to_string(idx);
  }
  // a change of the device's store-wide hold of an order the backend has not answered
  // yet; not the order's payment, so it holds up no tender of the station.
  static Json holdEntry(std::string orderId, Json change);
  static std::string holdKey(const std::string& orderId) { return "hold:" + orderId; }
  static std::string loadKey(const std::string& orderId, const std::string& lineId) {
    return "load:" + orderId + ":" + lineId;
  }
  // Keeps a charge's intent that its own run finishes: a flush leaves it alone until
  // `settle` (a refusal takes it out; otherwise the next flush finishes it, or takes it
  // out once its record is on the ticket).
  QCoro::Task<bool> keepRunning(Json entry);
  QCoro::Task<> settle(std::string key, bool refused);
  // Keeps the entry in place of an earlier one of its key.
  QCoro::Task<bool> keepInPlace(Json entry);
  // Whether a flush leaves a kept sale of that order alone (its sale still runs here).
  void setSaleRunning(std::function<bool(const std::string& orderId)> running) { saleRunning_ = std::move(running); }
  // Whether an entry of that order waits in the box (a hold change does not count).
  bool holdsFor(const std::string& orderId) const;

  // Each completes once the entry is on disk; false when the box could not be written.
  QCoro::Task<bool> keep(std::string orderId, int idx, Json payment);
  QCoro::Task<bool> keepEntry(Json entry);
  // Takes the entry of that key out (its record reached the ticket directly).
  QCoro::Task<> drop(std::string key);
  // Writes every entry whose order the session holds again (a payment once: one whose id
  // the ticket already has is only taken out) and takes out what it wrote; returns how
  // many it wrote. One flush at a time.
  QCoro::Task<int> flush();
  // The kept entries.
  Json pending() const;

 private:
  enum class Written { now, already, waits };
  QCoro::Task<Written> write(const Json& entry);
  QCoro::Task<Written> writeLoad(Json entry);
  QCoro::Task<Written> writeSale(Json entry);

  OrderSession& session_;
  AfterRecorded afterRecorded_;
  FinishIntent finishIntent_;
  KeptSale keptSale_;
  std::function<bool(const std::string& orderId)> saleRunning_;
  std::set<std::string> running_;
  AsyncMutex listLock_;
  AsyncMutex flushLock_;
};

// The edit that appends a payment record to a ticket's data.pay, once; `added` (when
// given) tells whether this edit put it there (or its approval in place of the intent).
// A card sale's answer replaces the unknown intent of its id that went on first.
std::function<void(Json& ticket)> appendPaymentEdit(Json payment, std::shared_ptr<bool> added = nullptr);
// The ticket's record of that id still the unknown intent or answer of a card sale.
bool isUnknownCardRecord(const Json& record);
const Json* ticketPayment(const Json& ticket, const std::string& id);
// A successful tip adjust: the mark of an earlier one whose answer was lost goes.
void clearTipAdjustUnknown(Json& record);
// The edit that writes `keys` (and a tip) into the ticket's payment of that id; a tip
// written clears the unknown mark of an earlier adjust.
std::function<void(Json& ticket)> markPaymentEdit(std::string paymentId, Json keys,
                                                  std::optional<std::int64_t> tipCents);

// A void that left money due puts a closed order back among the open ones.
QCoro::Task<> reopenIfDue(OrderSession& session, std::string orderId);

// The reference a cashier can quote for a payment: the terminal or gift-card reference
// when there is one, else the payment's id.
std::string paymentReference(const Json& payment);

}  // namespace kestrio
