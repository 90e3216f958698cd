#include "app/apps/payments/services/payment_recorder.h"

#include <QCoro/QCoroSignal>
#include <QString>
#include <QUuid>
#include <cmath>

#include "app/apps/payments/services/card_sale_hold.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

const QString kPaymentRecorderTag = QStringLiteral("PaymentRecorder");

QString paymentRecorderQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

namespace {

bool ticketHasUnsettledCardSale(const Json& ticket) {
  const Json* data = ticket.is_object() && ticket.contains("data") && ticket["data"].is_object() ? &ticket["data"] : nullptr;
  if (!data || !data->contains("pay") || !(*data)["pay"].is_array()) return false;
  for (const Json& p : (*data)["pay"])
    if (p.is_object() && settings::textOr(p.value("status", Json(nullptr))) == "UNKNOWN" &&
        settings::textOr(p.value("method", Json(nullptr))) == "CREDIT" &&
        settings::textOr(p.value("action", Json(nullptr))) != "VOID")
      return true;
  return false;
}

}  // namespace

bool hasUnsettledCardSale(const Json& order) {
  if (ticketHasUnsettledCardSale(order)) return true;
  // A split ticket's payments are its own: the guest may have paid on any of them.
  const Json* splits = order.is_object() && order.contains("splits") ? &order["splits"] : nullptr;
  if (splits && splits->is_array())
    for (const Json& split : *splits)
      if (ticketHasUnsettledCardSale(split)) return true;
  return false;
}

QCoro::Task<bool> chargeAllowed(std::function<QCoro::Task<std::optional<QString>>()> check, QPointer<QObject> self,
                                std::function<void(QString)> refuse) {
  if (!check) co_return true;
  const std::optional<QString> refused = co_await check();
  if (!self) co_return false;
  if (refused) refuse(*refused);
  co_return !refused;
}

void PaymentRecorder::tellStaff(Json header) const {
  logw(kPaymentRecorderTag,
       QStringLiteral("Staff notice: %1").arg(paymentRecorderQ(settings::textOr(header.value("text", Json(nullptr))))));
  if (tellStaff_) tellStaff_(std::move(header));
}

std::string PaymentRecorder::orderLabel(const std::string& orderId) const {
  if (const auto order = orders_.snapshot(orderId, -1))
    if (const Json seq = order->value("daily_seq", Json(nullptr));
        seq.is_number_integer() && seq.get<std::int64_t>() > 0)
      return "#" + std::to_string(seq.get<std::int64_t>());
  return orderId;
}

namespace {

std::string noticeMoney(std::int64_t cents) { return QString::number(cents / 100.0, 'f', 2).toStdString(); }

}  // namespace

Json PaymentRecorder::refusedLoadNotice(const std::string& orderId, const std::string& cardNumber,
                                        double amount) const {
  const std::string label = orderLabel(orderId);
  // Never the whole number: a card number is not told around the store.
  const std::string card = "****" + (cardNumber.size() > 4 ? cardNumber.substr(cardNumber.size() - 4) : cardNumber);
  const std::string money = noticeMoney(static_cast<std::int64_t>(std::llround(amount * 100)));
  Json header = Json::object();
  header["kind"] = "gift_card_load_refused";
  header["order_id"] = orderId;
  header["order"] = label;
  header["card"] = card;
  header["amount"] = money;
  header["text"] = "Gift card " + card + " of order " + label + " was not loaded with $" + money +
                   ": the card was refused. Load it by hand.";
  return header;
}

