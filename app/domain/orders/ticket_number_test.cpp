/*
 * Checks that local and shared ticket numbers can't be mistaken for each other. The first test
 * builds local numbers and feeds them to several integer readers, which must all refuse them. The
 * others test the recogniser on near misses and the choice of which number an order shows.
 */
#include "app/domain/orders/ticket_number.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>

#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

TEST(TicketNumber, TheLocalFormIsNeverReadAsADailyNumber) {
  // Station names as a store may give them, numeric ones too.
  for (const std::string station : {"Kiosk 1", "7", "12", "", "K-2"}) {
    // Five stations and four counts give twenty forms, among them "L9-7" and plain "L42".
    for (const std::int64_t count : {1, 9, 42, 1000}) {
      const std::string form = localTicketNumber(station, count);
      EXPECT_TRUE(isLocalTicketNumber(form)) << form;
      // No count in the loop is -99, so getting the fallback back shows that nothing was read from
      // the text.
      EXPECT_EQ(safeInt(Json(form), -99), -99) << form;
      // Preset to true, so a false afterwards must come from the failed conversion.
      bool ok = true;
      (void)QString::fromStdString(form).toLongLong(&ok);
      EXPECT_FALSE(ok) << form;
      // strtoll leaves the end pointer at the start of the text when it finds no digits to
      // convert.
      char* end = nullptr;
      (void)std::strtoll(form.c_str(), &end, 10);
      EXPECT_EQ(end, form.c_str()) << form << ": no leading digits to read";
      EXPECT_FALSE(sharedTicketNumber(Json{{"daily_seq", form}})) << form;
    }
  }
  // Two stations never share a form; the count tells one station's numbers apart.
  EXPECT_NE(localTicketNumber("Kiosk 1", 3), localTicketNumber("Kiosk 2", 3));
  EXPECT_NE(localTicketNumber("Kiosk 1", 3), localTicketNumber("Kiosk 1", 4));
  // Station "1" with count 23 and station "12" with count 3 would both run together as 123; the
  // forms are "L23-1" and "L3-12".
  EXPECT_NE(localTicketNumber("1", 23), localTicketNumber("12", 3));
}

TEST(TicketNumber, RecognisesOnlyTheLocalForm) {
  struct Case {
    const char* text;
    bool local;
  };
  // The misses each break one part of the form: no station after the dash, no count, a small
  // letter, no letter at all, or something other than a digit after the L.
  const Case cases[] = {{"L3-Kiosk 1", true}, {" L12 ", true}, {"L7", true}, {"L3-", false}, {"L-Kiosk", false},
                        {"l3-Kiosk", false},  {"3", false},    {"", false},  {"LX3", false}, {"Lane 3", false}};
  for (const Case& c : cases) EXPECT_EQ(isLocalTicketNumber(c.text), c.local) << c.text;
}

TEST(TicketNumber, TheLocalNumberShowsOnlyUntilTheBackendNumbersTheOrder) {
  struct Case {
    const char* name;
    Json order;
    std::optional<std::string> shown;
  };
  // Both -1 and 0 stand for an order without a daily number, while 17 counts as one whether stored
  // as a number or as text.
  const std::vector<Case> cases = {
      {"unnumbered, local", Json{{"daily_seq", -1}, {"local_seq", "L2-K"}}, "L2-K"},
      {"no daily number at all", Json{{"local_seq", "L2-K"}}, "L2-K"},
      {"numbered since", Json{{"daily_seq", 17}, {"local_seq", "L2-K"}}, std::nullopt},
      {"numbered as text", Json{{"daily_seq", "17"}, {"local_seq", "L2-K"}}, std::nullopt},
      {"zero is no number", Json{{"daily_seq", 0}, {"local_seq", "L2-K"}}, "L2-K"},
      {"no local number", Json{{"daily_seq", -1}}, std::nullopt},
      {"an empty local number", Json{{"daily_seq", -1}, {"local_seq", ""}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(localNumberShown(c.order), c.shown) << c.name;
}

}  // namespace
}  // namespace kestrio
