/*
 * Turns the outcome of a terminal operation into an order record with one line and one payment.
 * input() collects the station, gateway, cashier and time around the result, and applyRecord()
 * derives amounts, statuses and totals from that one input, so line, payment and order agree.
 * recordOf() applies it to a blank record, while createEcrOrder() applies it to an order created
 * in the session. There the order of steps matters: create, fill in, then ask for the daily
 * number, with the local order discarded if either of the first two fails.
 */
#include "app/apps/ecr/ecr_order.h"

#include <QUuid>

#include "app/apps/ecr/ecr_service.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

const QString kEcrOrderTag = QStringLiteral("EcrOrder");

std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
std::string localTime(const QDateTime& now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }
std::string orEmpty(const std::optional<std::string>& v) { return v.value_or(std::string()); }
// Absent and unreadable text both count as 0 cents.
std::int64_t centsOf(const std::optional<std::string>& text) {
  if (!text) return 0;
  return parseCents(*text).value_or(0);
}

// True for an unanswered request as well, so code that treats the two differently has to ask
// unknownOf first.
bool declinedOf(const EcrRecordInput& in) { return !in.result.success; }
// A request that reached the terminal with no answer read back: it may have charged, so
// it is no decline, and it is kept with the reference it was sent under.
bool unknownOf(const EcrRecordInput& in) { return !in.result.success && in.result.unanswered; }
std::string statusOf(const EcrRecordInput& in) {
  if (unknownOf(in)) return "UNKNOWN";
  return declinedOf(in) ? "DECLINED" : "APPROVED";
}

std::string lineLabel(EcrMode mode) {
  switch (mode) {
    case EcrMode::sale:
      return "Credit Sale";
    case EcrMode::auth:
      return "Credit Auth";
    case EcrMode::refund:
      return "Credit Refund";
    case EcrMode::void_:
      return "Credit Void";
    case EcrMode::adjust:
      return "Credit Tip";
    default:
      return ecrModeLabel(mode);
  }
}

// Lines of these modes are typed CREDIT and carry a unit price of "0.00"; their amount shows only
// in the line's name.
bool isCreditLine(EcrMode mode) { return mode == EcrMode::refund || mode == EcrMode::void_; }

std::string gatewayName(std::optional<PaymentProvider> provider) {
  return provider ? providerLabel(*provider) : std::string("Unknown");
}

}  // namespace

EcrOrder::EcrOrder(OrderSession& orders, EcrOrderStore store) : orders_(orders), store_(std::move(store)) {}

// Takes whole cents as text, so "1234" gives "12.34"; text that does not parse gives "0.00".
std::string EcrOrder::_formatAmount(const std::string& cents) {
  return centsToMoneyText(parseCents(cents).value_or(0));
}

// Mask characters are dropped before counting, so "****1234" gives "1234". With four digits or
// fewer, whatever is there is returned, possibly nothing.
std::string EcrOrder::_extractLast4(const std::optional<std::string>& maskedAccount) {
  if (!maskedAccount || maskedAccount->empty()) return {};
  std::string digits;
  for (char c : *maskedAccount)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits.size() <= 4 ? digits : digits.substr(digits.size() - 4);
}

