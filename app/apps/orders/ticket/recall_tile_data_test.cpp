/*
 * Checks the order summary and the texts and colours derived from it. The first test compares a
 * whole summary, so a change in any field shows up; the second runs a table of small orders that
 * isolate one rule each. The last two cover an order priced by the fixture, labels, times, state
 * colours and languages. The tests share no state and can run in any order.
 */
#include "app/apps/orders/ticket/recall_tile_data.h"

#include <gtest/gtest.h>

#include "app/domain/orders/test/order_fixture.h"

namespace kestrio {
namespace {

// With no `facts` at all, the values must come from the order's own keys. Both `uuid` and `id` are
// given, so the expected "u-1" also proves which of them goes first.
TEST(RecallTileData, OrderWithoutFacts) {
  const Json order{{"uuid", "u-1"},     {"id", "id-1"},        {"kind", "togo"},      {"status", "PENDING"},
                   {"grand_total", 12.5}, {"daily_seq", 7},     {"server", "Ann"},     {"source", "pos"},
                   {"kh_provider", "UE"}, {"service_time", "2026-01-05 18:30:00"},    {"service_kind", "LATER"},
                   {"created_at", "2026-01-05 00:05:00"},        {"attention", true},   {"is_conflict", true},
                   {"splits", Json::array({Json::object(), Json::object()})}};
  const RecallTileData d = tileFromOrder(order);
  // The comparison covers every field, so those not set below are expected at their defaults: paid
  // and receipted stay false and the address stays empty.
  RecallTileData expected;
  expected.order_id = "u-1";
  expected.kind = "togo";
  expected.status = "PENDING";
  expected.grand_total = "12.50";
  expected.daily_seq = "7";
  expected.server_name = "Ann";
  // No split_count is given, so the 2 is the length of `splits`.
  expected.split_count = 2;
  expected.is_conflict = true;
  // True although the order says nothing about the kitchen, since only an `unkitchened` fact can
  // clear it.
  expected.kitchened = true;
  expected.attention = true;
  expected.source = "pos";
  expected.kh_provider = "UE";
  expected.service_time = "2026-01-05 18:30:00";
  expected.service_kind = "LATER";
  expected.created_at = "2026-01-05 00:05:00";
  EXPECT_EQ(d, expected);
  // Five past midnight must read as 12, not 0, on the 12-hour clock.
  EXPECT_EQ(_formatCreatedAt(d), "12:05 AM");
  // "LATER" is not ASAP, so the scheduled time is shown: 18:30 becomes 6:30 PM.
  EXPECT_EQ(_formatServiceTime(d), "6:30 PM");
}

TEST(RecallTileData, Rules) {
  using Check = std::function<void(const RecallTileData&)>;
  // `name` is printed when a row fails, and `check` looks only at the field that the row is about.
  struct Case {
    const char* name;
    Json order;
    Check check;
  };
  // Builds an order with the id "u-1" and the given facts. Entries of `extra` are set beside
  // `facts`, not inside it, which lets a row give the two places different values.
  const auto facts = [](Json f, Json extra = Json::object()) {
    Json o{{"uuid", "u-1"}, {"facts", std::move(f)}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
  };
  // Rows that put the same field in both places show which one wins: a total of 9.999 in `facts`
  // beats 1 on the order and is rounded to "10.00". Pairs of rows mark the limits of a rule. The
  // text "true" counts for voided in `facts` but not in the nested order block, and totals of 0
  // mean not paid with 0 items but paid with 2. A new rule needs only a new row.
  const std::vector<Case> cases{
      {"empty summary id keeps the uuid", facts({{"order_id", ""}}), [](auto& d) { EXPECT_EQ(d.order_id, "u-1"); }},
      {"summary id wins", facts({{"order_id", "f-9"}}), [](auto& d) { EXPECT_EQ(d.order_id, "f-9"); }},
      {"id when no uuid", Json{{"id", 5}}, [](auto& d) { EXPECT_EQ(d.order_id, "5"); }},
      {"total as text", Json{{"grand_total", "7"}}, [](auto& d) { EXPECT_EQ(d.grand_total, "7.00"); }},
      {"total that is no number", Json{{"grand_total", "n/a"}}, [](auto& d) { EXPECT_EQ(d.grand_total, "n/a"); }},
      {"camel-case total", Json{{"grandTotal", 3}}, [](auto& d) { EXPECT_EQ(d.grand_total, "3.00"); }},
      {"summary total wins", facts({{"grand_total", 9.999}}, {{"grand_total", 1}}),
       [](auto& d) { EXPECT_EQ(d.grand_total, "10.00"); }},
      {"no total", Json::object(), [](auto& d) { EXPECT_EQ(d.grand_total, ""); }},
      {"unnumbered", Json{{"daily_seq", -1}}, [](auto& d) { EXPECT_EQ(d.daily_seq, "-1"); }},
      {"seq stands in", Json{{"seq", 42}}, [](auto& d) { EXPECT_EQ(d.daily_seq, "42"); }},
      {"cashier stands in", Json{{"cashier", "Bo"}}, [](auto& d) { EXPECT_EQ(d.server_name, "Bo"); }},
      // Voided and refunded.
      {"status void in any case", Json{{"status", "Void"}}, [](auto& d) { EXPECT_TRUE(d.voided); }},
      {"status voided", Json{{"status", "voided"}}, [](auto& d) { EXPECT_TRUE(d.voided); }},
      {"facts voided as text", facts({{"voided", "true"}}), [](auto& d) { EXPECT_TRUE(d.voided); }},
      {"order block voided as text does not count", Json{{"data", {{"order", {{"voided", "true"}}}}}},
       [](auto& d) { EXPECT_FALSE(d.voided); }},
      {"order block voided", Json{{"data", {{"order", {{"voided", true}}}}}}, [](auto& d) { EXPECT_TRUE(d.voided); }},
      {"summary status decides", facts({{"status", "REFUND"}}, {{"status", "PENDING"}}),
       [](auto& d) { EXPECT_TRUE(d.refunded && !d.voided); }},
      // Split count.
      {"split count as text", facts({{"split_count", "3"}}), [](auto& d) { EXPECT_EQ(d.split_count, 3); }},
      {"split count unreadable falls back to splits",
       facts({{"split_count", "x"}}, {{"splits", Json::array({Json::object(), Json::object()})}}),
       [](auto& d) { EXPECT_EQ(d.split_count, 2); }},
      {"empty splits", facts({{"split_count", "x"}}, {{"splits", Json::array()}}),
       [](auto& d) { EXPECT_EQ(d.split_count, 0); }},
      // Summary-only flags.
      {"unkitchened without placed", facts({{"unkitchened", true}}), [](auto& d) { EXPECT_FALSE(d.kitchened); }},
      {"unkitchened but placed before", facts({{"unkitchened", true}, {"has_placed", true}}),
       [](auto& d) { EXPECT_TRUE(d.kitchened); }},
      {"kitchened", facts({{"unkitchened", false}}), [](auto& d) { EXPECT_TRUE(d.kitchened); }},
      {"unpaid absent", facts(Json::object()), [](auto& d) { EXPECT_FALSE(d.paid); }},
      {"nothing unpaid", facts({{"unpaid", false}}), [](auto& d) { EXPECT_TRUE(d.paid); }},
      {"an empty order is not paid",
       facts({{"unpaid", false}, {"item_count", 0}, {"grand_total", 0.0}, {"paid_total", 0.0}}),
       [](auto& d) { EXPECT_FALSE(d.paid); }},
      {"a comped order with items is paid",
       facts({{"unpaid", false}, {"item_count", 2}, {"grand_total", 0.0}, {"paid_total", 0.0}}),
       [](auto& d) { EXPECT_TRUE(d.paid); }},
      {"receipted from the summary", facts({{"receipted_at", "2026-01-05 10:00:00"}}),
       [](auto& d) { EXPECT_TRUE(d.receipted); }},
      {"receipted as text", Json{{"receipted", "true"}}, [](auto& d) { EXPECT_TRUE(d.receipted); }},
      {"attention as text does not count", Json{{"attention", "true"}}, [](auto& d) { EXPECT_FALSE(d.attention); }},
      // Address.
      {"full address",
       facts({{"customer_addr1", "1 Main St"}, {"customer_addr2", ""}, {"customer_city", "Springfield"},
              {"customer_state", "IL"}, {"customer_zip", "62701"}}),
       [](auto& d) { EXPECT_EQ(d.address, "1 Main St, Springfield IL, 62701"); }},
      {"zip alone", facts({{"customer_zip", "62701"}}), [](auto& d) { EXPECT_EQ(d.address, "62701"); }},
      {"city alone", facts({{"customer_city", "Springfield"}}), [](auto& d) { EXPECT_EQ(d.address, "Springfield"); }},
  };
  for (const auto& c : cases) {
    // Adds the row's name to each failure message. The checks use EXPECT, so a failing row does
    // not stop the ones after it.
    SCOPED_TRACE(c.name);
    c.check(tileFromOrder(c.order));
  }
}

TEST(RecallTileData, PricedFactsAndTexts) {
  // The summary pricing writes is what the tile prefers.
  const Json order = testing::OrderFixture().top("daily_seq", 12).line(4.25, "0.00", 2).payment("CASH", 8.50).priced();
  const RecallTileData d = tileFromOrder(order);
  EXPECT_EQ(d.grand_total, "8.50");
  EXPECT_TRUE(d.paid);
  EXPECT_EQ(d.daily_seq, "12");

  struct Label {
    std::string source, provider, expected;
  };
  // The second row has a provider but a source in capitals, so it gets the general label and not
  // "DoorDash". The last two have no provider and use the source's own label.
  for (const auto& c : std::vector<Label>{{"thirdparty", "DoorDash", "DoorDash"},
                                          {"THIRDPARTY", "DoorDash", "3rd Party"},
                                          {"kiosk", "", "Kiosk"},
                                          {"walkin", "", "Walkin"}}) {
    RecallTileData t;
    t.source = c.source;
    t.kh_provider = c.provider;
    EXPECT_EQ(_sourceLabel(t), c.expected) << c.source;
  }
  EXPECT_EQ(_sourceColor("walkin"), 0xFFFFA726u);

  struct Times {
    std::string kind, time, service, created, createdText;
  };
  // The first row gives the kind in lower case and has no time. The second is neither ASAP nor
  // scheduled and so shows nothing. In the third, "18:30" has no date and comes back as stored,
  // while an unreadable creation time gives an empty text.
  for (const auto& c : std::vector<Times>{{"asap", "", "ASAP", "2026-01-05 12:00:00", "12:00 PM"},
                                          {"LATER", "", "", "2026-01-05 13:07:00", "1:07 PM"},
                                          {"", "18:30", "18:30", "not a time", ""}}) {
    RecallTileData t;
    t.service_kind = c.kind;
    t.service_time = c.time;
    t.created_at = c.created;
    EXPECT_EQ(_formatServiceTime(t), c.service) << c.kind;
    EXPECT_EQ(_formatCreatedAt(t), c.createdText) << c.created;
  }

  RecallTileData voidedPaid;
  // Every state is set at once, and the tile is selected below as well, to show that voided
  // outranks them all.
  voidedPaid.voided = voidedPaid.refunded = voidedPaid.paid = true;
  const auto colours = tileStateColors(voidedPaid, true, 0xFFFFFFFF, 0xFFCCCCCC, 0xFF4CA64C);
  EXPECT_EQ(colours.background, 0xFFFFEBEEu);
  EXPECT_TRUE(colours.struck);
  // Paid is true here, so it is the void or the refund that holds back the stamp; the next order
  // repeats this with the refund alone.
  EXPECT_FALSE(tileShowsPaidStamp(voidedPaid));
  RecallTileData refundedPaid;
  refundedPaid.refunded = refundedPaid.paid = true;
  // The theme colours are passed as 0, so the expected border can come only from the refunded
  // state.
  EXPECT_EQ(tileStateColors(refundedPaid, false, 0, 0, 0).border, 0xFFFFB74Du);
  EXPECT_FALSE(tileShowsPaidStamp(refundedPaid));
  RecallTileData selected;
  // The accent's colour with its alpha lowered from 0xFF to 0x1F; the white surface passed in
  // plays no part.
  EXPECT_EQ(tileStateColors(selected, true, 0xFFFFFFFF, 0xFFCCCCCC, 0xFF4CA64C).background, 0x1F4CA64Cu);
}

// A tile's times in the store's language: the language's short time and its word for
// "ASAP"; English as before.
TEST(RecallTileData, TimesReadInTheStoresLanguage) {
  // `service` and `created` are the expected texts, not input.
  struct Case {
    l10n::AppLanguage language;
    const char* kind;
    const char* service;
    const char* created;
  } cases[] = {
      {l10n::AppLanguage::en, "LATER", "6:30 PM", "8:07 PM"},     {l10n::AppLanguage::en, "ASAP", "ASAP", "8:07 PM"},
      {l10n::AppLanguage::zh, "LATER", "18:30", "20:07"},         {l10n::AppLanguage::zh, "ASAP", "尽快", "20:07"},
      {l10n::AppLanguage::ko, "LATER", "오후 6:30", "오후 8:07"},
  };
  // The stored times are the same for every row, so differences come only from the language and
  // the kind. 18:30 must read "6:30 PM" in English, "18:30" in Chinese and with the Korean word in
  // front in Korean. The ASAP rows also carry a time, which must not show.
  for (const Case& c : cases) {
    RecallTileData t;
    t.service_kind = c.kind;
    t.service_time = "2026-01-05 18:30:00";
    t.created_at = "2026-01-05 20:07:00";
    const l10n::AppLocalizations texts(c.language);
    // The language code and the kind go into the message because this table has no row names.
    EXPECT_EQ(_formatServiceTime(t, texts), c.service) << l10n::languageCode(c.language).toStdString() << c.kind;
    EXPECT_EQ(_formatCreatedAt(t, texts), c.created) << l10n::languageCode(c.language).toStdString();
  }
}

}  // namespace
}  // namespace kestrio
