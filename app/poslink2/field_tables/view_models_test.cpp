// The console panes' view models over the stores' tables.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

// The kID that the pane tests edit. The table from doCreditData starts with "100" there, so "250"
// and "999" below are recognisable as typed values.
constexpr const char* kAmount = "Transaction_Request_DoCreditRequest-amountInformation_transactionAmount";

// Builds the value a command selector holds: a pointer to the enumeration's info plus the position
// of `name` among its values. An unlisted name throws std::out_of_range, so a misspelt command
// ends the test at once.
FieldValue command(const char* enumeration, const char* name) {
  const codec::EnumerationInfo& e = enumerationNamed(enumeration);
  for (std::size_t i = 0; i < e.count; ++i) {
    if (std::string_view(e.values[i]) == name) return EnumValue{&e, static_cast<std::int32_t>(i)};
  }
  throw std::out_of_range(name);
}

// The table must hold kAmount, because the found entry is dereferenced straight away. The result
// refers into the entry and is not a copy.
const FieldValue& amountIn(const Table& table) { return (*findEntry(table, kAmount))["kValue"]; }

// googletest builds a new fixture for each test, so the stores and view models start afresh every
// time.
class BaseViewModelTest : public ::testing::Test {
 protected:
  RequestDataBase requests;
  ResponseDataBase responses;
  MainPageViewModel page;
  BaseViewModel pane;
};

TEST_F(BaseViewModelTest, EditsLandInTheStoredTableButCommandsDoNot) {
  pane.initData(requests.transactionData(), Command::TRANSACTION);
  pane.initData(TransactionReqData::doCreditData(), Command::MANAGE);  // a second table is not taken
  EXPECT_EQ(pane.command, Command::TRANSACTION);
  // Of the table's 255 entries 24 are not shown, which leaves 231 rows.
  EXPECT_EQ(pane.showList().size(), 255u - 24u);

  pane.updateValue(kAmount, FieldValue("250"), requests);
  EXPECT_EQ(amountIn(requests.transactionData()), FieldValue("250"));
  // A command passed to updateValue leaves the stored selector on DoCreditRequest. Switching
  // commands goes through checkCmd, as the next test shows.
  pane.updateValue("TransactionCommand", command("TransactionCommand", "DoDebitRequest"), requests);
  EXPECT_STREQ(requests.transactionData().front()->operator[]("kValue").get<EnumValue>()->name(), "DoCreditRequest");

  // An unknown kID changes no entry but the table is still stored.
  requests.setData(Command::TRANSACTION, {});
  pane.updateValue("no such kID", FieldValue("x"), requests);
  // The store had just been given an empty table, so these 255 entries come from the pane's own
  // table.
  EXPECT_EQ(requests.transactionData().size(), 255u);

  // A forced refresh drops the typed "250" and brings the starting amount back in both the pane
  // and the store.
  pane.forceRefresh(requests);
  EXPECT_EQ(amountIn(*pane.dataSource()), FieldValue("100"));
  EXPECT_EQ(amountIn(requests.transactionData()), FieldValue("100"));
}

TEST_F(BaseViewModelTest, ChoosingACommandReplacesBothTablesAndClearsTheMark) {
  pane.initData(requests.transactionData(), Command::TRANSACTION);
  pane.updateValue(kAmount, FieldValue("999"), requests);
  page.changeSuccessfulTransaction(true);
  BaseViewModel responsePane;
  // The pane must be registered under TRANSACTION and portrait must be off, or checkCmd would not
  // hand it the new response table.
  responses.setViewModel(Command::TRANSACTION, &responsePane);
  responses.setPortrait(false);

  const FieldValue chosen = command("TransactionCommand", "DoCreditRequest");
  pane.checkCmd(requests, responses, chosen, &page);
  EXPECT_EQ(amountIn(requests.transactionData()), FieldValue("100"));  // what was typed is gone
  EXPECT_EQ((*requests.transactionData().front())["kValue"], chosen);
  EXPECT_FALSE(page.successfulTransaction);
  ASSERT_TRUE(responsePane.dataSource().has_value());
  EXPECT_EQ(responsePane.dataSource()->size(), 230u);
  // Entries are shared pointers, so this checks that pane and store hold the same entry object,
  // not an equal copy.
  EXPECT_EQ(responsePane.dataSource()->front(), responses.transactionData().front());

  // In portrait the response pane keeps its table.
  responses.setPortrait(true);
  // Keeping the pointer lets the check below notice a table rebuilt from new entries, even if its
  // contents were equal.
  const EntryPtr before = responsePane.dataSource()->front();
  pane.checkCmd(requests, responses, chosen, &page);
  EXPECT_EQ(responsePane.dataSource()->front(), before);

  // Any other value only recomputes the rows.
  page.changeSuccessfulTransaction(true);
  // Plain text holds no EnumValue. The mark stays set, whereas choosing a command would have
  // cleared it.
  pane.checkCmd(requests, responses, FieldValue("text"), &page);
  EXPECT_TRUE(page.successfulTransaction);
}

