// The server's report below the screen: the sums over order summaries, the totals and
// tip-outs, the rows, the keypad's cents, the printed text and the order list's rules.
#include "app/apps/timecard/my_report/my_report_content.h"

#include <gtest/gtest.h>

#include "app/services/receipts/receipt_printer.h"
#include "app/utils/money.h"

namespace kestrio::my_report {
namespace {

// The tests fix the comma as group sign here, so the expected texts do not depend on the number
// locale that `groupedMoney` follows.
QString myReportTestMoney(double x) { return QString::fromStdString(moneyGrouped(x, ",")); }

// Returns the first row with this exact label, or null when there is none, which lets a test check
// that a row is missing. The pointer aims into the caller's vector and is good only as long as
// that vector lives.
const _SummaryTableRow* myReportRowNamed(const std::vector<_SummaryTableRow>& rows, const QString& label) {
  for (const _SummaryTableRow& row : rows)
    if (row.label == label) return &row;
  return nullptr;
}

// Goes the way the page goes: sum the rows, read the fees, set the day. `cashierTip` stays 0
// unless a test sets it. The default day is a Tuesday, so a test that names no day gets the bar
// rate at index 2.
MyReportSummary myReportSummaryOf(const Json& rows, Json fees = Json::object(), QDate day = QDate(2026, 3, 10)) {
  MyReportSummary s;
  s.sums = sumOrderFacts(rows);
  s.fees = MyReportFees::fromData(fees);
  s.day = day;
  return s;
}

TEST(MyReportSums, NoOrdersGiveTwentyRowsOfZero) {
  const auto rows = _buildSummaryTable(myReportSummaryOf(Json::array()), myReportTestMoney);
  ASSERT_EQ(rows.size(), 20u);
  for (const _SummaryTableRow& row : rows) {
    EXPECT_EQ(row.amount, 0) << row.label.toStdString();
    // Rows without a count, such as the totals, are passed over here; only a count that is present
    // has to be 0.
    if (row.count) EXPECT_EQ(*row.count, 0) << row.label.toStdString();
  }
  // Dividers are written as "-", so one comparison checks the order of the rows and the borders
  // between their groups.
  const QStringList labels = [&] {
    QStringList out;
    for (const auto& r : rows) out << (r.divider ? QStringLiteral("-") : r.label);
    return out;
  }();
  EXPECT_EQ(labels, (QStringList{"Cashier Tip", "Cash", "Credit Card", "Gift Card", "House", "-", "Grat.",
                                 "Credit Tip", "Cash Refund", "Credit Refund", "-", "Voided Orders",
                                 "Open Orders (Not Closed)", "-", "Total Tip", "Total Credit", "Total Cash", "Total",
                                 "-", "Cash in Drawer"}));
  EXPECT_TRUE(rows[0].editable);
  // The indices count the dividers too: five tender rows, a divider at 5, four tip and refund
  // rows, a divider at 10, then the two tappable rows at 11 and 12.
  EXPECT_EQ(rows[11].tap, MyOrdersListFilter::voided);
  EXPECT_EQ(rows[12].tap, MyOrdersListFilter::openNotClosed);
  EXPECT_EQ(myReportRowNamed(rows, "Total Credit")->formula, "Credit + Credit Tip - Credit Refund");
  EXPECT_TRUE(myReportRowNamed(rows, "Cash in Drawer")->emphasised);
}

TEST(MyReportSums, VoidedStatusAndNumberReading) {
  const Json rows = Json::array({
      // Voided with an open status: only the voided row.
      Json{{"order_voided", true}, {"status", "open"}, {"grand_total", 40}, {"cash_total", 40},
           {"cash_sale_count", 1}, {"sub_total", 40}},
      // A voided flag in text is no void.
      Json{{"order_voided", "true"}, {"status", "closed"}, {"grand_total", 1}},
      Json{{"status", " Closed "}, {"grand_total", "12.5"}, {"cash_total", "12.5"}, {"cash_sale_count", "2"}},
      Json{{"grand_total", "abc"}, {"credit_total", 10}, {"credit_sale_count", 1.9}, {"grat_total", 2},
           {"credit_tip", "0"}},
      Json{{"status", "paid"}, {"grand_total", 7}},
  });
  // Of the five orders one is voided, two are closed and two are open. The open ones are the
  // fourth, whose total "abc" gives 0, and the fifth with 7, so the open total is 0 + 7.
  const MyReportSums s = sumOrderFacts(rows);
  EXPECT_EQ(s.voidedCount, 1);
  EXPECT_DOUBLE_EQ(s.voidedTotal, 40);
  EXPECT_EQ(s.openCount, 2) << "a missing status and \"paid\" are open";
  EXPECT_DOUBLE_EQ(s.openTotal, 7) << "\"abc\" reads as 0";
  // Only the third order adds cash: its text "12.5" is parsed, while the 40 of the voided order
  // stays out of the tender sums.
  EXPECT_DOUBLE_EQ(s.cash, 12.5);
  EXPECT_EQ(s.cashSales, 2);
  EXPECT_DOUBLE_EQ(s.credit, 10);
  EXPECT_EQ(s.creditSales, 1) << "a count that is no integer is truncated";
  // The fourth order carries both tips. Its grat of 2 counts as an order with a grat, but its
  // credit tip "0" reads as zero and counts for nothing.
  EXPECT_EQ(s.gratOrders, 1);
  EXPECT_EQ(s.creditTipOrders, 0);
  EXPECT_DOUBLE_EQ(s.subTotal, 0) << "the voided order's sub-total is not summed";
}

TEST(MyReportSums, TotalsOfTendersTipsAndRefunds) {
  const Json rows = Json::array({Json{{"status", "closed"}, {"cash_total", 100}, {"cash_refund", 10},
                                      {"grat_total", 5}, {"credit_tip", 7}, {"credit_total", 200},
                                      {"credit_refund", 20}}});
  // By hand: tips 5 + 7 = 12, credit 200 + 7 - 20 = 187, cash 100 - 10 - 12 = 78, total 187 + 78 =
  // 265. The tips come off the cash, because the total tip is subtracted there.
  const MyReportTotals t = myReportSummaryOf(rows).totals();
  EXPECT_DOUBLE_EQ(t.totalTip, 12);
  EXPECT_DOUBLE_EQ(t.totalCredit, 187);
  EXPECT_DOUBLE_EQ(t.totalCash, 78);
  EXPECT_DOUBLE_EQ(t.total, 265);
  EXPECT_DOUBLE_EQ(t.cashInDrawer, 78);
}

TEST(MyReportSums, TipOutAndBarTipOut) {
  const Json rows = Json::array({Json{{"status", "closed"}, {"sub_total", 500}, {"liquor", 120}}});
  // 2026-03-10 is a Tuesday: index 2.
  const Json rates = Json::array({0, 0, 0.05, 0, 0, 0, 0});
  // An empty optional demands that the row is missing from the table, not that it shows zero.
  struct Case {
    const char* name;
    Json fees;
    std::optional<QString> tipOut;  // the formula line, none: no row
    std::optional<QString> barTipOut;
    double barAmount;
  };
  // Tip Out is taken on the sub-total less liquor: 500 - 120 = 380, times 2% is 7.60.
  // `liquor_only` changes the bar's base alone: 120 * 5% = 6 with it, 500 * 5% = 25 without it. A
  // negative rate, here given as text, yields no row.
  const Case cases[] = {
      {"liquor only", Json{{"tip_out", 0.02}, {"bar_tip_out", rates}, {"liquor_only", true}}, "$380.00 * 2.00%",
       "$120.00 * 5.00%", 6.0},
      {"all sales", Json{{"tip_out", 0.02}, {"bar_tip_out", rates}, {"liquor_only", false}}, "$380.00 * 2.00%",
       "$500.00 * 5.00%", 25.0},
      {"tip-out off", Json{{"tip_out", "-1"}}, std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = _buildSummaryTable(myReportSummaryOf(rows, c.fees), myReportTestMoney);
    const _SummaryTableRow* tip = myReportRowNamed(table, "Tip Out");
    const _SummaryTableRow* bar = myReportRowNamed(table, "Bar Tip Out");
    EXPECT_EQ(table.size(), 20u + (c.tipOut ? 1 : 0) + (c.barTipOut ? 1 : 0));
    // These two stop the test on a mismatch. Without them a row that should be missing would lead
    // to reading an empty optional below.
    ASSERT_EQ(tip != nullptr, c.tipOut.has_value());
    ASSERT_EQ(bar != nullptr, c.barTipOut.has_value());
    if (tip) {
      EXPECT_EQ(tip->formula, *c.tipOut);
      // One expected amount serves both cases that have the row, since the liquor switch does not
      // touch this base. The tolerance allows for rounding in the binary product.
      EXPECT_NEAR(tip->amount, 7.6, 1e-9);
    }
    if (bar) {
      EXPECT_EQ(bar->formula, *c.barTipOut);
      EXPECT_NEAR(bar->amount, c.barAmount, 1e-9);
    }
  }
  // Liquor above the sub-total: the base is 0 and there is no Tip Out row.
  const Json over = Json::array({Json{{"status", "closed"}, {"sub_total", 100}, {"liquor", 120}}});
  const auto table = _buildSummaryTable(myReportSummaryOf(over, Json{{"tip_out", 0.02}}), myReportTestMoney);
  EXPECT_EQ(myReportRowNamed(table, "Tip Out"), nullptr);
  EXPECT_EQ(myReportSummaryOf(over, Json{{"tip_out", 0.02}}).totals().tipOutBase, 0);
}

TEST(MyReportSums, TheWeekdayPicksTheBarRate) {
  // QDate numbers the days Monday 1 to Sunday 7, so Sunday has to wrap round to 0 while Saturday
  // stays 6.
  EXPECT_EQ(barRateIndex(QDate(2026, 3, 8)), 0) << "Sunday";
  EXPECT_EQ(barRateIndex(QDate(2026, 3, 14)), 6) << "Saturday";
  const Json rows = Json::array({Json{{"status", "closed"}, {"sub_total", 100}}});
  const Json seven{{"bar_tip_out", Json::array({0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07})}};
  EXPECT_DOUBLE_EQ(myReportSummaryOf(rows, seven, QDate(2026, 3, 8)).totals().barRate, 0.01);
  EXPECT_DOUBLE_EQ(myReportSummaryOf(rows, seven, QDate(2026, 3, 14)).totals().barRate, 0.07);
  // A list shorter than a week covers only its first days. Three rates reach Sunday to Tuesday,
  // and the later weekdays get no bar tip-out instead of an index past the end.
  const Json three{{"bar_tip_out", Json::array({0.01, 0.02, 0.03})}};
  EXPECT_DOUBLE_EQ(myReportSummaryOf(rows, three, QDate(2026, 3, 10)).totals().barRate, 0.03) << "Tuesday";
  for (int day = 11; day <= 14; ++day)  // Wednesday to Saturday
    EXPECT_EQ(myReportSummaryOf(rows, three, QDate(2026, 3, day)).totals().barTipOut, 0) << day;
}

TEST(MyReportKeypad, CentsFromTheRight) {
  std::int64_t cents = _currentCents("0.00");
  // Each digit pushes the others one place to the left: 1, 12, 125 cents. `value_or` keeps the old
  // cents for a key that changes nothing, as a caller has to.
  for (const char* key : {"1", "2", "5"}) cents = appendDigit(cents, key).value_or(cents);
  EXPECT_EQ(centsField(cents), "1.25");
  // Backspace drops the last cent digit: 125 becomes 12, written "0.12".
  EXPECT_EQ(centsField(backspace(cents)), "0.12");
  EXPECT_FALSE(appendDigit(cents, ".").has_value());
  EXPECT_FALSE(appendDigit(cents, "x").has_value());
  EXPECT_EQ(centsField(0), "0.00");
  EXPECT_EQ(_currentCents(" 12.50 "), 1250);
  // Only the digits count and the point is ignored, so a text with one decimal gives 12345 cents
  // and not 123450. A field has to carry two decimals to keep its value.
  EXPECT_EQ(_currentCents("$1,234.5"), 12345);
  EXPECT_EQ(_currentCents(""), 0);
  std::int64_t big = 0;
  // Nine digits give 123456789 cents, still below the limit. The tenth would make 1234567891,
  // which is held at 999999999.
  for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1"}) big = *appendDigit(big, key);
  EXPECT_EQ(centsField(big), "9999999.99") << "a tenth digit stops at the largest amount";
  // At the limit a digit still returns a value, the limit itself, and not the empty result of an
  // ignored key.
  EXPECT_EQ(centsField(*appendDigit(kMaxTipCents, "9")), "9999999.99");
}

// ---- Print-out

const Json kMyReportStore{{"name", "Kestrio Diner"}, {"phone", "555-0100"}, {"addr1", "1 Main St"}};

// The print time is fixed to keep the text constant, and it lies on the day after the report date:
// the two dates on the paper are separate values.
QString myReportPrinted(const std::vector<_SummaryTableRow>& rows, const QString& server = "Ann") {
  ReportPrintContext context;
  context.storeData = kMyReportStore;
  context.printTime = "2026-03-10 01:30:00";
  return _buildPrintableMyReport(myReportTestMoney, context, "2026-03-09", rows, server);
}

// The lines between the two "=" rules, without the bold codes.
QStringList myReportBodyLines(QString text) {
  // The literals are split after `\x1b` because a hex escape takes in every hex digit that
  // follows, and E is one. The closing NUL is added as a QChar, since a C string would end at it.
  text.remove(QString("\x1b" "E\x01")).remove(QString("\x1b" "E") + QChar(0));
  const QString rule(48, '=');
  // 49 is the rule's 48 characters and its line break, so the text starts at the first row. Both
  // rules have to be present for the cut to be right.
  const qsizetype from = text.indexOf(rule + "\n") + 49;
  const qsizetype to = text.indexOf(rule + "\n", from);
  return text.mid(from, to - from).split('\n', Qt::SkipEmptyParts);
}

TEST(MyReportPrintOut, TheWholeTextWithoutTipOut) {
  const Json rows = Json::array({Json{{"status", "open"}, {"grand_total", 1234.5}, {"cash_total", 1234.5},
                                      {"cash_sale_count", 1}}});
  MyReportSummary summary = myReportSummaryOf(rows);
  // A cashier tip of 3 shows up in its own row only; cash in drawer stays at 1,234.50 in the
  // expected text.
  summary.cashierTip = 3;
  const QString text = myReportPrinted(myReportPrintRows(summary, myReportTestMoney));
  const QString on = QString("\x1b" "E\x01");
  const QString off = QString("\x1b" "E") + QChar(0);
  // A printed row is 36 columns of label and 12 of amount. Both are cut to fit as well as padded,
  // which is why the long formulas below end in mid-word.
  auto row = [](const QString& left, const QString& right) {
    return left.leftJustified(36, ' ', true) + right.rightJustified(12, ' ', true) + "\n";
  };
  const QString dash = QString(48, '-') + "\n";
  // The pads are half of the free columns, rounded down: "Server: Ann" has 11 characters, and (48
  // - 11) / 2 is 18. The title is printed at double width, so it is centred in 24 columns: (24 -
  // 9) / 2 is 7.
  const QString expected =
      ReceiptPrinter().buildStoreHeader(kMyReportStore, true) + QString("\x1d!\x11") + on + "       MY REPORT\n" +
      off + QString("\x1d!") + QChar(0) + "\n" + QString(18, ' ') + "Server: Ann\n" + QString(12, ' ') +
      "Report Date: 2026-03-09\n" + QString(10, ' ') + "Printed: 2026-03-10 01:30:00\n" + QString(48, '=') + "\n" +
      row("Cashier Tip", "$3.00") + row("Cash [1]", "$1,234.50") + row("Credit Card [0]", "$0.00") +
      row("Gift Card [0]", "$0.00") + row("House [0]", "$0.00") + dash + row("Grat. [0]", "$0.00") +
      row("Credit Tip [0]", "$0.00") + row("Cash Refund [0]", "$0.00") + row("Credit Refund [0]", "$0.00") + dash +
      row("Voided Orders [0]", "$0.00") + row("Open Orders (Not Closed) [1]", "$1,234.50") + dash + on +
      row("Total Tip (Grat + Credit Tip)", "$0.00") + off + on + row("Total Credit (Credit + Credit Tip - ", "$0.00") +
      off + on + row("Total Cash (Cash - Cash Refund - Tot", "$1,234.50") + off + on +
      row("Total (Total Credit + Total Cash)", "$1,234.50") + off + dash + on + row("Cash in Drawer", "$1,234.50") +
      off + QString(48, '=') + "\n\n" + QString(10, ' ') + "Signature: " + QString(16, '_') + "\n\n";
  EXPECT_EQ(text.toStdString(), expected.toStdString());
  // The dividers count as lines here, so paper and screen have the same twenty rows.
  EXPECT_EQ(myReportBodyLines(text).size(), 20);
}

TEST(MyReportPrintOut, CountsTipOutsAndALongServerName) {
  Json orders = Json::array();
  // Orders without a status are open, so twelve of them give a count of two digits and a total of
  // 120.
  for (int i = 0; i < 12; ++i) orders.push_back(Json{{"grand_total", 10}, {"sub_total", 10}});
  MyReportSummary summary =
      myReportSummaryOf(orders, Json{{"tip_out", 0.03}, {"bar_tip_out", Json::array({0, 0, 0.1})}});
  const QString text = myReportPrinted(myReportPrintRows(summary, myReportTestMoney), QString(40, 'N'));
  // The label with its count has 29 characters, so seven blanks fill it up to 36.
  EXPECT_TRUE(text.contains("\nOpen Orders (Not Closed) [12]       " + QString("$120.00").rightJustified(12) + "\n"));
  const QStringList lines = myReportBodyLines(text);
  EXPECT_TRUE(lines.contains("Tip Out ($120.00 * 3.00%)" + QString(11, ' ') + QString("$3.60").rightJustified(12)));
  EXPECT_TRUE(lines.contains("Bar Tip Out ($120.00 * 10.00%)" + QString(6, ' ') + QString("$12.00").rightJustified(12)));
  EXPECT_TRUE(text.contains("\nServer: " + QString(40, 'N') + "\n")) << "48 characters: not centred, not cut";
  EXPECT_EQ(lines.size(), 22);
}

// ---- The order list

TEST(MyOrdersList, FiltersFillTheServerAndCountColumns) {
  // Order "a" is closed as well as voided, "b" and "c" are closed in spite of case and blanks, and
  // "d" and "e" count as open with an empty and a missing status.
  const Json rows = Json::array({
      Json{{"order_id", "a"}, {"order_voided", true}, {"status", "closed"}},
      Json{{"order_id", "b"}, {"status", "CLOSED"}},
      Json{{"order_id", "c"}, {"status", " closed "}},
      Json{{"order_id", "d"}, {"status", ""}},
      Json{{"order_id", "e"}, {"server_name", " Bo "}},
  });
  auto ids = [](const std::vector<Json>& orders) {
    QStringList out;
    for (const Json& o : orders) out << QString::fromStdString(o["facts"]["order_id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(ids(my_orders::tileOrders(rows, MyOrdersListFilter::voided, "Ann")), QStringList{"a"});
  const auto open = my_orders::tileOrders(rows, MyOrdersListFilter::openNotClosed, "Ann");
  EXPECT_EQ(ids(open), (QStringList{"d", "e"}));
  // Only a blank or missing name is filled in; a name with blanks around it is kept as it came,
  // untrimmed.
  EXPECT_EQ(open[0]["facts"]["server_name"], "Ann");
  EXPECT_EQ(open[1]["facts"]["server_name"], " Bo ");
  // Whole-number division: 200 / 260 is 0 and is raised to 1, 2000 / 260 is 7 and is cut to 5, and
  // 780 / 260 is exactly 3.
  EXPECT_EQ(my_orders::gridColumns(200), 1);
  EXPECT_EQ(my_orders::gridColumns(2000), 5);
  EXPECT_EQ(my_orders::gridColumns(780), 3);
  EXPECT_EQ(myOrdersListFilterText(MyOrdersListFilter::openNotClosed), "MyOrdersListFilter.openNotClosed");
}

}  // namespace
}  // namespace kestrio::my_report
