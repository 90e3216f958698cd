// A credit request from its table, and the lookups the form builders use.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/form_fields.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "poslink/form_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;

// The kIDs in the credit request table are this prefix plus a path, such as
// "amountInformation_tipAmount".
constexpr const char* kReq = "Transaction_Request_DoCreditRequest-";

EntryPtr entryWith(const std::string& kID, FieldValue value) {
  return std::make_shared<Entry>(Entry{{"kID", kID}, {"kValue", std::move(value)}});
}

// Throws when no entry has the path, so a misspelled path fails the test instead of leaving the
// table unedited. It returns the first match.
EntryPtr& entryOf(Table& table, const std::string& path) {
  for (EntryPtr& e : table) {
    if (e->kID() == std::string(kReq) + path) return e;
  }
  throw std::out_of_range(path);
}

TEST(FormDoCreditRequest, TheDefaultTableGivesTheCardPaymentsDefaults) {
  const Table table = TransactionReqData::doCreditData();
  const TransactionDoCreditRequest r = TransactionReqData::formDoCreditRequest(table);
  EXPECT_EQ(r.transactionType, TransactionTransactionType::Sale);
  EXPECT_EQ(r.originalTransactionType, TransactionTransactionType::NotSet);
  // These records are dereferenced below, so an absent one must stop the test first.
  ASSERT_TRUE(r.amountInformation && r.traceInformation && r.accountInformation && r.fsaData && r.autoRental);
  EXPECT_EQ(r.amountInformation->transactionAmount, "100");
  EXPECT_EQ(r.amountInformation->tipAmount, "");  // empty, not absent
  EXPECT_EQ(r.traceInformation->ecrReferenceNumber, "1");
  EXPECT_EQ(r.accountInformation->cardType, TransactionCardType::NotSet);
  const auto& behavior = *r.transactionBehavior;
  ASSERT_TRUE(behavior.acceptedCardType && behavior.entryMode);
  EXPECT_EQ(behavior.acceptedCardType->visa, true);
  EXPECT_EQ(behavior.acceptedCardType->other, true);
  EXPECT_EQ(behavior.entryMode->scan, true);
  // These two bitmaps are switched off in the default table, so their records are left out, unlike
  // the accepted card types and entry modes above.
  EXPECT_FALSE(behavior.programPromptsFlag.has_value());
  EXPECT_FALSE(behavior.transactionPromptBitmap.has_value());
  // The three lists have no rows set in the default table, which gives an absent list and not an
  // empty one.
  EXPECT_FALSE(r.commercialInformation->taxDetails.has_value());
  EXPECT_FALSE(r.commercialInformation->lineItemDetails.has_value());
  EXPECT_FALSE(r.autoRental->extraChargeItems.has_value());
  // The table is read, never written.
  EXPECT_EQ(TransactionReqData::formDoCreditRequest(table), r);
}

TEST(FormDoCreditRequest, AnEmptyTableGivesEmptyRecordsAndAbsentValues) {
  const TransactionDoCreditRequest r = TransactionReqData::formDoCreditRequest({});
  // Built by hand so that only the nested records exist. A group counts as null only when its
  // entry is found and switched off; an empty table has no such entry, so all the groups are
  // created with their values unset.
  TransactionDoCreditRequest expected;
  expected.amountInformation.emplace();
  expected.accountInformation.emplace();
  expected.traceInformation.emplace();
  expected.avsInformation.emplace();
  expected.cashierInformation.emplace();
  expected.commercialInformation.emplace();
  expected.motoECommerceInformation.emplace();
  expected.restaurant.emplace();
  expected.transactionBehavior.emplace();
  expected.transactionBehavior->acceptedCardType.emplace();
  // Present here although the default table leaves it out, because nothing in an empty table
  // switches it off.
  expected.transactionBehavior->programPromptsFlag.emplace();
  expected.transactionBehavior->entryMode.emplace();
  expected.transactionBehavior->transactionPromptBitmap.emplace();
  expected.hostInformation.emplace();
  expected.fleetCard.emplace();
  expected.multiMerchant.emplace();
  expected.lodging.emplace();
  expected.autoRental.emplace();
  expected.hostCredential.emplace();
  expected.cofInformation.emplace();
  expected.signatureInformation.emplace();
  expected.hostTraceInformation.emplace();
  expected.fsaData.emplace();
  EXPECT_EQ(r, expected);
}

