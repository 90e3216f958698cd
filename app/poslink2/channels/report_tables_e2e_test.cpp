// The Report tables against the simulated terminal: each command chosen in a request
// table's command menu, its request built by the registry's form, sent through the
// module's client, the program's messenger and the bridge, and its reply poured into
// the command's response table by the registry's fill.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/report_channels_fixture.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "poslink/report_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkReport;

// The reference points into the table's own entry, so the table has to outlive it. An unknown kID
// ends the test with an exception that names it, where a null entry would be dereferenced.
const FieldValue& valueAt(const Table& table, const std::string& kID) {
  const EntryPtr e = findEntry(table, kID);
  if (!e) throw std::out_of_range(kID);
  return (*e)["kValue"];
}

// The option of a menu entry whose value has that name.
FieldValue optionNamed(const Entry& menu, std::string_view name) {
  // The menu's data must be a list of entries that each hold an enum value, because the pointers
  // from get are dereferenced unchecked.
  for (const FieldValue& o : *menu["data"].get<FieldList>()) {
    const FieldValue& data = (**o.get<EntryPtr>())["data"];
    if (data.get<EnumValue>()->name() == name) return data;
  }
  throw std::out_of_range(std::string(name));
}

// The fixture splits a console session in two: requestFor prepares a table that the test may edit,
// and run carries it to the terminal and back. Both find their tables by the same command name,
// one in the request register and one in the response register.
class ReportTablesE2E : public testing::ReportChannelsFixture {
 protected:
  void SetUp() override {
    ReportChannelsFixture::SetUp();
    openTerminal();
  }

  // The request table of the command, as the console installs it on a menu choice.
  static Table requestFor(const std::string& command) {
    // The key is the command behind a fixed prefix, such as
    // "ReportCommand.LocalTotalReportRequest". The command must be one the register knows, since
    // the result is dereferenced at once.
    Table table = *ReportReqData::queryDataByString("ReportCommand." + command);
    // The command menu stands first in the table, and run reads its kValue to find the route.
    table.front()->set("kValue", optionNamed(*table.front(), command));
    return table;
  }

  // Runs the command the table's first entry names and gives its filled response table.
  template <typename Request, typename Response>
  Table run(const Table& request, QCoro::Task<ChannelResult<Response>> (POSLinkReportApi::*call)(Request)) {
    // The chosen menu value alone decides the group and the tables. Request and Response are
    // deduced from the client method that is passed in, so the two choices have to agree.
    const auto route = routeOf((*request.front())["kValue"]);
    if (!route) throw std::logic_error("no command in the table");
    const std::shared_ptr<codec::Record> message = formRequest(*route->group, *route->tables, request);
    // The form returns the base record type. The cast proves that it built what the client method
    // takes, so a table paired with the wrong method stops here and nothing is sent.
    const auto* typed = dynamic_cast<const Request*>(message.get());
    if (typed == nullptr) throw std::logic_error(std::string("the form built a ") + message->className());
    const ChannelResult<Response> reply = QCoro::waitFor((report.*call)(*typed));
    if (!reply.ok()) throw std::runtime_error("the channel failed");
    Table response = *ReportRspData::queryDataByString(std::string("ReportCommand.") + route->tables->command);
    // The response table is filled in place from a shared copy of the reply.
    fillTable(response,
              fillStep(*route->group, route->tables->responseTable, std::make_shared<Response>(reply.value())),
              "report response table");
    return response;
  }
};

