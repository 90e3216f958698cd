// The rows the batch close reply's lists become: flat tax rows, merchant rows of
// 39 entries with foldable groups, and each merchant's nested tax rows.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/request_queries.h"
#include "poslink/batch_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkBatch;

constexpr const char* kTaxes = "Batch_Response_BatchCloseResponse-totalTaxes";
constexpr const char* kMerchants = "Batch_Response_BatchCloseResponse-merchantTotals";

const Entry& cell(const FieldValue& row, std::size_t i) { return *row.get<FieldList>()->at(i).get<EntryPtr>()->get(); }
std::size_t width(const FieldValue& row) { return row.get<FieldList>()->size(); }

BatchTotalTax tax(std::optional<BatchTaxType> type, const char* credit) {
  BatchTotalTax t;
  t.taxType = type;
  t.creditTotalTaxAmount = credit;
  return t;
}

TEST(BatchListRows, EveryBatchListOfNoRecordsGivesNoRows) {
  for (const char* kID : {kTaxes, kMerchants, "Batch_Response_BatchCloseResponse-merchantTotals_totalTaxes"}) {
    EXPECT_TRUE(ResponseListModelQuery::query(kID, {}).empty()) << kID;
  }
}

TEST(BatchListRows, TaxTotalsAreFlatRowsInRecordOrder) {
  const FieldList rows =
      ResponseListModelQuery::query(kTaxes, {std::make_shared<BatchTotalTax>(tax(BatchTaxType::StateSalesTax, "120")),
                                             std::make_shared<BatchTotalTax>(tax(std::nullopt, "7"))});
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(width(rows[0]), 8u);
  EXPECT_EQ(cell(rows[0], 0)["kValue"], FieldValue(enumValueOf(BatchTaxType::StateSalesTax)));
  EXPECT_EQ(*cell(rows[0], 0).type(), DataItemType::Menu);
  EXPECT_EQ(cell(rows[0], 1).kID(), std::string(kTaxes) + "-creditTotalTaxAmount");
  EXPECT_EQ(cell(rows[0], 1)["kValue"], FieldValue("120"));
  EXPECT_EQ(cell(rows[0], 1)["kEnable"], FieldValue(false));
  EXPECT_TRUE(cell(rows[1], 0)["kValue"].isNull());
  EXPECT_TRUE(cell(rows[1], 7)["kValue"].isNull());  // cashTotalTaxAmount absent
  EXPECT_EQ(cell(rows[1], 1)["kValue"], FieldValue("7"));
}

