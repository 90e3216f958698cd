// The Transaction tables beyond credit as built: one row per table (size, kinds,
// digits-only cells, levels, what the console lists as installed, first and last
// kID), and the blocks the tables share with one another.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

bool isTrue(const FieldValue& v) { return v.get<bool>() != nullptr && *v.get<bool>(); }

struct WholeTable {
  const char* name;
  Table (*build)();
  std::size_t entries;
  std::map<std::string, int> kinds;
  int digits;
  std::map<std::int64_t, int> levels;
  int shown;  // listed by the console as installed
  const char* first;
  const char* last;
};

const WholeTable kTables[] = {
    {"DebitRequest", &TransactionReqData::doDebitData, 165,
     {{"Menu", 27}, {"CellInput", 67}, {"Group", 17}, {"Boolen", 51}, {"ModelList", 3}}, 35,
     {{1, 17}, {2, 97}, {3, 51}}, 119, "TransactionCommand", "Transaction_Request_DoDebitRequest-fsaData_forceFsa"},
    {"DebitResponse", &TransactionRspData::doDebitData, 173,
     {{"CellInput", 137}, {"Group", 15}, {"Menu", 19}, {"StringList", 1}, {"ModelList", 1}}, 0,
     {{1, 18}, {2, 130}, {3, 25}}, 173, "Transaction_Response_DoDebitResponse-responseCode",
     "Transaction_Response_DoDebitResponse-fpsInformation_fpsReceipt"},
    {"CashRequest", &TransactionReqData::doCashData, 125,
     {{"Menu", 17}, {"CellInput", 42}, {"Group", 14}, {"Boolen", 51}, {"ModelList", 1}}, 17,
     {{1, 14}, {2, 60}, {3, 51}}, 101, "TransactionCommand",
     "Transaction_Request_DoCashRequest-originalTransactionType"},
    {"CashResponse", &TransactionRspData::doCashData, 112,
     {{"CellInput", 93}, {"Group", 11}, {"Menu", 7}, {"ModelList", 1}}, 0, {{1, 14}, {2, 73}, {3, 25}}, 112,
     "Transaction_Response_DoCashResponse-responseCode",
     "Transaction_Response_DoCashResponse-transactionBehavior_userLanguageStatus"},
    {"CardInformationRequest", &TransactionReqData::getCardInformationData, 12,
     {{"Menu", 3}, {"Group", 1}, {"CellInput", 8}}, 8, {{1, 4}, {2, 8}}, 12, "TransactionCommand",
     "Transaction_Request_GetCardInformationRequest-enableCardUniqueIdentifier"},
    {"CardInformationResponse", &TransactionRspData::getCardInformationData, 53,
     {{"CellInput", 41}, {"Group", 2}, {"Menu", 9}, {"ModelList", 1}}, 0, {{1, 6}, {2, 47}}, 53,
     "Transaction_Response_GetCardInformationResponse-responseCode",
     "Transaction_Response_GetCardInformationResponse-cardUniqueIdentifier"},
};

TEST(TransactionTables, EachTableHasItsEntriesKindsLevelsAndEnds) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    ASSERT_EQ(table.size(), t.entries);
    std::map<std::string, int> kinds;
    std::map<std::int64_t, int> levels;
    std::set<std::string> ids;
    int digits = 0, shown = 0;
    for (const EntryPtr& e : table) {
      ++kinds[dataItemTypeName(*e->type())];
      ++levels[e->level()];
      EXPECT_TRUE(ids.insert(e->kID()).second) << e->kID();
      if (const auto* a = (*e)["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
      if (isTrue((*e)["kShow"])) ++shown;
    }
    EXPECT_EQ(kinds, t.kinds);
    EXPECT_EQ(levels, t.levels);
    EXPECT_EQ(digits, t.digits);
    EXPECT_EQ(shown, t.shown);
    EXPECT_EQ(table.front()->kID(), t.first);
    EXPECT_EQ(table.back()->kID(), t.last);
  }
}

TEST(TransactionTables, EveryMenuOffersItsWholeEnumerationNotSetFirst) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    for (std::size_t i = 1; i < table.size(); ++i) {  // the command entry offers commands
      const Entry& e = *table[i];
      if (*e.type() != DataItemType::Menu) continue;
      const EnumValue* value = e["kValue"].get<EnumValue>();
      ASSERT_NE(value, nullptr) << e.kID();
      const FieldList& options = *e["data"].get<FieldList>();
      EXPECT_EQ(options.size(), value->enumeration->count) << e.kID();
      EXPECT_STREQ((*options.front().get<EntryPtr>())->operator[]("data").get<EnumValue>()->name(), "NotSet")
          << e.kID();
    }
  }
  const Table debit = TransactionReqData::doDebitData();
  for (const auto& [path, value] : {std::pair{"transactionType", "Sale"}, {"originalTransactionType", "NotSet"}}) {
    const Entry& e = *findEntry(debit, std::string("Transaction_Request_DoDebitRequest-") + path);
    EXPECT_EQ(e["data"].get<FieldList>()->size(), 47u) << path;
    EXPECT_STREQ(e["kValue"].get<EnumValue>()->name(), value) << path;
  }
}

TEST(TransactionTables, NamesThatTwoEntriesShareAreFoundByKIDAlone) {
  struct Shared {
    Table (*build)();
    const char* prefix;
    std::vector<std::string> names;
  };
  const Shared cases[] = {
      {&TransactionReqData::doDebitData, "Transaction_Request_DoDebitRequest-",
       {"giftTenderType", "invoiceNumber", "shiftId", "tableNumber", "guestNumber"}},
      {&TransactionReqData::doCashData, "Transaction_Request_DoCashRequest-",
       {"invoiceNumber", "shiftId", "tableNumber", "guestNumber"}},
  };
  for (const Shared& c : cases) {
    const Table table = c.build();
    for (const std::string& name : c.names) {
      std::vector<std::string> ids;
      for (const EntryPtr& e : table) {
        if (e->name() == name) ids.push_back(e->kID());
      }
      ASSERT_EQ(ids.size(), 2u) << c.prefix << name;
      EXPECT_EQ(ids[1], std::string(c.prefix) + "transactionBehavior_transactionPromptBitmap_" + name);
      for (const std::string& id : ids) {
        int found = 0;
        for (const EntryPtr& e : table) found += e->kID() == id ? 1 : 0;
        EXPECT_EQ(found, 1) << id;
      }
    }
  }
}

TEST(TransactionTables, TheDebitReplyTableIsTheCreditOneWithoutItsCardBlocks) {
  const std::string credit = describeWithout(
      TransactionRspData::doCreditData(),
      {"avsInformation", "commercialInformation", "motoECommerceInformation", "fleetCard", "payloadData",
       "cofInformation", "edcType", "dynamicCurrencyConversion"},
      "_DoCreditResponse-", "_DoDebitResponse-");
  EXPECT_EQ(describe(TransactionRspData::doDebitData()), credit);
}

}  // namespace
}  // namespace kestrio::poslink
