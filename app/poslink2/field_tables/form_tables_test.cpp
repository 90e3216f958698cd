// The Form group's field tables as built, their request builders and fills, and the
// record lists of the Form and Manage requests that the list queries know.
#include <gtest/gtest.h>

#include <functional>

#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/form_messages.h"
#include "poslink/manage_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkForm;
using namespace POSLinkManage;

constexpr const char* kUpdates = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUpdate";
constexpr const char* kUsages = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUsage";
constexpr const char* kNewServices = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleNewService";
constexpr const char* kItemDetails = "Form_Request_ShowItemRequest-itemDetails";

EntryPtr cell(const std::string& name, FieldValue value) {
  return std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}});
}

EntryPtr listEntry(const std::string& kID, std::optional<FieldList> rows) {
  auto e = std::make_shared<Entry>(Entry{{"kID", kID}, {"type", DataItemType::ModelList}});
  if (rows) e->set("data", std::move(*rows));
  return e;
}

FieldValue row(std::initializer_list<EntryPtr> cells) { return FieldValue(FieldList(cells.begin(), cells.end())); }

template <typename R>
std::vector<R> recordsAs(const QueryValue& found) {
  std::vector<R> out;
  for (const codec::RecordPtr& r : *found.records) out.push_back(static_cast<const R&>(*r));
  return out;
}

TEST(FormManageListQueries, RowsBecomeRecordsOfTheListsClassCellByName) {
  const FieldList rows{
      row({cell("updateId", "u1"), cell("updateOperation", enumValueOf(ManageUpdateOperation::SetBalance)),
           cell("updatePayload", "10")}),
      row({cell("updatePayload", "first"), cell("updateOperation", enumValueOf(ManageUpdateOperation::Free)),
           cell("nowhere", "ignored"), cell("updatePayload", "later")}),
  };
  const auto updates =
      recordsAs<ManageServiceUpdate>(RequestListModelQuery::query(kUpdates, {listEntry(kUpdates, rows)}));
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0], ManageServiceUpdate("u1", ManageUpdateOperation::SetBalance, "10"));
  // A cell named nowhere in the class is passed over; of two cells of one name the later one counts.
  EXPECT_EQ(updates[1], ManageServiceUpdate(std::nullopt, ManageUpdateOperation::Free, "later"));

  const FieldList usage{row({cell("usageId", "7"), cell("state", enumValueOf(ManageServiceState::InvalidValue)),
                             cell("title", "T"), cell("describe", "D")})};
  EXPECT_EQ(recordsAs<ManageServiceUsage>(RequestListModelQuery::query(kUsages, {listEntry(kUsages, usage)})),
            std::vector<ManageServiceUsage>{ManageServiceUsage("7", ManageServiceState::InvalidValue, "T", "D")});
  const FieldList added{
      row({cell("url", "https://x"), cell("type", enumValueOf(ManageNewServiceType::Survey)), cell("title", nullptr)})};
  EXPECT_EQ(recordsAs<ManageNewService>(RequestListModelQuery::query(kNewServices, {listEntry(kNewServices, added)})),
            std::vector<ManageNewService>{ManageNewService(ManageNewServiceType::Survey, std::nullopt, "https://x")});
  const FieldList items{row(
      {cell("productName", "Tea"), cell("unit", enumValueOf(FormItemDetailUnit::PerPound)), cell("quantity", "2")})};
  const auto details =
      recordsAs<FormItemDetail>(RequestListModelQuery::query(kItemDetails, {listEntry(kItemDetails, items)}));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].productName, "Tea");
  EXPECT_EQ(details[0].unit, FormItemDetailUnit::PerPound);
  EXPECT_EQ(details[0].quantity, "2");
  EXPECT_FALSE(details[0].price.has_value());
}

TEST(FormManageListQueries, AbsentEmptyAndMalformedLists) {
  for (const char* kID : {kUsages, kUpdates, kItemDetails, kNewServices}) {
    SCOPED_TRACE(kID);
    // No data: absent, never the row template in kValue.
    auto bare = listEntry(kID, std::nullopt);
    bare->set("kValue", FieldList{FieldValue(cell("x", "template"))});
    const QueryValue none = RequestListModelQuery::query(kID, {bare});
    EXPECT_FALSE(none.records.has_value());
    EXPECT_TRUE(none.value.isNull());
    EXPECT_FALSE(RequestListModelQuery::query(kID, {}).records.has_value());
    const QueryValue empty = RequestListModelQuery::query(kID, {listEntry(kID, FieldList{})});
    ASSERT_TRUE(empty.records.has_value());
    EXPECT_TRUE(empty.records->empty());
    // A cell without a name fails, even with no value.
    auto unnamed = std::make_shared<Entry>(Entry{{"kValue", nullptr}});
    EXPECT_THROW(RequestListModelQuery::query(kID, {listEntry(kID, FieldList{row({unnamed})})}), FieldTypeError);
  }
  // A value of another enumeration fails the list, whatever came before it.
  const FieldList wrong{row({cell("usageId", "1")}),
                        row({cell("state", enumValueOf(ManageUpdateOperation::SetBalance))})};
  EXPECT_THROW(RequestListModelQuery::query(kUsages, {listEntry(kUsages, wrong)}), FieldTypeError);
  EXPECT_THROW(RequestListModelQuery::query(kUpdates, {listEntry(kUpdates, FieldList{row({cell("updateId", true)})})}),
               FieldTypeError);
}

// Every list entry of a request table, and every list cell inside a row template.
void forEachList(const Table& table, const std::function<void(const Entry&)>& visit) {
  for (const EntryPtr& e : table) {
    if (e->type() == nullptr || *e->type() != DataItemType::ModelList) continue;
    visit(*e);
    if (const auto* cells = (*e)["kValue"].get<FieldList>()) {
      Table nested;
      for (const FieldValue& c : *cells) {
        if (const auto* p = c.get<EntryPtr>()) nested.push_back(*p);
      }
      forEachList(nested, visit);
    }
  }
}

TEST(FormManageListQueries, EveryRecordListOfTheRequestTablesIsOneTheQueryKnows) {
  int lists = 0;
  for (const GroupTables& group : builtInTables().groups) {
    for (const CommandTables& command : group.entries) {
      if (command.requestTable == nullptr) continue;
      forEachList(buildTable(group, command.requestTable), [&](const Entry& list) {
        const std::string kID = list.kID();
        if (kID == RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID) return;
        SCOPED_TRACE(kID);
        ++lists;
        const QueryValue found = RequestListModelQuery::query(kID, {listEntry(kID, FieldList{row({})})});
        ASSERT_TRUE(found.records.has_value());
        ASSERT_EQ(found.records->size(), 1u);
        // The row's class is the group's name for the list's kClass.
        const auto* kClass = list["kClass"].get<std::string>();
        ASSERT_NE(kClass, nullptr);
        EXPECT_EQ(found.records->front()->className(), std::string(group.group) + *kClass);
      });
    }
  }
  EXPECT_GT(lists, 0);
}

}  // namespace
}  // namespace kestrio::poslink