Json PaymentRecorder::cardSaleNotice(const std::string& orderId, const std::string& station, std::int64_t askedCents,
                                     std::optional<std::int64_t> approvedCents, const std::string& reference) const {
  const std::string label = orderLabel(orderId);
  Json header = Json::object();
  header["kind"] = approvedCents ? "card_sale_partial" : "card_sale_unknown";
  header["order_id"] = orderId;
  header["order"] = label;
  header["station"] = station;
  header["amount"] = noticeMoney(askedCents);
  header["reference"] = reference;
  const std::string where = station.empty() ? std::string() : " on " + station;
  if (approvedCents) {
    header["approved"] = noticeMoney(*approvedCents);
    header["text"] = "Order " + label + where + ": the card paid only $" + noticeMoney(*approvedCents) + " of $" +
                     noticeMoney(askedCents) + " (reference " + reference + "). Take the rest from the guest.";
  } else {
    header["text"] = "Order " + label + where + ": the card payment of $" + noticeMoney(askedCents) +
                     " has no result (reference " + reference + "). Check the terminal.";
  }
  return header;
}

void PaymentRecording::finish() {
  done = true;
  emit finished();
}

PaymentRecorder::PaymentRecorder(Deps deps)
    : orders_(deps.orders),
      tasks_(deps.tasks),
      completion_(deps.completion),
      box_(deps.orders, [this](std::string orderId, int idx, Json payment) {
        return completeKept(std::move(orderId), idx, std::move(payment));
      }) {
  box_.setFinishIntent([this](Json entry) -> QCoro::Task<std::optional<Json>> {
    const std::string kind = settings::textOr(entry.value("kind", Json(nullptr)));
    if (kind == "redeem") return finishKeptRedeem(std::move(entry));
    if (kind == "load") return finishKeptLoad(std::move(entry));
    if (kind == "completion") return finishKeptCompletion(std::move(entry));
    if (kind == "hold") return finishKeptHold(std::move(entry));
    return finishKeptCreditBack(std::move(entry));
  });
  box_.setSaleRunning([this](const std::string& orderId) { return saleRunning(orderId); });
  box_.setKeptSale([this](std::string orderId, int idx, Json record) {
    return keptSale(std::move(orderId), idx, std::move(record));
  });
  // A kept payment reaches its order (and a kiosk order its kitchen) without a restart.
  retry_.setInterval(kRetryMs);
  QObject::connect(&retry_, &QTimer::timeout, &tasks_, [this] {
    if (retrying_ || tasks_.closing() || box_.pending().empty()) return;
    retrying_ = true;
    tasks_.start(QStringLiteral("kept payments"), [](PaymentRecorder& recorder, std::weak_ptr<bool> alive) -> QCoro::Task<> {
      try {
        // A background retry: what it could not write stays in the box for the next.
        (void)co_await recorder.flush();
      } catch (...) {
        if (!alive.expired()) recorder.retrying_ = false;
        throw;
      }
      if (!alive.expired()) recorder.retrying_ = false;
    }(*this, alive_));
  });
  retry_.start();
}

QCoro::Task<std::optional<QString>> PaymentRecorder::tenderRefusal(std::string orderId) {
  if (saleRunning(orderId)) co_return QString::fromLatin1(kSaleRunning);
  const auto unknownOnCopy = [&] {
    const auto order = orders_.snapshot(orderId, -1);
    return order && hasUnsettledCardSale(*order);
  };
  // The copy's unknown record may be another device's sale that still runs: the hold says.
  if (unknownOnCopy()) co_return (co_await runningElsewhere(orderId)).value_or(QString::fromLatin1(kCheckTerminal));
  // What the flush could not write is still held, and that is checked next.
  (void)co_await flush();
  if (saleRunning(orderId)) co_return QString::fromLatin1(kSaleRunning);
  if (holdsFor(orderId)) co_return QString::fromLatin1(kNotRecordedYet);
  // A kept unknown sale the flush has just put on the order.
  if (unknownOnCopy()) co_return (co_await runningElsewhere(orderId)).value_or(QString::fromLatin1(kCheckTerminal));
  // A card sale of the order on another device, or one whose answer is not settled: this
  // station's copy of the order may not show it yet.
  const std::optional<CardSaleLease::State> held = co_await otherDeviceHold(orderId);
  if (!held) co_return std::nullopt;
  if (held->unsettled && !held->running) co_return QString::fromLatin1(kCheckTerminal);
  co_return runningOn(*held);
}

