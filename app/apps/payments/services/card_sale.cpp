#include "app/apps/payments/services/card_sale.h"

#include <QString>
#include <cmath>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {

Json cardSaleConnection(const EcrContext& ecr, PaymentProvider provider) {
  try {
    if (provider == PaymentProvider::codepayWlan) {
      if (const auto used = CodePayWlanService(ecr.store).configuredSettings()) return used->toMap();
    } else if (provider == PaymentProvider::pax) {
      if (const auto used = EcrService(ecr).getCurrentTcpSettings()) return used->toMap();
    }
  } catch (const std::exception& e) {
    logw(QStringLiteral("CardSale"), QStringLiteral("Terminal link not read: %1").arg(QString::fromUtf8(e.what())));
  }
  return Json::object();
}
namespace {

const QString kCardSaleTag = QStringLiteral("CardSale");

std::string cardSaleLast4(const std::optional<std::string>& masked) {
  std::string digits;
  for (char c : masked.value_or(""))
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits.size() >= 4 ? digits.substr(digits.size() - 4) : std::string();
}

std::int64_t cardSaleCentsOf(const Json& v) {
  if (v.is_number()) return dollarsToCents(v.get<double>());
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? dollarsToCents(d) : 0;
  }
  return 0;
}

std::optional<std::string> cardSaleBizText(const EcrTransactionResult& r, const char* key) {
  if (!r.rawResponse || !r.rawResponse->is_object()) return std::nullopt;
  const auto biz = r.rawResponse->find("biz_data");
  if (biz == r.rawResponse->end() || !biz->is_object()) return std::nullopt;
  const auto it = biz->find(key);
  if (it == biz->end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// A map's entries as "{key: value, ...}", for a value JSON cannot hold.
std::string cardSaleMapText(const Json& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map.items()) {
    if (!first) out += ", ";
    first = false;
    out += key + ": " +
           (value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return out + "}";
}

Json cardSaleExt(const EcrTransactionResult& r, const std::string& entryMode, std::int64_t tipCents) {
  Json ext = Json::object();
  ext["approval_code"] = r.approvalCode.value_or("");
  ext["reference_number"] = r.referenceNumber.value_or("");
  ext["card_type"] = r.cardType.value_or("");
  ext["masked_account"] = r.maskedAccount.value_or("");
  ext["entry_mode"] = entryMode;
  ext["response_message"] = r.message;
  ext["tip_amount"] = centsToMoneyText(tipCents);
  if (const auto url = cardSaleBizText(r, "signature_url"); url && !url->empty()) ext["signature_url"] = *url;
  if (r.rawResponse) ext["raw_response"] = CardSale::rawReply(*r.rawResponse);
  if (r.tcpSettings) ext.update(r.tcpSettings->toMap());
  if (r.wlanSettings) ext.update(r.wlanSettings->toMap());
  return ext;
}

// A terminal's reply may carry bytes that are not UTF-8; such a record could be neither
// kept in the box nor sent, so those bytes are replaced and no charge is lost over them.
Json cardSaleStorable(Json record) {
  try {
    (void)record.dump();
    return record;
  } catch (const std::exception&) {
    return Json::parse(record.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

QCoro::Task<bool> cardSaleUpload(OrderSession& orders, const std::string& orderId) {
  try {
    const SaveResult saved = co_await orders.upsertOrderRemote(orderId);
    co_return saved.outcome() == SaveOutcome::synced || saved.outcome() == SaveOutcome::unchanged;
  } catch (const std::exception& e) {
    logw(kCardSaleTag, QStringLiteral("Order not uploaded with its card sale: %1").arg(QString::fromUtf8(e.what())));
  }
  co_return false;
}

struct CardSaleAfter {
  bool unsettled = false;
  bool onOrder = false;
  bool announced = false;  // the hold is unsettled since the intent
  bool declined = false;
  std::string intentKey;   // the intent kept in the box until the hold eases
};

// The sale's lease after its screen is done: a charge stays held until the backend has
// the order with its record, an unknown answer until staff settle it (the record on the
// order then refuses every other station too).
QCoro::Task<> cardSaleLeaseAfter(PaymentRecorder& recorder, CardSaleLease* lease, std::string orderId,
                                 CardSaleLease::Holder holder, CardSaleAfter after) {
  OrderSession& orders = recorder.orders();
  // A hold not taken: the upload just below carries the unknown record, which refuses every
  // station that has the order.
  if (after.unsettled && lease && !after.announced) (void)co_await lease->take(orderId, holder, 43200, true);
  bool uploaded = false;
  if (after.onOrder || after.declined) uploaded = co_await cardSaleUpload(orders, orderId);
  if (!lease) co_return;
  PaymentRecorder::HoldChange change;
  change.orderId = orderId;
  change.holder = holder;
  if (after.unsettled) {
    // The sale no longer runs: other devices are told to check the terminal.
    change.unknown = true;
    if (after.announced) (void)co_await recorder.changeHold(std::move(change));
    co_return;
  }
  if (after.announced) {
    // A decline charged nothing: the hold ends either way.
    if (uploaded || after.declined) {
      (void)co_await recorder.changeHold(std::move(change));
      if (!after.intentKey.empty()) co_await recorder.box().drop(after.intentKey);
      co_return;
    }
    // Not on the backend yet: the hold runs on while the order goes up, then ends; the
    // approval is on the ticket, so the intent goes.
    logw(kCardSaleTag, QStringLiteral("Order %1 not uploaded after its card sale: the hold stays")
                           .arg(QString::fromStdString(orderId)));
    (void)co_await lease->answered(orderId, holder, 600);
    co_await recorder.keepHoldChange(std::move(change));
    if (!after.intentKey.empty()) co_await recorder.box().drop(after.intentKey);
    co_return;
  }
  change.op = PaymentRecorder::HoldChange::Op::release;
  if (uploaded) {
    (void)co_await recorder.changeHold(std::move(change));
    co_return;
  }
  // Not on the backend yet: another device's copy lacks the payment, so the hold stays as
  // long as it may and goes once the order is up.
  logw(kCardSaleTag, QStringLiteral("Order %1 not uploaded after its card sale: the hold stays")
                         .arg(QString::fromStdString(orderId)));
  // A hold the backend did not take: the kept release still takes the order up; logged above.
  (void)co_await lease->take(orderId, holder, 600);
  co_await recorder.keepHoldChange(std::move(change));
}

// The hold goes (a sale declined or refused before the terminal).
QCoro::Task<> cardSaleReleaseHold(PaymentRecorder& recorder, std::string orderId, CardSaleLease::Holder holder) {
  PaymentRecorder::HoldChange change;
  change.op = PaymentRecorder::HoldChange::Op::release;
  change.orderId = std::move(orderId);
  change.holder = std::move(holder);
  (void)co_await recorder.changeHold(std::move(change));
}

// The intent leaves the ticket again: the terminal charged nothing.
BaseOrderSession::EditFn cardSaleRemoveIntent(std::string paymentId) {
  return [paymentId = std::move(paymentId)](Json& ticket) {
    if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return;
    Json& pay = ticket["data"]["pay"];
    if (!pay.is_array()) return;
    Json left = Json::array();
    for (Json& p : pay)
      if (!(p.is_object() && settings::textOr(p.value("id", Json(nullptr))) == paymentId && isUnknownCardRecord(p)))
        left.push_back(std::move(p));
    pay = std::move(left);
  };
}

}  // namespace

Json CardSale::rawReply(const Json& raw) {
  if (raw.is_null()) return nullptr;
  try {
    return Json::parse(raw.dump());
  } catch (const std::exception&) {
    if (raw.is_object()) return cardSaleMapText(raw);
    return raw.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

CardSale::CardSale(Deps deps) : deps_(std::move(deps)) {}

CardSale::~CardSale() { release(); }

void CardSale::release() {
  renew_.reset();
  claim_.reset();
  hold_.reset();
  const bool leased = leased_ && deps_.lease;
  leased_ = false;
  if (!deps_.tasks) return;
  if (leaseAfter_ == LeaseAfter::release) {
    if (leased)
      deps_.tasks->start(QStringLiteral("card sale lease"), cardSaleReleaseHold(*deps_.recorder, orderId_, holder_));
    return;
  }
  // Every screen's charged or unknown sale goes up with its order, so no other device's
  // copy of the order goes on without it.
  CardSaleAfter after;
  after.unsettled = leaseAfter_ == LeaseAfter::unsettled;
  after.declined = leaseAfter_ == LeaseAfter::declined;
  after.onOrder = onOrder_;
  after.announced = announced_;
  after.intentKey = announced_ && leaseAfter_ == LeaseAfter::untilUploaded ? intentKey_ : std::string();
  leaseAfter_ = LeaseAfter::release;
  deps_.tasks->start(QStringLiteral("card sale upload"),
                     cardSaleLeaseAfter(*deps_.recorder, leased ? deps_.lease : nullptr, orderId_, holder_, after));
}

void CardSale::renewLease() {
  if (!leased_ || !deps_.lease || !deps_.tasks) return;
  deps_.tasks->start(
      QStringLiteral("card sale lease"),
      [](CardSaleLease& lease, std::string orderId, CardSaleLease::Holder holder, int seconds) -> QCoro::Task<> {
        // A renewal: the hold taken before the sale stands until it runs out.
        (void)co_await lease.take(std::move(orderId), std::move(holder), seconds);
      }(*deps_.lease, orderId_, holder_, deps_.leaseSeconds));
}

std::int64_t CardSale::dueCents(const std::optional<Json>& order) {
  if (!order || !order->is_object()) return 0;
  const Json data = order->value("data", Json::object());
  const Json totals = data.is_object() ? data.value("order", Json::object()) : Json::object();
  if (!totals.is_object()) return 0;
  // Only "remaining" is net of what is already paid.
  if (totals.contains("remaining")) return cardSaleCentsOf(totals["remaining"]);
  if (totals.contains("balance")) return cardSaleCentsOf(totals["balance"]);
  return cardSaleCentsOf(totals.value("grand_total", Json()));
}

bool CardSale::hasUnknownSale(const Json& order) { return hasUnsettledCardSale(order); }

std::string CardSale::newReference() { return CodePayWlanService::_generateMerchantOrderNo(); }

std::int64_t CardSale::terminalTipOf(const EcrTransactionResult& r) {
  const auto tip = cardSaleBizText(r, "tip_amount");
  return tip ? std::max<std::int64_t>(0, cardSaleCentsOf(Json(*tip))) : 0;
}

Json CardSale::approvedRecord(Json record, const EcrTransactionResult& r, const std::string& providerLabel,
                              std::int64_t asked) {
  const std::int64_t approved = parseCents(r.approvedAmount.value_or("")).value_or(asked);
  // What the card paid of the order is at most what was asked; the rest of the approval
  // is the tip the guest added on the terminal.
  const std::int64_t paid = std::min(approved - std::min(terminalTipOf(r), approved), asked);
  const std::int64_t tip = approved - paid;
  const std::string entryMode = r.entryMode ? *r.entryMode : cardSaleBizText(r, "entry_mode").value_or("");
  record["status"] = "APPROVED";
  record["mode"] = "CREDIT";
  record["method"] = "CREDIT";
  record["action"] = "SALE";
  record["gw_kind"] = providerLabel;
  record["gw_action"] = "SALE";
  record["gw_status"] = "APPROVED";
  record["trans_id"] = r.referenceNumber.value_or("");
  record["last4"] = cardSaleLast4(r.maskedAccount);
  record["card_type"] = r.cardType.value_or("");
  record["msg"] = r.message;
  // The order counts "amount": what the card paid of it, without the tip.
  record["amount"] = centsToMoneyText(paid);
  record["tip"] = centsToMoneyText(tip);
  record["total"] = centsToMoneyText(approved);
  record["tender"] = "0.00";
  record["entry_mode"] = entryMode;
  record["gateway"] = providerLabel;
  record["ext_info"] = cardSaleExt(r, entryMode, tip);
  return record;
}

QCoro::Task<CardSale::Answer> CardSale::run(Sale sale, Request request) {
  Answer answer;
  PaymentRecorder* recorder = deps_.recorder;
  if (!recorder || !request) {
    answer.message = QString::fromLatin1(kNotRecordable);
    co_return answer;
  }
  if (!deps_.lease) deps_.lease = recorder->cardSaleLease();
  // Taken before the first wait: two taps, or two screens, cannot both pass.
  claim_ = recorder->claimSale(sale.orderId);
  if (!claim_) {
    answer.message = QString::fromLatin1(kRunning);
    co_return answer;
  }
  if (deps_.tasks) hold_ = deps_.tasks->holdMoney();
  orderId_ = sale.orderId;
  idx_ = sale.idx;
  try {
    answer = co_await runChecked(std::move(sale), std::move(request));
  } catch (...) {
    release();
    throw;
  }
  // What is left to record is the screen's (a signature, a tip): only an approval keeps
  // the claim and the hold until then.
  if (!answer.charged()) release();
  co_return answer;
}

QCoro::Task<CardSale::Answer> CardSale::runChecked(Sale sale, Request request) {
  Answer answer;
  PaymentRecorder& recorder = *deps_.recorder;
  OrderSession& orders = recorder.orders();
  // What the flush could not write is still held, and that is checked next.
  (void)co_await recorder.flush();
  if (recorder.holdsFor(sale.orderId)) {
    answer.message = QString::fromLatin1(kNotRecordedYet);
    co_return answer;
  }
  if (const auto order = orders.snapshot(sale.orderId, -1); order && hasUnknownSale(*order)) {
    // The copy's unknown record may be another device's sale still at its terminal.
    const std::optional<QString> running = co_await recorder.runningElsewhere(sale.orderId);
    answer.message = running.value_or(QString::fromLatin1(kCheckTerminal));
    co_return answer;
  }
  if (deps_.lease) {
    holder_.station = deps_.station;
    holder_.device = deps_.device;
    if (holder_.device.empty()) holder_.device = co_await recorder.deviceId();
    if (holder_.device.empty()) {
      // Without its own id the device could only hold the order under a shared name.
      answer.message = QString::fromLatin1(kNotRecordable);
      co_return answer;
    }
    const std::optional<CardSaleLease::Taken> taken =
        co_await deps_.lease->take(sale.orderId, holder_, deps_.leaseSeconds);
    if (taken && !taken->taken) {
      answer.message = QString::fromLatin1(kRunningOn).arg(QString::fromStdString(taken->heldBy));
      co_return answer;
    }
    leased_ = taken.has_value();
    // This sale's end decides the hold now, not a change an earlier one left to send.
    if (leased_) co_await recorder.box().drop(UnrecordedPayments::holdKey(sale.orderId));
    if (!taken) logw(kCardSaleTag, QStringLiteral("No store-wide hold of the order: the station's own claim holds"));
    if (leased_) {
      // Renewed while the sale and the screen's dialogs run, so it never lapses under them.
      renew_ = std::make_unique<QTimer>();
      renew_->setInterval(std::max(1, deps_.leaseSeconds / 3) * 1000);
      QObject::connect(renew_.get(), &QTimer::timeout, renew_.get(), [this] { renewLease(); });
      renew_->start();
    }
  }

  // The intent: should the station stop before the answer, the sale is found as unknown,
  // under the reference the terminal is given.
  const std::string reference = newReference();
  Json intent = sale.record;
  intent["status"] = "UNKNOWN";
  intent["method"] = "CREDIT";
  intent["mode"] = "CREDIT";
  intent["action"] = "SALE";
  intent["gw_action"] = "SALE";
  intent["gw_status"] = "UNKNOWN";
  intent["gw_kind"] = sale.providerLabel;
  intent["gateway"] = sale.providerLabel;
  intent["amount"] = centsToMoneyText(sale.cents);
  intent["total"] = centsToMoneyText(sale.cents);
  intent["tip"] = "0.00";
  intent["tender"] = "0.00";
  intent["msg"] = "Sent to the terminal";
  intent["trans_id"] = reference;
  Json intentExt = intent.value("ext_info", Json::object());
  if (!intentExt.is_object()) intentExt = Json::object();
  intentExt["reference_number"] = reference;
  // The station's own reference, not the terminal's: a void or adjust addresses the
  // terminal by it (PAX: the original ECR reference).
  intentExt["reference_kind"] = "ecr";
  if (sale.connection.is_object()) intentExt.update(sale.connection);
  intent["ext_info"] = std::move(intentExt);
  const Json intentEntry = UnrecordedPayments::saleEntry(sale.orderId, sale.idx, intent);
  const std::string intentKey = intentEntry["key"].get<std::string>();
  intentKey_ = intentKey;
  const bool kept = co_await recorder.box().keepEntry(intentEntry);
  if (!kept) {
    // A sale with no trace if the station stops is not started.
    answer.message = QString::fromLatin1(kNotRecordable);
    co_return answer;
  }
  if (leased_) {
    const bool known = co_await announce(sale.orderId, sale.idx, intent);
    if (!known) {
      co_await recorder.box().drop(intentKey);
      answer.message = QString::fromLatin1(kNotRecordable);
      co_return answer;
    }
  }
  const std::string intentId = settings::textOr(intent.value("id", Json(nullptr)));
  // Nothing was charged: the intent leaves the ticket and the backend, and the hold ends.
  auto withdraw = [&]() -> QCoro::Task<> {
    co_await recorder.box().drop(intentKey);
    if (!announced_) co_return;
    try {
      const BaseOrderSession::EditFn remove = cardSaleRemoveIntent(intentId);
      co_await orders.editOrder(sale.orderId, remove, sale.idx);
    } catch (const std::exception& e) {
      logw(kCardSaleTag, QStringLiteral("A declined sale's intent stays on order %1: %2")
                             .arg(QString::fromStdString(sale.orderId), QString::fromUtf8(e.what())));
    }
    leaseAfter_ = LeaseAfter::declined;
  };

  std::optional<EcrTransactionResult> result;
  std::exception_ptr failed;
  try {
    std::string handed = reference;
    result = co_await request(sale.cents, std::move(handed));
  } catch (...) {
    // The link failed before the terminal was asked: nothing to keep.
    failed = std::current_exception();
  }
  if (failed) {
    co_await withdraw();
    std::rethrow_exception(failed);
  }
  answer.result = result.value_or(EcrTransactionResult::error("Payment cancelled or failed"));
  const EcrTransactionResult& r = answer.result;

  if (!r.success && !r.unanswered) {
    co_await withdraw();
    answer.outcome = Outcome::declined;
    answer.message = QString::fromStdString(r.message.empty() ? std::string("Payment cancelled or failed") : r.message);
    co_return answer;
  }

  Json record;
  if (r.success) {
    record = approvedRecord(sale.record, r, sale.providerLabel, sale.cents);
    answer.terminalTipCents = recordMoneyToCents(record["tip"]);
    answer.approvedCents = recordMoneyToCents(record["amount"]);
    answer.outcome = answer.approvedCents < sale.cents ? Outcome::partial : Outcome::approved;
  } else {
    // No answer after the request: it may have charged; kept with the reference sent.
    record = intent;
    record["gw_status"] = "UNKNOWN";
    record["msg"] = r.message;
    const std::string sent = r.referenceNumber && !r.referenceNumber->empty() ? *r.referenceNumber : reference;
    record["trans_id"] = sent;
    // The intent's keys stay (its terminal above all: a failed link names none).
    Json ext = intent.value("ext_info", Json::object());
    ext["reference_number"] = sent;
    if (sent != reference) ext.erase("reference_kind");
    ext["response_message"] = r.message;
    if (r.tcpSettings) ext.update(r.tcpSettings->toMap());
    if (r.wlanSettings) ext.update(r.wlanSettings->toMap());
    record["ext_info"] = std::move(ext);
    answer.outcome = Outcome::unknown;
    answer.message = QString::fromLatin1(kUnknown);
  }
  record = cardSaleStorable(std::move(record));
  PaymentRecorder::Payment payment;
  payment.orderId = sale.orderId;
  payment.idx = sale.idx;
  payment.record = record;
  payment.method = PayMethod::credit_card;
  if (r.success) payment.afterCompletion = sale.afterCompletion;
  answer.recorded = co_await PaymentRecorder::outcome(recorder.recordPayment(std::move(payment)));
  onOrder_ = answer.recorded.recorded;
  leaseAfter_ = r.success ? LeaseAfter::untilUploaded : LeaseAfter::unsettled;
  // The record is on the order or in the box now; the intent's place is taken. An
  // announced approval's intent stays until the backend has it and the hold eased.
  if ((answer.recorded.recorded || answer.recorded.kept) && !(announced_ && r.success))
    co_await recorder.box().drop(intentKey);
  answer.record = record;
  answer.dueCents = dueCents(orders.snapshot(sale.orderId, sale.idx));
  if (r.success) approved_ = record;
  co_return answer;
}

QCoro::Task<bool> CardSale::announce(const std::string& orderId, int idx, const Json& intent) {
  PaymentRecorder& recorder = *deps_.recorder;
  const std::optional<CardSaleLease::Taken> unsettled = co_await deps_.lease->take(orderId, holder_, 43200, true);
  if (!unsettled || !unsettled->taken) {
    logw(kCardSaleTag, QStringLiteral("The order's hold could not be kept unsettled: the terminal is not asked"));
    co_return false;
  }
  bool onOrder = false;
  try {
    auto added = std::make_shared<bool>(false);
    const BaseOrderSession::EditFn append = appendPaymentEdit(intent, added);
    co_await recorder.orders().editOrder(orderId, append, idx);
    onOrder = true;
  } catch (const std::exception& e) {
    logw(kCardSaleTag, QStringLiteral("The sale's intent not on order %1: %2")
                           .arg(QString::fromStdString(orderId), QString::fromUtf8(e.what())));
  }
  if (!onOrder) {
    PaymentRecorder::HoldChange change;
    change.orderId = orderId;
    change.holder = holder_;
    (void)co_await recorder.changeHold(std::move(change));
    co_return false;
  }
  announced_ = true;
  // Not uploaded: the unsettled hold guards the order, and the box's intent takes it up
  // after a stop.
  const bool uploaded = co_await cardSaleUpload(recorder.orders(), orderId);
  if (!uploaded)
    logw(kCardSaleTag, QStringLiteral("The sale's intent not uploaded with order %1").arg(QString::fromStdString(orderId)));
  co_return true;
}

QCoro::Task<RecordedPayment> CardSale::finish(std::optional<std::string> signatureBase64,
                                              std::int64_t afterSaleTipCents, std::int64_t unknownTipCents) {
  RecordedPayment out;
  const bool signedNow = signatureBase64 && !signatureBase64->empty();
  if (!deps_.recorder || !approved_.is_object() || (!signedNow && afterSaleTipCents <= 0 && unknownTipCents <= 0)) {
    release();
    co_return out;
  }
  Json keys = Json::object();
  Json ext = approved_.value("ext_info", Json::object());
  if (signedNow) ext["signature"] = *signatureBase64;
  const std::int64_t tip = recordMoneyToCents(approved_.value("tip", Json("0.00"))) + std::max<std::int64_t>(0, afterSaleTipCents);
  ext["tip_amount"] = centsToMoneyText(tip);
  keys["ext_info"] = std::move(ext);
  if (afterSaleTipCents > 0) {
    // The tip the terminal added after the sale; the amount paid of the order stays.
    keys["tip"] = centsToMoneyText(tip);
    keys["total"] = centsToMoneyText(recordMoneyToCents(approved_.value("amount", Json("0.00"))) + tip);
  }
  if (unknownTipCents > 0) {
    // The terminal may have added it: staff check it there before adjusting again.
    keys["tip_adjust_status"] = "UNKNOWN";
    keys["tip_adjust_asked"] = centsToMoneyText(unknownTipCents);
  }
  PaymentRecorder::Mark mark;
  mark.orderId = orderId_;
  mark.idx = idx_;
  mark.paymentId = settings::textOr(approved_.value("id", Json(nullptr)));
  mark.keys = std::move(keys);
  out = co_await PaymentRecorder::outcome(deps_.recorder->markPayment(std::move(mark)));
  release();
  co_return out;
}

}  // namespace kestrio