struct WrongKindCase {
  const char* name;
  const char* path;
  FieldValue value;
};

TEST(FormDoCreditRequest, AValueOfAnotherKindFailsTheWholeBuild) {
  // The fourth case holds an enumeration value, as the field wants, but from TransactionCardType,
  // so the kind alone is not enough to pass.
  const WrongKindCase cases[] = {
      {"TextInAFlag", "transactionBehavior_acceptedCardType_visa", FieldValue("true")},
      {"FlagInAText", "amountInformation_transactionAmount", FieldValue(true)},
      {"TextInAMenu", "transactionType", FieldValue("Sale")},
      {"AnotherEnumeration", "transactionType", FieldValue(enumValueOf(TransactionCardType::Visa))},
      // read (and tested) although the bitmap is switched off
      {"TextInAHiddenFlag", "transactionBehavior_programPromptsFlag_fsa", FieldValue("no")},
  };
  for (const WrongKindCase& c : cases) {
    Table table = TransactionReqData::doCreditData();
    entryOf(table, c.path)->set("kValue", c.value);
    // One bad value throws; the builder neither skips the field nor returns a partly filled
    // request.
    EXPECT_THROW(TransactionReqData::formDoCreditRequest(table), FieldTypeError) << c.name;
  }
}

TEST(FormDoCreditRequest, AVoidSendsItsEmptyAmountAndTheOriginalReference) {
  // The copy has entries of its own, so the edits and the appended duplicate stay within this
  // test.
  Table table = deepCopy(TransactionReqData::doCreditData());
  entryOf(table, "transactionType")->set("kValue", enumValueOf(TransactionTransactionType::Void));
  entryOf(table, "amountInformation_transactionAmount")->set("kValue", "");
  entryOf(table, "traceInformation_originalReferenceNumber")->set("kValue", "000000000042");
  // Two entries with one kID: the first gives the value.
  table.push_back(entryWith(std::string(kReq) + "traceInformation_originalReferenceNumber", FieldValue("later")));
  const TransactionDoCreditRequest r = TransactionReqData::formDoCreditRequest(table);
  EXPECT_EQ(r.transactionType, TransactionTransactionType::Void);
  // A cleared amount goes out as an empty text and is not dropped.
  EXPECT_EQ(r.amountInformation->transactionAmount, "");
  EXPECT_EQ(r.traceInformation->originalReferenceNumber, "000000000042");
}

TEST(FormDoCreditRequest, ModelListRowsBecomeRecordsWithTheirNestedLists) {
  Table table = TransactionReqData::doCreditData();
  const std::string lines = std::string(kReq) + "commercialInformation_lineItemDetails";
  // A list entry's "data" is a list of rows and a row is a list of cells, hence the two levels of
  // FieldList around the named cells.
  FieldList taxRows{FieldValue(FieldList{cell("taxType", enumValueOf(TransactionTaxType::StateSalesTax)),
                                         cell("taxAmount", "7")})};
  // The nested list sits in its parent row like a cell. It is given both a kID, extended from the
  // parent's, and a name, and keeps its rows under "data" instead of a "kValue".
  auto nested = std::make_shared<Entry>(Entry{{"kID", lines + "_taxDetails"}, {"name", "taxDetails"}});
  nested->set("data", taxRows);
  // The first row mixes a known cell, a name the record does not have and a nested list; the
  // unknown cell is ignored without failing the row. The second row has no nested list.
  FieldList lineRows{FieldValue(FieldList{cell("productCode", "SKU1"), cell("unknownCell", "x"), nested}),
                     FieldValue(FieldList{cell("productCode", "SKU2")})};
  entryOf(table, "commercialInformation_lineItemDetails")->set("data", lineRows);
  entryOf(table, "commercialInformation_taxDetails")->set("data", FieldList{});
  const TransactionDoCreditRequest r = TransactionReqData::formDoCreditRequest(table);
  ASSERT_TRUE(r.commercialInformation->lineItemDetails.has_value());
  const auto& items = *r.commercialInformation->lineItemDetails;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->productCode, "SKU1");
  ASSERT_TRUE(items[0]->taxDetails.has_value());
  EXPECT_EQ((*items[0]->taxDetails)[0]->taxType, TransactionTaxType::StateSalesTax);
  EXPECT_EQ((*items[0]->taxDetails)[0]->taxAmount, "7");
  // The second record does not inherit the first row's tax details.
  EXPECT_FALSE(items[1]->taxDetails.has_value());
  ASSERT_TRUE(r.commercialInformation->taxDetails.has_value());
  // An explicitly empty "data" list gives a present list with no records.
  EXPECT_TRUE(r.commercialInformation->taxDetails->empty());
}