// The result is null without a response, a JSON value in the normal case and a plain string in the
// fallback, so readers of raw_response must expect all three. The strict dump is what throws on
// bytes that are not UTF-8; the second dump substitutes them.
Json EcrOrder::_serializeRawResponse(const std::optional<Json>& raw) {
  if (!raw) return nullptr;
  try {
    return Json::parse(raw->dump());
  } catch (const std::exception&) {
    // Text that JSON cannot carry (bytes that are not UTF-8): kept as its plain form.
    return raw->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Empty and absent parts are skipped so that no stray separator appears: card type Visa, account
// ****1234 and approval code A1 give "Visa | ****1234 | Auth: A1".
std::string EcrOrder::_buildDetailDescription(const EcrTransactionResult& r) {
  std::vector<std::string> parts;
  for (const auto* v : {&r.cardType, &r.maskedAccount, &r.entryMode})
    if (*v && !(*v)->empty()) parts.push_back(**v);
  if (r.approvalCode && !r.approvalCode->empty()) parts.push_back("Auth: " + *r.approvalCode);
  if (r.referenceNumber && !r.referenceNumber->empty()) parts.push_back("Ref: " + *r.referenceNumber);
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " | ") + p;
  return out;
}

Json EcrOrder::_addEcrDetail(const EcrRecordInput& in, const std::string& lineAmount) {
  const bool declined = declinedOf(in);
  const std::string id = newId();
  // The unknown case is tested first because such a result also counts as declined and would
  // otherwise be labelled so.
  const char* suffix = unknownOf(in) ? " (Result unknown)" : declined ? " (Declined)" : "";
  const std::string label = lineLabel(in.mode) + suffix;
  Json line = Json::object();
  line["id"] = id;
  line["type"] = isCreditLine(in.mode) ? "CREDIT" : "DEBIT";
  line["kind"] = "ecr";
  line["uuid"] = id;
  line["status"] = statusOf(in);
  line["created_at"] = localTime(in.now);
  line["order_id"] = in.orderId;
  line["name"] = label + "  $" + lineAmount;
  line["lan"] = _buildDetailDescription(in.result);
  line["unit_price"] = isCreditLine(in.mode) ? std::string("0.00") : lineAmount;
  line["count"] = "1";
  line["cat_id"] = "";
  line["item_id"] = "";
  line["menu_id"] = "";
  line["tax"] = "0.00";
  line["subs"] = Json::array();
  line["parent"] = "";
  line["togo"] = false;
  line["seat"] = "";
  line["kitchen"] = Json::array();
  const EcrTransactionResult& r = in.result;
  line["data"] = Json{{"ecr_mode", ecrModeLabel(in.mode)},      {"ref_number", orEmpty(r.referenceNumber)},
                      {"approval_code", orEmpty(r.approvalCode)}, {"card_type", orEmpty(r.cardType)},
                      {"masked_account", orEmpty(r.maskedAccount)}, {"entry_mode", orEmpty(r.entryMode)}};
  line["extra_dollar"] = "0";
  line["extra_dollar_v"] = 0.0;
  line["hold"] = false;
  line["hold_min"] = 0;
  line["hold_till"] = "";
  line["release"] = false;
  return line;
}

Json EcrOrder::_addEcrPayment(const EcrRecordInput& in, const std::string& paymentAmount) {
  const EcrTransactionResult& r = in.result;
  const std::string status = statusOf(in);
  const std::string action = ecrModeLabel(in.mode);
  Json p = Json::object();
  p["type"] = "DEBIT";
  p["kind"] = "ecr";
  p["id"] = newId();
  p["status"] = status;
  p["station"] = in.station;
  p["gw_kind"] = in.gateway;
  p["gw_action"] = action;
  p["gw_status"] = status;
  // EcrPaymentContext::referenceNumber reads this key first, so a later void or adjust addresses
  // the terminal's record by what is stored here.
  p["trans_id"] = orEmpty(r.referenceNumber);
  p["last4"] = _extractLast4(r.maskedAccount);
  p["card_type"] = orEmpty(r.cardType);
  p["cust_name"] = "";
  p["msg"] = r.message;
  p["mode"] = "CREDIT";
  p["action"] = action;
  p["method"] = "CREDIT";
  p["total"] = paymentAmount;
  p["amount"] = paymentAmount;
  p["tender"] = "0.00";
  p["tip"] = "0.00";
  p["cd"] = "0.00";
  p["order_id"] = in.orderId;
  // The key is left out altogether when no cashier is known, rather than stored as null.
  if (!in.cashier.is_null()) p["cashier"] = in.cashier;
  p["master_id"] = "";
  p["created_at"] = localTime(in.now);
  p["entry_mode"] = orEmpty(r.entryMode);
  Json ext = Json::object();
  ext["approval_code"] = orEmpty(r.approvalCode);
  ext["reference_number"] = orEmpty(r.referenceNumber);
  ext["card_type"] = orEmpty(r.cardType);
  ext["masked_account"] = orEmpty(r.maskedAccount);
  ext["entry_mode"] = orEmpty(r.entryMode);
  ext["response_message"] = r.message;
  ext["raw_response"] = _serializeRawResponse(r.rawResponse);
  // The kept sale is known to the terminal by the station's reference (PAX: the original
  // ECR reference), so the register's Void and Recall's reach it.
  if (r.stationReference && unknownOf(in)) ext["reference_kind"] = "ecr";
  // The connection keys are merged flat into ext_info, where EcrPaymentContext finds them by
  // tcp_ip or wlan_ip. toMap writes those keys even when the address is null. The tcp_ and wlan_
  // prefixes keep the two records from overwriting each other or the keys above.
  if (r.tcpSettings) ext.update(r.tcpSettings->toMap());
  if (r.wlanSettings) ext.update(r.wlanSettings->toMap());
  p["ext_info"] = std::move(ext);
  p["subs"] = Json::array();
  p["orig"] = Json::object();
  p["gateway"] = in.gateway;
  return p;
}

// Works only on the JSON it is given, with no storage access, which lets a blank record and a
// session's ticket share it. It appends a line and a payment on each call, so it must run once per
// record.
void EcrOrder::applyRecord(Json& order, const EcrRecordInput& in) {
  const bool declined = declinedOf(in);
  const std::int64_t requested = parseCents(in.amountCents).value_or(0);
  // An approval that names no amount is taken for the amount asked, as the screen
  // takes it: recording it as a partial payment of nothing would be wrong.
  const bool amountNamed = in.result.approvedAmount.has_value();
  const std::int64_t approved = amountNamed ? centsOf(in.result.approvedAmount) : requested;
  const bool chargeMode = in.mode == EcrMode::sale || in.mode == EcrMode::refund;
  // Only an approved sale or refund can be partial. A sale of 5000 cents approved for 3000 leaves
  // 2000, so the order stays open as PARTIAL with "20.00" remaining. An approval above the request
  // gives a negative value and counts as paid in full.
  const std::int64_t remaining = declined || !chargeMode ? 0 : requested - approved;
  const bool partial = remaining > 0;
  const std::string approvedText = amountNamed ? *in.result.approvedAmount : centsText(requested);
  // The line shows what was asked and the payment what was approved: the sale of 5000 approved for
  // 3000 gets a line of "50.00" and a payment of "30.00". A void's line shows the approved amount
  // instead, and a declined payment shows the amount asked.
  const std::string lineAmount = _formatAmount(in.mode == EcrMode::void_ ? approvedText : in.amountCents);
  const std::string paymentAmount = _formatAmount(declined ? in.amountCents : approvedText);

  Json& data = order["data"];
  data["details"].push_back(_addEcrDetail(in, lineAmount));
  // This reference and data stay in use while order and data are written below, so "pay",
  // "status", "pay_status" and "open" must already exist there: adding a key to either map could
  // move its entries. New keys inside o itself are harmless.
  Json& o = data["order"];
  // Only a sale adds to the order totals; for the other modes the amount lives in the line and the
  // payment.
  const std::string total = in.mode == EcrMode::sale ? lineAmount : std::string("0.00");
  o["sub_total"] = total;
  o["grand_total"] = total;
  o["balance"] = total;
  o["remaining"] = "0.00";
  if (in.mode == EcrMode::refund) o["refunded"] = true;
  if (in.mode == EcrMode::void_) o["voided"] = true;

  data["pay"].push_back(_addEcrPayment(in, paymentAmount));
  // Must come before the declined branch, since declinedOf is true here too.
  if (unknownOf(in)) {
    // Counted as unpaid until the terminal is checked; the void list offers it.
    order["status"] = "UNKNOWN";
    order["pay_status"] = "UNPAID";
    order["open"] = false;
  } else if (declined) {
    order["status"] = "DECLINED";
    order["pay_status"] = "DECLINED";
    order["open"] = false;
  } else if (partial) {
    order["status"] = "OPEN";
    order["pay_status"] = "PARTIAL";
    order["open"] = true;
  } else {
    order["status"] = "CLOSED";
    order["pay_status"] = "PAID";
    order["open"] = false;
  }
  o["credit_pay"] = true;
  o["remaining"] = partial ? centsToMoneyText(remaining) : std::string("0.00");
  // An unanswered sale still owes its full total. It does not get the declined flag, because the
  // terminal may have charged the card.
  if (unknownOf(in)) o["remaining"] = total;
  else if (declined) o["declined"] = true;
}

// Each callback of the store may be unset: the station is then empty, the gateway "Unknown" and
// the cashier null. The order id is left for createEcrOrder to fill in.
EcrRecordInput EcrOrder::input(std::string amountCents, EcrMode mode, EcrTransactionResult result) const {
  EcrRecordInput in;
  in.amountCents = std::move(amountCents);
  in.mode = mode;
  in.result = std::move(result);
  in.station = store_.station ? store_.station() : std::string();
  in.gateway = gatewayName(store_.provider ? store_.provider() : std::nullopt);
  if (store_.cashier) in.cashier = store_.cashier();
  in.now = orders_.clock();
  return in;
}

Json EcrOrder::orderOverrides() { return Json{{"source", "ecr"}, {"type", "instore"}, {"kind", "togo"}}; }

// Builds the same record without creating an order; the session is used only for its clock.
Json EcrOrder::recordOf(std::string amountCents, EcrMode mode, EcrTransactionResult result) const {
  // Shaped as a new order: the record keeps references into its maps.
  Json record{{"status", ""},
              {"pay_status", ""},
              {"open", false},
              {"data", {{"details", Json::array()}, {"order", Json::object()}, {"pay", Json::array()}}}};
  applyRecord(record, input(std::move(amountCents), mode, std::move(result)));
  return record;
}

// Gives nothing for settings and batch, and nothing when the order could not be stored. The
// arguments are taken by value so that they live in the coroutine's frame across its suspensions.
QCoro::Task<std::optional<EcrOrderResult>> EcrOrder::createEcrOrder(std::string amountCents, EcrMode mode,
                                                                    EcrTransactionResult result) {
  if (mode == EcrMode::settings || mode == EcrMode::batch) co_return std::nullopt;
  std::string orderId;
  bool stored = false;
  try {
    EcrRecordInput in = input(std::move(amountCents), mode, std::move(result));
    const Json overrides = orderOverrides();
    const Json order = co_await orders_.createOrder(store_.storeId, overrides);
    orderId = order.value("uuid", std::string());
    in.orderId = orderId;
    // The time is read again because creating the order may have taken a while; line and payment
    // then carry the moment they are recorded.
    in.now = orders_.clock();
    // The line and the payment go in together: a failure stores neither.
    co_await orders_.editOrder(orderId, [&in](Json& ticket) { applyRecord(ticket, in); });
    // Reached only when both awaits above finished without throwing.
    stored = true;
  } catch (const std::exception& e) {
    loge(kEcrOrderTag, QStringLiteral("EcrOrder: Error creating order"), QString::fromUtf8(e.what()));
  }
  // The cleanup sits outside the handler because co_await is not allowed in a catch block. An
  // empty id means that no order is known to discard.
  if (!stored) {
    if (!orderId.empty()) co_await orders_.discardLocalOrder(orderId);
    co_return std::nullopt;
  }
  // The order is whole by now; without a number (offline) it is still the record.
  std::optional<std::int64_t> seq;
  // This has its own try so that a failure here cannot lead to discarding an order that is already
  // stored.
  try {
    seq = co_await orders_.ensureDailySeq(orderId);
  } catch (const std::exception& e) {
    logw(kEcrOrderTag, QStringLiteral("EcrOrder: No daily number"), QString::fromUtf8(e.what()));
  }
  // A daily number of -1 tells the caller that the order exists but has no number yet.
  co_return EcrOrderResult{orderId, seq ? static_cast<int>(*seq) : -1};
}

}  // namespace kestrio
