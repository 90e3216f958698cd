/*
 * Checks the sales statement from rollup rows to paper. The first cases call the free functions on
 * hand-made rows: StatementTotals::fromRollup sums them, statementRows turns the sums into lines,
 * and the query, print text and pie sections are compared as plain strings. The later ones run a
 * real StatementReport against a fixture whose reader answers from rows held in memory, so a view
 * has to be shown and waited on before its figures are read. Cases share no objects except the
 * fixed moment kStatementNow, and each that shows a report builds its own fixture.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/reports/test/report_store_fixture.h"
#include "app/apps/reports/views/statement_report.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

// Serves as both the fixture's clock and the report's date, so rows meant for the shown day carry
// y_m_d 2026-03-10 and the print-out's "Printed:" line is predictable to the second.
const QDateTime kStatementNow(QDate(2026, 3, 10), QTime(9, 30));

// The value of the first statement line with this label; "?" when there is none.
QString statementValueOf(const std::vector<SummaryRow>& rows, const QString& label) {
  // Headings are skipped so that a section title can't stand in for a value line.
  for (const SummaryRow& r : rows)
    if (!r.header && r.label == label) return r.value;
  // No expected value in the cases is "?", so a missing line fails the comparison instead of
  // passing as an empty text.
  return QStringLiteral("?");
}

// The labels of the sales-by-kind lines, in order.
QStringList statementKindLines(const std::vector<SummaryRow>& rows) {
  // The flag is set anew at each heading: it turns on at the kinds heading and off at the next
  // one, which keeps the payment lines out of the list. With no kinds section the list stays
  // empty.
  QStringList out;
  bool in = false;
  for (const SummaryRow& r : rows) {
    if (r.header) {
      in = r.label == QLatin1String("< SALES BY KIND >");
      // A heading only switches the flag and is not itself a kind line.
      continue;
    }
    if (in) out << r.label + QLatin1Char('=') + r.value;
  }
  return out;
}

// The header flag must be set as well as the text matching, so an ordinary line with the same
// words does not count as the section.
bool statementHasHeading(const std::vector<SummaryRow>& rows, const char* heading) {
  return std::any_of(rows.begin(), rows.end(), [&](const SummaryRow& r) { return r.header && r.label == QLatin1String(heading); });
}

// Sums and formatting are checked together, by label. In the rounding case the rows 2.5, "2.5",
// 2.4 and "x" give 3 + 3 + 2 + 0 = 8, while rounding the sum 7.4 once would give 7. In the refund
// case 5 in cash and "10" on credit come from different rows: 15 refunded, and 100 - 15 = 85 net.
// A number sent as text counts like a number.
TEST(StatementTotals, SumsRowsIntoTheStatementLines) {
  const struct {
    const char* name;
    Json rows;
    std::vector<std::pair<const char*, const char*>> values;  // label, value
    QStringList kinds;                                          // none: no "< SALES BY KIND >"
  } cases[] = {
      {"no rows", Json::array(),
       {{"Subtotal", "$0.00"}, {"Gross Sales", "$0.00"}, {"Net Received", "$0.00"}, {"Cash", "$0.00"}, {"Online", "$0.00"},
        {"Orders", "0"}, {"Splits", "0"}, {"Credit CD", "$0.00"}},
       {}},
      {"an upper-case kind reads as its name",
       Json::array({{{"kind", "DELIVERY"}, {"grand_total", 12.5}, {"order_count", 1}}}),
       {{"Gross Sales", "$12.50"}},
       {"Delivery=[1] $12.50"}},
      {"each kind under its name, keys differing in case on one line, sorted ignoring case",
       Json::array({{{"kind", "togo"}, {"grand_total", 3}, {"order_count", 1}},
                    {{"kind", "Togo"}, {"grand_total", 4}, {"order_count", 2}},
                    {{"kind", "apple"}, {"grand_total", 1000}, {"order_count", 0}},
                    {{"kind", "dinein"}, {"grand_total", 5}, {"order_count", 1}}}),
       {{"Gross Sales", "$1,012.00"}, {"Orders", "4"}},
       {"Apple=$1,000.00", "Dine In=[1] $5.00", "Togo=[3] $7.00"}},
      {"a kind with blanks around it is the trimmed kind",
       Json::array({{{"kind", " togo "}, {"grand_total", 5}, {"order_count", 1}},
                    {{"kind", "togo"}, {"grand_total", "3"}, {"order_count", 1}}}),
       {{"Gross Sales", "$8.00"}},
       {"Togo=[2] $8.00"}},
      {"a blank kind counts in the totals only",
       Json::array({{{"kind", "   "}, {"grand_total", 10}, {"order_count", 1}, {"source", "pos"}}}),
       {{"Gross Sales", "$10.00"}, {"Orders", "1"}},
       {}},
      {"counts round per row, halves away from zero; no number counts 0",
       Json::array({{{"order_count", 2.5}}, {{"order_count", "2.5"}}, {{"order_count", 2.4}}, {{"order_count", "x"}},
                    {{"guest_count", "7"}}}),
       {{"Orders", "8"}, {"Guests", "7"}},
       {}},
      {"refunds and net received",
       Json::array({{{"paid_total", 100}, {"cash_refund", 5}}, {{"credit_refund", "10"}, {"cash_total", 60}, {"online_total", 40}}}),
       {{"Paid", "$100.00"}, {"Refunds", "$15.00"}, {"Net Received", "$85.00"}, {"Cash", "$60.00"}, {"Online", "$40.00"}},
       {}},
  };
  // Kinds that differ in case or outer blanks must merge before they are printed: togo 3 with 1
  // order and Togo 4 with 2 orders become "[3] $7.00". Apple has 0 orders and so shows its amount
  // without a bracket.
  for (const auto& c : cases) {
    const auto rows = statementRows(StatementTotals::fromRollup(c.rows));
    for (const auto& [label, value] : c.values)
      EXPECT_EQ(statementValueOf(rows, QString::fromLatin1(label)), QString::fromLatin1(value)) << c.name << " " << label;
    // An empty kinds list stands for the whole section being absent, heading included. That covers
    // both no rows at all and a row whose kind is only blanks, although the latter still adds its
    // $10.00 to the gross.
    EXPECT_EQ(statementHasHeading(rows, "< SALES BY KIND >"), !c.kinds.isEmpty()) << c.name;
    // Compared as an ordered list, so the sorting that ignores case is checked along with the
    // texts.
    EXPECT_EQ(statementKindLines(rows), c.kinds) << c.name;
    // Unlike the kinds, the payment mix keeps its heading even with no rows, because its lines are
    // then printed as $0.00.
    EXPECT_TRUE(statementHasHeading(rows, "< PAYMENT MIX >")) << c.name;
  }
}

// The amount is kept whole and the label gives way. "[3] $1,234.50" takes 13 columns and the two
// blanks before it 2 more, which leaves 33 of the 48 for a label of 60 letters.
TEST(StatementTotals, ALongLabelIsCutToKeepTheLineAt48Columns) {
  const QString longKind(60, QLatin1Char('k'));
  const auto rows = statementRows(
      StatementTotals::fromRollup(Json::array({{{"kind", longKind.toStdString()}, {"grand_total", 1234.5}, {"order_count", 3}}})));
  const QString text = reportRowsText(rows);
  // Records that the long line was met at all; the checks inside the loop would pass silently if
  // no line matched.
  bool found = false;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // The capital K is the kind's first letter after labelling, and none of the fixed statement
    // labels starts with it, so this picks out the one long line.
    if (!line.startsWith(QLatin1Char('K'))) continue;
    found = true;
    EXPECT_EQ(line.size(), 48);
    // The two blanks are part of the expected ending: a cut label must not run into the order
    // count.
    EXPECT_TRUE(line.endsWith(QStringLiteral("  [3] $1,234.50"))) << line.toStdString();
  }
  EXPECT_TRUE(found);
}

// A month is asked for as an inclusive range from its 1st to its last day, whichever day of the
// month is given: 10 February 2024 ends at the 29th, 28 February 2025 at the 28th. A day needs one
// equality instead. The channel adds a filter only when one is set.
TEST(StatementQuery, DayOrWholeMonthOfOneChannel) {
  const struct {
    const char* name;
    QDate date;
    StatementDateMode mode;
    std::optional<QString> channel;
    QStringList filters;  // "column op value"
  } cases[] = {
      {"a day", QDate(2026, 3, 10), StatementDateMode::daily, std::nullopt, {"store_id eq s1", "y_m_d eq 2026-03-10"}},
      {"February of a leap year", QDate(2024, 2, 10), StatementDateMode::monthly, std::nullopt,
       {"store_id eq s1", "y_m_d gte 2024-02-01", "y_m_d lte 2024-02-29"}},
      {"February of another year", QDate(2025, 2, 28), StatementDateMode::monthly, std::nullopt,
       {"store_id eq s1", "y_m_d gte 2025-02-01", "y_m_d lte 2025-02-28"}},
      {"December", QDate(2025, 12, 31), StatementDateMode::monthly, QStringLiteral("online"),
       {"store_id eq s1", "y_m_d gte 2025-12-01", "y_m_d lte 2025-12-31", "order_type eq online"}},
  };
  for (const auto& c : cases) {
    const ReportQuery q = statementQuery(QStringLiteral("s1"), c.date, c.mode, c.channel);
    QStringList filters;
    // Each filter is flattened to "column op value", so one list comparison covers the columns,
    // the operators, the values and their order.
    for (const ReportFilter& f : q.filters)
      filters << f.column + QLatin1Char(' ') + f.op + QLatin1Char(' ') + QString::fromStdString(f.value.get<std::string>());
    EXPECT_EQ(filters, c.filters) << c.name;
    EXPECT_EQ(q.relation, "hourly_rollup") << c.name;
    // Stops the case here when the size is wrong, since the next check reads the first element.
    ASSERT_EQ(q.order.size(), 1u) << c.name;
    EXPECT_EQ(q.order[0], (std::pair<QString, bool>{QStringLiteral("y_m_d"), true})) << c.name;
  }
}

// Centring is over 48 columns, with an odd remainder rounded down and no padding on the right.
// "Date: 2026-03-10" has 16 characters, so (48 - 16) / 2 = 16 blanks go before it; "Channel:
// In-store" has 17, and 15.5 becomes 15.
TEST(StatementPrint, DateAndChannelLinesAreCentred) {
  const struct {
    std::optional<QString> channel;
    StatementDateMode mode;
    const char* dateLine;
    const char* channelLine;
  } cases[] = {
      {std::nullopt, StatementDateMode::daily, "                Date: 2026-03-10\n", "                  Channel: All\n"},
      {QStringLiteral("thirdparty"), StatementDateMode::monthly, "                Date: March 2026\n",
       "               Channel: 3rd Party\n"},
      {QStringLiteral("instore"), StatementDateMode::daily, "                Date: 2026-03-10\n",
       "               Channel: In-store\n"},
  };
  for (const auto& c : cases) {
    // A default context and no statement rows are enough, because only the two lines above the
    // figures are looked for.
    const QString text = buildPrintableStatement(statementDateText(QDate(2026, 3, 10), c.mode),
                                                 statementChannelLabel(c.channel), ReportPrintContext{}, {});
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.dateLine))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.channelLine))) << text.toStdString();
  }
}

// Follows one print from the registered action to the bytes the printer received. The printer
// setting, the store name and the rows are all in place before the view is built, so its first
// load and the print job find them.
TEST(StatementReport, PrintsTheStatementOnTheStationsPrinter) {
  testing::ReportStoreFixture store(kStatementNow);
  testing::LoopbackPrinter printer;
  store.receiptPrinterOn(printer.port());
  store.context->documents().store().set_curr({"data"}, Json{{"name", "Cafe"}});
  store.reader.rows = {{"hourly_rollup", Json::array({{{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"kind", "togo"},
                                                       {"sub_total", 20}, {"tax_total", 1.65}, {"grand_total", 21.65},
                                                       {"paid_total", 21.65}, {"cash_total", 21.65}, {"order_count", 2}}})}};
  // The view does not show its own refresh and print buttons here: it hands both actions to the
  // callback, first refresh, then print, and the case keeps them to call later.
  std::function<void()> refresh, print;
  StatementReport view(store.reportContext(), kStatementNow, {}, [&](QObject*, std::function<void()> a, std::function<void()> b) {
    refresh = std::move(a);
    print = std::move(b);
  });
  // The actions must have been handed over by the time the constructor returns; calling an empty
  // std::function would throw.
  ASSERT_TRUE(refresh && print);
  view.show();
  // Printing has to wait for loaded totals, since the figures on paper are the ones the view
  // holds.
  ASSERT_TRUE(testing::waitUntil([&] { return view.hasTotals() && !view.loading(); }));
  print();
  // The bytes arrive over the printer connection and the message comes through the view, so both
  // are awaited without relying on which is first.
  ASSERT_TRUE(testing::waitUntil([&] { return !printer.prints().empty() && !store.snacks.isEmpty(); }));
  EXPECT_EQ(store.snacks.last(), "Statement sent to printer");
  // Zero bytes are added as QByteArray(1, 0) because a literal converted to QByteArray ends at its
  // first zero. "\x1B" and "E" are separate literals because E is a hex digit and would otherwise
  // be read as part of the escape. The large headings are centred over 24 columns, not 48: "Cafe"
  // gets (24 - 4) / 2 = 10 blanks and "STATEMENT" gets 7.
  const QByteArray bytes = printer.prints().back();
  // The job: reset, heading, title, the two lines, the rule, the statement, the footer,
  // the bottom margin and the cut.
  const QByteArray body =
      "\x1D!\x11\x1B" "E\x01          Cafe\n\x1B" "E" + QByteArray(1, 0) + "\x1D!" + QByteArray(1, 0) +
      "\x1D!\x11\x1B" "E\x01       STATEMENT\n\x1B" "E" + QByteArray(1, 0) + "\x1D!" + QByteArray(1, 0) + "\n"
      "                Date: 2026-03-10\n"
      "                  Channel: All\n" +
      QByteArray(48, '=') + "\n"
      "\n\x1B" "E\x01< SALES >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Subtotal                                  $20.00\n"
      "Tax                                        $1.65\n"
      "Fees                                       $0.00\n"
      "Gratuity                                   $0.00\n"
      "Discounts                                  $0.00\n"
      "Gross Sales                               $21.65\n"
      "Liquor                                     $0.00\n"
      "\n\x1B" "E\x01< SALES BY KIND >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Togo                                  [2] $21.65\n"
      "\n\x1B" "E\x01< PAYMENTS >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Paid                                      $21.65\n"
      "Refunds                                    $0.00\n"
      "Net Received                              $21.65\n"
      "\n\x1B" "E\x01< PAYMENT MIX >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Cash                                      $21.65\n"
      "Credit                                     $0.00\n"
      "Gift Card                                  $0.00\n"
      "House                                      $0.00\n"
      "Online                                     $0.00\n"
      "\n\x1B" "E\x01< COUNTS >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Orders                                         2\n"
      "Guests                                         0\n"
      "Items                                          0\n"
      "Mods                                           0\n"
      "Voided                                         0\n"
      "Refunded                                       0\n"
      "Splits                                         0\n"
      "\n\x1B" "E\x01< OTHER >\n\x1B" "E" + QByteArray(1, 0) + QByteArray(48, '-') + "\n"
      "Credit Tip                                 $0.00\n"
      "Credit CD                                  $0.00\n"
      "\n" + QByteArray(48, '=') + "\n\n"
      "Cashier: Unknown\n"
      "Station: c1\n"
      "Printed: 2026-03-10 09:30:00\n\n\n";
  // The whole job is compared byte for byte, so a change to a label, a section's order or a blank
  // line in the statement has to be made in the expected body too.
  EXPECT_EQ(bytes, QByteArray("\x1B@") + body + QByteArray(5, '\n') + "\x1DV\x42" + QByteArray(1, 0));
}

// Two loads overlap and the older one answers last. Its rows must not replace the newer totals,
// and it must not end the loading a second time, which loadingCleared() makes visible.
TEST(StatementReport, OnlyTheLatestLoadKeepsItsTotalsAndEndsTheLoading) {
  testing::ReportStoreFixture store(kStatementNow);
  store.reader.rows = {{"hourly_rollup", Json::array({
                                             {{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"order_type", "instore"}, {"grand_total", 70}},
                                             {{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"order_type", "online"}, {"grand_total", 30}},
                                         })}};
  // The load of all channels answers late, the online one at once.
  store.reader.delayMs = [](const ReportQuery& q) {
    // A query without an order_type filter is the one for all channels, and it alone is held back
    // for 300 ms.
    return std::none_of(q.filters.begin(), q.filters.end(), [](const ReportFilter& f) { return f.column == "order_type"; })
               ? 300
               : 0;
  };
  StatementReport view(store.reportContext(), kStatementNow, {}, {});
  view.show();
  // Waits until the slow query has reached the reader; changing the channel sooner might leave no
  // older load to overtake.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 1; }));
  EXPECT_TRUE(view.loading());
  view.setChannel(QStringLiteral("online"));
  ASSERT_TRUE(testing::waitUntil([&] { return view.hasTotals(); }));
  EXPECT_DOUBLE_EQ(view.totals().gross, 30);
  // The loading is over as soon as the newest load has ended, even though the older answer is
  // still on its way.
  EXPECT_FALSE(view.loading());
  // The slow answer arrives and changes nothing.
  QTest::qWait(450);
  EXPECT_DOUBLE_EQ(view.totals().gross, 30);
  // Only one clearing for two loads: the overtaken load left the flag and the totals alone.
  EXPECT_EQ(view.loadingCleared(), 1);
  EXPECT_EQ(view.channel(), QStringLiteral("online"));
  // The same for a mode change during a load.
  view.setChannel(std::nullopt);
  // Follows the channel change without running the event loop between them, so this load
  // supersedes the one just begun. Neither has a channel filter, so both are delayed.
  view.setMode(StatementDateMode::monthly);
  ASSERT_TRUE(testing::waitUntil([&] { return view.loadingCleared() == 2; }));
  // Gives a stray second clearing time to show up before the count is read again.
  QTest::qWait(20);
  // 70 in store and 30 online: the month with no channel set takes both rows.
  EXPECT_DOUBLE_EQ(view.totals().gross, 100);
  EXPECT_EQ(view.loadingCleared(), 2);
}

// The reader applies the query's filters to the three rows, so the gross shows which period was
// asked for: 5 for 29 February alone, 5 + 11 = 16 for the whole of February, and 7 for March.
TEST(StatementReport, ReloadsOnAnotherDayNotAnotherTime) {
  testing::ReportStoreFixture store(kStatementNow);
  store.reader.rows = {{"hourly_rollup", Json::array({{{"store_id", "s1"}, {"y_m_d", "2024-02-29"}, {"grand_total", 5}},
                                                      {{"store_id", "s1"}, {"y_m_d", "2024-03-01"}, {"grand_total", 7}},
                                                      {{"store_id", "s1"}, {"y_m_d", "2024-02-01"}, {"grand_total", 11}}})}};
  StatementReport view(store.reportContext(), QDateTime(QDate(2024, 2, 29), QTime(4, 0)), {}, {});
  view.show();
  ASSERT_TRUE(testing::waitUntil([&] { return view.hasTotals() && !view.loading(); }));
  EXPECT_DOUBLE_EQ(view.totals().gross, 5);
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2024, 2, 29), QTime(22, 0)));
  // Leaves time for an unwanted query to start; the day is the same and only the hour moved from 4
  // to 22, so the count must stay at 1.
  QTest::qWait(20);
  EXPECT_EQ(store.reader.queries.size(), 1u);
  view.setMode(StatementDateMode::monthly);
  // The query count is awaited together with the flag, because a loading() that is still false
  // from the load before would satisfy the wait too early.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 2 && !view.loading(); }));
  EXPECT_DOUBLE_EQ(view.totals().gross, 16);
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 3 && !view.loading(); }));
  EXPECT_DOUBLE_EQ(view.totals().gross, 7);
  // A failure shows its text and zeros.
  store.reader.failure = QStringLiteral("offline");
  // The load is called directly, as setting the same day again would not start one, and waitFor
  // runs the event loop until it has ended.
  QCoro::waitFor(view._load());
  EXPECT_EQ(view.error(), "offline");
  // The 7 from the load before must not remain on screen beside the error text.
  EXPECT_DOUBLE_EQ(view.totals().gross, 0);
  auto* banner = view.findChild<QLabel*>(QStringLiteral("statementError"));
  ASSERT_NE(banner, nullptr);
  // Only the ending is compared, which leaves the words before the error free to change.
  EXPECT_TRUE(banner->text().endsWith("offline"));
  // Those zeros are not printed as the statement.
  view._printStatement();
  // The refusal is reported before _printStatement returns, so nothing is awaited. The list is
  // checked first because last() needs an element.
  ASSERT_FALSE(store.snacks.isEmpty());
  EXPECT_EQ(store.snacks.last(), "Print failed: offline");
}

// Known kinds keep a fixed order whatever their amounts, and their keys are lowered (DELIVERY
// becomes delivery); other kinds follow, keep their key's case and get a capital first letter in
// the label. Sources go by amount instead. Sections at zero or below are left out: void at 0,
// refunds at -3.
TEST(StatementCharts, SectionsOrderColoursAndLabels) {
  const ui::Palette palette = ui::paletteFor(QStringLiteral("modern"));
  const struct {
    const char* name;
    Json rows;
    QStringList kinds;    // "key label colour"; empty: no chart
    QStringList sources;  // the same for sources
  } cases[] = {
      {"one kind and one source draw a whole disc each",
       Json::array({{{"kind", "togo"}, {"source", "pos"}, {"grand_total", 20}}}), {"togo Togo #ffc107"},
       {"pos POS #3f51b5"}},
      {"nothing sold draws nothing", Json::array({{{"kind", "togo"}, {"source", "pos"}, {"grand_total", 0}}}), {}, {}},
      {"known kinds first in their order, then the rest ignoring case",
       Json::array({{{"kind", "zeta"}, {"grand_total", 1}},
                    {{"kind", "pickup"}, {"grand_total", 1}},
                    {{"kind", "Alpha"}, {"grand_total", 1}},
                    {{"kind", "DELIVERY"}, {"grand_total", 1}},
                    {{"kind", "togo"}, {"grand_total", 1}},
                    {{"kind", "dinein"}, {"grand_total", 1}},
                    {{"kind", "void"}, {"grand_total", 0}}}),
       {"dinein Dine In #2196f3", "togo Togo #ffc107", "pickup Pickup #009688", "delivery Delivery #ff5252",
        "Alpha Alpha #9c27b0", "zeta Zeta #ff9800"},
       {}},
      {"sources largest first; one without a colour takes blue grey",
       Json::array({{{"source", "ecr"}, {"grand_total", 10}},
                    {{"source", "pos"}, {"grand_total", 50}},
                    {{"source", "kitchenhub"}, {"grand_total", 10}},
                    {{"source", "web"}, {"grand_total", 5}},
                    {{"source", "refunds"}, {"grand_total", -3}}}),
       {},
       {"pos POS #3f51b5", "ecr Ecr #607d8b", "kitchenhub 3rd Party #e91e63", "web Web #cddc39"}},
  };
  // Key, label and colour are joined into one text per section, so comparing the lists also checks
  // the order and that no extra section appears.
  for (const auto& c : cases) {
    const StatementTotals t = StatementTotals::fromRollup(c.rows);
    QStringList kinds, sources;
    for (const auto& s : statementKindSlices(t, palette)) kinds << s.key + ' ' + s.label + ' ' + s.color.name();
    for (const auto& s : statementSourceSlices(t)) sources << s.key + ' ' + s.label + ' ' + s.color.name();
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(sources, c.sources) << c.name;
  }
  // Shares: of the gross total for kinds (rows without a kind count), of the positive base for sources.
  const StatementTotals t = StatementTotals::fromRollup(Json::array({{{"kind", "togo"}, {"source", "pos"}, {"grand_total", 30}, {"order_count", 2}},
                                                                     {{"kind", "dinein"}, {"source", "kiosk"}, {"grand_total", 50}},
                                                                     {{"source", "pos"}, {"grand_total", 20}}}));
  // The gross is 100, of which 20 has no kind, so dine-in is 50% and to go 30% and the kind shares
  // stop at 80%. Dine-in comes first by the fixed order, not by its size.
  const auto kinds = statementKindSlices(t, palette);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].share, "50.0%");
  EXPECT_EQ(kinds[1].share, "30.0%");
  EXPECT_EQ(kinds[1].orders, 2);
  // The row without a kind still has a source: pos is 30 + 20 = 50, level with kiosk at 50.
  const auto sources = statementSourceSlices(t);
  ASSERT_EQ(sources.size(), 2u);
  // Both shares are joined into one text, as the two sources tie and their order is not checked
  // here.
  EXPECT_EQ(sources[0].share + sources[1].share, "50.0%50.0%");
}

// A day of six orders: five to go at the counter and a dine-in check whose master reads
// nothing: both pies read the day, each a whole disc.
TEST(StatementScreen, ADaySoldInOneKindAndSourceDrawsBothPies) {
  testing::ReportStoreFixture store(kStatementNow);
  // The dine-in row has an order but no money. It must neither get a section nor keep the to-go
  // section from filling the disc: 122.45 of 122.45 is 100.0%.
  store.reader.rows = {{"hourly_rollup", Json::array({{{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"kind", "togo"},
                                                       {"source", "pos"}, {"grand_total", 122.45}, {"order_count", 5}},
                                                      {{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"kind", "dinein"},
                                                       {"source", "pos"}, {"grand_total", 0}, {"order_count", 1}}})}};
  StatementReport view(store.reportContext(), kStatementNow, {}, {});
  view.resize(900, 900);
  view.show();
  ASSERT_TRUE(testing::waitUntil([&] { return view.hasTotals() && !view.loading(); }));
  // Widgets given to deleteLater() stay findable children until their deletion event is handled.
  // Sending those events now keeps findChild from returning a widget that has already been
  // replaced.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const char* name : {"statementKindChart", "statementSourceChart"}) {
    auto* chart = view.findChild<StatementPieChart*>(QString::fromLatin1(name));
    ASSERT_NE(chart, nullptr) << name;
    // The size is asserted first because the next check reads element 0.
    ASSERT_EQ(chart->slices().size(), 1u) << name;
    EXPECT_EQ(chart->slices()[0].share, "100.0%") << name;
    EXPECT_EQ(chart->findChild<QLabel*>(QStringLiteral("statementChartEmpty")), nullptr) << name;
  }
}

// Starts wide, checks that the cards and charts name the kinds alike, then narrows the view across
// the two-column limit and compares where the widgets stand.
TEST(StatementScreen, ChartsCardsAndColumns) {
  testing::ReportStoreFixture store(kStatementNow);
  store.reader.rows = {{"hourly_rollup", Json::array({{{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"kind", "DELIVERY"},
                                                       {"source", "pos"}, {"grand_total", 40}, {"order_count", 2}},
                                                      {{"store_id", "s1"}, {"y_m_d", "2026-03-10"}, {"kind", "dinein"},
                                                       {"source", "pos"}, {"grand_total", 60}, {"order_count", 3}}})}};
  StatementReport view(store.reportContext(), kStatementNow, {}, {});
  view.resize(900, 900);
  view.show();
  ASSERT_TRUE(testing::waitUntil([&] { return view.hasTotals() && !view.loading(); }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* amount = view.findChild<QLabel*>(QStringLiteral("statementGrandAmount"));
  ASSERT_NE(amount, nullptr);
  // Orders and amounts of both rows together: 2 + 3 and 40 + 60.
  EXPECT_EQ(amount->text(), "[5] $100.00");
  auto* kindChart = view.findChild<StatementPieChart*>(QStringLiteral("statementKindChart"));
  auto* sourceChart = view.findChild<StatementPieChart*>(QStringLiteral("statementSourceChart"));
  ASSERT_NE(kindChart, nullptr);
  ASSERT_NE(sourceChart, nullptr);
  // Delivery drawn under its label and colour; the detail card names the kinds the same way.
  ASSERT_EQ(kindChart->slices().size(), 2u);
  // Delivery is second although its row was read first, since the pie uses the fixed order of the
  // known kinds.
  EXPECT_EQ(kindChart->slices()[1].label, "Delivery");
  // A QColor made from an 0xAARRGGBB number drops the top byte and is opaque, so this equals
  // #ff5252.
  EXPECT_EQ(kindChart->slices()[1].color, QColor(0xFFFF5252));
  QStringList legend;
  for (auto* l : kindChart->findChildren<QLabel*>(QStringLiteral("statementLegendLabel"))) legend << l->text();
  EXPECT_EQ(legend, (QStringList{"Dine In", "Delivery"}));
  auto* detail = view.findChild<SummaryListCard*>(QStringLiteral("statementDetail"));
  ASSERT_NE(detail, nullptr);
  QStringList detailTexts;
  for (auto* l : detail->findChildren<QLabel*>()) detailTexts << l->text();
  EXPECT_TRUE(detailTexts.contains("Delivery")) << detailTexts.join(" | ").toStdString();
  EXPECT_TRUE(detailTexts.contains("Dine In")) << detailTexts.join(" | ").toStdString();
  // The raw keys from the rollup must not reach the card, neither in upper nor in lower case.
  EXPECT_FALSE(detailTexts.contains("DELIVERY") || detailTexts.contains("dinein")) << detailTexts.join(" | ").toStdString();
  // One source: the whole disc, not the empty text.
  ASSERT_EQ(sourceChart->slices().size(), 1u);
  EXPECT_EQ(sourceChart->slices()[0].share, "100.0%");
  EXPECT_EQ(sourceChart->findChild<QLabel*>(QStringLiteral("statementChartEmpty")), nullptr);

  // At a body exactly 600 wide the charts stand left of the card; narrower, below it.
  auto* body = view.findChild<QWidget*>(QStringLiteral("reportScroll"));
  ASSERT_NE(body, nullptr);
  // The limit applies to the body, which can be narrower than the view, so the view is resized by
  // the difference. With a view of 900 and a body of 860 the next width would be 900 + 600 - 860 =
  // 640. A resize may shift the layout again, hence up to four rounds.
  for (int i = 0; i < 4 && body->width() != 600; ++i) {
    view.resize(view.width() + 600 - body->width(), 900);
    QCoreApplication::processEvents();
  }
  // The layout checks below mean nothing unless the body is exactly at the limit.
  ASSERT_EQ(body->width(), 600);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(view.findChild<QWidget*>(QStringLiteral("statementColumns")), nullptr);
  // The charts and the card are looked up again after each change of layout, because pointers
  // taken earlier may belong to widgets that have been replaced and deleted.
  kindChart = view.findChild<StatementPieChart*>(QStringLiteral("statementKindChart"));
  detail = view.findChild<SummaryListCard*>(QStringLiteral("statementDetail"));
  // Positions are mapped to the view, as the two widgets may sit in different parents whose own
  // coordinates can't be compared.
  EXPECT_LT(kindChart->mapTo(&view, QPoint()).x(), detail->mapTo(&view, QPoint()).x());
  // One pixel less is enough to leave the two-column layout, so 600 itself is the smallest wide
  // body.
  view.resize(view.width() - 1, 900);
  ASSERT_TRUE(testing::waitUntil([&] {
    // Sent on each round of the wait: the old column widget would otherwise still be found while
    // its deletion is pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChild<QWidget*>(QStringLiteral("statementColumns")) == nullptr;
  }));
  // Lets the new layout settle, since the vertical positions are read next.
  QTest::qWait(50);
  kindChart = view.findChild<StatementPieChart*>(QStringLiteral("statementKindChart"));
  detail = view.findChild<SummaryListCard*>(QStringLiteral("statementDetail"));
  EXPECT_GT(kindChart->mapTo(&view, QPoint()).y(), detail->mapTo(&view, QPoint()).y());
}

// The dialog is not run; clicks go straight to its buttons. Two steps back from 2026 show 2024 and
// one forward 2025, so tapping tile 7 must give 1 July 2025: the year is the one shown, and the
// report's day, the 10th, plays no part.
TEST(StatementMonthPicker, AnotherYearGivesTheFirstOfTheTappedMonthOfThatYear) {
  StatementMonthPicker picker(QDate(2026, 3, 10));
  EXPECT_EQ(picker.shownYear(), 2026);
  EXPECT_EQ(picker.highlightedMonth(), 3);
  QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("monthPickerPrev")), Qt::LeftButton);
  QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("monthPickerPrev")), Qt::LeftButton);
  EXPECT_EQ(picker.shownYear(), 2024);
  // No month is highlighted outside the report's year, even though March exists there too.
  EXPECT_EQ(picker.highlightedMonth(), 0);
  EXPECT_FALSE(picker.monthTile(3)->font().bold());
  QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("monthPickerNext")), Qt::LeftButton);
  QTest::mouseClick(picker.monthTile(7), Qt::LeftButton);
  // The tap on a month accepts the dialog by itself, with no further button to confirm.
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  EXPECT_EQ(picker.picked(), QDate(2025, 7, 1));
  // Back in the report's year the report's month is highlighted.
  StatementMonthPicker again(QDate(2026, 3, 10));
  // A step away and back checks that the bold tile is restored, not just removed.
  again.stepYear(1);
  again.stepYear(-1);
  EXPECT_TRUE(again.monthTile(3)->font().bold());
}

// In the monthly mode the date box opens the month picker; a month tapped as a finger
// taps it, inside the running event loop, reaches the report (a picker deleted as it
// closed took the report's resumption along, and the month was never taken).
TEST(StatementReport, AMonthTappedInThePickerReachesTheReport) {
  testing::ReportStoreFixture store(kStatementNow);
  std::vector<QDateTime> changed;
  StatementReport view(store.reportContext(), kStatementNow, [&](const QDateTime& d) { changed.push_back(d); }, {});
  view.show();
  // Set before the date is picked, because the mode decides which picker opens.
  view.setMode(StatementDateMode::monthly);
  // The pick is held as a pending answer and not waited for here: it can end only once the month
  // below has been tapped.
  testing::Answer<bool> picking(testing::ended(view._pickDate()));
  StatementMonthPicker* picker = nullptr;
  // The picker is searched for among the view's children until it appears, and the wait leaves the
  // pointer set for the tap.
  ASSERT_TRUE(testing::waitUntil([&] { return (picker = view.findChild<StatementMonthPicker*>()) != nullptr; }));
  testing::tapInLoop(picker->monthTile(1));
  // The pick must have run to its end, not merely closed the dialog.
  ASSERT_TRUE(picking.given());
  // The callback must have been called exactly once, which also guards the element read next.
  ASSERT_EQ(changed.size(), 1u);
  // January is tapped without changing the year, so the report gets 1 January 2026.
  EXPECT_EQ(changed[0].date(), QDate(kStatementNow.date().year(), 1, 1));
}

}  // namespace
}  // namespace kestrio::reports