QCoro::Task<std::optional<CardSaleLease::State>> PaymentRecorder::otherDeviceHold(std::string orderId) {
  if (!lease_) co_return std::nullopt;
  const std::optional<CardSaleLease::State> held = co_await lease_->state(orderId);
  if (!held || !held->held) co_return std::nullopt;
  // The device's own hold is told by its own copy.
  const std::string device = co_await deviceId();
  if (held->device == device) co_return std::nullopt;
  co_return held;
}

QCoro::Task<std::optional<QString>> PaymentRecorder::runningElsewhere(std::string orderId) {
  const std::optional<CardSaleLease::State> held = co_await otherDeviceHold(std::move(orderId));
  if (!held || !held->running) co_return std::nullopt;
  co_return runningOn(*held);
}

QString PaymentRecorder::runningOn(const CardSaleLease::State& held) {
  return QString::fromLatin1(kSaleRunningOn).arg(QString::fromStdString(held.heldBy));
}

namespace {

const char* holdOpWord(PaymentRecorder::HoldChange::Op op) {
  switch (op) {
    case PaymentRecorder::HoldChange::Op::release:
      return "release";
    case PaymentRecorder::HoldChange::Op::settle:
      return "settle";
    case PaymentRecorder::HoldChange::Op::answered:
      break;
  }
  return "answered";
}

Json holdChangeJson(const PaymentRecorder::HoldChange& c) {
  return Json{{"op", holdOpWord(c.op)},
              {"device", c.holder.device},
              {"station", c.holder.station},
              {"seconds", c.seconds},
              {"unknown", c.unknown}};
}

PaymentRecorder::HoldChange holdChangeOf(const std::string& orderId, const Json& j) {
  PaymentRecorder::HoldChange c;
  const std::string op = settings::textOr(j.value("op", Json(nullptr)));
  c.op = op == "release"  ? PaymentRecorder::HoldChange::Op::release
         : op == "settle" ? PaymentRecorder::HoldChange::Op::settle
                          : PaymentRecorder::HoldChange::Op::answered;
  c.orderId = orderId;
  c.holder.device = settings::textOr(j.value("device", Json(nullptr)));
  c.holder.station = settings::textOr(j.value("station", Json(nullptr)));
  const Json seconds = j.value("seconds", Json(0));
  c.seconds = seconds.is_number_integer() ? seconds.get<int>() : 0;
  c.unknown = j.value("unknown", Json(false)) == Json(true);
  return c;
}

}  // namespace

QCoro::Task<bool> PaymentRecorder::sendHold(const HoldChange& c, bool afterUpload) {
  if (!lease_) co_return true;
  if (afterUpload) {
    bool uploaded = false;
    try {
      const SaveResult saved = co_await orders_.upsertOrderRemote(c.orderId);
      uploaded = saved.outcome() == SaveOutcome::synced || saved.outcome() == SaveOutcome::unchanged;
    } catch (const std::exception& e) {
      logw(kPaymentRecorderTag, QStringLiteral("Order %1 not uploaded before its hold changes: %2")
                                    .arg(paymentRecorderQ(c.orderId), QString::fromUtf8(e.what())));
    }
    if (!uploaded) co_return false;
  }
  switch (c.op) {
    case HoldChange::Op::release:
      co_return co_await lease_->release(c.orderId, c.holder);
    case HoldChange::Op::settle:
      co_return co_await lease_->settle(c.orderId, c.holder);
    case HoldChange::Op::answered:
      break;
  }
  co_return co_await lease_->answered(c.orderId, c.holder, c.seconds, c.unknown);
}

