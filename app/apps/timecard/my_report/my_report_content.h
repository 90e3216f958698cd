#pragma once
// The server's checkout report as values: the sums over the server's order summaries of
// the business day, the totals and tip-outs that settle the shift, the rows shown on
// screen and printed, the cashier-tip keypad's arithmetic and the 48-column print-out.
// The screen and the paper both build from one `MyReportSummary`.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/services/reports/report_print_context.h"
#include "kestrio/json.h"

namespace kestrio {

enum class MyOrdersListFilter { voided, openNotClosed };
// "MyOrdersListFilter.voided", "MyOrdersListFilter.openNotClosed".
QString myOrdersListFilterText(MyOrdersListFilter filter);

namespace my_report {

// A summary amount: numbers as they are, numeric texts parsed, anything else 0.
double _asNum(const Json& value);
// A summary count: integers as they are, other numbers truncated, integer texts parsed.
std::int64_t _asCount(const Json& value);
// `order_voided` is exactly the JSON true.
bool factsVoided(const Json& row);
// `status`, trimmed and lower-cased, is "closed".
bool factsClosed(const Json& row);

struct MyReportSums {
  std::int64_t voidedCount = 0;
  double voidedTotal = 0;
  std::int64_t openCount = 0;
  double openTotal = 0;
  double subTotal = 0, liquor = 0, cash = 0, credit = 0, giftcard = 0, house = 0, grat = 0, creditTip = 0,
         cashRefund = 0, creditRefund = 0;
  std::int64_t cashSales = 0, creditSales = 0, giftcardSales = 0, houseSales = 0, cashRefunds = 0,
               creditRefunds = 0, gratOrders = 0, creditTipOrders = 0;
};

// A voided order adds only to the voided count and total; an order that is not closed
// adds to the open ones and to every other sum.
MyReportSums sumOrderFacts(const Json& rows);

// The tip-out settings of the fees document's `data`.
struct MyReportFees {
  double tipOut = 0;
  Json barTipOut;  // seven rates, Sunday first; none: no bar tip-out
  bool liquorOnly = false;
  static MyReportFees fromData(const Json& feesData);
};

// Sunday 0 to Saturday 6.
int barRateIndex(const QDate& day);

struct MyReportTotals {
  double totalTip = 0, totalCredit = 0, totalCash = 0, total = 0, cashInDrawer = 0;
  double tipOutBase = 0, tipOutRate = 0, tipOut = 0;
  double barBase = 0, barRate = 0, barTipOut = 0;
};
MyReportTotals myReportTotals(const MyReportSums& sums, const MyReportFees& fees, int weekdayIndex);

// What the page holds and prints: the sums, the cashier-tip field's amount, the
// tip-out settings and the business date whose weekday picks the bar rate.
struct MyReportSummary {
  MyReportSums sums;
  double cashierTip = 0;
  MyReportFees fees;
  QDate day;
  MyReportTotals totals() const { return myReportTotals(sums, fees, barRateIndex(day)); }
};

using MoneyFormat = std::function<QString(double)>;
// "$1,234.50" in the current number locale, "-$3.00" for a negative amount.
QString groupedMoney(double amount);

struct _SummaryTableRow {
  QString label;
  QString formula;  // the smaller second line; empty for none
  QString icon;
  double amount = 0;
  std::optional<std::int64_t> count;
  bool editable = false;
  bool divider = false;
  bool emphasised = false;
  std::optional<MyOrdersListFilter> tap;  // the order list the row opens
};

// The screen's rows: twenty, then Tip Out and Bar Tip Out when above 0.
std::vector<_SummaryTableRow> _buildSummaryTable(const MyReportSummary& summary, const MoneyFormat& format);
// The printed rows: the formula in the label of a total, no formula lines.
std::vector<_SummaryTableRow> myReportPrintRows(const MyReportSummary& summary, const MoneyFormat& format);

// The report as printer text of 48 columns with its commands written in as characters.
QString _buildPrintableMyReport(const MoneyFormat& format, const ReportPrintContext& context,
                                const QString& reportDate, const std::vector<_SummaryTableRow>& rows,
                                const QString& serverName);

// The cashier-tip keypad works in cents entered from the right.
inline constexpr std::int64_t kMaxTipCents = 999'999'999;
// The field's digits as cents ("12.50" is 1250); 0 when it holds none.
std::int64_t _currentCents(const QString& field);
// The new cents after a key; none when the key changes nothing ("." or no digit).
std::optional<std::int64_t> appendDigit(std::int64_t cents, const QString& key);
std::int64_t backspace(std::int64_t cents);
// Kept between 0 and kMaxTipCents, written with two decimals.
QString centsField(std::int64_t cents);

}  // namespace my_report

// The order list's rules: its exact columns, which rows a filter keeps, the tiles' maps
// and the grid's columns.
namespace my_orders {

extern const char* const kMyOrdersColumns;
bool keepRow(const Json& row, MyOrdersListFilter filter);
// The kept rows in their order, each as {facts: row} with a blank server name filled in.
std::vector<Json> tileOrders(const Json& rows, MyOrdersListFilter filter, const QString& serverName);
// The width over 260, held between 1 and 5.
int gridColumns(int width);

}  // namespace my_orders
}  // namespace kestrio
