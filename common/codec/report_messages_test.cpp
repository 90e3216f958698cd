// The Report group's records as bytes: the type table with its byte-wise order,
// bare nested blocks, tagged list items, lists of texts with absent items, and
// enumeration indexes past their lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/codec/message_test_support.h"
#include "poslink/report_messages.h"
#include "poslink/report_samples.h"

namespace POSLinkReport {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;

const auto& codec() { return POSLinkReportApiCodecSerializer::instance(); }

using kestrio::codec::testing::nulls;
using kestrio::codec::testing::row;
using kestrio::codec::testing::tagged;

TEST(ReportMessages, EveryClassHasItsTypeByteAndFieldCount) {
  const std::vector<kestrio::codec::testing::ClassRow> rows = {
      row<ReportAccountResponse>("ReportAccountResponse", 128, 25),
      row<ReportAdditionalResponseData>("ReportAdditionalResponseData", 129, 25),
      row<ReportAmountResponse>("ReportAmountResponse", 130, 17),
      row<ReportAvsResponse>("ReportAvsResponse", 131, 5),
      row<ReportBatchHistory>("ReportBatchHistory", 132, 2),
      row<ReportCardTotalAmount>("ReportCardTotalAmount", 133, 20),
      row<ReportCardTotalCount>("ReportCardTotalCount", 134, 20),
      row<ReportCashTotals>("ReportCashTotals", 135, 4),
      row<ReportCashierResponse>("ReportCashierResponse", 136, 2),
      row<ReportCommercialResponse>("ReportCommercialResponse", 137, 7),
      row<ReportCreditTotals>("ReportCreditTotals", 138, 24),
      row<ReportDebitTotals>("ReportDebitTotals", 139, 8),
      row<ReportEbtTotals>("ReportEbtTotals", 140, 10),
      row<ReportEdcTotalAmount>("ReportEdcTotalAmount", 141, 6),
      row<ReportEdcTotalCount>("ReportEdcTotalCount", 142, 6),
      row<ReportFleetCardResponse>("ReportFleetCardResponse", 143, 22),
      row<ReportFleetData>("ReportFleetData", 144, 5),
      row<ReportFpsResponse>("ReportFpsResponse", 145, 3),
      row<ReportGetBatchHistoryListRequest>("ReportGetBatchHistoryListRequest", 146, 1),
      row<ReportGetBatchHistoryListResponse>("ReportGetBatchHistoryListResponse", 147, 3),
      row<ReportGiftTotals>("ReportGiftTotals", 148, 22),
      row<ReportHistoryReportRequest>("ReportHistoryReportRequest", 149, 1),
      row<ReportHistoryReportResponse>("ReportHistoryReportResponse", 150, 6),
      row<ReportHostDetailReportRequest>("ReportHostDetailReportRequest", 151, 6),
      row<ReportHostDetailReportResponse>("ReportHostDetailReportResponse", 152, 14),
      row<ReportHostInformationResponse>("ReportHostInformationResponse", 153, 20),
      row<ReportHostReportRequest>("ReportHostReportRequest", 154, 1),
      row<ReportHostReportResponse>("ReportHostReportResponse", 155, 6),
      row<ReportHostTraceResponse>("ReportHostTraceResponse", 156, 4),
      row<ReportLocalDetailReportRequest>("ReportLocalDetailReportRequest", 157, 11),
      row<ReportLocalDetailReportResponse>("ReportLocalDetailReportResponse", 158, 21),
      row<ReportLocalFailedReportRequest>("ReportLocalFailedReportRequest", 159, 1),
      row<ReportLocalFailedReportResponse>("ReportLocalFailedReportResponse", 160, 8),
      row<ReportLocalTotalReportRequest>("ReportLocalTotalReportRequest", 161, 2),
      row<ReportLocalTotalReportResponse>("ReportLocalTotalReportResponse", 162, 5),
      row<ReportLoyaltyTotals>("ReportLoyaltyTotals", 163, 14),
      row<ReportMotoECommerceResponse>("ReportMotoECommerceResponse", 164, 6),
      row<ReportMultiMerchant>("ReportMultiMerchant", 165, 2),
      row<ReportReportEmvTag>("ReportReportEmvTag", 166, 13),
      row<ReportRestaurant>("ReportRestaurant", 167, 3),
      row<ReportSafSummaryReportRequest>("ReportSafSummaryReportRequest", 168, 1),
      row<ReportSafSummaryReportResponse>("ReportSafSummaryReportResponse", 169, 4),
      row<ReportTorResponse>("ReportTorResponse", 170, 15),
      row<ReportTotals>("ReportTotals", 171, 6),
      row<ReportTraceResponse>("ReportTraceResponse", 172, 7),
      row<ReportTransactionBehaviorResponse>("ReportTransactionBehaviorResponse", 173, 2),
  };
  ASSERT_EQ(rows.size(), 46u);
  kestrio::codec::testing::expectTypeTable(codec(), rows);
}

TEST(ReportMessages, RequestsOnTheWire) {
  ReportLocalTotalReportRequest total;
  total.edcType = ReportEdcType::Credit;
  EXPECT_EQ(codec().encodeMessage(tagged(total)), (Bytes{161, 12, 2, 3, 2, 0, 0, 0, 0}));
  EXPECT_EQ(codec().encodeMessage(tagged(ReportHostReportRequest())), (Bytes{154, 12, 1, 0}));
  ReportSafSummaryReportRequest saf;
  saf.safIndicator = ReportSafReportIndicator::All;
  EXPECT_EQ(saf.encode(), (List{Value(std::int64_t{3})}));
  EXPECT_EQ(codec().encodeMessage(tagged(saf))[0], 168);

  ReportLocalDetailReportRequest detail;
  EXPECT_EQ(detail.encode()[9], Value());
  EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(tagged(detail))), tagged(detail));
  detail.multiMerchant = ReportMultiMerchant();
  EXPECT_EQ(detail.encode()[9], Value(nulls(2)));
  const Value back = codec().decodeMessage(codec().encodeMessage(tagged(detail)));
  EXPECT_EQ(back, tagged(detail));
  ASSERT_TRUE(back.record<ReportLocalDetailReportRequest>().multiMerchant.has_value());
}