QCoro::Task<bool> PaymentRecorder::changeHold(HoldChange change) {
  const std::string key = UnrecordedPayments::holdKey(change.orderId);
  const bool sent = co_await sendHold(change, false);
  if (sent) {
    // An earlier change of the order's hold is overtaken by this one.
    co_await box_.drop(key);
    co_return true;
  }
  co_await keepHoldChange(std::move(change));
  co_return false;
}

QCoro::Task<> PaymentRecorder::keepHoldChange(HoldChange change) {
  logw(kPaymentRecorderTag, QStringLiteral("The hold of order %1 is changed later: kept on this station")
                                .arg(paymentRecorderQ(change.orderId)));
  (void)co_await box_.keepInPlace(UnrecordedPayments::holdEntry(change.orderId, holdChangeJson(change)));
}

QCoro::Task<std::optional<Json>> PaymentRecorder::finishKeptHold(Json entry) {
  const std::string orderId = settings::textOr(entry.value("order_id", Json(nullptr)));
  const HoldChange change = holdChangeOf(orderId, entry.value("change", Json::object()));
  if (change.holder.device.empty()) co_return Json(nullptr);
  const bool sent = co_await sendHold(change, true);
  if (!sent) co_return std::nullopt;
  logi(kPaymentRecorderTag, QStringLiteral("Sent a kept change of order %1's hold").arg(paymentRecorderQ(orderId)));
  co_return Json(nullptr);
}

QCoro::Task<std::string> PaymentRecorder::deviceId() {
  if (!deviceId_.empty()) co_return deviceId_;
  if (const auto kept = orders_.readString(kDeviceIdKey); kept && !kept->empty()) {
    deviceId_ = *kept;
    co_return deviceId_;
  }
  const std::string made = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const auto written = co_await orders_.writeString(kDeviceIdKey, made);
  if (!written.ok()) {
    // An id not kept would change with the next start and free a hold it still needs.
    loge(kPaymentRecorderTag, QStringLiteral("Could not keep the device id: %1")
                                  .arg(QString::fromStdString(written.message())));
    co_return std::string();
  }
  // Two first asks at once: the one kept last is the id.
  if (const auto kept = orders_.readString(kDeviceIdKey); kept && !kept->empty()) deviceId_ = *kept;
  co_return deviceId_;
}

std::shared_ptr<PaymentRecording> PaymentRecorder::recordPayment(Payment payment) {
  auto recording = std::make_shared<PaymentRecording>();
  tasks_.start(QStringLiteral("record payment"), runPayment(std::move(payment), recording));
  return recording;
}

std::shared_ptr<PaymentRecording> PaymentRecorder::markPayment(Mark mark) {
  auto recording = std::make_shared<PaymentRecording>();
  tasks_.start(QStringLiteral("mark payment"), runMark(std::move(mark), recording));
  return recording;
}

std::optional<QString> unrecordedChangeText(const RecordedPayment& out, const QString& change) {
  if (out.recorded) return std::nullopt;
  if (out.kept)
    return QStringLiteral("%1 kept on this station: it is written to the order at the next chance").arg(change);
  return QStringLiteral("%1 not recorded").arg(change);
}

QCoro::Task<RecordedPayment> PaymentRecorder::outcome(std::shared_ptr<PaymentRecording> recording) {
  if (!recording->done) co_await qCoro(recording.get(), &PaymentRecording::finished);
  co_return recording->outcome;
}

std::shared_ptr<void> PaymentRecorder::claim(const std::string& paymentId) {
  if (!claimed_.insert(paymentId).second) return nullptr;
  std::weak_ptr<bool> alive = alive_;
  return std::shared_ptr<int>(new int(0), [this, alive, paymentId](int* token) {
    delete token;
    if (!alive.expired()) claimed_.erase(paymentId);
  });
}

