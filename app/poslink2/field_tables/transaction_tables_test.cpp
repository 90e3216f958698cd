// The Transaction tables beyond credit as built: one row per table (size, kinds,
// digits-only cells, levels, what the console lists as installed, first and last
// kID), and the blocks the tables share with one another.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

// A missing value and a value that is not a bool both count as not true.
bool isTrue(const FieldValue& v) { return v.get<bool>() != nullptr && *v.get<bool>(); }

// Expected figures for one table. They depend on one another: `kinds` and `levels` each add up to
// `entries`, so a new entry changes all three. For the debit request, 27 + 67 + 17 + 51 + 3 and 17
// + 97 + 51 both make 165.
struct WholeTable {
  const char* name;
  Table (*build)();
  std::size_t entries;
  // Keys are the exact texts dataItemTypeName returns. The maps are compared whole, so a kind that
  // doesn't occur must be left out rather than listed with 0.
  std::map<std::string, int> kinds;
  int digits;
  std::map<std::int64_t, int> levels;
  int shown;  // listed by the console as installed
  const char* first;
  const char* last;
  int kIDs;     // of entries, menu options and row-template cells (with their options)
  int menuIDs;  // every kID and kMenuID distinct
};

// Two tests loop over these rows, so a table added here gets both checks. In each row `menuIDs`
// equals the count of "Menu" entries, and in the reply tables every entry is shown and none is
// digits only.
const WholeTable kTables[] = {
    {"DebitRequest", &TransactionReqData::doDebitData, 165,
     {{"Menu", 27}, {"CellInput", 67}, {"Group", 17}, {"Boolen", 51}, {"ModelList", 3}}, 35,
     {{1, 17}, {2, 97}, {3, 51}}, 119, "TransactionCommand", "Transaction_Request_DoDebitRequest-fsaData_forceFsa",
     436, 27},
    {"DebitResponse", &TransactionRspData::doDebitData, 173,
     {{"CellInput", 137}, {"Group", 15}, {"Menu", 19}, {"StringList", 1}, {"ModelList", 1}}, 0,
     {{1, 18}, {2, 130}, {3, 25}}, 173, "Transaction_Response_DoDebitResponse-responseCode",
     "Transaction_Response_DoDebitResponse-fpsInformation_fpsReceipt", 420, 19},
    {"CashRequest", &TransactionReqData::doCashData, 125,
     {{"Menu", 17}, {"CellInput", 42}, {"Group", 14}, {"Boolen", 51}, {"ModelList", 1}}, 17,
     {{1, 14}, {2, 60}, {3, 51}}, 101, "TransactionCommand",
     "Transaction_Request_DoCashRequest-originalTransactionType", 303, 17},
    {"CashResponse", &TransactionRspData::doCashData, 112,
     {{"CellInput", 93}, {"Group", 11}, {"Menu", 7}, {"ModelList", 1}}, 0, {{1, 14}, {2, 73}, {3, 25}}, 112,
     "Transaction_Response_DoCashResponse-responseCode",
     "Transaction_Response_DoCashResponse-transactionBehavior_userLanguageStatus", 252, 7},
    {"CardInformationRequest", &TransactionReqData::getCardInformationData, 12,
     {{"Menu", 3}, {"Group", 1}, {"CellInput", 8}}, 8, {{1, 4}, {2, 8}}, 12, "TransactionCommand",
     "Transaction_Request_GetCardInformationRequest-enableCardUniqueIdentifier", 70, 3},
    {"CardInformationResponse", &TransactionRspData::getCardInformationData, 53,
     {{"CellInput", 41}, {"Group", 2}, {"Menu", 9}, {"ModelList", 1}}, 0, {{1, 6}, {2, 47}}, 53,
     "Transaction_Response_GetCardInformationResponse-responseCode",
     "Transaction_Response_GetCardInformationResponse-cardUniqueIdentifier", 135, 9},
    {"GiftRequest", &TransactionReqData::doGiftData, 144,
     {{"Menu", 23}, {"CellInput", 54}, {"Group", 15}, {"Boolen", 51}, {"ModelList", 1}}, 22,
     {{1, 15}, {2, 78}, {3, 51}}, 120, "TransactionCommand", "Transaction_Request_DoGiftRequest-originalTransactionType",
     380, 23},
    {"EbtRequest", &TransactionReqData::doEbtData, 147,
     {{"Menu", 23}, {"CellInput", 55}, {"Group", 16}, {"Boolen", 51}, {"ModelList", 2}}, 23,
     {{1, 16}, {2, 80}, {3, 51}}, 101, "TransactionCommand",
     "Transaction_Request_DoEbtRequest-ewicInformation_ewicDiscountAmount", 387, 23},
    {"GiftResponse", &TransactionRspData::doGiftData, 138,
     {{"CellInput", 109}, {"Group", 12}, {"Menu", 16}, {"ModelList", 1}}, 0, {{1, 15}, {2, 98}, {3, 25}}, 138,
     "Transaction_Response_DoGiftResponse-responseCode",
     "Transaction_Response_DoGiftResponse-transactionBehavior_userLanguageStatus", 355, 16},
    {"EbtResponse", &TransactionRspData::doEbtData, 142,
     {{"CellInput", 110}, {"Group", 13}, {"Menu", 16}, {"ModelList", 3}}, 0, {{1, 16}, {2, 101}, {3, 25}}, 142,
     "Transaction_Response_DoEbtResponse-responseCode",
     "Transaction_Response_DoEbtResponse-ewicInformation_earliestBenefitExpiryDate", 372, 16},
    {"LoyaltyRequest", &TransactionReqData::doLoyaltyData, 143,
     {{"Menu", 23}, {"CellInput", 54}, {"Group", 15}, {"Boolen", 51}}, 22, {{1, 14}, {2, 78}, {3, 51}}, 119,
     "TransactionCommand", "Transaction_Request_DoLoyaltyRequest-originalTransactionType", 357, 23},
    {"QrPaymentRequest", &TransactionReqData::doQrPaymentData, 52,
     {{"Menu", 4}, {"Group", 5}, {"CellInput", 41}, {"ModelList", 2}}, 18, {{1, 7}, {2, 45}}, 52, "TransactionCommand",
     "Transaction_Request_DoQrPaymentRequest-hostTraceInformation_originalBatchNumber", 168, 4},
    {"LoyaltyResponse", &TransactionRspData::doLoyaltyData, 137, {{"CellInput", 109}, {"Group", 12}, {"Menu", 16}}, 0,
     {{1, 14}, {2, 98}, {3, 25}}, 137, "Transaction_Response_DoLoyaltyResponse-responseCode",
     "Transaction_Response_DoLoyaltyResponse-transactionBehavior_userLanguageStatus", 332, 16},
    {"QrPaymentResponse", &TransactionRspData::doQrPaymentData, 120,
     {{"CellInput", 99}, {"Group", 12}, {"Menu", 8}, {"ModelList", 1}}, 0, {{1, 15}, {2, 80}, {3, 25}}, 120,
     "Transaction_Response_DoQrPaymentResponse-responseCode",
     "Transaction_Response_DoQrPaymentResponse-transactionBehavior_userLanguageStatus", 263, 8},
};