TEST(ReportMessages, ResponsesNestBareBlocksAndTagTheirListItems) {
  ReportBatchHistory first, second;
  first.batchNumber = "1";
  second.batchNumber = "2";
  second.settlementDate = "20261217";
  ReportGetBatchHistoryListResponse history;
  history.batchHistoryList = std::vector<std::optional<ReportBatchHistory>>{first, second};
  const List fields = history.encode();
  const List& items = fields[2].as<List>();
  ASSERT_EQ(items.size(), 2u);
  const Bytes bytes = codec().encodeMessage(tagged(history));
  EXPECT_EQ(bytes[0], 147);
  EXPECT_EQ(codec().encodeMessage(items[0])[0], 132);
  const auto decoded = codec().decodeMessage(bytes).record<ReportGetBatchHistoryListResponse>();
  ASSERT_TRUE(decoded.batchHistoryList && decoded.batchHistoryList->size() == 2);
  EXPECT_EQ(decoded.batchHistoryList->at(1)->settlementDate, "20261217");

  ReportTotals cashOnly;
  cashOnly.cashTotals = ReportCashTotals{"1", "500", "0", "0"};
  ReportLocalTotalReportResponse total;
  total.totals = cashOnly;
  List expected = nulls(5);
  expected.push_back(Value(List{Value("1"), Value("500"), Value("0"), Value("0")}));
  EXPECT_EQ(total.encode()[3], Value(expected));
  EXPECT_EQ(ReportTotals().encode(), nulls(6));

  ReportAccountResponse account;
  EXPECT_EQ(account.encode()[24], Value());
  account.fleetCardIndicate = ReportFleetCardIndicate::No;
  EXPECT_EQ(account.encode().size(), 25u);
  EXPECT_EQ(account.encode()[24], Value(std::int64_t{2}));

  // Like blocks, distinct classes: the same texts under their own bytes.
  ReportEdcTotalAmount amount{"1", "2", "3", "4", "5", "6"};
  ReportEdcTotalCount count{"1", "2", "3", "4", "5", "6"};
  EXPECT_EQ(amount.encode(), count.encode());
  const Bytes amountBytes = codec().encodeMessage(tagged(amount));
  const Bytes countBytes = codec().encodeMessage(tagged(count));
  EXPECT_EQ(amountBytes[0], 141);
  EXPECT_EQ(countBytes[0], 142);
  EXPECT_EQ(Bytes(amountBytes.begin() + 1, amountBytes.end()), Bytes(countBytes.begin() + 1, countBytes.end()));
  EXPECT_NE(codec().decodeMessage(amountBytes), codec().decodeMessage(countBytes));
}

