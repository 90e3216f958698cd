#pragma once
// The daily dashboard's figures from the hourly rollup of one business day: refunds,
// tender totals, one line per order type and per order source, and the rows of its two
// lists and of its print-out.
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::reports {

// The nine sums a type or source line keeps.
struct DashboardSums {
  double cash = 0, credit = 0, giftcard = 0, house = 0, online = 0;
  double cashRefund = 0, creditRefund = 0, creditTip = 0, gratuity = 0;
  void add(const Json& row);
};

struct DashboardTypeLine {
  std::string orderType;
  std::int64_t orderCount = 0;
  DashboardSums sums;
};

struct DashboardSourceLine {
  std::string source;
  // Sales by order type, in the order the types were first met.
  std::vector<std::pair<std::string, double>> salesByType;
  DashboardSums sums;
};

struct DashboardData {
  double creditRefund = 0;
  double cashRefund = 0;
  std::int64_t voided = 0;
  // "cash", "credit", "giftcard", "house", "online_pay".
  std::map<std::string, double> tenders{{"cash", 0}, {"credit", 0}, {"giftcard", 0}, {"house", 0}, {"online_pay", 0}};
  std::vector<DashboardTypeLine> types;
  std::vector<DashboardSourceLine> sources;

  double tenderTotal() const;
  static DashboardData fromRollup(const Json& rows);
};

// A report line: label at the left, value at the right; a header shows its label bold.
struct SummaryRow {
  QString label;
  QString value;
  bool header = false;
  bool operator==(const SummaryRow&) const = default;
};

// "instore" → "In-Store", "online" → "Online", "thirdparty" → "Third-Party"; others as they are.
QString orderTypeLabel(const std::string& type);
// The order-source table's label in upper case ("SCAN ORDER"), else the text upper-cased.
QString sourceHeaderLabel(const std::string& source);

std::vector<SummaryRow> buildRefundSectionRows(std::int64_t voided, double cashRefund, double creditRefund);
std::vector<SummaryRow> buildSummarySectionRows(double creditRefund, double tenderCash, double tenderCredit);
// The "By Type" and "By Source" lists; tips left out when the report settings exclude them.
std::vector<SummaryRow> buildTypeSummaryRows(const DashboardData& data, bool excludeTip);
std::vector<SummaryRow> buildSummaryRows(const DashboardData& data, bool excludeTip);

// One station's day in the dashboard by station.
struct StationDash {
  QString name;
  QString key;
  double gross = 0;
  double net = 0;
  std::int64_t orders = 0;
  double average() const { return orders == 0 ? 0 : net / static_cast<double>(orders); }
};

// Rows grouped by station id (else station, trimmed; "unknown" when empty), named by the
// group's first station_name, else station, else the key; largest net first.
std::vector<StationDash> stationLines(const Json& rollupRows);

// The report settings' exclude_tip: exactly true.
bool excludeTipOf(const Json& reportDocumentData);

}  // namespace kestrio::reports