// Each request table against its reference file under test/reference/, entry by entry.
TEST(TransactionTables, RequestTablesMatchTheirReferencesEntryByEntry) {
  const struct {
    Table (*build)();
    const char* file;
    const char* prefix;
  } tables[] = {
      {&TransactionReqData::doDebitData, "debit_request.txt", "Transaction_Request_DoDebitRequest-"},
      {&TransactionReqData::doCashData, "cash_request.txt", "Transaction_Request_DoCashRequest-"},
      {&TransactionReqData::getCardInformationData, "card_information_request.txt",
       "Transaction_Request_GetCardInformationRequest-"},
      {&TransactionReqData::doGiftData, "gift_request.txt", "Transaction_Request_DoGiftRequest-"},
      {&TransactionReqData::doLoyaltyData, "loyalty_request.txt", "Transaction_Request_DoLoyaltyRequest-"},
      {&TransactionReqData::doQrPaymentData, "qr_payment_request.txt", "Transaction_Request_DoQrPaymentRequest-"},
      {&TransactionReqData::doEbtData, "ebt_request.txt", "Transaction_Request_DoEbtRequest-"},
  };
  // referenceMismatches returns one line per difference, so comparing it with an empty text makes
  // a failure print exactly the columns that differ.
  for (const auto& t : tables) EXPECT_EQ(referenceMismatches(t.build(), t.file, t.prefix), "") << t.file;
}

