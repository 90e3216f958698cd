/*
 * Reads a store's card tips, gratuities and QR tips for one day, and writes a changed tip back
 * into the stored order. A day read goes in two steps: fact rows or tip rows name the orders, then
 * the order rows supply payments or daily numbers, and a failure at either step becomes an error
 * in the result. A tip change goes to the marker callback if one is set, else through a read,
 * edit, reprice and versioned write of the whole order. The Json helpers at the top give missing
 * or oddly typed fields a default, so the code above them seldom tests types. The Supabase backend
 * at the end turns these reads and the write into queries.
 */
#include "app/apps/timecard/tip_transaction_service.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "app/domain/orders/order_pricing.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/reports/report_reads.h"
#include "app/state/station_settings_sessions.h"
#include "app/utils/money.h"

namespace kestrio::tips {
namespace {

// Missing, null and empty all come out as an empty string here; fields where absence matters go
// through tipText instead.
QString tipServiceText(const Json& map, const char* key) { return tipText(map, key).value_or(QString()); }

// Returns a reference into `map`, or to a shared empty object when the key is missing or holds
// something else, so calls can be nested without checks. The result lives no longer than `map`, so
// don't pass a temporary and keep the reference.
const Json& tipServiceMap(const Json& map, const char* key) {
  // Static because a reference is returned; a local object would be gone by the time the caller
  // used it.
  static const Json kEmpty = Json::object();
  if (!map.is_object()) return kEmpty;
  const auto it = map.find(key);
  return it != map.end() && it->is_object() ? *it : kEmpty;
}

// The list counterpart of tipServiceMap, with the same lifetime rule: a missing or wrongly typed
// list reads as empty, so loops over it run zero times.
const Json& tipServiceList(const Json& map, const char* key) {
  static const Json kEmpty = Json::array();
  if (!map.is_object()) return kEmpty;
  const auto it = map.find(key);
  return it != map.end() && it->is_array() ? *it : kEmpty;
}

// Accepts a number or its text. A fraction is cut toward zero, so 3.9 gives 3, while text must be
// a whole integer: " 42 " gives 42, but "3.9" gives the fallback.
int tipServiceInt(const Json& map, const char* key, int fallback) {
  if (!map.is_object() || !map.contains(key)) return fallback;
  const Json& v = map[key];
  if (v.is_number()) return static_cast<int>(v.get<double>());
  if (v.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

// Appends the card payments of one payment list: CREDIT only, VOID left out.
void tipServicePayments(const Json& payments, std::optional<int> splitIndex, const TipTransaction& order,
                        std::vector<TipTransaction>& out) {
  // Payments are appended in stored order, which the stable sort in _fetch later relies on.
  if (!payments.is_array()) return;
  for (const Json& p : payments) {
    if (!p.is_object()) continue;
    if (tipServiceText(p, "method").toUpper() != QLatin1String("CREDIT")) continue;
    if (tipServiceText(p, "action").toUpper() == QLatin1String("VOID")) continue;
    // Starts from a copy of the order-level fields, so nothing of one payment leaks into the next.
    TipTransaction t = order;
    t.paymentId = tipServiceText(p, "id");
    t.amount = tipNumber(p, "amount");
    t.tip = tipNumber(p, "tip");
    t.last4 = tipServiceText(p, "last4");
    t.cardType = tipServiceText(p, "card_type");
    t.createdAt = tipServiceText(p, "created_at");
    t.isSale = tipServiceText(p, "gw_action").toUpper() == QLatin1String("SALE");
    // None means the payment sits in the order's own pay list; writeDirect uses this to find the
    // same list again.
    t.splitIndex = splitIndex;
    t.transId = tipText(p, "trans_id");
    t.gateway = tipText(p, "gw_kind");
    // gw_kind wins when both keys are there; gateway is read when it is missing or null.
    if (!t.gateway) t.gateway = tipText(p, "gateway");
    const Json& ext = tipServiceMap(p, "ext_info");
    // The contains test must come first, because a const Json can't add a missing key on lookup.
    // An empty address text still yields settings here, and isValid() then reports false.
    if (ext.contains("tcp_ip") && !ext["tcp_ip"].is_null()) t.tcpSettings = TipTcpSettings::fromExtInfo(ext);
    if (ext.contains("wlan_ip") && !ext["wlan_ip"].is_null()) t.wlanSettings = TipWlanSettings::fromExtInfo(ext);
    // The asked tip is filled in just for this status, so a present value, even 0, means an adjust
    // is still unresolved.
    if (tipServiceText(p, "tip_adjust_status").toUpper() == QLatin1String("UNKNOWN"))
      t.tipAdjustUnknown = tipNumber(p, "tip_adjust_asked");
    out.push_back(std::move(t));
  }
}

// Sets tip and total of the payment with `paymentId`; false when there is none.
bool tipServiceSetTip(Json& data, const QString& paymentId, double tip) {
  // Without a pay list the loop below has nothing to match and the result is false; the empty list
  // lands in the caller's working copy, which is dropped in that case.
  if (!data.contains("pay") || !data["pay"].is_array()) data["pay"] = Json::array();
  for (Json& p : data["pay"]) {
    if (!p.is_object() || tipServiceText(p, "id") != paymentId) continue;
    p["tip"] = moneyText(tip);
    // The total is rebuilt from the amount, not from the old total, so repeated adjusts don't add
    // up: amount 20 with tip 3 and then tip 5 ends at 25, not 28.
    p["total"] = moneyText(tipNumber(p, "amount") + tip);
    // This adjust was answered: an earlier lost one no longer stands.
    p.erase("tip_adjust_status");
    p.erase("tip_adjust_asked");
    return true;
  }
  return false;
}

// Writes `keys` into the payment with `paymentId`; false when there is none.
bool tipServiceSetKeys(Json& data, const QString& paymentId, const Json& keys) {
  // Same handling of a missing list as in tipServiceSetTip.
  if (!data.contains("pay") || !data["pay"].is_array()) data["pay"] = Json::array();
  for (Json& p : data["pay"]) {
    if (!p.is_object() || tipServiceText(p, "id") != paymentId) continue;
    // Overwrites fields of the same name and leaves the others, so a lost adjust can be recorded
    // without touching tip or total.
    for (auto it = keys.begin(); it != keys.end(); ++it) p[it.key()] = it.value();
    return true;
  }
  return false;
}

}  // namespace

// Integers keep all their digits, so a numeric id compares equal to its text form. Booleans, lists
// and maps come back as JSON text, for example "true". An empty string counts as present.
std::optional<QString> tipText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<long long>());
  if (it->is_number()) return QString::number(it->get<double>());
  return QString::fromStdString(it->dump());
}

// A result of 0 can mean missing, unreadable or truly zero. " 3.50 " gives 3.5, while "$3.50" does
// not parse and gives 0.
double tipNumber(const Json& map, const char* key) {
  if (!map.is_object()) return 0;
  const auto it = map.find(key);
  if (it == map.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    bool ok = false;
    const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok ? v : 0;
  }
  return 0;
}

// Fills defaults for timeout and type but leaves address and port unset when absent, so isValid()
// can tell whether there is an address to connect to.
TipTcpSettings TipTcpSettings::fromExtInfo(const Json& extInfo) {
  TipTcpSettings s;
  s.tcpIp = tipText(extInfo, "tcp_ip");
  s.tcpPort = tipText(extInfo, "tcp_port");
  s.tcpTimeout = tipServiceInt(extInfo, "tcp_timeout", 60000);
  s.tcpCommType = tipText(extInfo, "tcp_comm_type").value_or(QStringLiteral("TCP"));
  return s;
}

// Unlike the TCP port, which stays text, the port here is an int, and 0 stands for missing or
// unreadable.
TipWlanSettings TipWlanSettings::fromExtInfo(const Json& extInfo) {
  TipWlanSettings s;
  s.wlanIp = tipText(extInfo, "wlan_ip");
  s.wlanPort = tipServiceInt(extInfo, "wlan_port", 0);
  s.wlanAppId = tipText(extInfo, "wlan_app_id");
  s.wlanTimeout = tipServiceInt(extInfo, "wlan_timeout", 60000);
  return s;
}

// A failed result has empty lists and so sums to 0, just like a day without tips; look at `error`
// before showing a total.
double TipTransactionResult::totalTips() const {
  double sum = 0;
  for (const TipTransaction& t : transactions) sum += t.tip;
  return sum;
}

// Counts one entry per order with a gratuity, however many splits the order has.
double TipTransactionResult::totalGratuity() const {
  double sum = 0;
  for (const GratuityOrder& g : gratuityOrders) sum += g.gratuity;
  return sum;
}

// Passing no server id leaves the server filter off.
QCoro::Task<TipTransactionResult> TipTransactionService::fetchAll(QDate date, QString storeId) {
  co_return co_await _fetch(date, std::nullopt, std::move(storeId));
}

// The server filter is applied to the fact rows, so an order is chosen by the server recorded
// there, not by the one inside the order data.
QCoro::Task<TipTransactionResult> TipTransactionService::fetchByServerId(QDate date, QString serverId,
                                                                         QString storeId) {
  co_return co_await _fetch(date, std::move(serverId), std::move(storeId));
}

// The fact rows decide which orders count for the day; the payments themselves are inside the
// order rows. If any step fails, the result carries the error alone and no partial lists.
QCoro::Task<TipTransactionResult> TipTransactionService::_fetch(QDate date, std::optional<QString> serverId,
                                                                QString storeId) {
  const TipRows facts = co_await backend_.orderFacts(storeId, date.toString(QStringLiteral("yyyy-MM-dd")), serverId);
  if (!facts.ok) co_return TipTransactionResult::failed(facts.error);
  if (!facts.rows.is_array()) co_return TipTransactionResult::failed(QStringLiteral("the answer is not a list of rows"));
  // A day without matching orders is a success with empty lists, and the second read is skipped.
  if (facts.rows.empty()) co_return TipTransactionResult{};
  // Keeps the server of each fact row by order id, because the order rows arrive separately and
  // may come in another order.
  std::map<QString, std::optional<QString>> servers;
  QStringList ids;
  for (const Json& row : facts.rows) {
    if (!row.is_object()) co_return TipTransactionResult::failed(QStringLiteral("an order row is not a map"));
    const QString id = tipServiceText(row, "order_id");
    servers[id] = tipText(row, "server_id");
    ids.push_back(id);
  }
  const TipRows orders = co_await backend_.ordersByIds(ids, QStringLiteral("id, daily_seq, data, kind"));
  if (!orders.ok) co_return TipTransactionResult::failed(orders.error);
  if (!orders.rows.is_array()) co_return TipTransactionResult::failed(QStringLiteral("the answer is not a list of rows"));
  TipTransactionResult result;
  // The throw below and any Json exception meet in one handler, which drops what has been
  // collected so far: a short list would give wrong totals.
  try {
    for (const Json& row : orders.rows) {
      if (!row.is_object()) throw std::invalid_argument("order row is not a map");
      TipTransaction base;
      base.orderId = tipServiceText(row, "id");
      const Json& order = tipServiceMap(row, "data");
      base.dailySeq = tipServiceInt(row, "daily_seq", 0);
      base.kind = tipServiceText(row, "kind");
      const Json& orderFacts = tipServiceMap(order, "facts");
      const auto server = servers.find(base.orderId);
      // A matching fact row may itself have no server, so the fallback below covers both a missing
      // row and an empty server_id.
      base.serverId = server != servers.end() ? server->second : std::nullopt;
      if (!base.serverId) base.serverId = tipText(orderFacts, "server_id");
      base.serverName = tipText(orderFacts, "server_name");
      // Taken from the facts inside the order data, not from the grat_total of the fact row that
      // selected the order.
      const double gratuity = tipNumber(orderFacts, "grat_total");
      const Json& splits = tipServiceList(order, "splits");
      // Once an order has splits, just the splits' pay lists are read and the order's own list is
      // ignored, so a payment present in both is not counted twice. The zero-based index goes into
      // splitIndex.
      if (!splits.empty()) {
        for (std::size_t i = 0; i < splits.size(); ++i)
          tipServicePayments(tipServiceList(tipServiceMap(splits[i], "data"), "pay"), static_cast<int>(i), base,
                             result.transactions);
      } else {
        tipServicePayments(tipServiceList(tipServiceMap(order, "data"), "pay"), std::nullopt, base,
                           result.transactions);
      }
      // Outside the payment branches, so an order with a gratuity is listed even without a card
      // payment, and once only when it is split.
      if (gratuity > 0) result.gratuityOrders.push_back({base.dailySeq, base.kind, gratuity});
    }
  } catch (const std::exception& e) {
    co_return TipTransactionResult::failed(QString::fromUtf8(e.what()));
  }
  // The backend may return rows in id order and in slices, so the daily order is restored here.
  // Stability keeps payments of one order as stored: split 0 of order 7 stays ahead of its split
  // 1.
  std::stable_sort(result.transactions.begin(), result.transactions.end(),
                   [](const TipTransaction& a, const TipTransaction& b) { return a.dailySeq < b.dailySeq; });
  std::stable_sort(result.gratuityOrders.begin(), result.gratuityOrders.end(),
                   [](const GratuityOrder& a, const GratuityOrder& b) { return a.dailySeq < b.dailySeq; });
  co_return result;
}

std::pair<QString, QString> qrTipDayBounds(QDate date, const QTimeZone& zone) {
  // A hosted database reads a bare time in its own zone, so the offset goes along.
  const QDateTime start(date, QTime(0, 0), zone);
  // Takes the next calendar day's midnight rather than adding 24 hours, so a day with a clock
  // change keeps its 23 or 25 hours. With an offset of -05:00 both texts normally end in
  // 00:00:00.000-05:00.
  const QDateTime end(date.addDays(1), QTime(0, 0), zone);
  return {start.toString(Qt::ISODateWithMs), end.toString(Qt::ISODateWithMs)};
}

// The tip rows hold an order id but no daily number, so a second read looks up the numbers. Both
// reads must succeed, or the whole result is an error.
QCoro::Task<QrTipsResult> TipTransactionService::readQrTips(QDate date, QString storeId) {
  const auto [start, end] = qrTipDayBounds(date, QTimeZone::systemTimeZone());
  const TipRows tips = co_await backend_.approvedTips(storeId, start, end);
  if (!tips.ok) co_return QrTipsResult::failed(tips.error);
  if (!tips.rows.is_array()) co_return QrTipsResult::failed(QStringLiteral("the answer is not a list of rows"));
  if (tips.rows.empty()) co_return QrTipsResult{};
  QStringList ids;
  for (const Json& row : tips.rows) {
    if (!row.is_object()) co_return QrTipsResult::failed(QStringLiteral("a tip row is not a map"));
    const QString id = tipServiceText(row, "order_id");
    // Several tips can belong to one order; its id is asked for once.
    if (!ids.contains(id)) ids.push_back(id);
  }
  const TipRows orders = co_await backend_.ordersByIds(ids, QStringLiteral("id, daily_seq"));
  if (!orders.ok) co_return QrTipsResult::failed(orders.error);
  if (!orders.rows.is_array()) co_return QrTipsResult::failed(QStringLiteral("the answer is not a list of rows"));
  // Two cases stay apart: an order found without a daily_seq gets 0, while an order not found has
  // no entry at all.
  std::map<QString, int> seqs;
  for (const Json& row : orders.rows) {
    if (!row.is_object()) co_return QrTipsResult::failed(QStringLiteral("an order row is not a map"));
    seqs[tipServiceText(row, "id")] = tipServiceInt(row, "daily_seq", 0);
  }
  std::vector<QrTipPayment> out;
  // Walks the tip rows, not the orders, so the backend's order by creation time is kept and a tip
  // whose order is missing still appears.
  for (const Json& row : tips.rows) {
    QrTipPayment p;
    p.tipAmount = tipNumber(row, "tip_amount");
    p.gateway = tipServiceText(row, "gateway");
    p.last4 = tipText(row, "last4");
    p.paidAt = tipText(row, "paid_at");
    const auto seq = seqs.find(tipServiceText(row, "order_id"));
    if (seq != seqs.end()) p.dailySeq = seq->second;
    out.push_back(std::move(p));
  }
  QrTipsResult result;
  result.tips = std::move(out);
  co_return result;
}

// The error is dropped here, so a failed read looks like an empty day; callers that must tell them
// apart use readQrTips.
QCoro::Task<std::vector<QrTipPayment>> TipTransactionService::fetchQrTips(QDate date, QString storeId) {
  QrTipsResult read = co_await readQrTips(date, std::move(storeId));
  // The explicit move matters: a member of a local object would otherwise be copied on return.
  co_return std::move(read.tips);
}

// Both routes return none on success or a text to show. The writer receives the tip as whole
// cents, the direct route as the given amount.
QCoro::Task<std::optional<QString>> TipTransactionService::updateTip(TipTransaction transaction, double tip) {
  // Named, not temporaries: g++ 12 destroys a temporary twice in a co_await.
  if (writer_) {
    // Rounded, not cut, because binary fractions can fall just short: 4.35 * 100 is slightly below
    // 435 and a plain cast would give 434.
    const std::optional<qint64> cents = static_cast<qint64>(std::llround(tip * 100));
    // No extra record fields go along with a plain tip change.
    const Json none = Json::object();
    QCoro::Task<std::optional<QString>> written = writer_(std::move(transaction), none, cents);
    co_return co_await std::move(written);
  }
  // Copied out before `transaction` is moved from. The edit captures by value because it runs
  // after writeDirect has waited for its read.
  const QString paymentId = transaction.paymentId;
  const std::function<bool(Json&)> edit = [paymentId, tip](Json& data) {
    return tipServiceSetTip(data, paymentId, tip);
  };
  QCoro::Task<std::optional<QString>> written = writeDirect(std::move(transaction), edit);
  co_return co_await std::move(written);
}

// Records the question, not an answer: the stored tip and total stay as they are. A later
// successful updateTip on the direct route removes both keys again.
QCoro::Task<std::optional<QString>> TipTransactionService::markTipAdjustUnknown(TipTransaction transaction,
                                                                                double tip) {
  const Json keys{{"tip_adjust_status", "UNKNOWN"}, {"tip_adjust_asked", moneyText(tip)}};
  if (writer_) {
    // An empty value tells the writer to leave tip and total alone; 0 cents would set the tip to
    // zero.
    const std::optional<qint64> noTip;
    QCoro::Task<std::optional<QString>> written = writer_(std::move(transaction), keys, noTip);
    co_return co_await std::move(written);
  }
  const QString paymentId = transaction.paymentId;
  const std::function<bool(Json&)> edit = [paymentId, keys](Json& data) {
    return tipServiceSetKeys(data, paymentId, keys);
  };
  QCoro::Task<std::optional<QString>> written = writeDirect(std::move(transaction), edit);
  co_return co_await std::move(written);
}

// All changes are made on local copies, so every early return leaves the stored order untouched.
// The version read with the row is handed back at the write to detect a change made in between.
QCoro::Task<std::optional<QString>> TipTransactionService::writeDirect(TipTransaction transaction,
                                                                       std::function<bool(Json& data)> edit) {
  const TipRows read = co_await backend_.orderRow(transaction.orderId);
  if (!read.ok) co_return QStringLiteral("Failed to update tip: ") + read.error;
  // The row is looked up by id, so anything but exactly one object is treated as not found.
  if (!read.rows.is_array() || read.rows.size() != 1 || !read.rows[0].is_object())
    co_return QStringLiteral("Failed to update tip: order %1 not found").arg(transaction.orderId);
  Json row = read.rows[0];
  // Without a version the write could not be made conditional, so it stops before editing.
  if (!row.contains("version") || !row["version"].is_number_integer())
    co_return QStringLiteral("Failed to update tip: the order has no version");
  const qint64 version = row["version"].get<qint64>();
  Json order = tipServiceMap(row, "data");
  try {
    if (!transaction.splitIndex) {
      // A missing data map becomes an empty one, in which the edit finds no payment; the caller
      // then gets "Payment not found" instead of an exception.
      Json data = tipServiceMap(order, "data");
      if (!edit(data)) co_return QStringLiteral("Payment not found");
      order["data"] = std::move(data);
      // Prices are recalculated after the edit and before the write, so what is stored matches the
      // new payment.
      calcPrices(order, true);
    } else {
      Json splits = tipServiceList(order, "splits");
      const int i = *transaction.splitIndex;
      // The order may have been split differently since the transaction was read. With two splits,
      // index 1 passes and index 2 is refused.
      if (i < 0 || static_cast<std::size_t>(i) >= splits.size()) co_return QStringLiteral("Split not found");
      Json& split = splits[static_cast<std::size_t>(i)];
      if (!split.is_object()) split = Json::object();
      Json data = tipServiceMap(split, "data");
      if (!edit(data)) co_return QStringLiteral("Payment not found");
      split["data"] = std::move(data);
      // The sequence matters: the split is priced first, then put back, then the whole order is
      // priced, so the order's calculation sees the updated split.
      calcPrices(split, false);
      order["splits"] = std::move(splits);
      calcPrices(order, true);
    }
  } catch (const std::exception& e) {
    co_return QStringLiteral("Failed to update tip: ") + QString::fromUtf8(e.what());
  }
  row["data"] = std::move(order);
  // If the stored version has moved on, the backend reports a conflict. Nothing is retried here;
  // the user is asked to try again, which starts from a fresh read.
  const TipWrite write = co_await backend_.writeOrderIfVersion(std::move(row), version);
  switch (write.outcome) {
    case TipWriteOutcome::written:
      co_return std::nullopt;
    case TipWriteOutcome::conflict:
      co_return QString::fromLatin1(kTipConflict);
    case TipWriteOutcome::failed:
      break;
  }
  co_return QStringLiteral("Failed to update tip: ") + write.error;
}

// A threshold that is empty, unreadable, zero or negative switches its check off. The percentage
// is stored as a fraction: with thresholds "10" and "0.25", a tip of 12 on 40 exceeds both, as 12
// > 10 and 0.3 > 0.25. A tip equal to a threshold raises no warning.
QStringList tipAlertWarnings(const QString& amountThreshold, const QString& percentThreshold, double tip,
                             double amount) {
  const double dollars = amountThreshold.trimmed().toDouble();
  const double share = percentThreshold.trimmed().toDouble();
  QStringList warnings;
  if (dollars > 0 && tip > dollars)
    warnings << QStringLiteral("Tip $%1 exceeds $%2 threshold")
                    .arg(QString::fromStdString(moneyText(tip)), QString::fromStdString(moneyText(dollars)));
  // The test for a positive amount also guards the division.
  if (share > 0 && amount > 0 && tip / amount > share)
    warnings << QStringLiteral("Tip %1% exceeds %2% threshold")
                    .arg(QString::fromStdString(fixedText(tip / amount * 100, 0)),
                         QString::fromStdString(fixedText(share * 100, 0)));
  return warnings;
}

namespace {

// A setting that is absent or not text becomes "0", which tipAlertWarnings takes as no limit.
QString tipServiceThreshold(const PaymentSettingsSession& settings, const char* key) {
  const Json v = settings.getStoreWideSetting(key, Json("0"));
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QStringLiteral("0");
}

}  // namespace

// The user is asked at most once, with all warnings joined in one message.
QCoro::Task<bool> checkTipAlert(TipConfirm confirm, const PaymentSettingsSession* paymentSettings, double tip,
                                double amount) {
  if (!paymentSettings) co_return true;
  const QStringList warnings = tipAlertWarnings(tipServiceThreshold(*paymentSettings, "tip_amount_alert"),
                                                tipServiceThreshold(*paymentSettings, "tip_percentage_alert"), tip,
                                                amount);
  if (warnings.isEmpty()) co_return true;
  // With a warning raised and nobody to ask, the tip is refused rather than let through.
  if (!confirm) co_return false;
  co_return co_await confirm(QStringLiteral("Tip Alert"), warnings.join(QLatin1Char('\n')));
}

namespace {

class SupabaseTipBackend final : public TipBackend {
 public:
  // About 4 KB of ids a request.
  static constexpr qsizetype kIdsPerRequest = 100;