TEST(ReportMessages, LinesOfTextKeepTheirAbsentItems) {
  ReportHostReportResponse host;
  EXPECT_EQ(host.encode()[3], Value());
  host.linesMessage = std::vector<std::optional<std::string>>{};
  EXPECT_EQ(host.encode()[3], Value(List{}));
  List fields = nulls(6);
  fields[3] = Value(List{Value("a"), Value(), Value("b")});
  const ReportHostReportResponse read = ReportHostReportResponse::decode(fields);
  EXPECT_EQ(read.linesMessage, (std::vector<std::optional<std::string>>{"a", std::nullopt, "b"}));
  EXPECT_EQ(read.encode()[3], fields[3]);
  // An item of another kind is still refused.
  fields[3] = Value(List{Value("a"), Value(std::int64_t{1})});
  EXPECT_THROW(ReportHostReportResponse::decode(fields), kestrio::codec::TypeError);
}

TEST(ReportMessages, EnumerationIndexesAndUnknownBytes) {
  struct Case {
    const char* name;
    std::function<void(std::int64_t)> decode;
    std::int64_t last;
    std::string lastText;
  };
  const Case cases[] = {
      {"transaction type",
       [](std::int64_t i) {
         List f = nulls(6);
         f[1] = Value(i);
         EXPECT_EQ(textForm(*ReportHostDetailReportRequest::decode(f).transactionType),
                   "ReportTransactionType.Reversal");
       },
       46, "Reversal"},
      {"user language",
       [](std::int64_t i) {
         List f = nulls(2);
         f[1] = Value(i);
         EXPECT_EQ(textForm(*ReportTransactionBehaviorResponse::decode(f).userLanguageStatus),
                   "ReportUserLanguage.EnglishUk");
       },
       5, "EnglishUk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.decode(c.last);
    EXPECT_THROW(c.decode(c.last + 1), std::out_of_range);
  }
  // An index in the 64-bit form is a value of another kind, even one in range.
  List wide = nulls(2);
  wide[1] = Value::wideInteger(1);
  EXPECT_THROW(ReportTransactionBehaviorResponse::decode(wide), kestrio::codec::TypeError);
  EXPECT_EQ(static_cast<int>(ReportFleetCardIndicate::No), 2);
  EXPECT_EQ(static_cast<int>(ReportLastTransaction::Retrieve), 2);
  EXPECT_EQ(static_cast<int>(ReportPinEntryStatus::PinVerified), 2);
  EXPECT_EQ(static_cast<int>(ReportCardType::Other), 33);
  // Index 0 is present, not absent.
  EXPECT_EQ(ReportLocalTotalReportRequest::decode(List{Value(std::int64_t{0}), Value()}).edcType,
            ReportEdcType::NotSet);
  EXPECT_EQ(codec().decodeMessage(Bytes{149, 12, 1, 0}), tagged(ReportHistoryReportRequest()));
  EXPECT_THROW(codec().decodeMessage(Bytes{174, 12, 0}), kestrio::codec::DecodeError);
}

TEST(ReportMessages, ACopiedDetailIsIndependentOfItsSource) {
  const ReportLocalDetailReportResponse source = samples::sampleReportLocalDetailReportResponse(1);
  ASSERT_TRUE(source.hostInformation && source.hostInformation->additionalResponseData && source.accountInformation);
  ReportLocalDetailReportResponse copy = source;
  copy.accountInformation->account = "changed";
  copy.hostInformation->additionalResponseData->aci = "changed";
  EXPECT_NE(source.accountInformation->account, "changed");
  EXPECT_NE(source.hostInformation->additionalResponseData->aci, "changed");
  EXPECT_EQ(samples::everyClass(1).size(), 46u);
  for (const auto& record : samples::everyClass(2)) {
    EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(Value(record))), Value(record)) << record->className();
  }
}

TEST(ReportMessages, TheAccountsSecretsAreHiddenInItsDump) {
  ReportAccountResponse account;
  account.account = "4111111111111111";
  account.expireDate = "1230";
  account.track2Data = "TRACKTWO";
  account.cardHolder = "A/B";
  const std::string dump = account.dump();
  EXPECT_EQ(dump.find("4111111111111111"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("TRACKTWO"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("1230"), std::string::npos) << dump;
  EXPECT_NE(dump.find("A/B"), std::string::npos) << dump;
}

}  // namespace
}  // namespace POSLinkReport