// Each table has its own non-fatal check, so a mismatch in one still lets the others report
// theirs.
TEST(TransactionTables, ReplyTablesMatchTheirReferencesEntryByEntry) {
  EXPECT_EQ(referenceMismatches(TransactionRspData::doDebitData(), "debit_response.txt",
                                "Transaction_Response_DoDebitResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::doGiftData(), "gift_response.txt",
                                "Transaction_Response_DoGiftResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::doEbtData(), "ebt_response.txt",
                                "Transaction_Response_DoEbtResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::doLoyaltyData(), "loyalty_response.txt",
                                "Transaction_Response_DoLoyaltyResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::doQrPaymentData(), "qr_payment_response.txt",
                                "Transaction_Response_DoQrPaymentResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::doCashData(), "cash_response.txt",
                                "Transaction_Response_DoCashResponse-"),
            "");
  EXPECT_EQ(referenceMismatches(TransactionRspData::getCardInformationData(), "card_information_response.txt",
                                "Transaction_Response_GetCardInformationResponse-"),
            "");
}

TEST(TransactionTables, EachTableHasItsEntriesKindsLevelsAndEnds) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    // ASSERT leaves the whole test, not just this round: after a wrong size the remaining rows of
    // kTables go unchecked. It also keeps front() and back() below from being called on an empty
    // table.
    ASSERT_EQ(table.size(), t.entries);
    std::map<std::string, int> kinds;
    std::map<std::int64_t, int> levels;
    std::vector<std::string> kIDs, menuIDs;
    int digits = 0, shown = 0;
    for (const EntryPtr& e : table) {
      // Takes for granted that each entry has a type; the pointer is not checked.
      ++kinds[dataItemTypeName(*e->type())];
      ++levels[e->level()];
      // Collects more than the entries themselves: the cash request has 125 entries but 303 kIDs,
      // the rest being menu options and row-template cells.
      collectIds(*e, kIDs);
      if (const auto* m = (*e)["kMenuID"].get<std::string>()) menuIDs.push_back(*m);
      // Only attribute 1 counts as digits only; 2 marks free text, and cells without the attribute
      // are passed over.
      if (const auto* a = (*e)["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
      if (isTrue((*e)["kShow"])) ++shown;
    }
    EXPECT_EQ(kinds, t.kinds);
    EXPECT_EQ(levels, t.levels);
    EXPECT_EQ(digits, t.digits);
    EXPECT_EQ(shown, t.shown);
    EXPECT_EQ(table.front()->kID(), t.first);
    EXPECT_EQ(table.back()->kID(), t.last);
    EXPECT_EQ(kIDs.size(), static_cast<std::size_t>(t.kIDs));
    EXPECT_EQ(menuIDs.size(), static_cast<std::size_t>(t.menuIDs));
    // Puts both lists into one set, so a repeat within either list or between the two makes the
    // set smaller than the sum. For the debit request it must hold 436 + 27 = 463 texts.
    std::set<std::string> distinct(kIDs.begin(), kIDs.end());
    distinct.insert(menuIDs.begin(), menuIDs.end());
    EXPECT_EQ(distinct.size(), kIDs.size() + menuIDs.size());
  }
}

// Compares the number of options with the enumeration's own count, so a value added to an
// enumeration fails here until the menus offer it as well.
TEST(TransactionTables, EveryMenuOffersItsWholeEnumerationNotSetFirst) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    // Index 0 is skipped for reply tables too, where it is the responseCode entry.
    for (std::size_t i = 1; i < table.size(); ++i) {  // the command entry offers commands
      const Entry& e = *table[i];
      if (*e.type() != DataItemType::Menu) continue;
      const EnumValue* value = e["kValue"].get<EnumValue>();
      // The next lines read the enumeration through this pointer, so a menu without a value has to
      // stop the test here.
      ASSERT_NE(value, nullptr) << e.kID();
      const FieldList& options = *e["data"].get<FieldList>();
      EXPECT_EQ(options.size(), value->enumeration->count) << e.kID();
      EXPECT_STREQ((*options.front().get<EntryPtr>())->operator[]("data").get<EnumValue>()->name(), "NotSet")
          << e.kID();
    }
  }
  // NotSet being the first option doesn't make it the default: these two debit menus both list 47
  // options, yet one starts on Sale and the other on NotSet.
  const Table debit = TransactionReqData::doDebitData();
  for (const auto& [path, value] : {std::pair{"transactionType", "Sale"}, {"originalTransactionType", "NotSet"}}) {
    const Entry& e = *findEntry(debit, std::string("Transaction_Request_DoDebitRequest-") + path);
    EXPECT_EQ(e["data"].get<FieldList>()->size(), 47u) << path;
    EXPECT_STREQ(e["kValue"].get<EnumValue>()->name(), value) << path;
  }
}

