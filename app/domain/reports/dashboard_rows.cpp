/*
 * Folds rollup rows into dashboard totals and lays those totals out as label and value rows.
 * `DashboardData::fromRollup` comes first: it sums refunds, voids and tenders over all rows, then
 * groups the same rows once by source and once by order type. `buildSummaryRows` prints the source
 * groups and `buildTypeSummaryRows` the type groups, both between a shared refund section and a
 * shared closing summary. `stationLines` is a separate path that groups rollup rows by station and
 * ranks them.
 */
#include "app/domain/reports/dashboard_rows.h"

#include <algorithm>
#include <iterator>

#include "app/domain/orders/order_kinds.h"
#include "app/domain/reports/report_values.h"
#include "app/utils/money.h"

namespace kestrio::reports {
namespace {

QString dashboardMoney(double x) { return QString::fromStdString(moneyGrouped(x)); }
QString dashboardNegative(double x) { return QLatin1Char('(') + dashboardMoney(x) + QLatin1Char(')'); }

// Returns a shared static null for a missing field or a non-object row, so the result can be held
// by reference while the row lives.
const Json& dashboardField(const Json& row, const char* key) {
  static const Json kNull;
  if (!row.is_object()) return kNull;
  const auto it = row.find(key);
  return it == row.end() ? kNull : *it;
}

// A key text of a row: strings as they are, numbers and booleans in their text form.
std::string dashboardKey(const Json& row, const char* key) {
  const Json& v = dashboardField(row, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  // The number 3 and the text "3" both give the key "3", so rows storing an id either way fall
  // into one group.
  return v.dump();
}

// Listed keys by their place, then the others by text.
std::vector<std::string> dashboardOrdered(std::vector<std::string> keys, const std::vector<std::string>& listed) {
  auto place = [&](const std::string& k) {
    const auto it = std::find(listed.begin(), listed.end(), k);
    // An unlisted key gets the place just past the list. With three listed types, "thirdparty" has
    // place 2 and an unlisted type has place 3, which puts it last.
    return it == listed.end() ? listed.size() : static_cast<std::size_t>(std::distance(listed.begin(), it));
  };
  std::sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
    const std::size_t pa = place(a), pb = place(b);
    if (pa != pb) return pa < pb;
    // Unlisted keys share one place, so the text decides between them and the order does not
    // depend on how the rows arrived.
    return a < b;
  });
  return keys;
}

// Rows with an empty key add nothing here. They therefore appear in no source or type group,
// though `fromRollup` still counts them in the overall totals.
std::vector<std::string> dashboardDistinct(const Json& rows, const char* key) {
  std::vector<std::string> out;
  for (const Json& row : rows) {
    std::string k = dashboardKey(row, key);
    if (!k.empty() && std::find(out.begin(), out.end(), k) == out.end()) out.push_back(std::move(k));
  }
  return out;
}

// The tender lines a type line, or a source other than "pos", shows.
void dashboardTenderLines(std::vector<SummaryRow>& rows, const DashboardSums& s, bool withTips, bool excludeTip) {
  // Credit is shown with refunds already taken off, and the next line only tells how much that
  // was. Credit 100 with refund 20 shows 80, then 20 in parentheses; subtracting it again would
  // count it twice. The row also shows when the two cancel out to zero.
  if (s.credit != 0 || s.creditRefund != 0)
    rows.push_back({QStringLiteral("Credit"), dashboardMoney(s.credit - s.creditRefund)});
  if (s.creditRefund > 0) rows.push_back({QStringLiteral("Credit Refund"), dashboardNegative(s.creditRefund)});
  if (s.cash != 0 || s.cashRefund != 0) rows.push_back({QStringLiteral("Cash"), dashboardMoney(s.cash - s.cashRefund)});
  // Needs both the caller's consent and tips not being excluded: type sections pass `withTips` as
  // true, source sections as false.
  if (withTips && !excludeTip && s.gratuity + s.creditTip > 0)
    rows.push_back({QStringLiteral("Grat. & Tip"), dashboardMoney(s.gratuity + s.creditTip)});
  if (s.giftcard > 0) rows.push_back({QStringLiteral("Gift Card"), dashboardMoney(s.giftcard)});
  if (s.house > 0) rows.push_back({QStringLiteral("On House"), dashboardMoney(s.house)});
  if (s.online > 0) rows.push_back({QStringLiteral("Online Pay"), dashboardMoney(s.online)});
}

// Takes `from` by value and moves its rows out, so a temporary section is appended without copying
// its texts.
void dashboardAppend(std::vector<SummaryRow>& to, std::vector<SummaryRow> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Adds to what is already held, so a row must be passed once per group; passing it again doubles
// its amounts.
void DashboardSums::add(const Json& row) {
  cash += readAmount(dashboardField(row, "cash_total"));
  credit += readAmount(dashboardField(row, "credit_total"));
  giftcard += readAmount(dashboardField(row, "giftcard_total"));
  house += readAmount(dashboardField(row, "house_total"));
  online += readAmount(dashboardField(row, "online_total"));
  cashRefund += readAmount(dashboardField(row, "cash_refund"));
  creditRefund += readAmount(dashboardField(row, "credit_refund"));
  creditTip += readAmount(dashboardField(row, "credit_tip"));
  gratuity += readAmount(dashboardField(row, "grat_total"));
}

// Refunds are kept in separate fields and are not subtracted here.
double DashboardData::tenderTotal() const {
  double total = 0;
  for (const auto& [key, value] : tenders) total += value;
  return total;
}

DashboardData DashboardData::fromRollup(const Json& rows) {
  DashboardData d;
  // Without rows the result keeps its default state and no group is made.
  if (!rows.is_array() || rows.empty()) return d;
  // These totals are taken before any grouping, so a row without a source or order type still
  // counts in them.
  for (const Json& row : rows) {
    d.creditRefund += readAmount(dashboardField(row, "credit_refund"));
    d.cashRefund += readAmount(dashboardField(row, "cash_refund"));
    d.voided += readCount(dashboardField(row, "voided_count"));
    // Indexing creates a missing key even for a zero amount. The section builders later read
    // "cash" and "credit" with `at`, which needs the keys to exist.
    d.tenders["cash"] += readAmount(dashboardField(row, "cash_total"));
    d.tenders["credit"] += readAmount(dashboardField(row, "credit_total"));
    d.tenders["giftcard"] += readAmount(dashboardField(row, "giftcard_total"));
    d.tenders["house"] += readAmount(dashboardField(row, "house_total"));
    d.tenders["online_pay"] += readAmount(dashboardField(row, "online_total"));
  }
  for (const std::string& source : dashboardOrdered(dashboardDistinct(rows, "source"), sourceDisplayOrder())) {
    DashboardSourceLine line{source, {}, {}};
    for (const Json& row : rows) {
      if (dashboardKey(row, "source") != source) continue;
      line.sums.add(row);
      const std::string type = dashboardKey(row, "order_type");
      // A row without an order type is already in the source's sums above; it is left out only of
      // the sales by type.
      if (type.empty()) continue;
      auto it = std::find_if(line.salesByType.begin(), line.salesByType.end(),
                             [&](const auto& e) { return e.first == type; });
      // Insertion may move the elements, so the iterator it returns replaces the old one. Types
      // stay in first-seen order: instore 10, online 5, instore 7 gives instore 17, then online 5.
      if (it == line.salesByType.end()) it = line.salesByType.insert(line.salesByType.end(), {type, 0.0});
      it->second += readAmount(dashboardField(row, "grand_total"));
    }
    d.sources.push_back(std::move(line));
  }
  static const std::vector<std::string> kTypeOrder{"instore", "online", "thirdparty"};
  // Groups the same rows a second time, by type. Source and type groups are two views of the same
  // money and must not be added together.
  for (const std::string& type : dashboardOrdered(dashboardDistinct(rows, "order_type"), kTypeOrder)) {
    DashboardTypeLine line{type, 0, {}};
    for (const Json& row : rows) {
      if (dashboardKey(row, "order_type") != type) continue;
      line.orderCount += readCount(dashboardField(row, "order_count"));
      line.sums.add(row);
    }
    d.types.push_back(std::move(line));
  }
  return d;
}

QString orderTypeLabel(const std::string& type) {
  if (type == "instore") return QStringLiteral("In-Store");
  if (type == "online") return QStringLiteral("Online");
  if (type == "thirdparty") return QStringLiteral("Third-Party");
  return QString::fromStdString(type);
}

QString sourceHeaderLabel(const std::string& source) {
  const QString lower = QString::fromStdString(source).toLower();
  const auto& listed = sourceDisplayOrder();
  // The lookup uses the lower-case form, so the stored casing does not matter for finding a listed
  // label. An unlisted source is shown as its own text in upper case.
  if (std::find(listed.begin(), listed.end(), lower.toStdString()) != listed.end())
    return QString::fromStdString(sourceLabel(lower.toStdString())).toUpper();
  return QString::fromStdString(source).toUpper();
}

std::vector<SummaryRow> buildRefundSectionRows(std::int64_t voided, double cashRefund, double creditRefund) {
  std::vector<SummaryRow> rows;
  // With nothing refunded or voided, the heading is left out as well, so callers can use the
  // result without a check.
  if (creditRefund == 0 && cashRefund == 0 && voided == 0) return rows;
  rows.push_back({QStringLiteral("< REFUNDS >"), {}, true});
  if (creditRefund > 0) rows.push_back({QStringLiteral("Credit Refund"), dashboardMoney(creditRefund)});
  if (cashRefund > 0) rows.push_back({QStringLiteral("Cash Refund"), dashboardMoney(cashRefund)});
  if (voided > 0) rows.push_back({QStringLiteral("Order Voided"), QString::number(voided)});
  return rows;
}

// Credit and cash are shown even at zero. They are printed as passed in, with no refund taken off,
// unlike the credit and cash lines of the sections above.
std::vector<SummaryRow> buildSummarySectionRows(double creditRefund, double tenderCash, double tenderCredit) {
  std::vector<SummaryRow> rows{{QStringLiteral("< SUMMARY >"), {}, true},
                              {QStringLiteral("Credit"), dashboardMoney(tenderCredit)}};
  if (creditRefund > 0) rows.push_back({QStringLiteral("Credit Refund"), dashboardNegative(creditRefund)});
  rows.push_back({QStringLiteral("Cash"), dashboardMoney(tenderCash)});
  return rows;
}

std::vector<SummaryRow> buildTypeSummaryRows(const DashboardData& data, bool excludeTip) {
  std::vector<SummaryRow> rows = buildRefundSectionRows(data.voided, data.cashRefund, data.creditRefund);
  for (const DashboardTypeLine& line : data.types) {
    rows.push_back({QStringLiteral("< ") + orderTypeLabel(line.orderType).toUpper() + QStringLiteral(" >"), {}, true});
    dashboardTenderLines(rows, line.sums, true, excludeTip);
    rows.push_back({QStringLiteral("Orders"), QString::number(line.orderCount)});
  }
  // `at` throws on a missing key, so `data.tenders` must hold "cash" and "credit" before this is
  // called, even when their totals are zero.
  dashboardAppend(rows, buildSummarySectionRows(data.creditRefund, data.tenders.at("cash"), data.tenders.at("credit")));
  return rows;
}

std::vector<SummaryRow> buildSummaryRows(const DashboardData& data, bool excludeTip) {
  std::vector<SummaryRow> rows = buildRefundSectionRows(data.voided, data.cashRefund, data.creditRefund);
  for (const DashboardSourceLine& line : data.sources) {
    rows.push_back({QStringLiteral("< ") + sourceHeaderLabel(line.source) + QStringLiteral(" >"), {}, true});
    // The split by type appears only when the source has at least two types; with a single type
    // there is nothing to split.
    if (line.salesByType.size() >= 2)
      for (const auto& [type, total] : line.salesByType)
        rows.push_back({orderTypeLabel(type) + QStringLiteral(" Sales"), dashboardMoney(total)});
    const DashboardSums& s = line.sums;
    // Unlike `dashboardTenderLines`, this branch prints its tender rows even at zero, so the "pos"
    // section keeps a steady layout.
    if (line.source == "pos") {
      // Take credit 200, credit tip 30, credit refund 20, cash 100, cash refund 10 and gratuity
      // 15. Tips are 45, credit in bank is 200 + 30 - 20 = 210 and cash in drawer is 90. Cash plus
      // credit leaves tips out: 180 + 90 = 270.
      const double tips = s.gratuity + s.creditTip;
      rows.push_back({QStringLiteral("Credit in Bank"), dashboardMoney(s.credit + s.creditTip - s.creditRefund)});
      if (s.creditRefund > 0) rows.push_back({QStringLiteral("Credit Refund"), dashboardNegative(s.creditRefund)});
      rows.push_back({QStringLiteral("Cash in Drawer"), dashboardMoney(s.cash - s.cashRefund)});
      rows.push_back(
          {QStringLiteral("Cash + Credit"), dashboardMoney((s.credit - s.creditRefund) + (s.cash - s.cashRefund))});
      if (!excludeTip) {
        rows.push_back({QStringLiteral("Grat. & Tip"), QStringLiteral("(%1 + %2) %3")
                                                           .arg(dashboardMoney(s.gratuity), dashboardMoney(s.creditTip),
                                                                dashboardMoney(tips))});
        // Takes gratuity and credit tips off the cash left after refunds: 90 - 45 = 45 with the
        // figures above. It goes negative when tips exceed that cash.
        rows.push_back({QStringLiteral("Cash - Total Tip"), dashboardMoney((s.cash - s.cashRefund) - tips)});
      }
      rows.push_back({QStringLiteral("Gift Card"), dashboardMoney(s.giftcard)});
      rows.push_back({QStringLiteral("On House"), dashboardMoney(s.house)});
      rows.push_back({QStringLiteral("Online Pay"), dashboardMoney(s.online)});
    } else {
      // Passes false for tips, so a source other than "pos" shows no tip row whatever `excludeTip`
      // says.
      dashboardTenderLines(rows, s, false, excludeTip);
    }
  }
  dashboardAppend(rows, buildSummarySectionRows(data.creditRefund, data.tenders.at("cash"), data.tenders.at("credit")));
  return rows;
}

std::vector<StationDash> stationLines(const Json& rollupRows) {
  std::vector<StationDash> lines;
  if (!rollupRows.is_array()) return lines;
  for (const Json& row : rollupRows) {
    const Json& id = dashboardField(row, "station_id");
    // `station` stands in only when `station_id` is missing or null; an id that is present but
    // blank does not fall back to it.
    QString key = QString::fromStdString(dashboardKey(row, id.is_null() ? "station" : "station_id")).trimmed();
    // Rows left without a usable key share one "unknown" line, so their amounts still count.
    if (key.isEmpty()) key = QStringLiteral("unknown");
    auto it = std::find_if(lines.begin(), lines.end(), [&](const StationDash& l) { return l.key == key; });
    if (it == lines.end()) {
      // The name is settled by the station's first row, from `station_name`, then `station`, then
      // the key. Later rows add amounts but never rename the line.
      QString name = QString::fromStdString(dashboardKey(row, "station_name"));
      if (name.isEmpty()) name = QString::fromStdString(dashboardKey(row, "station"));
      if (name.isEmpty()) name = key;
      lines.push_back(StationDash{name, key});
      // `push_back` may reallocate the vector, so the iterator is taken again before the amounts
      // are added through it.
      it = lines.end() - 1;
    }
    it->gross += readAmount(dashboardField(row, "grand_total"));
    it->net += readAmount(dashboardField(row, "paid_total"));
    it->orders += readCount(dashboardField(row, "order_count"));
  }
  // Highest net comes first, and the stable sort keeps equal stations in first-seen order: nets of
  // 50, 80 and 50 become 80, then the two 50s as they arrived.
  std::stable_sort(lines.begin(), lines.end(), [](const StationDash& a, const StationDash& b) { return a.net > b.net; });
  return lines;
}

bool excludeTipOf(const Json& reportDocumentData) {
  // Only a JSON true excludes tips; a missing key, the text "true" or data that is not an object
  // leaves them in. The object test comes first because `value` needs an object.
  return reportDocumentData.is_object() && reportDocumentData.value("exclude_tip", Json()) == Json(true);
}

}  // namespace kestrio::reports