// The steps share one terminal and build on each other. Two approved sales and a decline give
// three records: the sales add up to 2000, and as record 2 is a sale of 750 the other one is 1250.
TEST_F(ReportTablesE2E, EveryReportFillsItsTableFromTheTerminal) {
  twoSalesAndADecline();

  Table totalRequest = requestFor("LocalTotalReportRequest");
  // Request entries are addressed by position, so a change in the order of a request table moves
  // these edits to another field.
  totalRequest[1]->set("kValue", optionNamed(*totalRequest[1], "Credit"));
  const Table total = run(totalRequest, &POSLinkReportApi::localTotalReport);
  // A response kID is this prefix followed by the path to the field, nested records being joined
  // with underscores: totals, creditTotals, saleCount.
  const std::string t = "Report_Response_LocalTotalReportResponse-";
  EXPECT_EQ(valueAt(total, t + "responseCode"), FieldValue("000000"));
  EXPECT_EQ(valueAt(total, t + "edcType"), FieldValue(enumValueOf(ReportEdcType::Credit)));
  EXPECT_EQ(valueAt(total, t + "totals_creditTotals_saleCount"), FieldValue("2"));
  EXPECT_EQ(valueAt(total, t + "totals_creditTotals_saleAmount"), FieldValue("2000"));
  // A group missing from the reply leaves its entries null, which differs from the text "0" that a
  // zero count gives.
  EXPECT_TRUE(valueAt(total, t + "totals_debitTotals_saleCount").isNull());

  Table detailRequest = requestFor("LocalDetailReportRequest");
  detailRequest[4]->set("kValue", "2");  // recordNumber
  const Table detail = run(detailRequest, &POSLinkReportApi::localDetailReport);
  const std::string d = "Report_Response_LocalDetailReportResponse-";
  EXPECT_EQ(valueAt(detail, d + "recordNumber"), FieldValue("2"));
  EXPECT_EQ(valueAt(detail, d + "totalRecord"), FieldValue("3"));
  EXPECT_EQ(valueAt(detail, d + "amountInformation_approvedAmount"), FieldValue("750"));
  EXPECT_EQ(valueAt(detail, d + "transactionType"), FieldValue(enumValueOf(ReportTransactionType::Sale)));
  // A list field keeps its items under "data" and not under kValue. With no items it is an empty
  // list, not null.
  EXPECT_EQ((*findEntry(detail, d + "fleetCard_restrictedProductData"))["data"], FieldValue(FieldList{}));
  const FieldValue reference = valueAt(detail, d + "traceInformation_referenceNumber");
  // The number comes from the terminal's reply. Without this check, a null here could match a null
  // in the host report below and prove nothing.
  ASSERT_NE(reference.get<std::string>(), nullptr);

  Table hostRequest = requestFor("HostDetailReportRequest");
  hostRequest[6]->set("kValue", reference);  // hostReferenceNumber
  const Table hostDetail = run(hostRequest, &POSLinkReportApi::hostDetailReport);
  const std::string h = "Report_Response_HostDetailReportResponse-";
  EXPECT_EQ(valueAt(hostDetail, h + "hostInformation_hostReferenceNumber"), reference);
  EXPECT_EQ(valueAt(hostDetail, h + "amountInformation_approvedAmount"), FieldValue("750"));

  const Table failed = run(requestFor("LocalFailedReportRequest"), &POSLinkReportApi::localFailedReport);
  const std::string f = "Report_Response_LocalFailedReportResponse-";
  // The declined sale has an approved amount of "0", while the response data that the reply lacks
  // stays null.
  EXPECT_EQ(valueAt(failed, f + "hostInformation_hostResponseMessage"), FieldValue("DECLINE"));
  EXPECT_EQ(valueAt(failed, f + "amountInformation_approvedAmount"), FieldValue("0"));
  EXPECT_TRUE(valueAt(failed, f + "hostInformation_additionalResponseData_aci").isNull());

  const Table saf = run(requestFor("SafSummaryReportRequest"), &POSLinkReportApi::safSummaryReport);
  EXPECT_EQ(valueAt(saf, "Report_Response_SafSummaryReportResponse-cardTotalCount_visaCount"), FieldValue("0"));
  EXPECT_EQ(valueAt(saf, "Report_Response_SafSummaryReportResponse-cardTotalAmount_sinclairAmount"), FieldValue("0"));

  const Table lines = run(requestFor("HostReportRequest"), &POSLinkReportApi::hostReport);
  const FieldList& text =
      *(*findEntry(lines, "Report_Response_HostReportResponse-linesMessage"))["data"].get<FieldList>();
  // The size is asserted first because text[1] is read next.
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[1], FieldValue("CREDIT COUNT 2 AMOUNT 2000"));
  EXPECT_EQ(valueAt(lines, "Report_Response_HostReportResponse-lineNumber"), FieldValue("2"));

  // The history report and the batch list need a closed batch, so this step comes before both. Its
  // number is read from the reply, and the line below checks each optional on the way to it.
  const auto closed = QCoro::waitFor(batch.batchClose({}));
  ASSERT_TRUE(closed.ok() && closed.value().hostInformation && closed.value().hostInformation->batchNumber);
  const FieldValue closedNumber(*closed.value().hostInformation->batchNumber);

  const Table history = run(requestFor("HistoryReportRequest"), &POSLinkReportApi::historyReport);
  EXPECT_EQ(valueAt(history, "Report_Response_HistoryReportResponse-batchNumber"), closedNumber);
  EXPECT_EQ(valueAt(history, "Report_Response_HistoryReportResponse-edcTotalCount_creditCount"), FieldValue("2"));
  EXPECT_EQ(valueAt(history, "Report_Response_HistoryReportResponse-edcTotalAmount_creditAmount"), FieldValue("2000"));

  const Table batches = run(requestFor("GetBatchHistoryListRequest"), &POSLinkReportApi::getBatchHistoryList);
  const FieldList& rows =
      *(*findEntry(batches, "Report_Response_GetBatchHistoryListResponse-batchHistoryList"))["data"].get<FieldList>();
  ASSERT_EQ(rows.size(), 1u);
  // A row is itself a list of entries, here the batch number and then the time stamp. Their kIDs
  // extend that of the list they belong to.
  const Entry& number = **rows[0].get<FieldList>()->at(0).get<EntryPtr>();
  EXPECT_EQ(number.kID(), "Report_Response_GetBatchHistoryListResponse-batchHistoryList-batchNumber");
  EXPECT_EQ(number["kValue"], closedNumber);
  EXPECT_EQ((**rows[0].get<FieldList>()->at(1).get<EntryPtr>())["kValue"],
            valueAt(history, "Report_Response_HistoryReportResponse-timeStamp"));
}

}  // namespace
}  // namespace kestrio::poslink