// For each listed name the table holds exactly two entries, the second in table order being the
// prompt flag in transactionPromptBitmap. Code that looks an entry up by name can't tell the two
// apart, so the kID has to be unique.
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
        // Counts matches by hand because findEntry returns a single entry and would not reveal a
        // second one with the same kID.
        for (const EntryPtr& e : table) found += e->kID() == id ? 1 : 0;
        EXPECT_EQ(found, 1) << id;
      }
    }
  }
}

TEST(TransactionTables, TheDebitReplyTableIsTheCreditOneWithoutItsCardBlocks) {
  // Leaves out eight blocks of the credit reply and renames the message in every kID. The texts
  // then match only if the remaining entries agree in all their keys and also stand in the same
  // order.
  const std::string credit = describeWithout(
      TransactionRspData::doCreditData(),
      {"avsInformation", "commercialInformation", "motoECommerceInformation", "fleetCard", "payloadData",
       "cofInformation", "edcType", "dynamicCurrencyConversion"},
      "_DoCreditResponse-", "_DoDebitResponse-");
  EXPECT_EQ(describe(TransactionRspData::doDebitData()), credit);
}

// The gift request table with its accepted card types switched off, as the console
// switches them.
Table giftWithCardsOff() {
  // Changes only the table built here, so other callers of doGiftData are unaffected. The kID must
  // exist, since the result of findEntry is dereferenced at once. The debit and EBT tables are
  // compared with this variant, the cash table with the gift table as built.
  Table gift = TransactionReqData::doGiftData();
  switchBitmap(gift, *findEntry(gift, "Transaction_Request_DoGiftRequest-transactionBehavior_acceptedCardType"), false);
  return gift;
}

// Returns the table's size when no entry has the kID, so a missing entry gives an index past the
// end rather than an error.
std::size_t indexOf(const Table& table, const std::string& kID) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i]->kID() == kID) return i;
  }
  return table.size();
}

// Each table, once its own blocks are removed and its message is renamed to the gift request's,
// must describe exactly like the gift table. A change to a block they share therefore has to reach
// all of them.
TEST(TransactionTables, RequestTablesShareTheGiftTablesBlocks) {
  struct Case {
    const char* name;
    Table table;
    const char* message;
    std::vector<std::string> own;  // blocks the gift table lacks
    Table gift;
  };
  const Case cases[] = {
      {"Cash", TransactionReqData::doCashData(), "_DoCashRequest-", {}, TransactionReqData::doGiftData()},
      {"Debit", TransactionReqData::doDebitData(), "_DoDebitRequest-", {"lodging", "fsaData"}, giftWithCardsOff()},
      {"Ebt", TransactionReqData::doEbtData(), "_DoEbtRequest-", {"ewicInformation"}, giftWithCardsOff()},
  };
  for (const Case& c : cases) {
    // The cash request has no accountInformation block, so for that case alone it is taken out of
    // the gift side.
    const std::vector<std::string> giftOnly = std::string(c.name) == "Cash"
                                                  ? std::vector<std::string>{"accountInformation"}
                                                  : std::vector<std::string>{};
    // Only the left side is renamed, for example "_DoCashRequest-" to "_DoGiftRequest-"; the empty
    // texts on the right leave the gift table's description as it is.
    EXPECT_EQ(describeWithout(c.table, c.own, c.message, "_DoGiftRequest-"), describeWithout(c.gift, giftOnly, "", ""))
        << c.name;
  }
  // Where the debit and EBT tables' own blocks stand.
  const Table debit = TransactionReqData::doDebitData();
  // A missing block can't pass by accident: indexOf would return 165 for an absent lodging, which
  // would need multiMerchantName at 164, and that place belongs to the last fsaData entry.
  EXPECT_EQ(indexOf(debit, "Transaction_Request_DoDebitRequest-lodging"),
            indexOf(debit, "Transaction_Request_DoDebitRequest-multiMerchant_multiMerchantName") + 1);
  // The debit request has 165 entries, so this is index 155: the fsaData group followed by the
  // nine entries that end the table.
  EXPECT_EQ(debit[debit.size() - 10]->kID(), "Transaction_Request_DoDebitRequest-fsaData");
  const Table ebt = TransactionReqData::doEbtData();
  // The EBT request has 147 entries, so its own block is the last three: the group at 144, the
  // item list at 145 and the discount amount at 146.
  EXPECT_EQ(ebt[144]->kID(), "Transaction_Request_DoEbtRequest-ewicInformation");
  const Entry& items = *ebt[145];
  EXPECT_EQ(*items["kClass"].get<std::string>(), "EwicData");
  std::vector<std::string> columns;
  for (const FieldValue& cell : *items["kValue"].get<FieldList>()) columns.push_back((*cell.get<EntryPtr>())->name());
  EXPECT_EQ(columns, (std::vector<std::string>{"upcPluInd", "upcPluData", "upcPrice", "upcQty"}));
  EXPECT_EQ((*ebt[146])["kTextAttribute"], FieldValue(1));
}