TEST(RequestListModelQuery, ListsWithoutDataAreAbsentAndCellsNeedNames) {
  const std::string taxes = std::string(kReq) + "commercialInformation_taxDetails";
  // Without "data" the list is absent; the next query, with an empty "data", gives a present and
  // empty one.
  EXPECT_FALSE(RequestListModelQuery::query(taxes, {listEntry(taxes, std::nullopt)}).records.has_value());
  const auto empty = RequestListModelQuery::query(taxes, {listEntry(taxes, FieldList{})});
  ASSERT_TRUE(empty.records.has_value());
  EXPECT_TRUE(empty.records->empty());
  // A row without cells is a record with nothing set.
  const auto blank = RequestListModelQuery::query(taxes, {listEntry(taxes, FieldList{FieldValue(FieldList{})})});
  ASSERT_EQ(blank.records->size(), 1u);
  // The record type follows from the list's kID, since this row has no cell that could reveal it.
  EXPECT_EQ(blank.records->front()->className(), std::string("TransactionTaxDetail"));
  // The cell has a "kValue" key but no "name", so there is no field to assign it to and the query
  // throws instead of skipping it.
  auto unnamed = std::make_shared<Entry>(Entry{{"kValue", nullptr}});
  EXPECT_THROW(RequestListModelQuery::query(taxes, {listEntry(taxes, FieldList{FieldValue(FieldList{unnamed})})}),
               FieldTypeError);
  EXPECT_THROW(RequestListModelQuery::query(taxes, {listEntry(taxes, FieldList{FieldValue("not a row")})}),
               FieldTypeError);
  // Other kIDs give the entry's value; an unknown kID nothing.
  EXPECT_EQ(RequestListModelQuery::query("x", {entryWith("x", "v")}).value, FieldValue("v"));
  // An unknown kID is not an error; it gives the null value.
  EXPECT_TRUE(RequestListModelQuery::query("y", {entryWith("x", "v")}).value.isNull());
}

TEST(RequestListEnumShowTextBoxHardKeyListQuery, ARowGivesTheNameOfItsLastKey) {
  static constexpr const char* kKeys[] = {"NotSet", "Key0", "Key1", "Key2", "Key3", "Key4", "Key5",
                                          "Key6",   "Key7", "Key8", "Key9", "Clear", "Cancel", "Ok"};
  // This enumeration object belongs to the test, so the expected texts can come out only if the
  // query does not insist on the form enumeration's own object.
  static constexpr codec::EnumerationInfo kFormHardKey{"FormHardKey", kKeys, 14};
  const auto key = [](int i) { return FieldValue(EnumValue{&kFormHardKey, i}); };
  const std::string id = RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID;
  // The first row holds Key1 (index 2) and then Ok (index 13), and the later one wins, giving
  // "KEYENTER". The empty row gives nullopt, NotSet (index 0) an empty text and Clear (index 11)
  // "KEYCLEAR".
  const FieldList rows{FieldValue(FieldList{cell("k", key(2)), cell("k", key(13))}), FieldValue(FieldList{}),
                       FieldValue(FieldList{cell("k", key(0))}), FieldValue(FieldList{cell("k", key(11))})};
  const auto keys = RequestListEnumShowTextBoxHardKeyListQuery::query({listEntry(id, rows)});
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(*keys, (std::vector<std::optional<std::string>>{"KEYENTER", std::nullopt, "", "KEYCLEAR"}));
  const auto viaQuery = RequestListModelQuery::query(id, {listEntry(id, rows)});
  // Through the general query the same texts arrive as a list in "value".
  EXPECT_EQ(viaQuery.value.get<FieldList>()->front(), FieldValue("KEYENTER"));
  // The text "Ok" matches a key's name but is not an enumeration value, so it is refused.
  EXPECT_THROW(RequestListEnumShowTextBoxHardKeyListQuery::query(
                   {listEntry(id, FieldList{FieldValue(FieldList{cell("k", "Ok")})})}),
               FieldTypeError);
}