TEST_F(BaseViewModelTest, RefreshShowKeepsTopLevelEntriesShown) {
  Table table = TransactionReqData::doCreditData();
  // The table and the pane share their entries, so what the pane changes can be read back through
  // table[1].
  table[1]->set("kShow", false);
  pane.setDataSource(table);
  pane.refreshShow(1, "Transaction_Request_DoCreditRequest-amountInformation");
  EXPECT_EQ((*table[1])["kShow"], FieldValue(true));
  // Eight rows fewer than the 231 of an untouched table: 223 remain.
  EXPECT_EQ(pane.showList().size(), 255u - 24u - 8u);
  // No view model was registered for PED, yet the store answers one, with TRANSACTION as its
  // command and no table.
  EXPECT_EQ(responses.viewModel(Command::PED)->command, Command::TRANSACTION);
  EXPECT_FALSE(responses.viewModel(Command::PED)->dataSource().has_value());
}

TEST(MainPageViewModel, OnlyTheApprovalCodeMarksASuccessfulTransaction) {
  MainPageViewModel page;
  // One page runs through the cases in order, so "00" after "000000" also shows that another code
  // takes an earlier mark away. "100000" shows that ending in zeros is not enough.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"000000", true}, {"00", false}, {"100000", false}, {std::nullopt, false}};
  for (const auto& [code, marked] : cases) {
    page.noteTransactionResponse(code);
    EXPECT_EQ(page.successfulTransaction, marked) << code.value_or("absent");
  }
}

TEST(ModelListViewModel, ShowsEntriesAndEditsItsElements) {
  // Makes one entry wrapped as a FieldValue. A `show` of nullopt leaves kShow out altogether,
  // which the list treats differently from false.
  const auto row = [](const char* kID, std::optional<bool> show, DataItemType type = DataItemType::CellInput) {
    auto e = std::make_shared<Entry>(Entry{{"kID", kID}, {"type", type}});
    if (show) e->set("kShow", *show);
    return FieldValue(e);
  };
  // The model holds a list of elements, and each element is itself a list of entries. Here there
  // is one element with two entries.
  ModelListViewModel list(FieldList{FieldValue(FieldList{row("a_x", std::nullopt), row("a_y", false)})});
  ASSERT_EQ(list.showList().size(), 1u);
  EXPECT_EQ(list.showList()[0].size(), 1u);  // the entry without kShow is shown and marked so
  EXPECT_EQ((**(*list.elements()[0].get<FieldList>())[0].get<EntryPtr>())["kShow"], FieldValue(true));

  // The whole inner list is appended as one element, so it gets index 1.
  list.addElements(FieldValue(FieldList{row("b_g", true, DataItemType::Group), row("b_g_m", true)}));
  EXPECT_EQ(list.showList().size(), 2u);
  list.refreshGroupTypeStatus(1, "b_g");
  const Entry& group = **(*list.elements()[1].get<FieldList>())[0].get<EntryPtr>();
  EXPECT_FALSE(group.has("kGroupArrowOpen"));  // it had none to invert
  EXPECT_EQ(list.showList()[1].size(), 1u);     // the member was hidden
  // Two elements are held, so index 2 is the first one past the end.
  EXPECT_THROW(list.removeElements(2), std::out_of_range);
  list.removeElements(0);
  EXPECT_EQ(list.elements().size(), 1u);
}

}  // namespace
}  // namespace kestrio::poslink
