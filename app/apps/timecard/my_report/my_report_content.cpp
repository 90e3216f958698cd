/*
 * Turns order fact rows into a server's figures for the day, and those into table rows, a printed
 * slip or order tiles. sumOrderFacts() adds the rows up, myReportTotals() works out the totals
 * from the sums and fees, and _buildSummaryTable() lays both out for the screen. The print path
 * starts from that same table, so paper and screen show the same amounts. The order lists use the
 * same voided and closed tests as the sums, so a list matches the line it is opened from. The
 * keypad helpers count in whole cents, and nothing here keeps state between calls.
 */
#include "app/apps/timecard/my_report/my_report_content.h"

#include <algorithm>

#include "app/services/receipts/receipt_printer.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {

QString myOrdersListFilterText(MyOrdersListFilter filter) {
  return filter == MyOrdersListFilter::voided ? QStringLiteral("MyOrdersListFilter.voided")
                                              : QStringLiteral("MyOrdersListFilter.openNotClosed");
}

namespace my_report {
namespace {

constexpr int kMyReportColumns = 48;
// Label and amount widths must add up to the line width, 36 + 12 = 48, or the amounts no longer
// end at the right edge.
constexpr int kMyReportLabelWidth = 36;
constexpr int kMyReportAmountWidth = 12;

// Pads on the left only. "Server: Ann" has 11 characters and gets (48 - 11) / 2 = 18 spaces; a
// line of 48 or more is returned as it is.
QString myReportCentred(const QString& line) {
  if (line.size() >= kMyReportColumns) return line;
  return QString((kMyReportColumns - line.size()) / 2, QLatin1Char(' ')) + line;
}

// Takes the codes as numbers because a command may contain a zero, which would end an ordinary C
// string.
QString myReportBytes(std::initializer_list<int> bytes) {
  QString out;
  for (int b : bytes) out += QChar(b);
  return out;
}

// "<base> * <rate>%" with the rate as a percentage of two decimals.
QString myReportFormula(const MoneyFormat& format, double base, double rate) {
  // Rates are held as fractions, so 0.035 is shown as 3.50%.
  return format(base) + QStringLiteral(" * ") + QString::fromStdString(fixedText(rate * 100, 2)) +
         QLatin1Char('%');
}

// With no count given the row has none, which is not the same as 0: a count of 0 is still printed.
_SummaryTableRow myReportRow(QString label, QString icon, double amount, std::optional<std::int64_t> count = {}) {
  _SummaryTableRow row;
  row.label = std::move(label);
  row.icon = std::move(icon);
  row.amount = amount;
  row.count = count;
  return row;
}

_SummaryTableRow myReportDivider() {
  _SummaryTableRow row;
  row.divider = true;
  return row;
}

_SummaryTableRow myReportTotal(QString label, QString formula, QString icon, double amount) {
  _SummaryTableRow row = myReportRow(std::move(label), std::move(icon), amount);
  row.formula = std::move(formula);
  row.emphasised = true;
  return row;
}

}  // namespace

double _asNum(const Json& value) { return safeFloat(value, 0.0); }

std::int64_t _asCount(const Json& value) { return safeInt(value, 0); }

// Only a JSON true counts. A missing field, a number or the text "true" leaves the order not
// voided.
bool factsVoided(const Json& row) {
  const Json& v = jsonField(row, "order_voided");
  return v.is_boolean() && v.get<bool>();
}

// Case and outer spaces are ignored, so " Closed " is closed. A missing or empty status is not,
// which makes the order open.
bool factsClosed(const Json& row) {
  return jsonText(jsonField(row, "status")).trimmed().toLower() == QStringLiteral("closed");
}

// One pass over the rows. A voided order goes into the voided count and total only; one that is
// not voided goes into the payment sums whether it is closed or not.
MyReportSums sumOrderFacts(const Json& rows) {
  MyReportSums s;
  // Anything but an array gives sums with nothing added, not an error.
  if (!rows.is_array()) return s;
  for (const Json& row : rows) {
    const double grand = _asNum(jsonField(row, "grand_total"));
    if (factsVoided(row)) {
      ++s.voidedCount;
      s.voidedTotal += grand;
      continue;
    }
    // No `continue` here, unlike above: an open order is counted as open and its payments still go
    // into the sums below.
    if (!factsClosed(row)) {
      ++s.openCount;
      s.openTotal += grand;
    }
    s.subTotal += _asNum(jsonField(row, "sub_total"));
    s.liquor += _asNum(jsonField(row, "liquor"));
    s.cash += _asNum(jsonField(row, "cash_total"));
    s.credit += _asNum(jsonField(row, "credit_total"));
    s.giftcard += _asNum(jsonField(row, "giftcard_total"));
    s.house += _asNum(jsonField(row, "house_total"));
    const double grat = _asNum(jsonField(row, "grat_total"));
    const double tip = _asNum(jsonField(row, "credit_tip"));
    s.grat += grat;
    s.creditTip += tip;
    // These two count orders, while the sale and refund counts further down add up numbers stored
    // in the row. An order with credit_sale_count 2 and a tip adds 2 to creditSales but 1 to
    // creditTipOrders.
    if (grat > 0) ++s.gratOrders;
    if (tip > 0) ++s.creditTipOrders;
    s.cashRefund += _asNum(jsonField(row, "cash_refund"));
    s.creditRefund += _asNum(jsonField(row, "credit_refund"));
    s.cashSales += _asCount(jsonField(row, "cash_sale_count"));
    s.creditSales += _asCount(jsonField(row, "credit_sale_count"));
    s.giftcardSales += _asCount(jsonField(row, "giftcard_sale_count"));
    s.houseSales += _asCount(jsonField(row, "house_sale_count"));
    s.cashRefunds += _asCount(jsonField(row, "cash_refund_count"));
    s.creditRefunds += _asCount(jsonField(row, "credit_refund_count"));
  }
  return s;
}

MyReportFees MyReportFees::fromData(const Json& feesData) {
  MyReportFees fees;
  fees.tipOut = _asNum(jsonField(feesData, "tip_out"));
  // Kept as raw JSON; myReportTotals() checks that it is an array before taking a rate from it.
  fees.barTipOut = jsonField(feesData, "bar_tip_out");
  const Json& liquorOnly = jsonField(feesData, "liquor_only");
  fees.liquorOnly = liquorOnly.is_boolean() && liquorOnly.get<bool>();
  return fees;
}

// Qt numbers the days from Monday 1 to Sunday 7, so the remainder makes Sunday 0, Monday 1 and
// Saturday 6. An invalid date gives 0 too.
int barRateIndex(const QDate& day) { return day.isValid() ? day.dayOfWeek() % 7 : 0; }

// With cash 150, cash refund 10, credit 200, credit refund 5, grat 20 and credit tip 15: the total
// tip is 35, total credit 200 + 15 - 5 = 210, total cash 150 - 10 - 35 = 105 and the total 315.
MyReportTotals myReportTotals(const MyReportSums& s, const MyReportFees& fees, int weekdayIndex) {
  MyReportTotals t;
  t.totalTip = s.grat + s.creditTip;
  t.totalCredit = s.credit + s.creditTip - s.creditRefund;
  // The whole tip, credit tips included, is taken out of the cash, so the result goes below zero
  // when tips exceed it: cash 20 with tips of 35 gives -15.
  t.totalCash = s.cash - s.cashRefund - t.totalTip;
  t.total = t.totalCredit + t.totalCash;
  t.cashInDrawer = t.totalCash;
  t.tipOutRate = fees.tipOut;
  // Liquor is left out of this base. A subtotal of 300 with liquor 80 gives 220, and a rate of
  // 0.03 makes a tip out of 6.60.
  t.tipOutBase = std::max(0.0, s.subTotal - s.liquor);
  t.tipOut = t.tipOutRate > 0 ? t.tipOutBase * t.tipOutRate : 0;
  // The list holds one rate per weekday, numbered as in barRateIndex(). A list too short for the
  // day is not read past its end; barRate then keeps its initial value.
  if (fees.barTipOut.is_array() && weekdayIndex >= 0 && weekdayIndex < static_cast<int>(fees.barTipOut.size()))
    t.barRate = _asNum(fees.barTipOut[static_cast<size_t>(weekdayIndex)]);
  // With a subtotal of 300 and liquor of 80, the base is 80 when only liquor counts and 300
  // otherwise.
  t.barBase = std::max(0.0, fees.liquorOnly ? s.liquor : s.subTotal);
  t.barTipOut = t.barRate > 0 ? t.barBase * t.barRate : 0;
  return t;
}

QString groupedMoney(double amount) { return QString::fromStdString(moneyGrouped(amount)); }

// The row order here is the order on screen and on paper. myReportPrintRows() recognises "Cash in
// Drawer" by its label, so a new wording must be changed there too.
std::vector<_SummaryTableRow> _buildSummaryTable(const MyReportSummary& summary, const MoneyFormat& format) {
  const MyReportSums& s = summary.sums;
  const MyReportTotals t = summary.totals();
  std::vector<_SummaryTableRow> rows;
  _SummaryTableRow tip = myReportRow(QStringLiteral("Cashier Tip"), QStringLiteral("volunteer_activism"),
                                     summary.cashierTip);
  tip.editable = true;
  rows.push_back(tip);
  rows.push_back(myReportRow(QStringLiteral("Cash"), QStringLiteral("payments"), s.cash, s.cashSales));
  rows.push_back(myReportRow(QStringLiteral("Credit Card"), QStringLiteral("credit_card"), s.credit, s.creditSales));
  rows.push_back(
      myReportRow(QStringLiteral("Gift Card"), QStringLiteral("card_giftcard"), s.giftcard, s.giftcardSales));
  rows.push_back(myReportRow(QStringLiteral("House"), QStringLiteral("house"), s.house, s.houseSales));
  rows.push_back(myReportDivider());
  rows.push_back(myReportRow(QStringLiteral("Grat."), QStringLiteral("percent"), s.grat, s.gratOrders));
  rows.push_back(
      myReportRow(QStringLiteral("Credit Tip"), QStringLiteral("local_offer"), s.creditTip, s.creditTipOrders));
  rows.push_back(myReportRow(QStringLiteral("Cash Refund"), QStringLiteral("money_off"), s.cashRefund, s.cashRefunds));
  rows.push_back(
      myReportRow(QStringLiteral("Credit Refund"), QStringLiteral("money_off"), s.creditRefund, s.creditRefunds));
  rows.push_back(myReportDivider());
  _SummaryTableRow voided =
      myReportRow(QStringLiteral("Voided Orders"), QStringLiteral("block"), s.voidedTotal, s.voidedCount);
  // Names the order list behind this line; rows without a `tap` have none.
  voided.tap = MyOrdersListFilter::voided;
  rows.push_back(voided);
  _SummaryTableRow open =
      myReportRow(QStringLiteral("Open Orders (Not Closed)"), QStringLiteral("pause_circle"), s.openTotal, s.openCount);
  open.tap = MyOrdersListFilter::openNotClosed;
  rows.push_back(open);
  rows.push_back(myReportDivider());
  rows.push_back(myReportTotal(QStringLiteral("Total Tip"), QStringLiteral("Grat + Credit Tip"),
                               QStringLiteral("volunteer_activism"), t.totalTip));
  rows.push_back(myReportTotal(QStringLiteral("Total Credit"), QStringLiteral("Credit + Credit Tip - Credit Refund"),
                               QStringLiteral("credit_card"), t.totalCredit));
  rows.push_back(myReportTotal(QStringLiteral("Total Cash"), QStringLiteral("Cash - Cash Refund - Total Tip"),
                               QStringLiteral("payments"), t.totalCash));
  rows.push_back(myReportTotal(QStringLiteral("Total"), QStringLiteral("Total Credit + Total Cash"),
                               QStringLiteral("calculate"), t.total));
  rows.push_back(myReportDivider());
  rows.push_back(myReportTotal(QStringLiteral("Cash in Drawer"), QStringLiteral("Cash - Cash Refund - Total Tip"),
                               QStringLiteral("point_of_sale"), t.cashInDrawer));
  // A share that comes to nothing, through a zero rate or an empty base, gets no row at all.
  if (t.tipOut > 0) {
    _SummaryTableRow row = myReportRow(QStringLiteral("Tip Out"), QStringLiteral("group"), t.tipOut);
    // Shows the very base and rate that were multiplied, so the reader can check the amount beside
    // it.
    row.formula = myReportFormula(format, t.tipOutBase, t.tipOutRate);
    rows.push_back(row);
  }
  if (t.barTipOut > 0) {
    _SummaryTableRow row = myReportRow(QStringLiteral("Bar Tip Out"), QStringLiteral("local_bar"), t.barTipOut);
    row.formula = myReportFormula(format, t.barBase, t.barRate);
    rows.push_back(row);
  }
  return rows;
}

std::vector<_SummaryTableRow> myReportPrintRows(const MyReportSummary& summary, const MoneyFormat& format) {
  std::vector<_SummaryTableRow> rows = _buildSummaryTable(summary, format);
  for (_SummaryTableRow& row : rows) {
    // Paper has nothing to edit or tap, so both marks are taken off; the amounts and counts stay
    // as on screen.
    row.editable = false;
    row.tap.reset();
    // A total carries its formula in its label; Cash in Drawer prints under its name only.
    if (!row.formula.isEmpty() && row.label != QStringLiteral("Cash in Drawer"))
      row.label += QStringLiteral(" (") + row.formula + QLatin1Char(')');
    // Cleared once it is part of the label, so that the formula is not carried twice.
    row.formula.clear();
  }
  return rows;
}

QString _buildPrintableMyReport(const MoneyFormat& format, const ReportPrintContext& context,
                                const QString& reportDate, const std::vector<_SummaryTableRow>& rows,
                                const QString& serverName) {
  PrinterOptions options;
  options.is80mm = true;
  ReceiptPrinter printer(options);
  const QString boldOn = myReportBytes({0x1B, 'E', 1});
  const QString boldOff = myReportBytes({0x1B, 'E', 0});
  QString out = printer.buildStoreHeader(context.storeData, true);
  // Size and bold are both switched back in the same statement; left on, they would carry over
  // into the lines that follow.
  out += myReportBytes({0x1D, '!', 0x11}) + boldOn + QStringLiteral("       MY REPORT\n") + boldOff +
         myReportBytes({0x1D, '!', 0});
  out += QLatin1Char('\n');
  out += myReportCentred(QStringLiteral("Server: ") + serverName) + QLatin1Char('\n');
  out += myReportCentred(QStringLiteral("Report Date: ") + reportDate) + QLatin1Char('\n');
  out += myReportCentred(QStringLiteral("Printed: ") + context.printTime) + QLatin1Char('\n');
  out += QString(kMyReportColumns, QLatin1Char('=')) + QLatin1Char('\n');
  for (const _SummaryTableRow& row : rows) {
    // Tested first, since a divider has no label or amount to lay out.
    if (row.divider) {
      out += QString(kMyReportColumns, QLatin1Char('-')) + QLatin1Char('\n');
      continue;
    }
    QString left = row.label;
    if (row.count) left += QStringLiteral(" [") + QString::number(*row.count) + QLatin1Char(']');
    const QString right = format(row.amount);
    // The last argument cuts what is too long, so a line stays at 48 columns: a label ends at 36
    // characters, its count in brackets included.
    const QString line = left.leftJustified(kMyReportLabelWidth, QLatin1Char(' '), true) +
                         right.rightJustified(kMyReportAmountWidth, QLatin1Char(' '), true) + QLatin1Char('\n');
    // The bold codes are added after the padding. Inside the label they would count as characters
    // and push the amount out of its column.
    out += row.emphasised ? boldOn + line + boldOff : line;
  }
  out += QString(kMyReportColumns, QLatin1Char('=')) + QLatin1Char('\n');
  out += QLatin1Char('\n');
  out += QString(10, QLatin1Char(' ')) + QStringLiteral("Signature: ") + QString(16, QLatin1Char('_')) +
         QLatin1Char('\n');
  out += QLatin1Char('\n');
  return out;
}

// Reads the digits and ignores all else, so "12.50" is 1250 cents but "5" is 5 cents and "1.5" is
// 15. The field must therefore have two decimals, as centsField() writes it.
std::int64_t _currentCents(const QString& field) {
  QString digits;
  for (QChar c : field.trimmed())
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.isEmpty()) return 0;
  bool ok = false;
  const qlonglong cents = digits.toLongLong(&ok);
  // A row of digits too long for 64 bits gives 0, the same as an empty field.
  return ok ? cents : 0;
}

