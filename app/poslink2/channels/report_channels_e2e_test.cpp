// The module's Report client → the program's messenger → the bridge's Report group →
// the simulated terminal, and back: the reports of the sales and the decline the
// terminal answered, and of the batch it closed.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/report_channels_fixture.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkReport;

// Adds nothing to the fixture; it gives these tests their suite name.
class ReportChannelsE2E : public testing::ReportChannelsFixture {};

// The order matters: the totals, the failed report and the details are read while the batch is
// open, then the batch is closed, and the history is compared with what the close returned.
TEST_F(ReportChannelsE2E, TheReportsShowTheSalesTheDeclineAndTheClosedBatch) {
  openTerminal();
  twoSalesAndADecline();

  ReportLocalTotalReportRequest credit;
  // The same request is sent again after the close, so the two answers differ because of the batch
  // and not because of the question.
  credit.edcType = ReportEdcType::Credit;
  const auto total = QCoro::waitFor(report.localTotalReport(credit));
  ASSERT_TRUE(total.ok());
  EXPECT_EQ(total.value().responseCode, "000000");
  EXPECT_EQ(total.value().responseMessage, "OK");
  ASSERT_TRUE(total.value().totals && total.value().totals->creditTotals);
  // Two approved sales, 1250 + 750 = 2000 cents. The declined 400 adds to neither the count nor
  // the amount.
  EXPECT_EQ(total.value().totals->creditTotals->saleCount, "2");
  EXPECT_EQ(total.value().totals->creditTotals->saleAmount, "2000");

  const auto failed = QCoro::waitFor(report.localFailedReport({}));
  ASSERT_TRUE(failed.ok());
  ASSERT_TRUE(failed.value().amountInformation && failed.value().traceInformation);
  // The failed report describes the declined sale, the last of the three: nothing was approved,
  // although 400 was asked for.
  EXPECT_EQ(failed.value().amountInformation->approvedAmount, "0");
  ASSERT_TRUE(failed.value().hostInformation);
  EXPECT_EQ(failed.value().hostInformation->hostResponseMessage, "DECLINE");

  // Three records for three attempts: the decline takes a record number too, even though the
  // totals leave it out.
  for (const char* record : {"1", "2", "3"}) {
    ReportLocalDetailReportRequest byNumber;
    byNumber.recordNumber = record;
    const auto detail = QCoro::waitFor(report.localDetailReport(byNumber));
    ASSERT_TRUE(detail.ok()) << record;
    EXPECT_EQ(detail.value().recordNumber, record);
    ASSERT_TRUE(detail.value().accountInformation) << record;
    const std::string account = detail.value().accountInformation->account.value_or("");
    EXPECT_EQ(account, "************4242") << record;
    // Searches the whole printed response, so the full number that was typed in may not turn up in
    // some other field either.
    EXPECT_EQ(detail.value().dump().find("4111111111111111"), std::string::npos);
  }

  const auto closed = QCoro::waitFor(batch.batchClose({}));
  ASSERT_TRUE(closed.ok());
  ASSERT_TRUE(closed.value().hostInformation);
  // Kept from the close itself, so the history checks below compare against the terminal's own
  // number and not a fixed one.
  const std::optional<std::string> closedNumber = closed.value().hostInformation->batchNumber;
  ASSERT_TRUE(closedNumber.has_value());

  const auto history = QCoro::waitFor(report.historyReport({}));
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(history.value().batchNumber, closedNumber);
  ASSERT_TRUE(history.value().edcTotalCount && history.value().edcTotalAmount);
  // The closed batch keeps the figures the open one had: 2 sales, 2000 cents.
  EXPECT_EQ(history.value().edcTotalCount->creditCount, "2");
  EXPECT_EQ(history.value().edcTotalAmount->creditAmount, "2000");
  EXPECT_FALSE(history.value().timeStamp.value_or("").empty());

  const auto list = QCoro::waitFor(report.getBatchHistoryList({}));
  ASSERT_TRUE(list.ok());
  // One close gives one entry. The size is asserted first because front() on an empty list is
  // undefined.
  ASSERT_TRUE(list.value().batchHistoryList && list.value().batchHistoryList->size() == 1);
  ASSERT_TRUE(list.value().batchHistoryList->front());
  EXPECT_EQ(list.value().batchHistoryList->front()->batchNumber, closedNumber);
  // The list's settlement date and the history report's time stamp must be the same text, as both
  // tell of the same close.
  EXPECT_EQ(list.value().batchHistoryList->front()->settlementDate, history.value().timeStamp);

  // The new batch is empty: zero counts, not a failure.
  const auto after = QCoro::waitFor(report.localTotalReport(credit));
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value().responseCode, "000000");
  ASSERT_TRUE(after.value().totals && after.value().totals->creditTotals);
  EXPECT_EQ(after.value().totals->creditTotals->saleCount, "0");
  const auto lines = QCoro::waitFor(report.hostReport({}));
  ASSERT_TRUE(lines.ok());
  ASSERT_TRUE(lines.value().linesMessage);
  EXPECT_EQ(lines.value().lineNumber, "1");
}

// No openTerminal here, so the session has no terminal. The channel calls still succeed; the
// refusal travels inside the response as its message.
TEST_F(ReportChannelsE2E, WithoutAHandshakeEveryReportIsAnsweredWithTheNoTerminalText) {
  // Generic because each report has its own response type. A failed ASSERT leaves just this
  // lambda, so the remaining reports are still checked, and the name tells which one failed.
  const auto check = [](const auto& r, const char* name) {
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_EQ(r.value().responseMessage, "No terminal is open; shake hands first.") << name;
    // The code stays unset, which tells this answer from one the terminal gave, such as "000000".
    EXPECT_FALSE(r.value().responseCode.has_value()) << name;
  };
  check(QCoro::waitFor(report.hostReport({})), "hostReport");
  check(QCoro::waitFor(report.historyReport({})), "historyReport");
  check(QCoro::waitFor(report.safSummaryReport({})), "safSummaryReport");
  check(QCoro::waitFor(report.localFailedReport({})), "localFailedReport");
  check(QCoro::waitFor(report.localDetailReport({})), "localDetailReport");
  check(QCoro::waitFor(report.hostDetailReport({})), "hostDetailReport");
  check(QCoro::waitFor(report.localTotalReport({})), "localTotalReport");
  check(QCoro::waitFor(report.getBatchHistoryList({})), "getBatchHistoryList");
  // The refusal comes before the library: none of the eight requests reached it as a group call.
  EXPECT_TRUE(library.groupCalls().empty());
}

}  // namespace
}  // namespace kestrio::poslink