std::shared_ptr<void> PaymentRecorder::claimSale(const std::string& orderId) {
  if (!salesInFlight_.insert(orderId).second) return nullptr;
  std::weak_ptr<bool> alive = alive_;
  return std::shared_ptr<int>(new int(0), [this, alive, orderId](int* token) {
    delete token;
    if (!alive.expired()) salesInFlight_.erase(orderId);
  });
}

QCoro::Task<int> PaymentRecorder::flush() { co_return co_await box_.flush(); }

void PaymentRecorder::flushInBackground() {
  tasks_.start(QStringLiteral("kept payments"), [](PaymentRecorder& recorder) -> QCoro::Task<> {
    // Not waited for: what it could not write stays in the box for the timed retry.
    (void)co_await recorder.flush();
  }(*this));
}

// Whatever a step throws, the recording ends, so no screen waits on it for ever.
QCoro::Task<> PaymentRecorder::runPayment(Payment p, std::shared_ptr<PaymentRecording> recording) {
  try {
    co_await paymentSteps(std::move(p), recording);
  } catch (const std::exception& e) {
    loge(kPaymentRecorderTag, QStringLiteral("Recording a payment failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!recording->done) recording->finish();
}

QCoro::Task<> PaymentRecorder::runMark(Mark m, std::shared_ptr<PaymentRecording> recording) {
  try {
    co_await markSteps(std::move(m), recording);
  } catch (const std::exception& e) {
    loge(kPaymentRecorderTag, QStringLiteral("Recording a payment change failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!recording->done) recording->finish();
}

QCoro::Task<bool> PaymentRecorder::keep(const Json& entry) {
  bool kept = false;
  try {
    kept = co_await box_.keepEntry(entry);
  } catch (const std::exception& e) {
    loge(kPaymentRecorderTag, QStringLiteral("Payment not kept in the box: %1").arg(QString::fromUtf8(e.what())));
  }
  co_return kept;
}

QCoro::Task<> PaymentRecorder::paymentSteps(Payment p, std::shared_ptr<PaymentRecording> recording) {
  RecordedPayment& out = recording->outcome;
  const Json entry = UnrecordedPayments::paymentEntry(p.orderId, p.idx, p.record);
  out.kept = co_await keep(entry);
  // The ticket's completion is kept before the payment can leave the box: a station that
  // stops between the two finishes it at its next flush.
  const std::string completionKey = UnrecordedPayments::completionKey(p.orderId, p.idx);
  const bool completionKept = co_await box_.keepRunning(
      UnrecordedPayments::completionEntry(p.orderId, p.idx, std::string(payMethodInfo(p.method).storedWord)));
  auto added = std::make_shared<bool>(false);
  if (!tasks_.closing()) {
    try {
      // A named edit, not a temporary: g++ 12 destroys a temporary twice in a co_await.
      const BaseOrderSession::EditFn append = appendPaymentEdit(p.record, added);
      co_await orders_.editOrder(p.orderId, append, p.idx);
      out.recorded = true;
    } catch (const std::exception& e) {
      loge(kPaymentRecorderTag, QStringLiteral("Payment taken but not recorded on order %1: %2")
                                    .arg(paymentRecorderQ(p.orderId), QString::fromUtf8(e.what())));
    }
  }
  // The record (on the ticket or kept) replaces the intent of its gift-card charge.
  if (out.recorded || out.kept)
    co_await box_.drop(UnrecordedPayments::redeemKey(p.orderId, settings::textOr(p.record.value("id", Json(nullptr)))));
  if (out.recorded) {
    out.kept = false;
    co_await box_.drop(entry["key"].get<std::string>());
  } else if (!out.kept) {
    loge(kPaymentRecorderTag, QStringLiteral("Payment %1 of order %2 neither recorded nor kept")
                                  .arg(paymentRecorderQ(paymentReference(p.record)), paymentRecorderQ(p.orderId)));
  }
  if (!out.recorded) {
    // The flush that writes the payment completes the ticket.
    if (completionKept) co_await box_.settle(completionKey, true);
    recording->finish();
    co_return;
  }
  if (p.beforeCompletion) {
    try {
      co_await p.beforeCompletion(orders_.snapshot(p.orderId, p.idx).value_or(Json::object()));
    } catch (const std::exception& e) {
      logw(kPaymentRecorderTag, QStringLiteral("Before completion: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  const auto ticket = orders_.snapshot(p.orderId, p.idx);
  out.paid = ticket && isTicketPaid(*ticket);
  // A flush that reached the record first has completed the ticket already.
  if (out.paid && *added) out.completion = co_await completeKeptEntry(p.orderId, p.idx, p.method, true);
  else if (completionKept) co_await box_.settle(completionKey, true);
  if (p.afterCompletion) {
    try {
      co_await p.afterCompletion(orders_.snapshot(p.orderId, p.idx).value_or(Json::object()));
    } catch (const std::exception& e) {
      logw(kPaymentRecorderTag, QStringLiteral("After completion: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  recording->finish();
}

QCoro::Task<> PaymentRecorder::markSteps(Mark m, std::shared_ptr<PaymentRecording> recording) {
  RecordedPayment& out = recording->outcome;
  const Json entry = UnrecordedPayments::markEntry(m.orderId, m.idx, m.paymentId, m.keys, m.tipCents);
  const bool isVoid = m.keys.is_object() && settings::textOr(m.keys.value("action", Json(nullptr))) == "VOID";
  out.kept = co_await keep(entry);
  const Json* before = orders_.getById(m.orderId);
  const bool wasUnknown = before && hasUnsettledCardSale(*before);
  if (!tasks_.closing()) {
    try {
      const BaseOrderSession::EditFn mark = markPaymentEdit(m.paymentId, m.keys, m.tipCents);
      co_await orders_.editOrder(m.orderId, mark, m.idx);
      out.recorded = true;
      // Staff settled the unknown sale (voided, or found not charged): its hold goes.
      const Json* after = orders_.getById(m.orderId);
      if (wasUnknown && lease_ && after && !hasUnsettledCardSale(*after))
        tasks_.start(QStringLiteral("card sale lease"),
                     [](PaymentRecorder& recorder, std::string orderId) -> QCoro::Task<> {
                       HoldChange change;
                       change.op = HoldChange::Op::settle;
                       change.orderId = std::move(orderId);
                       change.holder.device = co_await recorder.deviceId();
                       change.holder.station = change.holder.device;
                       // Not reached: the order goes up with its settled record before the retry frees it.
                       (void)co_await recorder.changeHold(std::move(change));
                     }(*this, m.orderId));
      if (isVoid) co_await reopenIfDue(orders_, m.orderId);
    } catch (const std::exception& e) {
      loge(kPaymentRecorderTag, QStringLiteral("Payment %1 changed but not recorded on order %2: %3")
                                    .arg(paymentRecorderQ(m.paymentId), paymentRecorderQ(m.orderId),
                                         QString::fromUtf8(e.what())));
    }
  }
  if (out.recorded) {
    out.kept = false;
    co_await box_.drop(entry["key"].get<std::string>());
  }
  recording->finish();
  // A void puts money due back on the order: the backend and the other stations see it
  // at once, as they see a payment, not when this station's page is left.
  if (out.recorded && isVoid && !tasks_.closing()) {
    const SaveResult pushed = co_await orders_.upsertOrderRemote(m.orderId);
    if (!pushed.ok())
      logw(kPaymentRecorderTag, QStringLiteral("Payment void on order %1 kept locally: %2")
                                    .arg(paymentRecorderQ(m.orderId), QString::fromStdString(pushed.message())));
  }
}

GiftCardLoadIntents PaymentRecorder::loadIntents(const std::string& orderId, int idx) {
  const auto entryOf = [orderId, idx](const GiftCardLoad& load) {
    return UnrecordedPayments::loadEntry(orderId, idx,
                                         Json{{"line_id", load.lineId},
                                              {"card_number", load.cardNumber},
                                              {"amount", load.amount},
                                              {"reload", load.reload},
                                              {"reference", load.reference}});
  };
  const std::weak_ptr<bool> alive = alive_;
  GiftCardLoadIntents intents;
  intents.keep = [this, alive, entryOf](GiftCardLoad load) -> QCoro::Task<bool> {
    if (alive.expired()) co_return false;
    co_return co_await box_.keepRunning(entryOf(load));
  };
  // The intent leaves the box once the load is refused or its mark is on the line; a lost
  // answer leaves it for the flush.
  intents.settle = [this, alive, orderId](GiftCardLoad load, bool refused) -> QCoro::Task<> {
    if (alive.expired()) co_return;
    if (refused) tellStaff(refusedLoadNotice(orderId, load.cardNumber, load.amount));
    co_await box_.settle(UnrecordedPayments::loadKey(orderId, load.lineId), refused);
  };
  intents.recorded = [this, alive, orderId](GiftCardLoad load) -> QCoro::Task<> {
    if (alive.expired()) co_return;
    co_await box_.settle(UnrecordedPayments::loadKey(orderId, load.lineId), true);
  };
  return intents;
}

QCoro::Task<std::optional<GiftCardFulfillmentResult>> PaymentRecorder::completeKeptEntry(std::string orderId, int idx,
                                                                                         PayMethod method,
                                                                                         bool customers) {
  const std::string key = UnrecordedPayments::completionKey(orderId, idx);
  // An entry kept already stays; one the box cannot keep leaves this run to finish it.
  (void)co_await box_.keepRunning(
      UnrecordedPayments::completionEntry(orderId, idx, std::string(payMethodInfo(method).storedWord)));
  CompletionServices services = completion_;
  if (!customers) services.customerService = nullptr;
  // Each card load the completion sends is kept in the box before it goes.
  services.loadIntentsFor = [this](const std::string& order, int ticket) { return loadIntents(order, ticket); };
  std::optional<GiftCardFulfillmentResult> result;
  bool ran = false;
  try {
    result = co_await OrderCompletionService::onOrderFullyPaid(orders_, orderId, idx, method, services);
    ran = true;
  } catch (const std::exception& e) {
    loge(kPaymentRecorderTag, QStringLiteral("Order completion failed: %1").arg(QString::fromUtf8(e.what())));
  }
  // Its loads are kept or done now; a run that failed part way is finished by a flush.
  co_await box_.settle(key, ran);
  co_return result;
}

QCoro::Task<std::optional<Json>> PaymentRecorder::finishKeptCompletion(Json entry) {
  const std::string orderId = settings::textOr(entry.value("order_id", Json(nullptr)));
  const Json idxValue = entry.value("idx", Json(-1));
  const int idx = idxValue.is_number_integer() ? idxValue.get<int>() : -1;
  const auto ticket = orders_.snapshot(orderId, idx);
  // Nothing to complete on a ticket that is not paid (a void came first).
  if (!ticket || !isTicketPaid(*ticket)) co_return Json(nullptr);
  const auto method = payMethodFromStoredWord(settings::textOr(entry.value("method", Json(nullptr))));
  // A ticket closed already had its points counted by the run that closed it.
  const bool closed = settings::textOr(ticket->value("status", Json(nullptr))) == "CLOSED";
  CompletionServices services = completion_;
  if (closed) services.customerService = nullptr;
  // The loads kept before the stop were flushed first and marked their lines, or wait
  // for an answer in their own entries; every other line still due is loaded now, under
  // its own "LOAD-<line id>", which the backend answers as done when a lost answer had
  // loaded it.
  std::set<std::string> keptLines;
  for (const Json& kept : box_.pending())
    if (settings::textOr(kept.value("kind", Json(nullptr))) == "load" &&
        settings::textOr(kept.value("order_id", Json(nullptr))) == orderId)
      keptLines.insert(settings::textOr(kept.value("load", Json::object()).value("line_id", Json(nullptr))));
  services.loadIntentsFor = [this, keptLines](const std::string& order, int t) {
    GiftCardLoadIntents intents = loadIntents(order, t);
    intents.keptElsewhere = [keptLines](const std::string& lineId) { return keptLines.count(lineId) > 0; };
    return intents;
  };
  try {
    // A kept completion is finished for the order's sake; its card loads are kept and told
    // on their own, and nobody waits on its result.
    (void)co_await OrderCompletionService::onOrderFullyPaid(orders_, orderId, idx, method.value_or(PayMethod::cash),
                                                            services);
  } catch (const std::exception& e) {
    loge(kPaymentRecorderTag, QStringLiteral("Kept completion of %1 failed: %2")
                                  .arg(paymentRecorderQ(orderId), QString::fromUtf8(e.what())));
    co_return std::nullopt;
  }
  logi(kPaymentRecorderTag, QStringLiteral("Finished the kept completion of order %1").arg(paymentRecorderQ(orderId)));
  co_return Json(nullptr);
}

QCoro::Task<bool> PaymentRecorder::keptSale(std::string orderId, int, Json record) {
  const bool unknown = isUnknownCardRecord(record);
  bool uploaded = false;
  if (!tasks_.closing()) {
    try {
      const SaveResult saved = co_await orders_.upsertOrderRemote(orderId);
      uploaded = saved.outcome() == SaveOutcome::synced || saved.outcome() == SaveOutcome::unchanged;
    } catch (const std::exception& e) {
      logw(kPaymentRecorderTag, QStringLiteral("Order %1 not uploaded with its kept card sale: %2")
                                    .arg(paymentRecorderQ(orderId), QString::fromUtf8(e.what())));
    }
  }
  const std::string station = settings::textOr(record.value("station", Json(nullptr)));
  if (unknown) {
    // Nobody at a kiosk or a table settles it: staff are told.
    const std::string kind = settings::textOr(record.value("kind", Json(nullptr)));
    if (kind == "kiosk" || kind == "tableside")
      tellStaff(cardSaleNotice(orderId, station, recordMoneyToCents(record.value("amount", Json(nullptr))),
                               std::nullopt, paymentReference(record)));
  }
  if (!lease_) co_return true;
  CardSaleLease::Holder holder;
  holder.device = co_await deviceId();
  holder.station = station.empty() ? holder.device : station;
  if (holder.device.empty()) co_return true;
  HoldChange change;
  change.orderId = orderId;
  change.holder = holder;
  if (unknown) {
    // A hold not taken is told as unsettled again just below; the unknown record on the order
    // refuses every station that has it either way.
    (void)co_await lease_->take(orderId, holder, 43200, true);
    change.unknown = true;
    (void)co_await changeHold(std::move(change));
    co_return true;
  }
  // Not uploaded: a running hold while the order goes up (this station's own copy has the
  // answer, so its tenders go on); the hold ends once the backend has the order.
  if (uploaded) {
    (void)co_await changeHold(std::move(change));
    co_return true;
  }
  (void)co_await lease_->answered(orderId, holder, 600);
  co_await keepHoldChange(std::move(change));
  co_return true;
}

QCoro::Task<> PaymentRecorder::completeKept(std::string orderId, int idx, Json payment) {
  const auto ticket = orders_.snapshot(orderId, idx);
  if (!ticket || !isTicketPaid(*ticket)) co_return;
  const auto method = payMethodFromStoredWord(settings::textOr(payment.value("method", Json(nullptr))));
  // Its failures are logged and its entry stays in the box for the next flush.
  (void)co_await completeKeptEntry(orderId, idx, method.value_or(PayMethod::cash), true);
  if (afterKeptPaid_) afterKeptPaid_(orderId, idx);
}

}  // namespace kestrio
