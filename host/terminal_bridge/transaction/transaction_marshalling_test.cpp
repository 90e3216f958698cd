// Requests into the library's objects and its responses back, read from what the
// simulated library's objects recorded.
#include <gtest/gtest.h>

#include "host/terminal_library/library_classes.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "poslink/transaction_command_converters.h"

namespace POSLinkTransaction {
namespace {

namespace terminal = kestrio::terminal;
using kestrio::host::ConverterObject;
using terminal::ComText;
using terminal::ObjectArray;
using terminal::PropertyValue;
using terminal::SimulatedObject;
using terminal::SimulatedTerminalLibrary;

// Converts one message as a command would and returns the simulated object behind the result. The
// cast gives null if the conversion gave null or an object of another kind, so the tests check for
// null before they look inside.
template <typename Converter>
std::shared_ptr<SimulatedObject> toCom(SimulatedTerminalLibrary& library, const typename Converter::Message& message) {
  ConverterObject<typename Converter::Message> converter;
  return std::dynamic_pointer_cast<SimulatedObject>(Converter::ToCom(library, converter, message));
}

// Lists the places in the order they were set, repeats included, so comparing the list also
// catches a changed order or a property set twice.
std::vector<int> placesPut(const SimulatedObject& object) {
  std::vector<int> places;
  for (const auto& put : object.puts()) places.push_back(put.place);
  return places;
}

// True only for a value that holds an object pointer which is null. A property that was never set
// reads as an empty PropertyValue and gives false.
bool isNullObject(const PropertyValue& v) {
  const auto* o = std::get_if<std::shared_ptr<terminal::LibraryObject>>(&v);
  return o != nullptr && *o == nullptr;
}

// Shows what a nearly empty request does to the library object: a record that is absent from the
// message is still set, as a null object, and only the two enumerations carry a value.
TEST(TransactionMarshalling, ASaleWithoutBlocksSetsTwoEnumerationsAndNineteenNullRecords) {
  SimulatedTerminalLibrary library;
  TransactionDoCreditRequest request;
  request.transactionType = TransactionTransactionType::Sale;
  request.originalTransactionType = TransactionTransactionType::NotSet;
  const auto object = toCom<DoCreditRequestConverter>(library, request);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->libraryClass().name, "POSLinkSemiIntegration.Transaction.DoCreditRequest");
  EXPECT_STREQ(object->libraryClass().iid, "{7566FA0A-C131-3D1C-A114-E2FA92DC7764}");
  // Places 1 to 22 without 12 make 21 puts, which the counts below split into 2 integers and 19
  // null records.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  EXPECT_EQ(placesPut(*object), expected);  // place 12 is never touched
  int integers = 0, nullRecords = 0;
  for (const auto& put : object->puts()) {
    if (std::holds_alternative<std::int32_t>(put.value)) ++integers;
    if (isNullObject(put.value)) ++nullRecords;
  }
  EXPECT_EQ(integers, 2);
  EXPECT_EQ(nullRecords, 19);
  // Enumerations travel as 32-bit integers: Sale is 2 here, and NotSet is 0 at place 21. NotSet is
  // a value that gets set, unlike an enumeration left absent.
  EXPECT_EQ(object->get(1), PropertyValue(std::int32_t{2}));
  EXPECT_EQ(object->get(21), PropertyValue(std::int32_t{0}));
}

// An enumeration that is absent from the message is not set at all. The cash, loyalty and debit
// requests leave transactionType out and their lists start at place 2, while the gift and card
// information requests give it and start at place 1.
TEST(TransactionMarshalling, EachCommandSetsOnlyItsOwnPlaces) {
  SimulatedTerminalLibrary library;
  struct Case {
    const char* name;
    std::shared_ptr<SimulatedObject> object;
    std::vector<int> places;
  };
  TransactionDoGiftRequest gift;
  gift.transactionType = TransactionTransactionType::Sale;
  gift.originalTransactionType = TransactionTransactionType::NotSet;
  TransactionDoCashRequest cashWithEmptyTaxes;
  // The list is present but has no items, which must stay distinct from the absent list of the
  // gift request.
  cashWithEmptyTaxes.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{};
  TransactionDoLoyaltyRequest loyalty;
  TransactionGetCardInformationRequest cardInformation;
  cardInformation.transactionType = TransactionTransactionType::Inquiry;
  cardInformation.enableCardUniqueIdentifier = TransactionEnableCardUniqueIdentifier::On;
  TransactionDoDebitRequest debit;
  const Case cases[] = {
      // the tax list is absent: not set; place 9 is the library's own
      {"Gift", toCom<DoGiftRequestConverter>(library, gift), {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15}},
      // no account place; an empty tax list is set as an array of none
      {"CashWithEmptyTaxes", toCom<DoCashRequestConverter>(library, cashWithEmptyTaxes),
       {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}},
      {"Loyalty", toCom<DoLoyaltyRequestConverter>(library, loyalty), {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
      {"CardInformation", toCom<GetCardInformationRequestConverter>(library, cardInformation), {1, 2, 3}},
      {"Debit", toCom<DoDebitRequestConverter>(library, debit), {2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 15, 16, 18}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.object, nullptr) << c.name;
    EXPECT_EQ(placesPut(*c.object), c.places) << c.name;
  }
  // These two checks pick their rows by index, so they depend on the order of `cases`: 1 is
  // CashWithEmptyTaxes and 3 is CardInformation.
  EXPECT_EQ(cases[1].object->get(11), PropertyValue(ObjectArray{}));
  // On travels as 2.
  EXPECT_EQ(cases[3].object->get(3), PropertyValue(std::int32_t{2}));
}

// The rules for absent values differ by kind: an absent text is set as the empty text and an
// absent record as a null object, while an absent flag, enumeration or list is not set. An absent
// item inside a list is dropped.
TEST(TransactionMarshalling, BlocksCarryTextsFlagsAndListsInPlaceOrder) {
  SimulatedTerminalLibrary library;
  TransactionDoCreditRequest request;
  request.cashierInformation = TransactionCashierRequest();
  // The message holds UTF-8 and the library takes UTF-16: these 8 bytes must arrive as 5 code
  // units.
  request.cashierInformation->clerkId = "Zo\xC3\xAB \xE6\x9D\x8E";  // "Zoë 李"
  request.transactionBehavior = TransactionTransactionBehaviorRequest();
  // The five arguments belong to places 1 to 5 in order, so the two absent ones leave places 2 and
  // 4 unset.
  request.transactionBehavior->entryMode = TransactionEntryModeBitmap(false, std::nullopt, true, std::nullopt, true);
  request.commercialInformation = TransactionCommercialRequest();
  TransactionLineItemDetail withTax;
  withTax.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{TransactionTaxDetail()};
  // Three items go in, with the absent one in the middle, so the check below also shows that the
  // item after a gap is kept.
  request.commercialInformation->lineItemDetails =
      std::vector<std::optional<TransactionLineItemDetail>>{withTax, std::nullopt, TransactionLineItemDetail()};
  const auto object = toCom<DoCreditRequestConverter>(library, request);
  ASSERT_NE(object, nullptr);

  const auto cashier = object->object("cashierInformation");
  ASSERT_NE(cashier, nullptr);
  EXPECT_EQ(cashier->value("clerkId"), PropertyValue(ComText(u"Zo\u00EB \u674E")));
  EXPECT_EQ(cashier->value("shiftId"), PropertyValue(ComText()));  // absent: the empty text
  // Only clerkId was given, yet there are three puts, because absent texts are set too.
  EXPECT_EQ(cashier->puts().size(), 3u);

  const auto behavior = object->object("transactionBehavior");
  ASSERT_NE(behavior, nullptr);
  EXPECT_TRUE(isNullObject(behavior->value("acceptedCardType")));
  const auto entryMode = behavior->object("entryMode");
  ASSERT_NE(entryMode, nullptr);
  // false as 0, true as 1, absent flags left alone
  EXPECT_EQ(placesPut(*entryMode), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(entryMode->get(1), PropertyValue(std::int32_t{0}));
  EXPECT_EQ(entryMode->get(3), PropertyValue(std::int32_t{1}));
  // absent enumerations keep the library's defaults; the fifteen places would otherwise all be set
  EXPECT_EQ(placesPut(*behavior), (std::vector<int>{3, 4, 5, 11, 13}));

  const auto commercial = object->object("commercialInformation");
  ASSERT_NE(commercial, nullptr);
  const PropertyValue items = commercial->value("lineItemDetails");
  // Checked first because std::get throws when the variant holds another type, which would end the
  // test without a clear message.
  ASSERT_TRUE(std::holds_alternative<ObjectArray>(items));
  const ObjectArray& lines = std::get<ObjectArray>(items);
  ASSERT_EQ(lines.size(), 2u);  // the absent item holds no record
  const auto first = std::dynamic_pointer_cast<SimulatedObject>(lines[0]);
  const auto second = std::dynamic_pointer_cast<SimulatedObject>(lines[1]);
  // Both casts must have succeeded before the objects are used below.
  ASSERT_TRUE(first && second);
  // The one tax detail has no field filled in, but it is present and so counts as an item.
  EXPECT_EQ(std::get<ObjectArray>(first->value("taxDetails")).size(), 1u);
  EXPECT_EQ(second->value("taxDetails"), PropertyValue());  // absent: never set
  EXPECT_EQ(commercial->value("taxDetails"), PropertyValue());
}

// Holds the simulated library to its own class table: createObject must make exactly the classes
// marked creatable and answer null for the others.
TEST(TransactionMarshalling, TheLibraryMakesEveryRequestClassAndNoOther) {
  SimulatedTerminalLibrary library;
  int creatable = 0;
  for (const terminal::LibraryClass& c : terminal::transactionLibraryClasses()) {
    const bool made = library.createObject(c.name) != nullptr;
    EXPECT_EQ(made, c.creatable) << c.name;
    creatable += made ? 1 : 0;
  }
  // The loop compares each class with its own flag, so a flag changed in the table would pass
  // there. The total of 39 catches it.
  EXPECT_EQ(creatable, 8 + 31);
  // Response classes cannot be created by name. The reading tests below get theirs from makeObject
  // instead.
  EXPECT_EQ(library.createObject("POSLinkSemiIntegration.Transaction.DoCreditResponse"), nullptr);
  // Switching a class off makes createObject return null for it, which lets a test play a library
  // that cannot make that class.
  library.setCreatable("POSLinkSemiIntegration.Util.TaxDetail", false);
  EXPECT_EQ(library.createObject("POSLinkSemiIntegration.Util.TaxDetail"), nullptr);
}

// Reads a response on which nothing was set. Texts come back present and empty and the transaction
// type as NotSet, while the remaining fields stay absent.
TEST(TransactionReading, NullGettersGivePresentEmptyTextsAndAbsentBlocks) {
  SimulatedTerminalLibrary library;
  const auto response = library.makeObject("POSLinkSemiIntegration.Transaction.DoCreditResponse");
  ConverterObject<TransactionDoCreditResponse> converter;
  const TransactionDoCreditResponse* read = DoCreditResponseConverter::FromCom(converter, response);
  ASSERT_NE(read, nullptr);
  TransactionDoCreditResponse expected;
  expected.responseCode = "";
  expected.responseMessage = "";
  expected.payloadData = "";
  expected.edcType = "";
  expected.transactionType = TransactionTransactionType::NotSet;
  // Comparing whole records also covers the fields not named above: a block that came back present
  // but empty would fail here.
  EXPECT_EQ(*read, expected);

  ConverterObject<TransactionDoCreditResponse> none;
  // Without a response object there is no record at all, not one filled with defaults.
  EXPECT_EQ(DoCreditResponseConverter::FromCom(none, nullptr), nullptr);
}

// Reads two responses that hold arrays with gaps, an array of none, a nested record and an
// enumeration value out of range.
TEST(TransactionReading, ArraysSkipNullItemsAndEmptyArraysStayPresent) {
  SimulatedTerminalLibrary library;
  const auto response = library.makeObject("POSLinkSemiIntegration.Transaction.DoCashResponse");
  const auto tax = [&](const char16_t* amount) {
    auto t = library.makeObject("POSLinkSemiIntegration.Util.TaxDetail");
    t->set("taxAmount", ComText(amount));
    return t;
  };
  // Of these three items, the null one is skipped and the others keep their order, so the read
  // list is "1", "3".
  response->set("taxDetails", ObjectArray{tax(u"1"), nullptr, tax(u"3")});
  response->set("responseMessage", ComText(u"caf\u00E9"));
  response->set("transactionType", std::int32_t{47});  // past the list: it could not travel
  auto vas = library.makeObject("POSLinkSemiIntegration.Util.VasResponse");
  // Arrays of text follow the same rule: the missing entry is dropped and only "second" remains.
  vas->set("vasData", terminal::TextArray{std::nullopt, ComText(u"second")});
  auto debit = library.makeObject("POSLinkSemiIntegration.Transaction.DoDebitResponse");
  // The pointer is converted to the base class because that is the type in which a PropertyValue
  // holds an object.
  debit->set("vasInformation", std::shared_ptr<terminal::LibraryObject>(vas));
  debit->set("taxDetails", ObjectArray{});
  debit->set("transactionType", std::int32_t{2});

  ConverterObject<TransactionDoCashResponse> cash;
  const TransactionDoCashResponse* read = DoCashResponseConverter::FromCom(cash, response);
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->taxDetails.has_value());
  // Asserted before the items are indexed, since a shorter list would be read past its end.
  ASSERT_EQ(read->taxDetails->size(), 2u);
  EXPECT_EQ((*read->taxDetails)[0]->taxAmount, "1");
  EXPECT_EQ((*read->taxDetails)[1]->taxAmount, "3");
  // The single UTF-16 unit 00E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(read->responseMessage, "caf\xC3\xA9");
  // An unknown number reads as absent and not as NotSet, and the rest of the response is still
  // read. The debit response's 2 is in range and reads as Sale.
  EXPECT_FALSE(read->transactionType.has_value());

  ConverterObject<TransactionDoDebitResponse> debitConverter;
  const TransactionDoDebitResponse* debitRead = DoDebitResponseConverter::FromCom(debitConverter, debit);
  ASSERT_NE(debitRead, nullptr);
  EXPECT_EQ(debitRead->transactionType, TransactionTransactionType::Sale);
  ASSERT_TRUE(debitRead->taxDetails.has_value());
  // An array of none is a present, empty list, whereas the array that was never set in the last
  // read below gives an absent one.
  EXPECT_TRUE(debitRead->taxDetails->empty());
  ASSERT_TRUE(debitRead->vasInformation && debitRead->vasInformation->vasData);
  EXPECT_EQ(*debitRead->vasInformation->vasData, std::vector<std::optional<std::string>>{"second"});

  // A second read through the same converter keeps nothing of the first.
  const auto bare = library.makeObject("POSLinkSemiIntegration.Transaction.DoCashResponse");
  // `cash` still comes from the first read, which found two tax details. The bare response sets
  // none, so any left over would show here.
  const TransactionDoCashResponse* again = DoCashResponseConverter::FromCom(cash, bare);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->taxDetails.has_value());
}

}  // namespace
}  // namespace POSLinkTransaction
