// The Report group on the program's side against the simulated terminal: the call
// runner's answers, what the builders put and the readers got, and the reports the
// terminal draws from the transactions it answered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/terminal_bridge/report/report_test_support.h"
#include "host/terminal_library/library_classes.h"

namespace POSLinkReport {
namespace {

using kestrio::terminal::ComText;
using kestrio::terminal::LibraryObject;
using kestrio::terminal::ObjectArray;
using kestrio::terminal::PropertyValue;
using kestrio::terminal::SimulatedObject;
using kestrio::terminal::SimulatedTerminalLibrary;
using kestrio::terminal::TextArray;
using MemberScript = SimulatedTerminalLibrary::MemberScript;
using Outcome = SimulatedTerminalLibrary::TransactionScript::Outcome;
using testing::ReportFixture;

// Scans every put and keeps the last one for the place, so a later put wins. A place that was
// never put gives a default PropertyValue, so callers compare with the exact value they expect.
PropertyValue putAt(const SimulatedObject& object, int place) {
  PropertyValue last;
  for (const auto& put : object.puts()) {
    if (put.place == place) last = put.value;
  }
  return last;
}

// Each case compares the whole response struct, so a single field filled besides the message fails
// it. Code 0 without a response object still answers "OK", and code 42 answers with an empty
// message that is present, not absent.
TEST_F(ReportFixture, TheRunnerAnswersAFailedCallWithItsMessageAlone) {
  struct Case {
    std::int32_t code;
    bool response;
    std::string message;
  };
  const Case cases[] = {{3, true, "Connect Error"}, {0, false, "OK"}, {-1, false, "Unknown Error"}, {42, true, ""}};
  openTerminal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MemberScript script;
    script.resultCode = c.code;
    script.noResponse = !c.response;
    // This property is bait: if the runner read the response object after a failed call,
    // responseCode would turn up in the reply and the comparison would fail.
    script.properties = {{"responseCode", ComText(u"000000")}};
    library.setMemberScript("report", "hostDetailReport", script);
    const ReportHostDetailReportResponse reply =
        run(&POSLinkPluginReport::hostDetailReport, ReportHostDetailReportRequest());
    ReportHostDetailReportResponse onlyMessage;
    onlyMessage.responseMessage = c.message;
    EXPECT_EQ(reply, onlyMessage);
  }
  // Without an open terminal the call is still answered once, by the runner.
  kestrio::host::TerminalSession closed{library};
  // A second plugin on a session that was never opened, so the fixture's open terminal plays no
  // part in this answer.
  POSLinkPluginReport unopened{closed};
  auto replies = std::make_shared<kestrio::host::testing::Replies<ReportHostReportResponse>>();
  unopened.hostReport(ReportHostReportRequest(), replies->callback());
  const auto got = replies->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  // Failure travels inside the response as a message without a response code, not as a channel
  // error, so callers have to look at the fields.
  ASSERT_FALSE(got.front().hasError());
  EXPECT_TRUE(got.front().value().responseMessage.has_value());
  EXPECT_FALSE(got.front().value().responseCode.has_value());
}

// Places are the property numbers of the library's request object, and enums are expected as
// 32-bit integers. Each request is fetched again after its run, because lastCall gives the most
// recent call of that member.
TEST_F(ReportFixture, TheBuildersPutEveryFieldInPlace) {
  openTerminal();
  // A member without a request gets none, with or without a class ID.
  ReportHostReportRequest withId;
  withId.classID = "x";
  for (const ReportHostReportRequest& r : {ReportHostReportRequest(), withId}) {
    run(&POSLinkPluginReport::hostReport, r);
    EXPECT_EQ(lastCall("hostReport").request, nullptr);
  }
  const auto* group = kestrio::terminal::findLibraryGroup("report");
  ASSERT_NE(group, nullptr);
  // Member indexes count from zero, with localTotalReport first and hostReport fourth.
  EXPECT_EQ(group->memberIndex("hostReport"), 3);
  EXPECT_EQ(group->memberIndex("localTotalReport"), 0);

  ReportLocalTotalReportRequest total;
  total.edcType = ReportEdcType::All;
  total.cardType = ReportCardType::Visa;
  run(&POSLinkPluginReport::localTotalReport, total);
  auto put = lastCall("localTotalReport").request;
  ASSERT_NE(put, nullptr);
  // Both enums happen to map to 1 here, so this pair alone would not notice the two fields being
  // swapped.
  EXPECT_EQ(putAt(*put, 1), PropertyValue(std::int32_t{1}));
  EXPECT_EQ(putAt(*put, 2), PropertyValue(std::int32_t{1}));

  ReportSafSummaryReportRequest saf;
  saf.safIndicator = ReportSafReportIndicator::All;
  run(&POSLinkPluginReport::safSummaryReport, saf);
  // All is not the same number in every enum: it is 1 for the EDC type above and 3 for the SAF
  // indicator.
  EXPECT_EQ(putAt(*lastCall("safSummaryReport").request, 1), PropertyValue(std::int32_t{3}));

  ReportHostDetailReportRequest host;
  host.transactionType = ReportTransactionType::Sale;
  // The request holds UTF-8 and the library takes UTF-16: these five bytes must arrive as the two
  // code units U+03B1 and U+4E2D, not as five widened characters.
  host.authorizationCode = "\xCE\xB1\xE4\xB8\xAD";  // Greek alpha, a Chinese character
  run(&POSLinkPluginReport::hostDetailReport, host);
  put = lastCall("hostDetailReport").request;
  EXPECT_EQ(putAt(*put, 2), PropertyValue(std::int32_t{2}));
  EXPECT_EQ(putAt(*put, 4), PropertyValue(ComText(u"\u03B1\u4E2D")));
  // A text field left unset in the request is still put, as a default ComText, rather than
  // skipped.
  EXPECT_EQ(putAt(*put, 5), PropertyValue(ComText()));

  ReportLocalDetailReportRequest detail;
  detail.transactionResultType = ReportTransactionResultType::FailedOnly;
  run(&POSLinkPluginReport::localDetailReport, detail);
  put = lastCall("localDetailReport").request;
  // An absent nested object is put as a null object pointer of the library's type, not left out.
  EXPECT_EQ(putAt(*put, 10), PropertyValue(std::shared_ptr<LibraryObject>()));
  EXPECT_EQ(putAt(*put, 11), PropertyValue(std::int32_t{2}));
  // A merchant that is present but has no fields set must still become an object, with its texts
  // put as default ComText. Absent and empty therefore stay distinct on the way to the library.
  detail.multiMerchant = ReportMultiMerchant();
  run(&POSLinkPluginReport::localDetailReport, detail);
  const auto merchant = lastCall("localDetailReport").request->object("multiMerchant");
  ASSERT_NE(merchant, nullptr);
  EXPECT_EQ(merchant->value("multiMerchantId"), PropertyValue(ComText()));
  EXPECT_EQ(merchant->value("multiMerchantName"), PropertyValue(ComText()));
}

// Values are scripted into the simulated response and compared with what the reader hands back,
// with the stress on null, absent and empty, which must not be mixed up. A script set for a member
// is in force for the run that follows it.
TEST_F(ReportFixture, TheReadersTakeEachPropertyOnce) {
  openTerminal();
  // Lines: null items are skipped; a null array is absent, an empty one present.
  struct Lines {
    // What the library holds, where nullopt stands for a null array, next to what the reader must
    // return for it.
    std::optional<TextArray> array;
    std::optional<std::vector<std::optional<std::string>>> read;
  };
  const Lines lines[] = {
      {TextArray{ComText(u"a"), std::nullopt, ComText(u"b")}, std::vector<std::optional<std::string>>{"a", "b"}},
      {std::nullopt, std::nullopt},
      {TextArray{}, std::vector<std::optional<std::string>>{}}};
  for (const Lines& l : lines) {
    MemberScript script;
    // A default PropertyValue plays the null property, while an empty TextArray is a real array
    // without items.
    script.properties = {{"linesMessage", l.array ? PropertyValue(*l.array) : PropertyValue()}};
    library.setMemberScript("report", "hostReport", script);
    EXPECT_EQ(run(&POSLinkPluginReport::hostReport, ReportHostReportRequest()).linesMessage, l.read);
  }

  const auto history = [&](const char16_t* number) {
    auto item = library.makeObject("POSLinkSemiIntegration.Report.BatchHistory");
    item->set("batchNumber", ComText(number));
    return item;
  };
  MemberScript list;
  // Null objects are dropped just like null lines, so positions shift: from 1, null, 3 the reader
  // returns two batches, and index 1 holds number 3.
  list.properties = {{"batchHistoryList", ObjectArray{history(u"1"), nullptr, history(u"3")}}};
  library.setMemberScript("report", "getBatchHistoryList", list);
  const auto batches = run(&POSLinkPluginReport::getBatchHistoryList, ReportGetBatchHistoryListRequest());
  ASSERT_TRUE(batches.batchHistoryList && batches.batchHistoryList->size() == 2);
  EXPECT_EQ(batches.batchHistoryList->at(1)->batchNumber, "3");

  MemberScript nullCount;
  // Only the count is scripted as null. The amount is left out of the script and is still expected
  // to be present, so the missing count comes from the null itself.
  nullCount.properties = {{"edcTotalCount", PropertyValue()}, {"batchNumber", ComText(u"7")}};
  library.setMemberScript("report", "historyReport", nullCount);
  const auto historyReply = run(&POSLinkPluginReport::historyReport, ReportHistoryReportRequest());
  EXPECT_FALSE(historyReply.edcTotalCount.has_value());
  EXPECT_TRUE(historyReply.edcTotalAmount.has_value());
  EXPECT_EQ(historyReply.batchNumber, "7");

  // A local detail: properties 15 and 16 are never read.
  auto fleet = library.makeObject("POSLinkSemiIntegration.Report.FleetCardResponse");
  const auto fleetItem = [&](const char16_t* code) {
    auto item = library.makeObject("POSLinkSemiIntegration.Report.FleetData");
    item->set("productCode", ComText(code));
    return item;
  };
  // An array of objects inside an object, followed by a plain text property: the reader has to go
  // down two levels and then carry on with the rest of the fleet card.
  fleet->set("restrictedProductData", ObjectArray{fleetItem(u"P1"), fleetItem(u"P2")});
  fleet->set("additionalFleetData2", ComText(u"last"));
  auto emv = library.makeObject("POSLinkSemiIntegration.Report.ReportEmvTag");
  emv->set("cvm", std::int32_t{7});
  auto fps = library.makeObject("POSLinkSemiIntegration.Report.FpsResponse");
  fps->set("fps", ComText(u"F"));
  auto merchant = library.makeObject("POSLinkAdmin.Util.MultiMerchant");
  merchant->set("multiMerchantId", ComText(u"M"));
  MemberScript detail;
  // The makeObject results are cast to the LibraryObject pointer that PropertyValue holds for
  // nested objects.
  detail.properties = {{"fleetCard", std::shared_ptr<LibraryObject>(fleet)},
                       {"reportEmvTag", std::shared_ptr<LibraryObject>(emv)},
                       {"fpsInformation", std::shared_ptr<LibraryObject>(fps)},
                       {"multiMerchant", std::shared_ptr<LibraryObject>(merchant)},
                       {"edcType", std::int32_t{2}}};
  library.setMemberScript("report", "localDetailReport", detail);
  const auto read = run(&POSLinkPluginReport::localDetailReport, ReportLocalDetailReportRequest());
  // The scripted integer 2 reads back as Credit, and cvm 7 below as Signature, so these lines pin
  // the numbers behind the enums.
  EXPECT_EQ(read.edcType, ReportEdcType::Credit);
  ASSERT_TRUE(read.reportEmvTag && read.fpsInformation && read.multiMerchant && read.fleetCard);
  EXPECT_EQ(read.reportEmvTag->cvm, ReportCardholderVerificationMethod::Signature);
  EXPECT_EQ(read.fpsInformation->fps, "F");
  EXPECT_EQ(read.multiMerchant->multiMerchantId, "M");
  ASSERT_TRUE(read.fleetCard->restrictedProductData && read.fleetCard->restrictedProductData->size() == 2);
  EXPECT_EQ(read.fleetCard->restrictedProductData->at(1)->productCode, "P2");
  EXPECT_EQ(read.fleetCard->additionalFleetData2, "last");
  const auto response = lastCall("localDetailReport").response;
  ASSERT_NE(response, nullptr);
  // The simulated object records the place of every property read, which lets the test count reads
  // and not just compare values.
  std::vector<int> gets = response->gets();
  EXPECT_EQ(std::count(gets.begin(), gets.end(), 15), 0);
  EXPECT_EQ(std::count(gets.begin(), gets.end(), 16), 0);
  // Place 17 comes right after the gap and 23 is the last of the class's 23 properties, so reading
  // resumes after the skipped pair and runs to the end, once per place.
  for (int place : {17, 23}) EXPECT_EQ(std::count(gets.begin(), gets.end(), place), 1) << place;
  EXPECT_EQ(response->libraryClass().count, 23u);

  // One converter reading two objects keeps nothing of the first.
  kestrio::host::ConverterObject<ReportHistoryReportResponse> converter;
  auto first = library.makeObject("POSLinkSemiIntegration.Report.HistoryReportResponse");
  first->set("batchNumber", ComText(u"1"));
  first->set("edcTotalCount",
             std::shared_ptr<LibraryObject>(library.makeObject("POSLinkSemiIntegration.Report.EdcTotalCount")));
  // Nothing is set on the second object, so a batch number of "1" or a total count in its result
  // could only be left over from the first.
  auto second = library.makeObject("POSLinkSemiIntegration.Report.HistoryReportResponse");
  ASSERT_NE(HistoryReportResponseConverter::FromCom(converter, first), nullptr);
  const ReportHistoryReportResponse* again = HistoryReportResponseConverter::FromCom(converter, second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->batchNumber, "");
  EXPECT_FALSE(again->edcTotalCount.has_value());
}

// Nothing is scripted here: the reports come from the transactions run in this test, so the order
// of the steps matters. The empty totals must be read before the first credit, and the record
// numbers below follow the order of the three credit calls.
TEST_F(ReportFixture, TheTerminalReportsWhatItAnswered) {
  openTerminal();
  // An empty batch gives zero counts, not a failure.
  ReportLocalTotalReportRequest asked;
  asked.edcType = ReportEdcType::Credit;
  auto empty = run(&POSLinkPluginReport::localTotalReport, asked);
  EXPECT_EQ(empty.responseCode, "000000");
  ASSERT_TRUE(empty.totals && empty.totals->creditTotals);
  EXPECT_EQ(empty.totals->creditTotals->saleCount, "0");

  credit(u"1200");
  credit(u"800");
  // The declined sale is left out of the totals, which stay at 2 sales and 1200 + 800 = 2000, but
  // it still takes a record number.
  credit(u"999", Outcome::Decline);
  const auto total = run(&POSLinkPluginReport::localTotalReport, asked);
  EXPECT_EQ(total.edcType, ReportEdcType::Credit);
  ASSERT_TRUE(total.totals && total.totals->creditTotals);
  EXPECT_EQ(total.totals->creditTotals->saleCount, "2");
  EXPECT_EQ(total.totals->creditTotals->saleAmount, "2000");
  // Only credit was asked for, so the debit totals are absent rather than zero.
  EXPECT_FALSE(total.totals->debitTotals.has_value());

  // With no filter set, the failed report describes the declined 999 sale, recognised by its host
  // response code 05.
  const auto failed = run(&POSLinkPluginReport::localFailedReport, ReportLocalFailedReportRequest());
  ASSERT_TRUE(failed.amountInformation && failed.hostInformation);
  EXPECT_EQ(failed.hostInformation->hostResponseCode, "05");
  EXPECT_EQ(failed.transactionType, ReportTransactionType::Sale);

  ReportLocalDetailReportRequest second;
  // Record numbers start at 1 and travel as text: record 2 is the 800 sale, and the total of 3
  // includes the declined one.
  second.recordNumber = "2";
  const auto detail = run(&POSLinkPluginReport::localDetailReport, second);
  EXPECT_EQ(detail.recordNumber, "2");
  EXPECT_EQ(detail.totalRecord, "3");
  ASSERT_TRUE(detail.accountInformation && detail.amountInformation && detail.traceInformation);
  EXPECT_EQ(detail.amountInformation->approvedAmount, "800");
  EXPECT_EQ(detail.accountInformation->account, "************4242");
  ReportLocalDetailReportRequest last;
  last.lastTransaction = ReportLastTransaction::Retrieve;
  // The newest record, 3, was declined, so restricting the search to successful results makes the
  // last transaction record 2.
  last.transactionResultType = ReportTransactionResultType::SuccessfulOnly;
  EXPECT_EQ(run(&POSLinkPluginReport::localDetailReport, last).recordNumber, "2");

  ReportHostDetailReportRequest byReference;
  // The reference number comes from the local detail just read, so the host report has to find the
  // same 800 sale by a value the terminal itself gave out.
  byReference.hostReferenceNumber = detail.traceInformation->referenceNumber;
  const auto host = run(&POSLinkPluginReport::hostDetailReport, byReference);
  ASSERT_TRUE(host.amountInformation);
  EXPECT_EQ(host.amountInformation->approvedAmount, "800");

  const auto lines = run(&POSLinkPluginReport::hostReport, ReportHostReportRequest());
  ASSERT_TRUE(lines.linesMessage);
  // The line count is a text property of its own and must agree with the number of lines actually
  // returned.
  EXPECT_EQ(lines.lineNumber, std::to_string(lines.linesMessage->size()));
  EXPECT_EQ(lines.linesMessage->back(), "CREDIT COUNT 2 AMOUNT 2000");

  // The last value of each entry picks its card total: the two entries with 1 add up to Visa, 300
  // + 100 = 400, and the one with 2 counts as MasterCard. The middle flag differs between entries,
  // and with the indicator All both kinds are counted.
  library.seedSaf({{u"300", false, 1}, {u"200", true, 2}, {u"100", false, 1}});
  ReportSafSummaryReportRequest saf;
  saf.safIndicator = ReportSafReportIndicator::All;
  const auto stored = run(&POSLinkPluginReport::safSummaryReport, saf);
  ASSERT_TRUE(stored.cardTotalCount && stored.cardTotalAmount);
  EXPECT_EQ(stored.cardTotalCount->visaCount, "2");
  EXPECT_EQ(stored.cardTotalAmount->visaAmount, "400");
  EXPECT_EQ(stored.cardTotalCount->masterCardCount, "1");
}

}  // namespace
}  // namespace POSLinkReport
