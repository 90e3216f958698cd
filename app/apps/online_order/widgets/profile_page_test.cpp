/*
 * Drives the profile page against a scripted table of remote answers and checks what a guest would
 * see and what is sent. The static formatting helpers are checked on their own, without a page.
 * For the rest, the fixture's open() builds a page and returns once both loads have ended, so a
 * test must fill the script's answers and failures first. Saving and reordering go through real
 * button clicks; their effects are read back from the page, the script's call list and the
 * fixture's list of reorders.
 */
#include "app/apps/online_order/widgets/profile_page.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <stdexcept>

#include "app/platform/supabase/test/wait_until.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;

// Answers each procedure from a table; a procedure named in `failing` throws. The calls
// made are kept with their arguments.
struct ProfilePageScript {
  // Keyed by procedure name. A procedure missing here answers null, so a test lists just the
  // answers it cares about.
  std::map<QString, Json> answers;
  // Procedure name to the text of the exception it throws. This table is looked at before
  // `answers`, so a name in both fails.
  std::map<QString, QString> failing;
  std::vector<std::pair<QString, Json>> calls;

  // The returned function holds a pointer to this script, so the script must outlive the page that
  // uses it. Resetting with `script = {}` assigns in place and keeps that pointer good.
  OnlineOrderProfilePage::Rpc rpc() {
    return [this](QString function, Json args) -> QCoro::Task<Json> {
      // Recorded before the failure lookup, so a refused call is listed as well; the "refused"
      // save case reads its arguments from here.
      calls.emplace_back(function, args);
      // Thrown inside a coroutine, so the exception is kept in the task and reaches the page where
      // it awaits the answer, not where it makes the call.
      if (auto f = failing.find(function); f != failing.end()) throw std::runtime_error(f->second.toStdString());
      auto a = answers.find(function);
      co_return a == answers.end() ? Json() : a->second;
    };
  }
};

// Builds a row as the order list returns it: the head lands at data.data.order and the lines at
// data.data.details, two levels down. Null `lines` leaves `details` out altogether, while an empty
// array keeps the key with nothing in it.
Json profilePageOrder(const char* status, Json head, Json lines) {
  Json data{{"order", std::move(head)}};
  if (!lines.is_null()) data["details"] = std::move(lines);
  return Json{{"status", status}, {"submitted_at", "2024-03-05T17:30:00.000Z"}, {"data", {{"data", data}}}};
}

TEST(OnlineOrderProfilePageTimes, TwelveHourClock) {
  // The edges of the 12-hour clock: hour 0 reads as 12 AM, 12 stays 12 but turns PM, and 13
  // becomes 1. Minutes are padded to two digits, hours are not.
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {{0, 5, "12:05 AM"}, {9, 0, "9:00 AM"}, {11, 59, "11:59 AM"},
               {12, 30, "12:30 PM"}, {13, 7, "1:07 PM"}, {23, 59, "11:59 PM"}};
  for (const Case& c : cases)
    EXPECT_EQ(OnlineOrderProfilePage::formatTime(c.hour, c.minute), QString::fromLatin1(c.text))
        << c.hour << ":" << c.minute;
}

TEST(OnlineOrderProfilePageTimes, DatesInLocalTimeAndUnreadableTextAsItStands) {
  const QDateTime at = QDateTime::fromString(QStringLiteral("2024-03-05T17:30:00.000Z"), Qt::ISODateWithMs);
  // The expected text is built from the machine's own local time, so the test holds in whatever
  // time zone it runs.
  const QDateTime local = at.toLocalTime();
  const QString expected = QStringLiteral("%1/%2/%3 ")
                               .arg(local.date().month())
                               .arg(local.date().day())
                               .arg(local.date().year()) +
                           OnlineOrderProfilePage::formatTime(local.time().hour(), local.time().minute());
  EXPECT_EQ(OnlineOrderProfilePage::dateText(Json("2024-03-05T17:30:00.000Z")), expected);
  EXPECT_EQ(OnlineOrderProfilePage::dateText(Json("yesterday")), QStringLiteral("yesterday"));
  // A null date gives an empty text, not a word such as "null".
  EXPECT_EQ(OnlineOrderProfilePage::dateText(Json()), QString());
}

