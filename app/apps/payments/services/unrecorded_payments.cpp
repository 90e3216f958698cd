#include "app/apps/payments/services/unrecorded_payments.h"

#include <QString>
#include <QUuid>
#include <algorithm>
#include <set>

#include "app/domain/orders/giftcard_fulfillment.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

const QString kUnrecordedPaymentsTag = QStringLiteral("UnrecordedPayments");

std::string unrecordedText(const Json& map, const char* key) {
  return map.is_object() ? settings::textOr(map.value(key, Json(nullptr))) : std::string();
}

bool hasPayment(const Json& ticket, const std::string& id) {
  const Json* pay = findIn(ticket, {"data", "pay"});
  if (!pay || !pay->is_array()) return false;
  for (const Json& p : *pay)
    if (p.is_object() && p.value("id", Json(nullptr)) == Json(id)) return true;
  return false;
}

// Entries kept before keys existed are told apart by their whole text.
std::string unrecordedIdentityOf(const Json& entry) {
  const std::string key = unrecordedText(entry, "key");
  return key.empty() ? entry.dump() : key;
}

int unrecordedIdxOf(const Json& entry) {
  const Json idx = entry.value("idx", Json(-1));
  return idx.is_number_integer() ? idx.get<int>() : -1;
}

// A kept register order's record laid over the order made for it: lines and payments
// are added (a payment once), the order's fields and the top-level states set.
void unrecordedApplyKeptOrder(Json& order, const Json& record) {
  for (const auto& [key, value] : record.items()) {
    if (key != "data" || !value.is_object()) {
      order[key] = value;
      continue;
    }
    for (const auto& [part, content] : value.items()) {
      Json& into = order["data"][part];
      if (content.is_array()) {
        if (!into.is_array()) into = Json::array();
        for (Json item : content) {
          if (part == "pay" && hasPayment(order, unrecordedText(item, "id"))) continue;
          // The record was made for an order that was never stored.
          if (item.is_object() && item.contains("order_id")) item["order_id"] = order.value("uuid", Json(nullptr));
          into.push_back(std::move(item));
        }
      } else if (content.is_object()) {
        if (!into.is_object()) into = Json::object();
        into.update(content);
      } else {
        into = content;
      }
    }
  }
}

}  // namespace

bool isUnknownCardRecord(const Json& record) {
  return record.is_object() && unrecordedText(record, "status") == "UNKNOWN" &&
         unrecordedText(record, "method") == "CREDIT" && unrecordedText(record, "action") != "VOID";
}

const Json* ticketPayment(const Json& ticket, const std::string& id) {
  const Json* pay = findIn(ticket, {"data", "pay"});
  if (!pay || !pay->is_array()) return nullptr;
  for (const Json& p : *pay)
    if (p.is_object() && p.value("id", Json(nullptr)) == Json(id)) return &p;
  return nullptr;
}

BaseOrderSession::EditFn appendPaymentEdit(Json payment, std::shared_ptr<bool> added) {
  return [payment = std::move(payment), added](Json& ticket) {
    const std::string id = settings::textOr(payment.value("id", Json(nullptr)));
    // A record goes on once, however many flushes reach it; a card sale's answer takes
    // the place of its intent (staff have not settled it: it is still unknown).
    if (hasPayment(ticket, id)) {
      if (isUnknownCardRecord(payment) && unrecordedText(payment, "msg") == "Sent to the terminal") return;
      for (Json& p : ticket["data"]["pay"]) {
        if (!p.is_object() || p.value("id", Json(nullptr)) != Json(id) || !isUnknownCardRecord(p) || p == payment)
          continue;
        p = payment;
        if (added) *added = unrecordedText(payment, "status") == "APPROVED";
      }
      return;
    }
    if (!ticket["data"].is_object()) ticket["data"] = Json::object();
    if (!ticket["data"]["pay"].is_array()) ticket["data"]["pay"] = Json::array();
    ticket["data"]["pay"].push_back(payment);
    if (added) *added = true;
  };
}

void clearTipAdjustUnknown(Json& record) {
  if (!record.is_object()) return;
  record.erase("tip_adjust_status");
  record.erase("tip_adjust_asked");
}