std::optional<std::int64_t> appendDigit(std::int64_t cents, const QString& key) {
  if (key == QStringLiteral(".")) return std::nullopt;
  bool ok = false;
  const int digit = key.toInt(&ok);
  // The length test turns away keys such as "00" or "+5", which toInt() would accept as numbers.
  if (!ok || digit < 0 || digit > 9 || key.size() != 1) return std::nullopt;
  // Past the largest amount the next digit only holds it there.
  if (cents > kMaxTipCents) return kMaxTipCents;
  // This can itself go past kMaxTipCents; centsField() brings it back to the limit when it becomes
  // text.
  return cents * 10 + digit;
}

// Drops the last digit: 125 becomes 12, so 1.25 turns into 0.12, and 0 stays 0.
std::int64_t backspace(std::int64_t cents) { return cents / 10; }

QString centsField(std::int64_t cents) {
  return QString::fromStdString(centsToMoneyText(std::clamp<std::int64_t>(cents, 0, kMaxTipCents)));
}

}  // namespace my_report

namespace my_orders {

// keepRow() needs status and order_voided: without them every row would look open and not voided.
// server_name is not asked for; tileOrders() fills it in.
const char* const kMyOrdersColumns =
    "order_id,daily_seq,status,kind,grand_total,created_at,order_voided,refunded,split_count,table_name,room_name,"
    "customer_name,customer_phone,customer_addr1,customer_addr2,customer_city,customer_state,customer_zip";

// An order is in one list at most. A voided one is only in the voided list, whatever its status,
// and a closed one that is not voided is in neither.
bool keepRow(const Json& row, MyOrdersListFilter filter) {
  const bool voided = my_report::factsVoided(row);
  if (filter == MyOrdersListFilter::voided) return voided;
  return !voided && !my_report::factsClosed(row);
}

// Keeps the order of the rows it was given and wraps each kept one as {"facts": row}, the form the
// page hands on to tileFromOrder().
std::vector<Json> tileOrders(const Json& rows, MyOrdersListFilter filter, const QString& serverName) {
  std::vector<Json> out;
  if (!rows.is_array()) return out;
  for (const Json& row : rows) {
    if (!keepRow(row, filter)) continue;
    // The row belongs to the caller, so the name is added to a copy.
    Json copy = row;
    // A name in the row wins; the page's own is used only when that is missing or blank.
    if (jsonText(jsonField(copy, "server_name")).trimmed().isEmpty()) copy["server_name"] = serverName.toStdString();
    out.push_back(Json{{"facts", std::move(copy)}});
  }
  return out;
}

// One column per full 260 pixels, from 1 to 5: 800 gives 3, 1300 and more give 5. A width of 0
// still gives 1, which keeps the page's division by the column count valid.
int gridColumns(int width) { return std::clamp(width / 260, 1, 5); }

}  // namespace my_orders
}  // namespace kestrio