  explicit SupabaseTipBackend(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<TipRows> orderFacts(QString storeId, QString ymd, std::optional<QString> serverId) override {
    namespace cond = supabase::cond;
    auto query = client_.from(QStringLiteral("order_facts"));
    query.select(QStringLiteral("order_id, daily_seq, kind, credit_pay, server_id, grat_total"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .eq(QStringLiteral("y_m_d"), ymd.toStdString())
        .or_({cond::eq(QStringLiteral("credit_pay"), true), cond::gt(QStringLiteral("grat_total"), 0)})
        .not_(QStringLiteral("source"), QStringLiteral("in"),
              Json::array({"zelmora", "scanorder", "onlineorder", "thirdparty"}));
    // Added after the common filters, so without a server id the query covers all servers.
    if (serverId) query.eq(QStringLiteral("server_id"), serverId->toStdString());
    // Built before the co_await: the compiler mishandles a braced list across one.
    std::vector<reports::PageKey> keys;
    keys.push_back({QStringLiteral("daily_seq")});
    // Breaks ties between rows with the same daily_seq, giving the pages a fixed order.
    keys.push_back({QStringLiteral("order_id"), true, false});
    co_return co_await runPaged(std::move(query), std::move(keys));
  }

  // A busy day's ids in one `in.(…)` make a request line a hosted project's proxy may
  // refuse, so they are asked for a slice at a time; one slice that fails fails the read.
  QCoro::Task<TipRows> ordersByIds(QStringList ids, QString columns) override {
    Json all = Json::array();
    // 250 ids become three requests of 100, 100 and 50, as mid() stops at the end of the list. No
    // ids means no request and an empty success.
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerRequest) {
      Json list = Json::array();
      for (const QString& id : ids.mid(from, kIdsPerRequest)) list.push_back(id.toStdString());
      auto query = client_.from(QStringLiteral("order_tb"));
      query.select(columns).in(QStringLiteral("id"), std::move(list));
      std::vector<reports::PageKey> keys;
      // Rows are sorted by id within a slice only, so callers sort the combined list or look rows
      // up by id.
      keys.push_back({QStringLiteral("id"), true, false});
      const TipRows slice = co_await runPaged(std::move(query), std::move(keys));
      // Returns the failed slice itself, error included, and discards the rows gathered before it.
      if (!slice.ok) co_return slice;
      for (const Json& row : slice.rows) all.push_back(row);
    }
    co_return TipRows::success(std::move(all));
  }

  // The start is included and the end is not, so a tip created exactly at midnight falls into one
  // day, not two.
  QCoro::Task<TipRows> approvedTips(QString storeId, QString start, QString end) override {
    auto query = client_.from(QStringLiteral("tip_payments"));
    query.select(QStringLiteral("id, order_id, tip_amount, gateway, last4, status, paid_at, created_at"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .eq(QStringLiteral("status"), "APPROVED")
        .gte(QStringLiteral("created_at"), start.toStdString())
        .lt(QStringLiteral("created_at"), end.toStdString());
    std::vector<reports::PageKey> keys;
    keys.push_back({QStringLiteral("created_at"), true, false});
    // Tips created at the same instant are told apart by id, so a page break between them loses
    // none.
    keys.push_back({QStringLiteral("id"), true, false});
    co_return co_await runPaged(std::move(query), std::move(keys));
  }

  // An unknown id is a successful read with an empty list; writeDirect checks the row count.
  QCoro::Task<TipRows> orderRow(QString orderId) override {
    auto query = client_.from(QStringLiteral("order_tb"));
    query.select(QStringLiteral("id, store_id, y_m_d, kind, source, type, status, daily_seq, version, data"))
        .eq(QStringLiteral("id"), orderId.toStdString());
    co_return co_await run(query);
  }

  // The comparison and the write happen in one database call, so this code leaves no gap between
  // checking the version and saving.
  QCoro::Task<TipWrite> writeOrderIfVersion(Json row, qint64 expectedVersion) override {
    Json args = Json::object();
    args["p_row"] = std::move(row);
    args["p_expected_version"] = expectedVersion;
    const supabase::PostgrestQuery call = client_.rpc(QStringLiteral("upsert_order_if_version"), std::move(args));
    auto reply = co_await call.execute();
    // A failed call is kept apart from a refusal: an error here means `failed`, whereas an answer
    // with ok set to false means `conflict`.
    if (!reply.ok()) co_return TipWrite{TipWriteOutcome::failed, reply.error().toString()};
    const Json& answer = reply->data;
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean())
      co_return TipWrite{TipWriteOutcome::failed, QStringLiteral("unexpected answer")};
    co_return TipWrite{answer["ok"].get<bool>() ? TipWriteOutcome::written : TipWriteOutcome::conflict, {}};
  }

 private:
  // Takes the query by value so that it lives in the coroutine for as long as the request is
  // pending.
  static QCoro::Task<TipRows> run(supabase::PostgrestQuery query) {
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return TipRows::failure(reply.error().toString());
    if (!reply->data.is_array()) co_return TipRows::failure(QStringLiteral("the answer is not a list of rows"));
    co_return TipRows::success(reply->data);
  }
  // A project caps the rows of one answer, so a busy day's list is read page by page,
  // in `keys`' order, the asked order and then a unique key, so pages neither overlap nor skip.
  static QCoro::Task<TipRows> runPaged(supabase::PostgrestQuery query, std::vector<reports::PageKey> keys) {
    // Both arguments are moved on, so the query must be complete, filters included, before it is
    // passed in.
    auto rows = co_await reports::readAllPages(std::move(query), std::move(keys));
    if (!rows.ok()) co_return TipRows::failure(QString::fromStdString(rows.message()));
    co_return TipRows::success(std::move(rows.value()));
  }

  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<TipBackend> makeSupabaseTipBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseTipBackend>(client);
}

}  // namespace kestrio::tips