BaseOrderSession::EditFn markPaymentEdit(std::string paymentId, Json keys, std::optional<std::int64_t> tipCents) {
  // The record is looked up inside the locked edit: changes made meanwhile survive, and
  // a record removed meanwhile is left alone.
  return [paymentId = std::move(paymentId), keys = std::move(keys), tipCents](Json& ticket) {
    if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return;
    auto pay = ticket["data"].find("pay");
    if (pay == ticket["data"].end() || !pay->is_array()) return;
    for (Json& record : *pay) {
      if (!record.is_object() || unrecordedText(record, "id") != paymentId) continue;
      if (keys.is_object())
        for (const auto& [key, value] : keys.items()) record[key] = value;
      if (tipCents) {
        // A second adjust replaces the tip: the total is the amount plus the new tip.
        const std::int64_t amount = recordMoneyToCents(record.value("amount", Json(nullptr)));
        record["tip"] = centsToMoneyText(*tipCents);
        record["total"] = centsToMoneyText(amount + *tipCents);
        // The terminal answered this adjust: an earlier one whose answer was lost is no
        // longer what stands.
        clearTipAdjustUnknown(record);
      }
      return;
    }
  };
}

QCoro::Task<> reopenIfDue(OrderSession& session, std::string orderId) {
  const auto order = session.snapshot(orderId, -1);
  if (!order || isOrderFullyPaid(*order)) co_return;
  const bool closed = unrecordedText(*order, "status") == "CLOSED" || order->value("open", Json(true)) == Json(false);
  if (!closed) co_return;
  const BaseOrderSession::EditFn reopen = [](Json& ticket) {
    // Checked again inside the locked edit: a payment may have come meanwhile.
    if (isOrderFullyPaid(ticket)) return;
    ticket["status"] = "OPEN";
    ticket["pay_status"] = "PENDING";
    ticket["open"] = true;
    if (ticket.contains("data") && ticket["data"].is_object() && ticket["data"].contains("order") &&
        ticket["data"]["order"].is_object()) {
      Json& totals = ticket["data"]["order"];
      if (totals.contains("status")) totals["status"] = "OPEN";
      if (totals.contains("open")) totals["open"] = true;
    }
  };
  co_await session.editOrder(orderId, reopen, -1);
  logi(kUnrecordedPaymentsTag, QStringLiteral("Order %1 has money due again after a void: open").arg(QString::fromStdString(orderId)));
}

std::string paymentReference(const Json& payment) {
  const std::string trans = settings::textOr(payment.value("trans_id", Json(nullptr)));
  return trans.empty() ? settings::textOr(payment.value("id", Json(nullptr))) : trans;
}

UnrecordedPayments::UnrecordedPayments(OrderSession& session, AfterRecorded afterRecorded)
    : session_(session), afterRecorded_(std::move(afterRecorded)) {}

Json UnrecordedPayments::paymentEntry(std::string orderId, int idx, Json payment) {
  const std::string key = "pay:" + orderId + ":" + unrecordedText(payment, "id");
  return Json{{"order_id", std::move(orderId)}, {"idx", idx}, {"payment", std::move(payment)}, {"key", key}};
}

