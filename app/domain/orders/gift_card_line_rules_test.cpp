/*
 * Checks the pad keys, the reading of amounts, the built line and the search for a card across an
 * order's tickets. Key tests replay whole sequences through typeKeys, since what a key does
 * depends on the text before it.
 */
#include "app/domain/orders/gift_card_line_rules.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using namespace gift_card_rules;

// Takes the append function as a pointer, so the amount pad and the card pad share it; typing
// starts from an empty text.
QString typeKeys(QString (*append)(const QString&, const QString&), const QStringList& keys) {
  QString text;
  for (const QString& k : keys) text = append(text, k);
  return text;
}

TEST(GiftCardKeys, AmountsTakeOnePointAndTwoDecimalsAndCardsNoPoint) {
  struct Case {
    const char* name;
    QStringList keys;
    const char* amount;
  };
  // In "1.5.2" only the second point is dropped, and the 2 becomes the second decimal. In the last
  // case the eighth 9 is ignored, yet the point and two decimals still follow.
  const Case cases[] = {
      {"a third decimal is ignored", {"1", "2", ".", "5", "0", "7"}, "12.50"},
      {"a second point is ignored", {"1", ".", "5", ".", "2"}, "1.52"},
      {"a point first", {".", "5"}, ".5"},
      {"whole dollars", {"2", "0", "0"}, "200"},
      {"an eighth whole digit is ignored", {"9", "9", "9", "9", "9", "9", "9", "9", ".", "9", "9"}, "9999999.99"},
  };
  for (const Case& c : cases) EXPECT_EQ(typeKeys(appendAmountKey, c.keys).toStdString(), c.amount) << c.name;
  EXPECT_EQ(typeKeys(appendCardKey, {"4", ".", "2"}), "42");
}

TEST(GiftCardKeys, AnAmountMustReadAboveZero) {
  // "12." and ".5" are texts the pad can produce and read as numbers. 9999999.99 is the highest
  // amount accepted; "1e30" is a valid number but above it.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12.50", 12.5}, {"12.", 12.0}, {".5", 0.5}, {"0", std::nullopt}, {".", std::nullopt}, {"", std::nullopt},
      {"0.00", std::nullopt}, {"9999999.99", 9999999.99}, {"10000000", std::nullopt}, {"1e30", std::nullopt}};
  for (const auto& [text, amount] : cases) EXPECT_EQ(amountOf(text), amount) << text;
}

TEST(GiftCardLine, HoldsMoneyAndCountsAsNumbers) {
  const Json line = giftCardLine("6001", 25.5, true, 1700000000123456);
  const Json expected = Json::parse(R"({"id": "giftcard-1700000000123456", "kind": "GIFTCARD",
    "name": "GC-6001 Reload", "lan": "GC-6001 Reload", "count": 1, "qty": 1, "unit_price": 25.5, "price": 25.5,
    "tax": 0, "mods": [], "gc_card_number": "6001", "gc_amount": 25.5, "gc_is_reload": true, "gc_fulfilled": false})");
  EXPECT_EQ(line.dump(), expected.dump());  // the keys in this order
  EXPECT_EQ(giftCardLine("7", 5, false, 1)["name"], "GC-7 New");
}

TEST(GiftCardLine, TheSameCardOnAnyTicketIsFound) {
  // 111 has its kind in small letters, 222 lies in a split, 333 is on a line of another kind, and
  // 444 is nowhere. 555 and 666 are on voided lines, one on the master and one in a split, so they
  // count as free, while 777 is placed and found. The second split has no "details" and must
  // simply be passed over.
  const Json order = Json::parse(R"({
    "data": {"details": [{"kind": "giftcard", "gc_card_number": "111"}, {"kind": "ITEM", "gc_card_number": "333"},
                         {"kind": "GIFTCARD", "gc_card_number": "555", "status": "void"},
                         {"kind": "GIFTCARD", "gc_card_number": "777", "status": "PLACED"}]},
    "splits": [{"data": {"details": [{"kind": "GIFTCARD", "gc_card_number": "222"},
                                     {"kind": "GIFTCARD", "gc_card_number": "666", "status": "TO_VOID"}]}},
               {"data": {}}]})");
  const std::pair<const char*, bool> cases[] = {{"111", true},  {"222", true},  {"333", false}, {"444", false},
                                                {"555", false}, {"666", false}, {"777", true}};
  for (const auto& [number, found] : cases) EXPECT_EQ(holdsCard(order, number), found) << number;
}

}  // namespace
}  // namespace kestrio