TEST(BatchListRows, AMerchantRowHasItsGroupsAndNestedTaxes) {
  BatchMerchantTotal m;
  m.mid = "M1";
  m.totalAmount = BatchTotalAmount();
  m.totalAmount->creditAmount = "1250";
  m.totalCount = BatchTotalCount();
  m.tipAmount = BatchTipAmount();  // tipCount stays absent
  m.totalTaxes =
      std::vector<std::optional<BatchTotalTax>>{tax(BatchTaxType::CitySalesTax, "30"), tax(std::nullopt, "4")};
  m.hostResponseMessage = "OK";
  const FieldList rows = ResponseListModelQuery::query(kMerchants, {std::make_shared<BatchMerchantTotal>(m)});
  ASSERT_EQ(rows.size(), 1u);
  const FieldValue& row = rows[0];
  ASSERT_EQ(width(row), 39u);

  EXPECT_EQ(cell(row, 0).kID(), std::string(kMerchants) + "-mid");
  EXPECT_EQ(cell(row, 0)["kValue"], FieldValue("M1"));
  const std::string amountGroup = std::string(kMerchants) + "_totalAmount";
  EXPECT_EQ(cell(row, 2).kID(), amountGroup);
  EXPECT_EQ(*cell(row, 2).type(), DataItemType::Group);
  EXPECT_EQ(cell(row, 3).kID(), amountGroup + "_creditAmount");
  EXPECT_EQ(cell(row, 3)["kValue"], FieldValue("1250"));
  EXPECT_EQ(cell(row, 3).level(), 2);
  EXPECT_TRUE(cell(row, 4)["kValue"].isNull());  // debitAmount absent in a present record

  // tipCount: group at 25, its six members "" because the record is absent.
  EXPECT_EQ(cell(row, 25).name(), "tipCount");
  EXPECT_EQ(cell(row, 25)["kGroupArrowOpen"], FieldValue(true));
  for (std::size_t i = 26; i < 32; ++i) EXPECT_EQ(cell(row, i)["kValue"], FieldValue("")) << i;

  // Folding a group reaches exactly the group and its members.
  for (const char* group : {"totalAmount", "totalCount", "tipAmount", "tipCount"}) {
    const std::string id = std::string(kMerchants) + "_" + group;
    int matches = 0;
    for (std::size_t i = 0; i < width(row); ++i) matches += cell(row, i).kID().find(id) != std::string::npos;
    EXPECT_EQ(matches, std::string(group).find("tip") == 0 ? 7 : 8) << group;
  }

  const Entry& nested = cell(row, 32);
  EXPECT_EQ(nested.kID(), std::string(kMerchants) + "_totalTaxes");
  EXPECT_EQ(*nested.type(), DataItemType::ModelList);
  EXPECT_FALSE(nested.has("level"));
  const FieldList& nestedRows = *nested["data"].get<FieldList>();
  ASSERT_EQ(nestedRows.size(), 2u);
  ASSERT_EQ(width(nestedRows[0]), 8u);
  EXPECT_EQ(cell(nestedRows[0], 0)["kValue"], FieldValue("BatchTaxType.CitySalesTax"));
  EXPECT_EQ(cell(nestedRows[1], 0)["kValue"], FieldValue("null"));
  EXPECT_EQ(cell(nestedRows[0], 1).kID(), std::string(kMerchants) + "_totalTaxes_creditTotalTaxAmount");
  const FieldList& options = *cell(nestedRows[0], 0)["data"].get<FieldList>();
  ASSERT_EQ(options.size(), 15u);
  EXPECT_EQ(options.front().get<EntryPtr>()->get()->kID(),
            "Batch_Response_BatchCloseResponse-merchantTotals_totalTaxes_taxType_NotSet");
  const FieldList& templ = *nested["kValue"].get<FieldList>();
  ASSERT_EQ(templ.size(), 8u);
  EXPECT_EQ(templ[0].get<EntryPtr>()->get()->operator[]("kValue"), FieldValue(enumValueOf(BatchTaxType::NotSet)));
  EXPECT_EQ(cell(row, 38)["kValue"], FieldValue("OK"));

  // Without tax totals the nested list keeps its template and has no rows.
  m.totalTaxes.reset();
  const FieldList bare = ResponseListModelQuery::query(kMerchants, {std::make_shared<BatchMerchantTotal>(m)});
  EXPECT_TRUE(cell(bare[0], 32)["data"].get<FieldList>()->empty());
  EXPECT_EQ(cell(bare[0], 32)["kValue"].get<FieldList>()->size(), 8u);
}

TEST(BatchListRows, ARecordOfAnotherClassIsABrokenInvariant) {
  EXPECT_THROW(ResponseListModelQuery::query(kMerchants, {std::make_shared<BatchTotalTax>()}), std::logic_error);
  EXPECT_THROW(ResponseListModelQuery::query(kTaxes, {nullptr}), std::logic_error);
  BatchMerchantTotal m;
  m.totalTaxes = std::vector<std::optional<BatchTotalTax>>{std::nullopt};
  EXPECT_THROW(ResponseListModelQuery::query(kMerchants, {std::make_shared<BatchMerchantTotal>(m)}), std::logic_error);
}

}  // namespace
}  // namespace kestrio::poslink