TEST(OnlineOrderProfilePageTones, EachStatusItsColour) {
  // Matching is case-sensitive: "ready" is green but "Ready" is muted, as is the empty status.
  struct Case {
    const char* status;
    const char* tone;
  } cases[] = {{"submitted", "orange"}, {"accepted", "blue"},   {"confirmed", "blue"},
               {"ready", "green"},      {"completed", "primary"}, {"void", "error"},
               {"cancelled", "error"},  {"Ready", "muted"},      {"", "muted"}};
  for (const Case& c : cases)
    EXPECT_EQ(OnlineOrderProfilePage::statusTone(QString::fromLatin1(c.status)), QString::fromLatin1(c.tone))
        << c.status;
}

TEST(OnlineOrderProfilePageTotals, BalanceThenGrandTotalThenSubTotal) {
  // A balance of 0 is a real total and wins over the grand total of 25; a null balance is passed
  // over and gives 25. Amounts may come as text ("12.5"), and a head without any of the three
  // totals 0.
  struct Case {
    Json head;
    double total;
  } cases[] = {
      {Json{{"balance", 0}, {"grand_total", 25}, {"sub_total", 20}}, 0},
      {Json{{"balance", nullptr}, {"grand_total", 25}, {"sub_total", 20}}, 25},
      {Json{{"sub_total", "12.5"}}, 12.5},
      {Json::object(), 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(OnlineOrderProfilePage::orderTotal(profilePageOrder("ready", c.head, Json())), c.total)
        << c.head.dump();
}

struct OnlineOrderProfilePageTest : ::testing::Test {
  ProfilePageScript script;
  // One entry for each time the page asks for a reorder: the lines handed over and the customer,
  // if one came with them.
  std::vector<std::pair<std::vector<Json>, std::optional<Json>>> reorders;

  // Returns a page whose profile and orders have both finished loading, whether they succeeded or
  // failed. The page calls back into this fixture and its script, so it must not outlive them.
  std::unique_ptr<OnlineOrderProfilePage> open(std::optional<QString> email) {
    auto page = std::make_unique<OnlineOrderProfilePage>(
        QStringLiteral("store-1"), QStringLiteral("+15551234567"), std::move(email), [] {},
        [this](std::vector<Json> lines, std::optional<Json> customer) { reorders.emplace_back(lines, customer); },
        script.rpc());
    // A wait that runs out marks the test failed but still returns the page, so later checks may
    // fail as a consequence.
    EXPECT_TRUE(waitUntil([&] { return !page->profileLoading() && !page->ordersLoading(); }));
    return page;
  }
};

TEST_F(OnlineOrderProfilePageTest, FieldsFromTheProfileOrTheSignInEmail) {
  // The sign-in e-mail fills in when the profile has none or there is no profile at all. A failed
  // load is different: the field stays empty even though a sign-in e-mail was given.
  struct Case {
    const char* what;
    Json profile;
    bool fail;
    std::optional<QString> email;
    const char* name;
    const char* mail;
  } cases[] = {
      {"kept details", Json{{"name", "Ana"}, {"email", "ana@x.io"}, {"zip", 94110}}, false,
       QStringLiteral("sign@x.io"), "Ana", "ana@x.io"},
      {"no e-mail kept", Json{{"name", "Ana"}}, false, QStringLiteral("sign@x.io"), "Ana", "sign@x.io"},
      {"no profile", Json(), false, QStringLiteral("sign@x.io"), "", "sign@x.io"},
      {"no profile, no e-mail", Json(), false, std::nullopt, "", ""},
      {"failed load", Json(), true, QStringLiteral("sign@x.io"), "", ""},
  };
  for (const Case& c : cases) {
    // Clears the answers, failures and recorded calls of the previous case, so that calls[0] below
    // belongs to this page.
    script = {};
    script.answers[QStringLiteral("customer_profile_read")] = c.profile;
    if (c.fail) script.failing[QStringLiteral("customer_profile_read")] = QStringLiteral("down");
    auto page = open(c.email);
    EXPECT_EQ(page->field("name")->text(), QString::fromUtf8(c.name)) << c.what;
    EXPECT_EQ(page->field("email")->text(), QString::fromUtf8(c.mail)) << c.what;
    ASSERT_FALSE(script.calls.empty());
    // The first call made, whichever of the two loads it is, must already name both the guest and
    // the store.
    EXPECT_EQ(script.calls[0].second["p_phone"], "+15551234567") << c.what;
    EXPECT_EQ(script.calls[0].second["p_store_id"], "store-1") << c.what;
  }
  script = {};
  script.answers[QStringLiteral("customer_profile_read")] = Json{{"zip", 94110}, {"city", "Oakland"}};
  auto page = open(std::nullopt);
  // The zip was kept as the number 94110 and must still show as text.
  EXPECT_EQ(page->field("zip")->text(), QStringLiteral("94110"));
  EXPECT_EQ(page->field("city")->text(), QStringLiteral("Oakland"));
}

// The history says which order it is and its status in words.
TEST_F(OnlineOrderProfilePageTest, OrderCardsCarryTheOrderNumberAndStatusWords) {
  Json numbered = profilePageOrder("pending_payment", Json{{"grand_total", 9}}, Json::array());
  // The daily number sits beside the inner `data` that holds the order, not inside it.
  numbered["data"]["daily_seq"] = 612;
  Json unnumbered = profilePageOrder("submitted", Json{{"grand_total", 9}}, Json::array());
  unnumbered["data"]["daily_seq"] = -1;
  script.answers[QStringLiteral("get_customer_orders")] = Json::array({numbered, unnumbered});
  auto page = open(std::nullopt);
  ASSERT_EQ(page->cards().size(), 2u);
  EXPECT_EQ(page->cards()[0].number, "Order #612");
  // Underscores turn into spaces and letters into capitals: "pending_payment" reads "PENDING
  // PAYMENT".
  EXPECT_EQ(page->cards()[0].status, "PENDING PAYMENT");
  EXPECT_TRUE(page->cards()[1].number.isEmpty()) << "-1 is no number yet";
  // The number must be on a label in the card's widget too, not just in the Card struct.
  QStringList shown;
  for (QLabel* l : page->cards()[0].widget->findChildren<QLabel*>()) shown << l->text();
  EXPECT_TRUE(shown.contains("Order #612")) << shown.join('|').toStdString();
}

TEST_F(OnlineOrderProfilePageTest, OrderCardsAsDrawn) {
  Json lines1 = Json::array({Json{{"name", "Tea"}, {"count", 2}, {"unit_price", 3}}});
  Json lines3 = Json::array({Json{{"name", "Tea"}, {"unit_price", 3}}, Json{{"name", "Bun"}, {"count", 1}},
                             Json{{"name", "Pho"}, {"count", 1}, {"subs", Json::array({Json{{"name", "Extra"}}})}}});
  // Three rows, each for another edge: a zero balance beside a grand total of 25, a row with three
  // lines, and a capitalised status with an empty list of lines.
  script.answers[QStringLiteral("get_customer_orders")] =
      Json::array({profilePageOrder("ready", Json{{"balance", 0}, {"grand_total", 25}}, lines1),
                   profilePageOrder("submitted", Json{{"grand_total", 25}}, lines3),
                   profilePageOrder("Ready", Json{{"sub_total", 4}}, Json::array())});
  auto page = open(std::nullopt);
  ASSERT_EQ(page->cards().size(), 3u);
  struct Case {
    const char* status;
    const char* tone;
    const char* items;
    const char* total;
    bool reorder;
  } cases[] = {{"READY", "green", "1 item", "$0.00", true},
               {"SUBMITTED", "orange", "3 items", "$25.00", true},
               {"READY", "muted", "0 items", "$4.00", false}};
  // The tone follows the status as stored while the text is upper-cased, so rows 0 and 2 both read
  // "READY" but one is green and the other muted.
  for (size_t i = 0; i < 3; ++i) {
    const auto& card = page->cards()[i];
    EXPECT_EQ(card.status, QString::fromLatin1(cases[i].status)) << i;
    EXPECT_EQ(card.statusTone, QString::fromLatin1(cases[i].tone)) << i;
    EXPECT_EQ(card.items, QString::fromLatin1(cases[i].items)) << i;
    EXPECT_EQ(card.total, QString::fromLatin1(cases[i].total)) << i;
    EXPECT_EQ(card.reorder != nullptr, cases[i].reorder) << i;
  }
  // The tests never show the page, so isVisible() would be false for every widget; isHidden()
  // tells what the page itself has hidden.
  EXPECT_TRUE(page->emptyOrders()->isHidden());
  for (const auto& card : page->cards()) EXPECT_TRUE(card.number.isEmpty()) << "no daily number, no order number";

  // A card opens and closes; its line without a count reads as one.
  const auto& second = page->cards()[1];
  // `second` points into the page's card list, so it holds just as long as toggling a card does
  // not rebuild that list.
  EXPECT_TRUE(second.body->isHidden());
  page->toggleCard(1);
  EXPECT_FALSE(second.body->isHidden());
  QStringList texts;
  for (QLabel* l : second.body->findChildren<QLabel*>()) texts << l->text();
  // Tea has no count, Bun and Pho one each: three lines of one, Tea's at its unit price.
  EXPECT_EQ(texts.count(QStringLiteral("1 x ")), 3) << texts.join('|').toStdString();
  // Tea has a unit price of 3 and no count, so its amount is 1 x 3.
  EXPECT_TRUE(texts.contains(QStringLiteral("$3.00"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Extra"))) << texts.join('|').toStdString();
  page->toggleCard(1);
  EXPECT_TRUE(second.body->isHidden());

  // The callback runs within the click itself, so the list can be checked at once without waiting.
  second.reorder->click();
  ASSERT_EQ(reorders.size(), 1u);
  EXPECT_EQ(reorders[0].first.size(), 3u);
  // The lines are handed over in their stored order, so Pho, the third, is at index 2.
  EXPECT_EQ(reorders[0].first[2]["name"], "Pho");
}

TEST_F(OnlineOrderProfilePageTest, NoOrdersOrAFailedListShowsTheEmptyText) {
  // An answer of the wrong shape must end like an empty one: no cards and the empty text shown. In
  // the third case the list is fine but its single row is a plain 1, which makes no card.
  struct Case {
    const char* what;
    Json answer;
    bool fail;
  } cases[] = {{"empty list", Json::array(), false},
               {"not a list", Json{{"x", 1}}, false},
               {"a row not a map", Json::array({1}), false},
               {"failed", Json(), true}};
  for (const Case& c : cases) {
    script = {};
    script.answers[QStringLiteral("get_customer_orders")] = c.answer;
    if (c.fail) script.failing[QStringLiteral("get_customer_orders")] = QStringLiteral("down");
    auto page = open(std::nullopt);
    EXPECT_TRUE(page->cards().empty()) << c.what;
    EXPECT_FALSE(page->emptyOrders()->isHidden()) << c.what;
  }
}

TEST_F(OnlineOrderProfilePageTest, SavingSendsTheTrimmedFieldsAndTellsTheOutcome) {
  // Covers blank fields, which may be saved, trimming of the name, and a refusal whose exception
  // text goes into the snack.
  struct Case {
    const char* what;
    bool fail;
    QString name;
    const char* sentName;
    const char* snack;
  } cases[] = {{"six empty fields", false, QString(), "", "Profile saved"},
               {"a padded name", false, QStringLiteral("  Ana "), "Ana", "Profile saved"},
               {"refused", true, QStringLiteral("Ana"), "Ana", "Failed to save: no phone"}};
  for (const Case& c : cases) {
    script = {};
    if (c.fail) script.failing[QStringLiteral("customer_profile_upsert")] = QStringLiteral("no phone");
    auto page = open(std::nullopt);
    page->field("name")->setText(c.name);
    page->saveButton()->click();
    // Saving runs as a coroutine, so the snack is the sign that it has finished. By then the
    // saving flag must be down and the button enabled with its usual label, after a refusal too.
    ASSERT_TRUE(waitUntil([&] { return !page->shownSnacks().isEmpty(); })) << c.what;
    EXPECT_EQ(page->shownSnacks().last(), QString::fromUtf8(c.snack)) << c.what;
    EXPECT_FALSE(page->saving()) << c.what;
    EXPECT_TRUE(page->saveButton()->isEnabled()) << c.what;
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("Save Profile")) << c.what;
    // The save must be the last call made, so a page that loaded something again before its snack
    // would fail here.
    const auto& sent = script.calls.back();
    EXPECT_EQ(sent.first, QStringLiteral("customer_profile_upsert")) << c.what;
    EXPECT_EQ(sent.second["p_name"], c.sentName) << c.what;
    // Fields left blank are sent as empty strings, not as null and not left out.
    for (const char* key : {"p_email", "p_street", "p_city", "p_state", "p_zip"})
      EXPECT_EQ(sent.second[key], "") << c.what << " " << key;
    EXPECT_EQ(sent.second["p_phone"], "+15551234567") << c.what;
  }
}

}  // namespace
}  // namespace kestrio