TEST(RequestListEnumShowTextBoxHardKeyListQuery, EveryKeyOfTheFormEnumerationHasItsText) {
  const codec::EnumerationInfo& keys = POSLinkForm::enumerationOf(POSLinkForm::FormHardKey::Ok);
  ASSERT_EQ(keys.count, POSLinkForm::kFormHardKeyCount);
  const std::string id = RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID;
  // One row per key is needed, because a row yields only its last key.
  FieldList rows;
  for (int i = 0; i < static_cast<int>(keys.count); ++i)
    rows.push_back(FieldValue(FieldList{cell("k", FieldValue(EnumValue{&keys, i}))}));
  const auto texts = RequestListEnumShowTextBoxHardKeyListQuery::query({listEntry(id, rows)});
  ASSERT_TRUE(texts.has_value());
  // Fourteen texts in enumeration order. They are not all the upper-cased names: Ok becomes
  // "KEYENTER", and NotSet an empty text.
  EXPECT_EQ(*texts, (std::vector<std::optional<std::string>>{"", "KEY0", "KEY1", "KEY2", "KEY3", "KEY4", "KEY5",
                                                              "KEY6", "KEY7", "KEY8", "KEY9", "KEYCLEAR", "KEYCANCEL",
                                                              "KEYENTER"}));
}

TEST(GroupQuery, OnlyASwitchedOffGroupCounts) {
  // An argument left as nullopt leaves its key unset, which differs from setting it to false.
  const auto group = [](std::optional<bool> open, std::optional<bool> enabled, DataItemType type) {
    auto e = std::make_shared<Entry>(Entry{{"kID", "g"}, {"type", type}});
    if (open) e->set("kGroupArrowOpen", *open);
    if (enabled) e->set("kBitmapEnable", *enabled);
    return e;
  };
  // A group with no "kBitmapEnable" is not switched off, and neither is a closed and disabled
  // entry of another type, nor a disabled group whose arrow is open.
  EXPECT_FALSE(GroupQuery::queryIfNull("g", {group(false, std::nullopt, DataItemType::Group)}));
  EXPECT_FALSE(GroupQuery::queryIfNull("g", {group(false, false, DataItemType::Menu)}));
  EXPECT_FALSE(GroupQuery::queryIfNull("g", {group(true, false, DataItemType::Group)}));
  // The first entry is switched on and the second off, yet the result is true, so the search goes
  // on past the first entry with the kID.
  EXPECT_TRUE(GroupQuery::queryIfNull("g", {group(true, true, DataItemType::Group), group(false, false, DataItemType::Group)}));
}

TEST(ListStringQuery, GivesTheFirstEntrysTexts) {
  // A null item becomes nullopt in its place, so the positions of the texts are kept.
  auto first = std::make_shared<Entry>(Entry{{"kID", "s"}, {"data", FieldList{FieldValue("a"), FieldValue()}}});
  auto second = std::make_shared<Entry>(Entry{{"kID", "s"}, {"data", FieldList{FieldValue("b")}}});
  EXPECT_EQ(*ListStringQuery::query("s", {first, second}), (std::vector<std::optional<std::string>>{"a", std::nullopt}));
  // An unknown kID gives no list at all, as opposed to an empty one.
  EXPECT_FALSE(ListStringQuery::query("t", {first}).has_value());
}

}  // namespace
}  // namespace kestrio::poslink