TEST(TransactionTables, ReplyTablesShareTheirBlocks) {
  // The reply tables form a chain, each checked against the one before. The sizes show what each
  // block adds: debit has 173 entries and gift 138, so the three blocks dropped here make up 35.
  EXPECT_EQ(describe(TransactionRspData::doGiftData()),
            describeWithout(TransactionRspData::doDebitData(), {"paymentEmvTag", "vasInformation", "fpsInformation"},
                            "_DoDebitResponse-", "_DoGiftResponse-"));
  // The cash reply has 112 entries against 138 for gift, so accountInformation accounts for 26.
  EXPECT_EQ(describe(TransactionRspData::doCashData()),
            describeWithout(TransactionRspData::doGiftData(), {"accountInformation"}, "_DoGiftResponse-",
                            "_DoCashResponse-"));
  // The EBT reply has four entries more than gift: the ewicInformation group, its two lists and
  // the earliest expiry date.
  EXPECT_EQ(describeWithout(TransactionRspData::doEbtData(), {"ewicInformation"}, "_DoEbtResponse-",
                            "_DoGiftResponse-"),
            describe(TransactionRspData::doGiftData()));
  // The EWIC record's lists and their columns.
  const Table ebt = TransactionRspData::doEbtData();
  const std::string prefix = "Transaction_Response_DoEbtResponse-ewicInformation_";
  const Entry& balance = *findEntry(ebt, prefix + "ewicBalance");
  const Entry& detail = *findEntry(ebt, prefix + "ewicDetail");
  EXPECT_EQ(*balance["kClass"].get<std::string>(), "EwicBalance");
  EXPECT_EQ(*detail["kClass"].get<std::string>(), "EwicDetail");
  EXPECT_EQ(balance["kValue"].get<FieldList>()->size(), 3u);
  const FieldList& columns = *detail["kValue"].get<FieldList>();
  ASSERT_EQ(columns.size(), 7u);
  // The first column is itself a menu inside the row template, so its kID extends that of the list
  // and its options are held in "data" like those of a menu in the table.
  const Entry& indicator = **columns[0].get<EntryPtr>();
  EXPECT_EQ(*indicator.type(), DataItemType::Menu);
  EXPECT_EQ(indicator.kID(), prefix + "ewicDetail_upcPluInd");
  std::vector<std::string> options;
  for (const FieldValue& o : *indicator["data"].get<FieldList>())
    options.push_back((*o.get<EntryPtr>())->operator[]("data").get<EnumValue>()->name());
  EXPECT_EQ(options, (std::vector<std::string>{"NotSet", "UpcData", "PluData"}));
}

