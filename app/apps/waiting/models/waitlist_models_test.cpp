// The guest phone field's formatting and what the host's page makes of the entries.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/apps/waiting/models/phone_number_formatter.h"
#include "app/apps/waiting/models/waitlist_view.h"

namespace kestrio {
namespace {

// The name is printed on failure, since all cases run in one test.
struct PhoneEditCase {
  const char* name;
  const char* typed;  // the field's text after the edit
  const char* shown;
};

// The cases follow the digits, not the punctuation. "(155) 512-34567" holds 15551234567: eleven
// digits led by 1, so the 1 goes and the rest moves up. "55512345678" has eleven without that 1,
// so its last digit is cut instead.
TEST(PhoneNumberFormatter, EveryEditShowsTheNumbersTenDigits) {
  const PhoneEditCase cases[] = {
      {"one digit", "5", "(5"},
      {"area code", "555", "(555"},
      {"fourth digit", "5551", "(555) 1"},
      {"sixth digit", "555123", "(555) 123"},
      {"seventh digit", "5551234", "(555) 123-4"},
      {"ten digits", "5551234567", "(555) 123-4567"},
      {"an eleventh digit typed at the end", "(555) 123-45678", "(555) 123-4567"},
      {"a number pasted with its country code", "+1 (555) 123-4567", "(555) 123-4567"},
      {"a number typed with its leading 1", "1 555 123 4567", "(555) 123-4567"},
      {"the leading 1's eleventh digit typed at the end", "(155) 512-34567", "(555) 123-4567"},
      {"eleven digits not led by the country code", "55512345678", "(555) 123-4567"},
      {"the last character deleted", "(555) ", "(555"},
      {"the hyphen deleted", "(555) 1234", "(555) 123-4"},
      {"every digit cleared", "() -", ""},
      {"emptied", "", ""},
  };
  for (const PhoneEditCase& c : cases) {
    const PhoneFieldEdit edit = PhoneNumberFormatter::formatEditUpdate(QString::fromUtf8(c.typed));
    EXPECT_EQ(edit.text.toStdString(), c.shown) << c.name;
    // The cursor belongs at the end for an empty text too, where it is 0.
    EXPECT_EQ(edit.cursor, edit.text.size()) << c.name;
    EXPECT_LE(edit.text.size(), PhoneNumberFormatter::kMaxLength) << c.name;
  }
}

using namespace waitlist_view;

// The name doubles as the id, and only the status varies between rows.
Json waitlistModelsRow(const char* name, const char* status) {
  return Json{{"id", name}, {"name", name}, {"phone", "5551234567"}, {"party_size", 2}, {"status", status}};
}

// A badge is the entry's place in the shown list counted from 1, and 0 for an entry that is not
// waiting. Under ALL, "c" is only the second one waiting but stands third, so it gets 3; under
// WAITING it gets 2.
TEST(WaitlistView, BadgesNumberWaitingEntriesByTheirPlaceInTheShownList) {
  const std::vector<Json> today = {waitlistModelsRow("a", "WAITING"), waitlistModelsRow("b", "SEATED"),
                                   waitlistModelsRow("c", "WAITING"), waitlistModelsRow("d", "WAITING")};
  struct Case {
    const char* filter;
    std::vector<std::string> names;
    std::vector<int> badges;
  };
  const Case cases[] = {
      {"WAITING", {"a", "c", "d"}, {1, 2, 3}},
      {"ALL", {"a", "b", "c", "d"}, {1, 0, 3, 4}},
      {"SEATED", {"b"}, {0}},
  };
  for (const Case& c : cases) {
    // These filters read today's list, so the history list is left empty.
    const auto shown = shownEntries(QString::fromLatin1(c.filter), today, {});
    std::vector<std::string> names;
    std::vector<int> badges;
    for (size_t i = 0; i < shown.size(); ++i) {
      names.push_back(shown[i].name.toStdString());
      badges.push_back(badgeOf(shown, i));
    }
    EXPECT_EQ(names, c.names) << c.filter;
    EXPECT_EQ(badges, c.badges) << c.filter;
  }
  // The history view shows its own list, whatever the statuses; a past waiting entry keeps its badge.
  const std::vector<Json> past = {waitlistModelsRow("x", "NO_SHOW"), waitlistModelsRow("y", "WAITING")};
  const auto history = shownEntries(QStringLiteral("HISTORY"), today, past);
  // Stops the test here on a wrong size, before the next lines index into the list.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(badgeOf(history, 0), 0);
  EXPECT_EQ(badgeOf(history, 1), 2);
  // Counted over the whole day, whatever filter is shown: three waiting and one seated make four.
  const TodayCounts counts = countsOf(today);
  EXPECT_EQ(counts.waiting, 3);
  EXPECT_EQ(counts.seated, 1);
  EXPECT_EQ(counts.total, 4);
}

// An entry with nothing but a name must still be readable: status, party size and notes all fall
// back to defaults.
TEST(WaitlistView, AMissingStatusCountsAsWaiting) {
  const WaitlistEntry e = entryOf(Json{{"name", "Ada"}});
  EXPECT_EQ(e.status, "WAITING");
  EXPECT_EQ(e.partySize, 0);
  EXPECT_TRUE(e.notes.isEmpty());
}

// Seconds are cut off, not rounded: 45 minutes 30 seconds shows "45m". From 60 minutes on the hour
// form is used, and it keeps its minutes even when they are zero.
TEST(WaitlistView, WaitingTimeInWholeMinutes) {
  // Fixed in UTC, so the written timestamp carries its zone and the result does not depend on the
  // machine's.
  const QDateTime created(QDate(2025, 3, 14), QTime(18, 0), QTimeZone::utc());
  const Json at = created.toString(Qt::ISODate).toStdString();
  struct Case {
    qint64 seconds;
    const char* shown;
  };
  const Case cases[] = {{0, "0m"},          {59, "0m"},          {45 * 60 + 30, "45m"}, {59 * 60, "59m"},
                        {60 * 60, "1h 0m"}, {65 * 60, "1h 5m"}, {125 * 60, "2h 5m"}, {150 * 60, "2h 30m"}};
  for (const Case& c : cases)
    EXPECT_EQ(_formatWaitTime(at, created.addSecs(c.seconds)).toStdString(), c.shown) << c.seconds << " s";
  // A missing time and one that cannot be parsed both give an empty text, not an error.
  EXPECT_EQ(_formatWaitTime(Json(), created), "");
  EXPECT_EQ(_formatWaitTime("yesterday", created), "");
  // The backend's own timestamp form reads the same.
  EXPECT_EQ(_formatWaitTime("2025-03-14 18:00:00+00", created.addSecs(65 * 60)), "1h 5m");
}

// A stored number is formatted only when it has exactly ten digits. Eleven or nine come back as
// stored, whereas the entry field would cut the eleventh digit.
TEST(WaitlistView, PhoneAndTimeTexts) {
  const struct {
    const char* stored;
    const char* shown;
  } phones[] = {{"5551234567", "(555) 123-4567"},
                {"55512345678", "55512345678"},
                {"555123456", "555123456"},
                {"", ""}};
  for (const auto& p : phones) EXPECT_EQ(_formatPhone(QString::fromLatin1(p.stored)).toStdString(), p.shown);
  // Built in local time and written as UTC, so the expected 6:05 PM holds whatever the machine's
  // zone is.
  const QDateTime evening(QDate(2025, 3, 14), QTime(18, 5));
  EXPECT_EQ(_formatTime(evening.toUTC().toString(Qt::ISODate).toStdString()), "6:05 PM");
  EXPECT_EQ(_formatTime(Json()), "");
  EXPECT_EQ(emptyHistoryText(QDate(2025, 3, 14)), "No entries for Mar 14, 2025");
  // A null date has no day to name, so the general text is used.
  EXPECT_EQ(emptyHistoryText(QDate()), "No entries for selected date");
}

// The two passed-in colours differ, so a mix-up shows. "LEFT" is none of the four named statuses
// and falls through to the muted colour.
TEST(WaitlistView, StatusColours) {
  const QColor primary(Qt::blue), muted(Qt::gray);
  EXPECT_EQ(_getStatusColor("WAITING", primary, muted), primary);
  EXPECT_EQ(_getStatusColor("SEATED", primary, muted), green());
  EXPECT_EQ(_getStatusColor("CANCELLED", primary, muted), orange());
  EXPECT_EQ(_getStatusColor("NO_SHOW", primary, muted), red());
  EXPECT_EQ(_getStatusColor("LEFT", primary, muted), muted);
}

}  // namespace
}  // namespace kestrio