Json UnrecordedPayments::markEntry(std::string orderId, int idx, std::string paymentId, Json keys,
                                   std::optional<std::int64_t> tipCents) {
  Json entry{{"kind", "mark"},
             {"order_id", std::move(orderId)},
             {"idx", idx},
             {"payment_id", std::move(paymentId)},
             {"keys", std::move(keys)},
             {"key", "mark:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
  if (tipCents) entry["tip_cents"] = *tipCents;
  return entry;
}

Json UnrecordedPayments::orderEntry(std::string storeId, Json overrides, Json record) {
  return Json{{"kind", "order"},
              {"store_id", std::move(storeId)},
              {"overrides", std::move(overrides)},
              {"record", std::move(record)},
              {"key", "order:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
}

Json UnrecordedPayments::creditEntry(std::string orderId, int idx, std::string paymentId, std::string cardNumber,
                                     double amount, Json keys) {
  const std::string key = "credit:" + orderId + ":" + paymentId;
  return Json{{"kind", "credit"},       {"order_id", std::move(orderId)},  {"idx", idx},
              {"payment_id", paymentId}, {"card_number", std::move(cardNumber)}, {"amount", amount},
              {"keys", std::move(keys)}, {"key", key}};
}

Json UnrecordedPayments::saleEntry(std::string orderId, int idx, Json unknownRecord) {
  const std::string key = "sale:" + orderId + ":" + unrecordedText(unknownRecord, "id");
  return Json{{"kind", "sale"}, {"order_id", std::move(orderId)}, {"idx", idx}, {"payment", std::move(unknownRecord)},
              {"key", key}};
}

Json UnrecordedPayments::redeemEntry(std::string orderId, int idx, Json record, Json charge) {
  const std::string key = redeemKey(orderId, unrecordedText(record, "id"));
  return Json{{"kind", "redeem"}, {"order_id", std::move(orderId)}, {"idx", idx}, {"payment", std::move(record)},
              {"charge", std::move(charge)}, {"key", key}};
}

Json UnrecordedPayments::completionEntry(std::string orderId, int idx, std::string method) {
  const std::string key = completionKey(orderId, idx);
  return Json{{"kind", "completion"}, {"order_id", std::move(orderId)}, {"idx", idx}, {"method", std::move(method)},
              {"key", key}};
}

Json UnrecordedPayments::holdEntry(std::string orderId, Json change) {
  const std::string key = holdKey(orderId);
  return Json{{"kind", "hold"}, {"order_id", std::move(orderId)}, {"change", std::move(change)}, {"key", key}};
}

Json UnrecordedPayments::loadEntry(std::string orderId, int idx, Json load) {
  const std::string key = loadKey(orderId, unrecordedText(load, "line_id"));
  return Json{{"kind", "load"}, {"order_id", std::move(orderId)}, {"idx", idx}, {"load", std::move(load)},
              {"key", key}};
}

QCoro::Task<bool> UnrecordedPayments::keepRunning(Json entry) {
  const std::string key = unrecordedIdentityOf(entry);
  running_.insert(key);
  // A try again replaces the intent of the try before: one charge, one reference.
  const bool kept = co_await keepInPlace(std::move(entry));
  if (!kept) running_.erase(key);
  co_return kept;
}

QCoro::Task<bool> UnrecordedPayments::keepInPlace(Json entry) {
  const std::string key = unrecordedIdentityOf(entry);
  auto locked = co_await listLock_.lock();
  Json list = Json::array();
  for (const Json& kept : pending())
    if (unrecordedIdentityOf(kept) != key) list.push_back(kept);
  list.push_back(std::move(entry));
  const auto written = co_await session_.writeString(kBoxKey, list.dump());
  if (!written.ok())
    loge(kUnrecordedPaymentsTag,
         QStringLiteral("Could not keep an entry in the box: %1").arg(QString::fromStdString(written.message())));
  co_return written.ok();
}

QCoro::Task<> UnrecordedPayments::settle(std::string key, bool refused) {
  running_.erase(key);
  if (refused) co_await drop(std::move(key));
}

bool UnrecordedPayments::holdsFor(const std::string& orderId) const {
  for (const Json& entry : pending())
    if (unrecordedText(entry, "order_id") == orderId && unrecordedText(entry, "kind") != "hold") return true;
  return false;
}

Json UnrecordedPayments::pending() const {
  const auto stored = session_.readString(kBoxKey);
  if (!stored) return Json::array();
  try {
    Json list = Json::parse(*stored);
    return list.is_array() ? list : Json::array();
  } catch (const std::exception&) {
    return Json::array();
  }
}

QCoro::Task<bool> UnrecordedPayments::keep(std::string orderId, int idx, Json payment) {
  co_return co_await keepEntry(paymentEntry(std::move(orderId), idx, std::move(payment)));
}

QCoro::Task<bool> UnrecordedPayments::keepEntry(Json entry) {
  auto locked = co_await listLock_.lock();
  Json list = pending();
  list.push_back(std::move(entry));
  const auto written = co_await session_.writeString(kBoxKey, list.dump());
  if (!written.ok())
    loge(kUnrecordedPaymentsTag, QStringLiteral("Could not keep an unrecorded payment: %1")
                                     .arg(QString::fromStdString(written.message())));
  co_return written.ok();
}

QCoro::Task<> UnrecordedPayments::drop(std::string key) {
  auto locked = co_await listLock_.lock();
  const Json list = pending();
  Json left = Json::array();
  for (const Json& entry : list)
    if (unrecordedIdentityOf(entry) != key) left.push_back(entry);
  // An entry the box could not drop is written again by a later flush: a record goes on
  // once, however many flushes reach it.
  if (left.size() != list.size()) (void)co_await session_.writeString(kBoxKey, left.dump());
}

QCoro::Task<UnrecordedPayments::Written> UnrecordedPayments::write(const Json& entry) {
  const std::string kind = unrecordedText(entry, "kind");
  const std::string orderId = unrecordedText(entry, "order_id");
  const int idx = unrecordedIdxOf(entry);
  // A register sale's intent whose sale still runs here.
  if (kind == "order" && running_.count(unrecordedIdentityOf(entry))) co_return Written::waits;
  if (kind == "order") {
    const Json record = entry.value("record", Json::object());
    const Json* pay = findIn(record, {"data", "pay"});
    const std::string paymentId = pay && pay->is_array() && !pay->empty() ? unrecordedText((*pay)[0], "id") : "";
    // Stored already by an earlier flush that stopped before it took the entry out.
    if (!paymentId.empty())
      for (const Json* o : session_.all())
        if (o && hasPayment(*o, paymentId)) co_return Written::already;
    const std::string storeId = unrecordedText(entry, "store_id");
    const Json order = co_await session_.createOrder(storeId, entry.value("overrides", Json::object()));
    const std::string id = unrecordedText(order, "uuid");
    const BaseOrderSession::EditFn apply = [record](Json& ticket) { unrecordedApplyKeptOrder(ticket, record); };
    co_await session_.editOrder(id, apply);
    logi(kUnrecordedPaymentsTag,
         QStringLiteral("Stored a kept register order as %1").arg(QString::fromStdString(id)));
    co_return Written::now;
  }
  // A hold change waits while a sale of the order runs here: that sale's end decides it.
  if (kind == "hold") {
    if (!finishIntent_ || (saleRunning_ && saleRunning_(orderId))) co_return Written::waits;
    const std::optional<Json> done = co_await finishIntent_(entry);
    co_return done ? Written::already : Written::waits;
  }
  // A sale still at the terminal is recorded by its own run.
  if (kind == "sale" && saleRunning_ && saleRunning_(orderId)) co_return Written::waits;
  // A sale whose answer was kept too: the answer is what goes on the ticket (the flush
  // writes sales last), then the intent eases the sale's hold.
  if (kind == "sale") {
    const std::string id = unrecordedText(entry.value("payment", Json::object()), "id");
    const std::string answerKey = "pay:" + orderId + ":" + id;
    const auto ticket = session_.snapshot(orderId, idx);
    const Json* there = ticket ? ticketPayment(*ticket, id) : nullptr;
    const bool answered = there && !isUnknownCardRecord(*there);
    for (const Json& other : pending())
      if (unrecordedText(other, "key") == answerKey && !answered)
        co_return keptSale_ ? Written::waits : Written::already;
  }
  // A charge still asked for here is finished by its own run.
  if (kind == "redeem" && running_.count(unrecordedIdentityOf(entry))) co_return Written::waits;
  if (kind == "redeem") {
    const std::string answerKey = "pay:" + orderId + ":" + unrecordedText(entry.value("payment", Json::object()), "id");
    for (const Json& other : pending())
      if (unrecordedText(other, "key") == answerKey) co_return Written::already;
  }
  if (kind == "load") co_return co_await writeLoad(entry);
  const auto ticket = session_.snapshot(orderId, idx);
  if (!ticket) co_return Written::waits;
  if (kind == "completion") {
    // Its own run still completes the ticket.
    if (running_.count(unrecordedIdentityOf(entry))) co_return Written::waits;
    if (!finishIntent_) co_return Written::waits;
    const std::optional<Json> done = co_await finishIntent_(entry);
    co_return done ? Written::already : Written::waits;
  }
  Json redeemKeys;
  if (kind == "redeem") {
    // Its record reached the ticket: nothing is asked again.
    if (hasPayment(*ticket, unrecordedText(entry.value("payment", Json::object()), "id"))) co_return Written::already;
    if (!finishIntent_) co_return Written::waits;
    const std::optional<Json> keys = co_await finishIntent_(entry);
    if (!keys) co_return Written::waits;
    // Refused: nothing was taken, nothing is recorded.
    if (!keys->is_object()) co_return Written::already;
    redeemKeys = *keys;
  }
  if (kind == "credit") {
    if (!finishIntent_) co_return Written::waits;
    const std::optional<Json> keys = co_await finishIntent_(entry);
    if (!keys) co_return Written::waits;
    // Refused: the card kept its balance and the payment stays in force.
    if (!keys->is_object()) co_return Written::already;
    const BaseOrderSession::EditFn mark = markPaymentEdit(unrecordedText(entry, "payment_id"), *keys, std::nullopt);
    co_await session_.editOrder(orderId, mark, idx);
    logi(kUnrecordedPaymentsTag,
         QStringLiteral("Finished a kept gift-card credit back on order %1").arg(QString::fromStdString(orderId)));
    co_return Written::now;
  }
  if (kind == "mark") {
    std::optional<std::int64_t> tip;
    if (entry.value("tip_cents", Json(nullptr)).is_number_integer()) tip = entry["tip_cents"].get<std::int64_t>();
    const Json keys = entry.value("keys", Json::object());
    const BaseOrderSession::EditFn mark = markPaymentEdit(unrecordedText(entry, "payment_id"), keys, tip);
    co_await session_.editOrder(orderId, mark, idx);
    if (keys.is_object() && unrecordedText(keys, "action") == "VOID") co_await reopenIfDue(session_, orderId);
    co_return Written::now;
  }
  Json payment = entry.value("payment", Json::object());
  if (redeemKeys.is_object() && payment.is_object()) {
    for (const auto& [key, value] : redeemKeys.items()) {
      if (key == "ext_info" && value.is_object() && payment.value("ext_info", Json(nullptr)).is_object())
        payment["ext_info"].update(value);
      else
        payment[key] = value;
    }
  }
  if (kind == "sale") co_return co_await writeSale(entry);
  // Already there, unless as the unknown intent its answer replaces.
  if (const Json* there = ticketPayment(*ticket, unrecordedText(payment, "id"));
      there && (!isUnknownCardRecord(*there) || *there == payment))
    co_return Written::already;
  auto added = std::make_shared<bool>(false);
  // A named edit, not a temporary: g++ 12 destroys a temporary twice in a co_await.
  const BaseOrderSession::EditFn append = appendPaymentEdit(payment, added);
  co_await session_.editOrder(orderId, append, idx);
  if (!*added) co_return Written::already;
  logi(kUnrecordedPaymentsTag, QStringLiteral("Recorded a kept payment on order %1").arg(QString::fromStdString(orderId)));
  if (afterRecorded_) {
    try {
      co_await afterRecorded_(orderId, idx, payment);
    } catch (const std::exception& e) {
      loge(kUnrecordedPaymentsTag, QStringLiteral("After a kept payment: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  co_return Written::now;
}

QCoro::Task<UnrecordedPayments::Written> UnrecordedPayments::writeSale(Json entry) {
  const std::string orderId = unrecordedText(entry, "order_id");
  const int idx = unrecordedIdxOf(entry);
  const Json intent = entry.value("payment", Json::object());
  const std::string id = unrecordedText(intent, "id");
  bool now = false;
  if (const auto ticket = session_.snapshot(orderId, idx); ticket && !hasPayment(*ticket, id)) {
    auto added = std::make_shared<bool>(false);
    // A named edit, not a temporary: g++ 12 destroys a temporary twice in a co_await.
    const BaseOrderSession::EditFn append = appendPaymentEdit(intent, added);
    co_await session_.editOrder(orderId, append, idx);
    now = true;
    logi(kUnrecordedPaymentsTag,
         QStringLiteral("Recorded a kept card sale as unknown on order %1").arg(QString::fromStdString(orderId)));
  }
  const auto ticket = session_.snapshot(orderId, idx);
  const Json* record = ticket ? ticketPayment(*ticket, id) : nullptr;
  if (keptSale_ && record) {
    const Json found = *record;
    const bool done = co_await keptSale_(orderId, idx, found);
    if (!done) co_return Written::waits;
  }
  co_return now ? Written::now : Written::already;
}

QCoro::Task<UnrecordedPayments::Written> UnrecordedPayments::writeLoad(Json entry) {
  // A load still asked for here is finished by its own run.
  if (running_.count(unrecordedIdentityOf(entry))) co_return Written::waits;
  const std::string orderId = unrecordedText(entry, "order_id");
  const int idx = unrecordedIdxOf(entry);
  const std::string lineId = unrecordedText(entry.value("load", Json::object()), "line_id");
  const auto ticket = session_.snapshot(orderId, idx);
  if (!ticket) co_return Written::waits;
  const Json* lines = findIn(*ticket, {"data", "details"});
  const Json* line = nullptr;
  if (lines && lines->is_array())
    for (const Json& l : *lines)
      if (l.is_object() && unrecordedText(l, "id") == lineId) line = &l;
  if (!line) {
    logw(kUnrecordedPaymentsTag, QStringLiteral("A kept card load names no line of order %1")
                                     .arg(QString::fromStdString(orderId)));
    co_return Written::already;
  }
  // Its mark reached the line: nothing is asked again.
  if (line->value("gc_fulfilled", Json()) == Json(true)) co_return Written::already;
  // Another station voided the line or gave the order's money back meanwhile: the card is
  // owed nothing now (a lost answer may still have loaded it: the card's history says).
  if (!giftCardLineDue(*line) || !isTicketPaid(*ticket)) {
    logw(kUnrecordedPaymentsTag, QStringLiteral("A kept card load of order %1 is no longer owed: not sent; check card "
                                                "%2's history")
                                     .arg(QString::fromStdString(orderId),
                                          QString::fromStdString(maskedCardNumber(unrecordedText(entry.value("load", Json::object()), "card_number")))));
    co_return Written::already;
  }
  if (!finishIntent_) co_return Written::waits;
  const std::optional<Json> keys = co_await finishIntent_(entry);
  if (!keys) co_return Written::waits;
  // Refused: the card was not loaded, the line stays unfulfilled.
  if (!keys->is_object()) co_return Written::already;
  const Json marks = *keys;
  const BaseOrderSession::EditFn mark = [lineId, marks](Json& t) {
    Json* details = t.contains("data") && t["data"].is_object() ? &t["data"]["details"] : nullptr;
    if (!details || !details->is_array()) return;
    for (Json& l : *details)
      if (l.is_object() && unrecordedText(l, "id") == lineId) l.update(marks);
  };
  co_await session_.editOrder(orderId, mark, idx);
  logi(kUnrecordedPaymentsTag,
       QStringLiteral("Finished a kept card load on order %1").arg(QString::fromStdString(orderId)));
  co_return Written::now;
}

QCoro::Task<int> UnrecordedPayments::flush() {
  auto flushing = co_await flushLock_.lock();
  Json list = pending();
  if (list.empty()) co_return 0;
  // Payments first, then the card loads a completion kept, then the completions (each
  // loads only what is still due), then the sales' intents, which find their answers.
  const auto rank = [](const Json& entry) {
    const std::string kind = unrecordedText(entry, "kind");
    return kind == "load" ? 1 : kind == "completion" ? 2 : kind == "sale" ? 3 : kind == "hold" ? 4 : 0;
  };
  std::stable_sort(list.begin(), list.end(), [&](const Json& a, const Json& b) { return rank(a) < rank(b); });
  std::set<std::string> done;
  int written = 0;
  for (const Json& entry : list) {
    try {
      const Written outcome = co_await write(entry);
      if (outcome == Written::waits) continue;
      if (outcome == Written::now) ++written;
      done.insert(unrecordedIdentityOf(entry));
    } catch (const std::exception& e) {
      loge(kUnrecordedPaymentsTag, QStringLiteral("Kept payment still not recorded: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  if (done.empty()) co_return written;
  // Only what this flush wrote goes: entries kept while it ran stay.
  auto locked = co_await listLock_.lock();
  const Json now = pending();
  Json left = Json::array();
  for (const Json& entry : now)
    if (!done.count(unrecordedIdentityOf(entry))) left.push_back(entry);
  // An entry the box could not drop is written again by a later flush: a record goes on
  // once, however many flushes reach it.
  if (left.size() != now.size()) (void)co_await session_.writeString(kBoxKey, left.dump());
  co_return written;
}

}  // namespace kestrio