TEST(TransactionTables, TheLoyaltyTablesMirrorTheCreditRequestAndTheGiftReply) {
  // Every loyalty request entry stands in the credit request table, alike and in
  // the same relative order.
  const Table loyalty = TransactionReqData::doLoyaltyData();
  const Table credit = TransactionReqData::doCreditData();
  // Only moves forward: each search starts behind the last match, so a loyalty entry whose credit
  // twin stands earlier finds nothing and fails. Credit entries without a loyalty twin are stepped
  // over.
  std::size_t from = 0;
  for (const EntryPtr& e : loyalty) {
    std::string kID = e->kID();
    // 18 is the length of "_DoLoyaltyRequest-" and must change with that text. The command entry's
    // kID doesn't contain it and is looked up unchanged.
    if (const auto at = kID.find("_DoLoyaltyRequest-"); at != std::string::npos)
      kID.replace(at, 18, "_DoCreditRequest-");
    std::size_t i = from;
    while (i < credit.size() && credit[i]->kID() != kID) ++i;
    ASSERT_LT(i, credit.size()) << kID << " not after the last entry matched";
    std::string mine = describe(*e);
    // The description repeats the message name in the kIDs of menu options, so every occurrence
    // has to be replaced. The new text doesn't contain the old one, which lets the loop end
    // although it searches from the start each time.
    for (std::size_t at = mine.find("_DoLoyaltyRequest-"); at != std::string::npos; at = mine.find("_DoLoyaltyRequest-"))
      mine.replace(at, 18, "_DoCreditRequest-");
    EXPECT_EQ(mine, describe(*credit[i]));
    from = i + 1;
  }
  // The gift reply has 138 entries and the loyalty reply 137: the single taxDetails entry is the
  // whole difference.
  EXPECT_EQ(describe(TransactionRspData::doLoyaltyData()),
            describeWithout(TransactionRspData::doGiftData(), {"taxDetails"}, "_DoGiftResponse-",
                            "_DoLoyaltyResponse-"));

  // Flags 52 to 73 and 80 to 84 shown and true, 75 to 78 and 93 to 112 hidden and false.
  for (std::size_t n = 52; n <= 112; ++n) {
    // n counts from one, so the entry sits at n - 1. Of the 61 positions walked, ten are not flags
    // (74, 79 and 85 to 92) and are skipped.
    const Entry& e = *loyalty[n - 1];
    if (*e.type() != DataItemType::Boolen) continue;
    // This gives 22 + 5 = 27 flags on and 4 + 20 = 24 off. The 143 entries less the 24 hidden ones
    // make the 119 shown in the table's row of kTables.
    const bool on = n <= 73 || (n >= 80 && n <= 84);
    EXPECT_EQ(e["kShow"], FieldValue(on)) << n;
    EXPECT_EQ(e["kValue"], FieldValue(on)) << n;
  }
  const Table reply = TransactionRspData::doLoyaltyData();
  // The fixed indexes pin the end of the hostInformation block: 46 is still at level 3, 47 is back
  // at level 2, and transactionType follows directly at 48. An entry added earlier in the reply
  // shifts all three.
  const Entry& type = *reply[48];
  EXPECT_EQ(type.kID(), "Transaction_Response_DoLoyaltyResponse-transactionType");
  const FieldList& options = *type["data"].get<FieldList>();
  ASSERT_EQ(options.size(), 47u);
  EXPECT_EQ((*options.front().get<EntryPtr>())->kID(), "Transaction_Response_DoLoyaltyResponse-transactionType_NotSet");
  EXPECT_EQ((*options.back().get<EntryPtr>())->kID(), "Transaction_Response_DoLoyaltyResponse-transactionType_Reversal");
  EXPECT_EQ(reply[47]->kID(), "Transaction_Response_DoLoyaltyResponse-hostInformation_paymentMethod");
  EXPECT_EQ(reply[47]->level(), 2);
  EXPECT_EQ(reply[46]->level(), 3);
}

// Follows a list nested in another list's row template. The inner list is the tenth of eleven
// columns, and its cells carry both list names in their kIDs, as in
// "..._lineItemDetails_taxDetails_taxType".
TEST(TransactionTables, TheQrLineItemsCarryTheirOwnTaxColumns) {
  const Table table = TransactionReqData::doQrPaymentData();
  const std::string lines = "Transaction_Request_DoQrPaymentRequest-commercialInformation_lineItemDetails";
  const Entry& items = *findEntry(table, lines);
  EXPECT_EQ(*items["kClass"].get<std::string>(), "LineItemDetail");
  const FieldList& columns = *items["kValue"].get<FieldList>();
  ASSERT_EQ(columns.size(), 11u);
  const Entry& taxes = **columns[9].get<EntryPtr>();
  EXPECT_EQ(*taxes.type(), DataItemType::ModelList);
  EXPECT_EQ(taxes.kID(), lines + "_taxDetails");
  const FieldList& taxColumns = *taxes["kValue"].get<FieldList>();
  ASSERT_EQ(taxColumns.size(), 7u);
  EXPECT_EQ((*taxColumns[0].get<EntryPtr>())->kID(), lines + "_taxDetails_taxType");
  EXPECT_EQ((**columns[10].get<EntryPtr>()).name(), "lineItemTotal");
  // This table has no bitmap groups, in line with its row in kTables, which lists no "Boolen"
  // entries. Only the table's own entries are checked here, not the template cells.
  for (const EntryPtr& e : table) EXPECT_FALSE(e->has("kBitmapEnable")) << e->kID();
}

}  // namespace
}  // namespace kestrio::poslink
