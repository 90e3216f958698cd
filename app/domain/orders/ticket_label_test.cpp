/*
 * Checks the label builder through tables of lines and expected texts. The first test varies one
 * input at a time from a shared line: codes, locale, modifier label, to-go flag. The second fixes
 * the line and varies the store language, calling both public functions so that they must agree.
 */
#include "app/domain/orders/ticket_label.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(TicketLabel, Cases) {
  // An unset `locale` means no store context; an unset `modLabel` leaves the choice of modifiers
  // to the line itself.
  struct Case {
    const char* name;
    Json line;
    bool showCodes;
    std::optional<std::string> locale;
    std::optional<std::string> modLabel;
    std::string expected;
  };
  // The base line carries every part at once, so a case shows which parts its arguments switch on
  // or off.
  const Json coke{{"name", "Coke"}, {"lan2", "可乐"}, {"cat_code", "A"}, {"item_code", "12"}, {"mod_label", "no ice"}};
  Json togo = coke;
  togo["togo"] = true;
  // "lan2" is present but empty here, so the label has to fall back to "name" although the locale
  // asks for the second language.
  Json noLan2{{"name", "Tea"}, {"lan2", ""}};
  Json itemCodeOnly{{"name", "Tea"}, {"item_code", "12"}};
  Json plainCode{{"name", "Tea"}, {"code", "7"}};
  // An unset modifier label gives "Coke no ice", "large" gives "Coke large", and an empty one
  // gives just "Coke".
  const std::vector<Case> cases = {
      {"note marker", Json{{"kind", "note"}, {"name", "extra hot"}}, false, std::nullopt, std::nullopt,
       "[Note] extra hot"},
      {"codes with both parts", coke, true, std::nullopt, std::nullopt, "A.12 Coke no ice"},
      {"item code alone", itemCodeOnly, true, std::nullopt, std::nullopt, "12 Tea"},
      {"code stands in for a missing item code", plainCode, true, std::nullopt, std::nullopt, "7 Tea"},
      {"no codes without show codes", coke, false, std::nullopt, std::nullopt, "Coke no ice"},
      {"given modifier label replaces the line's", coke, false, std::nullopt, std::string("large"), "Coke large"},
      {"to-go in English", togo, false, std::string("en"), std::nullopt, "Coke no ice [Togo]"},
      {"to-go in the second language", togo, false, std::string("zh"), std::nullopt, "可乐 no ice 外带"},
      {"empty lan2 shows the name", noLan2, false, std::string("zh"), std::nullopt, "Tea"},
      {"no store context uses the name", coke, false, std::nullopt, std::string(""), "Coke"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ticketItemLabelForContext(c.line, c.showCodes, c.locale, c.modLabel), c.expected) << c.name;
}

// A to-go line is marked in the store's own language, the English name keeping " [Togo]".
TEST(TicketLabel, ToGoInEachLanguage) {
  const Json line{{"name", "Spring Rolls"}, {"lan2", "春卷"}, {"togo", true}};
  const std::pair<const char*, const char*> cases[] = {
      {"en", "Spring Rolls [Togo]"}, {"zh", "春卷 外带"},     {"ja", "春卷 持ち帰り"},
      {"ko", "春卷 포장"},           {"vi", "春卷 Mang đi"},
  };
  for (const auto& [locale, expected] : cases) {
    EXPECT_EQ(ticketItemLabelForContext(line, false, std::string(locale), std::nullopt), expected) << locale;
    // The same text must come out when the caller works out the language flag itself, by the rule
    // ticketItemLabelForContext applies.
    EXPECT_EQ(_ticketItemLabel(line, std::nullopt, false, std::string(locale) != "en", locale), expected) << locale;
  }
}

}  // namespace
}  // namespace kestrio
