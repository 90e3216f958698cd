// The guest sign-in form and the host's waitlist page over the real waitlist session
// and gateway: what they store, what they text, the messages they show and the
// dialogs' answers.
#include <gtest/gtest.h>

#include <QProgressBar>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "app/apps/waiting/wait_cust_page.h"
#include "app/apps/waiting/waitlist_dialog.h"
#include "app/apps/waiting/waitlist_manage_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/day_session_fixture.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/snack.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/pickers/pick_date.h"

namespace kestrio {
namespace {

using namespace events_test;
using supabase::testing::waitUntil;

// Stands in for the place where messages are shown and keeps each one in arrival order, so a test
// can count them as well as read the newest. last() gives an empty string before the first
// message, so a comparison then fails instead of reading past the end.
struct WaitingPagesSnacks : SnackSink {
  void showSnackBar(SnackBar snack) override { shown.push_back(std::move(snack)); }
  QString last() const { return shown.empty() ? QString() : shown.back().message; }
  std::vector<SnackBar> shown;
};

// The backgrounds the pages are expected to give their messages: green after a success, red after
// a failure.
const QColor kWaitingGreen(0x4C, 0xAF, 0x50);
const QColor kWaitingRed(0xF4, 0x43, 0x36);

// Reads the table itself rather than the session's list, so the checks see what was really stored.
// Sorting by created_at makes the index follow the seeded times: with Ada at 10:00 and Bo at
// 10:05, row 1 is Bo.
Json waitingPagesStored(const QString& storeId) {
  return harness().query(
      "SELECT id, name, phone, party_size, status, notes FROM app_public.waitlist_tb WHERE store_id = $1::uuid "
      "ORDER BY created_at",
      {storeId});
}

// The outbox rows are the tests' evidence of a text having gone out; an empty result means nobody
// was texted.
Json waitingPagesOutbox(const QString& storeId) {
  return harness().query("SELECT recipient, body FROM dev.outbox WHERE store_id = $1 ORDER BY id", {storeId});
}

// A station's waitlist over a fresh store, with the page's messages.
struct WaitingPagesStation {
  // The order matters: the store is created with the station's member in it, so the station has to
  // exist first, and open() needs the id of the finished store.
  explicit WaitingPagesStation(const char* who) : station(who) {
    storeId = createStore({&station.member});
    station.open(storeId);
  }
  // The session, message sink and clock are handed over as plain pointers into this object, so it
  // has to outlive each page built from them; the tests declare it first for that reason. sendSms
  // is left unset here, and texts then end up in the outbox. A test that needs a failing text sets
  // its own.
  WaitlistPageDeps deps() {
    WaitlistPageDeps d;
    d.session = station.session.get();
    d.storeId = storeId;
    d.storeName = QStringLiteral("Kiko Reno");
    d.snacks = &snacks;
    d.clock = &station.clock;
    return d;
  }
  // Writes a party of 2 for the fixed day 2026-03-10 straight into the table, behind the session's
  // back, so the tests call load() afterwards to make it appear. createdAt decides both the order
  // of the rows and the wait a card shows.
  void seed(const char* name, const char* status, const char* createdAt, const char* phone = "5551234567") {
    harness().query(
        "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, status, created_at) VALUES "
        "($1::uuid, '2026-03-10', $2, $3, 2, $4, $5::timestamptz)",
        {storeId, name, phone, status, createdAt});
  }

  DaySessionStation<WaitlistSession> station;
  QString storeId;
  WaitingPagesSnacks snacks;
};

// ---- The guest form

struct SignIn {
  // The callbacks capture this, so a SignIn has to stay at the address where it was built; copying
  // or moving it would leave them pointing at the old object.
  explicit SignIn(WaitingPagesStation& s, WaitlistPageDeps deps) {
    WaitCustNav nav;
    nav.requestAccess = [this](QString key) -> QCoro::Task<bool> {
      asked.push_back(key);
      // Reads grant at the time of the call, so a test can turn it on between two attempts on the
      // same page.
      co_return grant;
    };
    nav.go = [this](const QString& route) { went.push_back(route); };
    nav.close = [this] { ++closed; };
    page = std::make_unique<WaitCustPage>(std::move(deps), std::move(nav));
    page->resize(480, 800);
    page->show();
    (void)s;
  }
  // The name is set in one go, but the phone goes in key by key, so that the field's own
  // formatting and limit work on it as they do for a guest.
  void type(const char* name, const char* phone) {
    page->nameField()->setText(QString::fromUtf8(name));
    QTest::keyClicks(page->phoneField(), QString::fromUtf8(phone));
  }
  // Returns at once. A refusal can be checked right after it, while a stored entry has to be
  // waited for.
  void join() { page->findChild<QPushButton*>(QStringLiteral("waitCustJoin"))->click(); }

  std::unique_ptr<WaitCustPage> page;
  std::vector<QString> asked, went;
  bool grant = false;
  int closed = 0;
};

class WaitCustPageSignIn : public BackendTest {};

TEST_F(WaitCustPageSignIn, RefusesWhatItCannotStore) {
  WaitingPagesStation s("wc-refuse");
  struct Case {
    const char* name;
    const char* phone;
    const char* message;
  };
  // Each case has exactly one fault: three spaces count as no name, and 555123456 has nine digits
  // instead of ten.
  const Case cases[] = {
      {"   ", "5551234567", "Please enter your name"},
      {"Ada", "555123456", "Please enter a valid 10-digit phone number"},
  };
  for (const Case& c : cases) {
    SignIn form(s, s.deps());
    form.type(c.name, c.phone);
    form.join();
    EXPECT_EQ(s.snacks.last().toStdString(), c.message);
    EXPECT_EQ(form.closed, 0);
  }
  // Without the session nothing can be stored.
  WaitlistPageDeps none = s.deps();
  // The entry typed below is valid, so the missing session is the one thing left to refuse it.
  none.session = nullptr;
  SignIn orphan(s, none);
  orphan.type("Ada", "5551234567");
  orphan.join();
  EXPECT_EQ(s.snacks.last(), "Waitlist not available");
  EXPECT_TRUE(waitingPagesStored(s.storeId).empty());
}

TEST_F(WaitCustPageSignIn, TheFieldsKeepToTheirLimits) {
  WaitingPagesStation s("wc-limits");
  SignIn form(s, s.deps());
  // Eleven digits are typed; the field keeps the first ten and drops the final 8.
  QTest::keyClicks(form.page->phoneField(), QStringLiteral("55512345678"));
  EXPECT_EQ(form.page->phoneField()->text(), "(555) 123-4567");
  EXPECT_EQ(form.page->partySize(), 2);
  auto* minus = form.page->findChild<QToolButton*>(QStringLiteral("waitCustMinus"));
  auto* plus = form.page->findChild<QToolButton*>(QStringLiteral("waitCustPlus"));
  // From the starting size of 2 the first click gives 1 and the other two change nothing.
  for (int i = 0; i < 3; ++i) minus->click();
  EXPECT_EQ(form.page->partySize(), 1);
  EXPECT_FALSE(minus->isEnabled());
  // From 1, nineteen clicks reach 20 and the last six have no effect; without the limit the size
  // would end at 26.
  for (int i = 0; i < 25; ++i) plus->click();
  EXPECT_EQ(form.page->partySize(), 20);
  EXPECT_FALSE(plus->isEnabled());
  EXPECT_EQ(form.page->findChild<QLabel*>(QStringLiteral("waitCustSize"))->text(), "20");
}

TEST_F(WaitCustPageSignIn, ASignInStoresTheEntryTextsTheGuestAndCloses) {
  WaitingPagesStation s("wc-success");
  SignIn form(s, s.deps());
  // The spaces around the name must be gone from the message, the stored row and the text alike,
  // which the checks below compare letter by letter.
  form.type("  Ada Lovelace ", "5551234567");
  // One click takes the party from 2 to 3, so the later checks can't pass on the default size.
  form.page->findChild<QToolButton*>(QStringLiteral("waitCustPlus"))->click();
  form.join();
  // The entry goes through the backend, so the message arrives some time after the click, while
  // the event loop runs.
  ASSERT_TRUE(waitUntil([&] { return !s.snacks.shown.empty(); }, 10000));
  const SnackBar& thanks = s.snacks.shown.back();
  EXPECT_EQ(thanks.message, "Thanks Ada Lovelace! Party of 3 added to waitlist. We'll text you at (555) 123-4567");
  EXPECT_EQ(thanks.background, kWaitingGreen);
  EXPECT_EQ(thanks.durationMs, 2000);
  EXPECT_EQ(form.closed, 0) << "the guest reads the thanks first";
  // The button and the Return key are two ways to submit, and both are tried between the thanks
  // and the closing. The message count and the single stored row below show that neither got
  // through.
  form.join();  // a tap while the thanks shows
  QTest::keyClick(form.page->phoneField(), Qt::Key_Return);
  // The thanks is shown for 2000 ms and the page closes after it, so the limit of 3000 ms leaves a
  // second to spare.
  ASSERT_TRUE(waitUntil([&] { return form.closed == 1; }, 3000));
  EXPECT_EQ(s.snacks.shown.size(), 1u) << "no second sign-in";

  const Json stored = waitingPagesStored(s.storeId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].at("name"), "Ada Lovelace");
  EXPECT_EQ(stored[0].at("phone"), "5551234567");
  EXPECT_EQ(stored[0].at("party_size"), 3);
  // The guest form has no field for notes, and the column is expected to hold null rather than an
  // empty string.
  EXPECT_TRUE(stored[0].at("notes").is_null());
  // Polled on its own, because the page having closed doesn't prove that the text has reached the
  // outbox yet.
  ASSERT_TRUE(waitUntil([&] { return waitingPagesOutbox(s.storeId).size() == 1; }, 10000));
  const Json text = waitingPagesOutbox(s.storeId).at(0);
  EXPECT_EQ(text.at("recipient"), "+15551234567") << "texted in the form the sign-in uses";
  EXPECT_EQ(text.at("body"),
            "Hi Ada Lovelace, you're on the waitlist at Kiko Reno (party of 3). We'll text you when your table is "
            "ready!");
}

// A returned string means the send failed, with the string as its reason. The guest is not
// bothered with that: the entry stays stored, the thanks is still green, and the failure shows up
// in the log alone.
TEST_F(WaitCustPageSignIn, AFailedTextStillThanksAndCloses) {
  WaitingPagesStation s("wc-sms-down");
  TagLog log(QStringLiteral("WaitCustPage"));
  WaitlistPageDeps deps = s.deps();
  deps.sendSms = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("relay down");
  };
  SignIn form(s, deps);
  // Typed with its brackets, space and dash, the number is still accepted as ten digits.
  form.type("Bo", "(555) 987-6543");
  form.join();
  ASSERT_TRUE(waitUntil([&] { return form.closed == 1; }, 10000));
  EXPECT_EQ(s.snacks.shown.back().background, kWaitingGreen);
  EXPECT_EQ(log.count("error Waitlist confirmation SMS failed"), 1);
  EXPECT_EQ(waitingPagesStored(s.storeId).size(), 1u);
}

// waitFor() runs the event loop until exit() has finished, so the results can be checked without
// polling. The first call is refused and goes nowhere; the second, on the same page, is granted
// and leads to the store's home route.
TEST_F(WaitCustPageSignIn, TheBackArrowAsksForTheExitKey) {
  WaitingPagesStation s("wc-exit");
  SignIn form(s, s.deps());
  QCoro::waitFor(form.page->exit());
  EXPECT_EQ(form.asked, std::vector<QString>{"wait_cust_exit"});
  EXPECT_TRUE(form.went.empty()) << "refused: the page stays";
  form.grant = true;
  QCoro::waitFor(form.page->exit());
  EXPECT_EQ(form.went, std::vector<QString>{"/s/" + s.storeId});
}

// ---- The host's page

struct Manage {
  // Builds the page from the session as it stands, so a test seeds and loads first. The default
  // width of 900 gives the wide layout.
  explicit Manage(WaitingPagesStation& s, int width = 900) {
    page = std::make_unique<WaitlistManagePage>(s.deps(), [this] { ++backs; });
    page->resize(width, 800);
    page->show();
  }
  // The order of findChildren() follows the object tree, not the screen, so the cards are sorted
  // by their top edge within the window. Hidden cards are left out, and index 0 is the topmost
  // one.
  std::vector<QWidget*> cards() const {
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("waitlistCard")))
      if (w->isVisibleTo(page.get())) out.push_back(w);
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
    return out;
  }
  // One entry per shown card from top to bottom, with "-" for a card that has no badge, so a gap
  // in the numbering stays visible in the comparison.
  std::vector<std::string> badges() const {
    std::vector<std::string> out;
    for (QWidget* card : cards()) {
      auto* badge = card->findChild<QLabel*>(QStringLiteral("waitlistBadge"));
      out.push_back(badge ? badge->text().toStdString() : "-");
    }
    return out;
  }
  QString text(const char* name) const {
    for (QLabel* l : page->findChildren<QLabel*>(QString::fromLatin1(name)))
      if (l->isVisibleTo(page.get())) return l->text();
    return {};
  }
  // A finished dialog is hidden at once but deleted later, so it can still be among the page's
  // children. Testing for visibility makes this return null as soon as the dialog has closed.
  WaitlistDialog* dialog() const {
    for (WaitlistDialog* d : page->findChildren<WaitlistDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Needs an open dialog, since it searches the result of dialog() directly. Buttons are matched
  // by their full text, as the answers have no object name to look for.
  QPushButton* dialogButton(const QString& text) const {
    for (QPushButton* b : dialog()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  QPushButton* button(const char* name) const {
    for (QPushButton* b : page->findChildren<QPushButton*>(QString::fromLatin1(name)))
      if (b->isVisibleTo(page.get())) return b;
    return nullptr;
  }
  void chip(const char* name) { button(name)->click(); }
  std::unique_ptr<WaitlistManagePage> page;
  int backs = 0;
};

class WaitlistManagePageFlows : public BackendTest {};

TEST_F(WaitlistManagePageFlows, CardsNumberTheWaitingPartiesOfTheShownList) {
  WaitingPagesStation s("wm-badges");
  s.seed("A", "WAITING", "2026-03-10 10:00:00+00");
  // A is the party whose wait is checked below. B is seated and has an eleven-digit phone, so one
  // row covers both the missing badge and the unformatted number.
  s.seed("B", "SEATED", "2026-03-10 10:05:00+00", "55512345678");
  s.seed("C", "WAITING", "2026-03-10 10:10:00+00");
  s.seed("D", "WAITING", "2026-03-10 10:15:00+00");
  // The time is given in UTC to match the seeded rows and then converted to local time for the
  // clock. From 10:00:00 to 10:45:30 is 45 and a half minutes, which the card shows as 45m: the
  // seconds are dropped, not rounded up.
  s.station.clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(10, 45, 30), QTimeZone::utc()).toLocalTime());
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  Manage m(s);
  // The page starts with the waiting parties alone, so A, C and D are numbered 1 to 3.
  EXPECT_EQ(m.badges(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(m.text("statWaitingValue"), "3");
  EXPECT_EQ(m.text("statSeatedValue"), "1");
  EXPECT_EQ(m.text("statTotalValue"), "4");
  m.chip("chipAll");
  // The number is the place in the shown list, not a count of waiting parties: B has no badge but
  // still takes place 2, so C moves from 2 to 3 and D from 3 to 4.
  EXPECT_EQ(m.badges(), (std::vector<std::string>{"1", "-", "3", "4"}));
  const auto cards = m.cards();
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("waitlistPhone"))->text().endsWith("(555) 123-4567"));
  // Only a ten-digit number gets brackets and a dash; this one has eleven digits and is shown as
  // stored.
  EXPECT_TRUE(cards[1]->findChild<QLabel*>(QStringLiteral("waitlistPhone"))->text().endsWith(" 55512345678"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("waitlistWait"))->text(), "Wait: 45m");
  EXPECT_EQ(cards[1]->findChild<QPushButton*>(QStringLiteral("seatButton")), nullptr) << "a seated party is done";
  EXPECT_NE(cards[0]->findChild<QPushButton*>(QStringLiteral("seatButton")), nullptr);
}

TEST_F(WaitlistManagePageFlows, ANarrowWindowGetsTheIconButtonAndSharedActionWidths) {
  WaitingPagesStation s("wm-narrow");
  s.seed("Ada", "WAITING", "2026-03-10 10:00:00+00");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  struct Case {
    const char* name;
    int width;
    bool iconButton;
  };
  // The narrow layout is for widths below 500, so 500 itself already counts as wide; the middle
  // case pins that edge.
  const Case cases[] = {{"narrow", 420, true}, {"exactly 500", 500, false}, {"wide", 900, false}};
  for (const Case& c : cases) {
    Manage m(s, c.width);
    QCoreApplication::processEvents();
    EXPECT_EQ(m.page->findChild<QToolButton*>(QStringLiteral("addCustomerIcon"))->isVisibleTo(m.page.get()),
              c.iconButton)
        << c.name;
    EXPECT_EQ(m.page->findChild<QToolButton*>(QStringLiteral("addCustomerButton"))->isVisibleTo(m.page.get()),
              !c.iconButton)
        << c.name;
    QPushButton* seat = m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("seatButton"));
    ASSERT_NE(seat, nullptr) << c.name;
    // In the wide layout the button is fixed at 90 pixels, minimum and maximum alike. In the
    // narrow one it must not be, so that the actions can share the width of the card.
    EXPECT_EQ(seat->minimumWidth() == 90 && seat->maximumWidth() == 90, !c.iconButton) << c.name;
  }
}

TEST_F(WaitlistManagePageFlows, SeatAndNoShowNeedNoConfirmation) {
  WaitingPagesStation s("wm-seat");
  s.seed("Ada", "WAITING", "2026-03-10 10:00:00+00");
  s.seed("Bo", "WAITING", "2026-03-10 10:05:00+00");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  Manage m(s);
  // A double tap seats once and says so once: the second tap is no refused change.
  QPushButton* seat = m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("seatButton"));
  seat->click();
  // Both clicks come before the event loop runs again, so the second one lands while the first
  // change is still under way.
  seat->click();
  ASSERT_TRUE(waitUntil([&] { return !s.snacks.shown.empty(); }, 10000));
  // Expected to time out: it waits the full 1.5 seconds for a second message, because a check made
  // at once would miss one that comes late.
  EXPECT_FALSE(waitUntil([&] { return s.snacks.shown.size() > 1; }, 1500));
  ASSERT_EQ(s.snacks.shown.size(), 1u);
  EXPECT_EQ(s.snacks.shown.back().message, "Status updated to SEATED");
  EXPECT_EQ(s.snacks.shown.back().background, kWaitingGreen);
  EXPECT_EQ(s.snacks.shown.back().durationMs, 1000);
  // Ada no longer waits and leaves the list without another load(), so the remaining card is Bo's.
  EXPECT_EQ(m.cards().size(), 1u) << "the page follows the session";
  EXPECT_EQ(m.text("statSeatedValue"), "1");

  // Another station seated Bo meanwhile: the no-show changes nothing and the list shows the stored state.
  harness().query("UPDATE app_public.waitlist_tb SET status = 'SEATED' WHERE name = 'Bo' AND store_id = $1::uuid",
                  {s.storeId});
  // The page still shows Bo as waiting, so the button is there to press. After the refusal his
  // card has to go, which shows that the list took over the stored state.
  m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("noShowButton"))->click();
  ASSERT_TRUE(waitUntil([&] { return s.snacks.shown.size() == 2; }, 10000));
  EXPECT_EQ(s.snacks.shown.back().message, "Failed to update status");
  EXPECT_EQ(s.snacks.shown.back().background, kWaitingRed);
  EXPECT_TRUE(m.cards().empty());
  EXPECT_EQ(waitingPagesStored(s.storeId).at(1).at("status"), "SEATED");
}

TEST_F(WaitlistManagePageFlows, CancelAndPageAskFirstAndATapOutsideChangesNothing) {
  WaitingPagesStation s("wm-dialogs");
  s.seed("Ada", "WAITING", "2026-03-10 10:00:00+00");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  Manage m(s);
  struct Case {
    const char* button;
    const char* title;
    const char* confirm;
  };
  // Both dialogs are opened and dismissed first, so the checks after the loop cover the two of
  // them together.
  const Case cases[] = {{"pageButton", "Page Customer", "Send"}, {"cancelButton", "Cancel Waitlist Entry", "Yes, Cancel"}};
  for (const Case& c : cases) {
    m.cards().at(0)->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    ASSERT_NE(m.dialog(), nullptr) << c.button;
    EXPECT_EQ(m.dialog()->findChild<QLabel*>(QStringLiteral("waitlistDialogTitle"))->text(), c.title);
    // The card is centred in a window of 900 by 800, so a point 2 pixels from the corner lies
    // outside it.
    m.dialog()->tapAt(QPoint(2, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(m.dialog(), nullptr) << c.button;
  }
  // Gives a change or a text started by mistake time to arrive before the checks that nothing
  // happened.
  QTest::qWait(200);
  EXPECT_TRUE(s.snacks.shown.empty());
  EXPECT_TRUE(waitingPagesOutbox(s.storeId).empty());
  EXPECT_EQ(waitingPagesStored(s.storeId).at(0).at("status"), "WAITING");

  m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("pageButton"))->click();
  m.dialogButton(QStringLiteral("Send"))->click();
  ASSERT_TRUE(waitUntil([&] { return !s.snacks.shown.empty(); }, 10000));
  EXPECT_EQ(s.snacks.shown.back().message, "SMS sent to Ada");
  const Json texts = waitingPagesOutbox(s.storeId);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].at("recipient"), "+15551234567") << "texted in the form the sign-in uses";
  EXPECT_EQ(texts[0].at("body"), "Hi Ada, your table is ready at Kiko Reno! Please check in at the host stand.");
  EXPECT_EQ(m.cards().size(), 1u) << "a paged party still waits";

  m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
  m.dialogButton(QStringLiteral("Yes, Cancel"))->click();
  ASSERT_TRUE(waitUntil([&] { return s.snacks.shown.size() == 2; }, 10000));
  EXPECT_EQ(s.snacks.shown.back().message, "Ada cancelled from waitlist");
  EXPECT_EQ(waitingPagesStored(s.storeId).at(0).at("status"), "CANCELLED");
}

TEST_F(WaitlistManagePageFlows, ThePageTextThatFailsSaysWhy) {
  WaitingPagesStation s("wm-sms-down");
  s.seed("Ada", "WAITING", "2026-03-10 10:00:00+00");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  WaitlistPageDeps deps = s.deps();
  deps.sendSms = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("relay down"); };
  // Built by hand because Manage takes the station's own deps and leaves no way to pass in the
  // failing sendSms.
  WaitlistManagePage page(deps, [] {});
  page.resize(900, 800);
  page.show();
  TagLog log(QStringLiteral("WaitlistManagePage"));
  QCoreApplication::processEvents();
  page.findChild<QPushButton*>(QStringLiteral("pageButton"))->click();
  for (QPushButton* b : page.findChild<WaitlistDialog*>()->findChildren<QPushButton*>())
    if (b->text() == "Send") b->click();
  ASSERT_TRUE(waitUntil([&] { return !s.snacks.shown.empty(); }, 10000));
  // The reason returned by sendSms is added to the message, so unlike the guest, the host gets to
  // read it.
  EXPECT_EQ(s.snacks.shown.back().message, "Failed to send SMS: relay down");
  EXPECT_EQ(s.snacks.shown.back().background, kWaitingRed);
  EXPECT_EQ(log.count("error Waitlist SMS failed"), 1);
}

TEST_F(WaitlistManagePageFlows, TheAddDialogStaysUntilItsEntryIsValid) {
  WaitingPagesStation s("wm-add");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  Manage m(s);
  m.page->findChild<QToolButton*>(QStringLiteral("addCustomerButton"))->click();
  WaitlistDialog* dialog = m.dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->tapAt(QPoint(2, 2));
  QCoreApplication::processEvents();
  // Comparing the pointers shows that it is the same dialog still open, not a new one in its
  // place.
  ASSERT_EQ(m.dialog(), dialog) << "a tap outside closes nothing";

  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("addName"));
  auto* phone = dialog->findChild<QLineEdit*>(QStringLiteral("addPhone"));
  auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("addSubmit"));
  struct Case {
    const char* name;
    const char* phone;
    const char* message;
  };
  // In the first case both fields are wrong, which pins that the name is checked first. The other
  // two have nine digits and eleven digits that don't begin with 1.
  const Case refused[] = {{"  ", "12", "Please enter customer name"},
                          {"Cy", "555-123-456", "Please enter a valid 10-digit phone number"},
                          {"Cy", "tel 555-123-4567 8", "Please enter a valid 10-digit phone number"}};
  for (const Case& c : refused) {
    name->setText(QString::fromLatin1(c.name));
    phone->setText(QString::fromLatin1(c.phone));
    submit->click();
    EXPECT_EQ(s.snacks.last().toStdString(), c.message);
    EXPECT_EQ(m.dialog(), dialog);
  }
  name->setText(QStringLiteral(" Cy Young "));
  // Letters, dashes and spaces are ignored, and the leading 1 of these eleven digits is dropped,
  // so 5551234567 is stored.
  phone->setText(QStringLiteral("tel +1 555-123-4567"));
  dialog->findChild<QToolButton*>(QStringLiteral("addPlus"))->click();
  QTest::keyClicks(dialog->findChild<QWidget*>(QStringLiteral("addNotes")), QStringLiteral("  window seat  "));
  submit->click();
  // Three refusals have already left a message each, so the fourth is the answer to this entry.
  ASSERT_TRUE(waitUntil([&] { return s.snacks.shown.size() == 4; }, 10000));
  EXPECT_EQ(s.snacks.last(), "Cy Young (party of 3) added to waitlist");
  const Json stored = waitingPagesStored(s.storeId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].at("name"), "Cy Young");
  EXPECT_EQ(stored[0].at("phone"), "5551234567");
  EXPECT_EQ(stored[0].at("notes"), "window seat");
  EXPECT_TRUE(waitingPagesOutbox(s.storeId).empty()) << "a party the host adds gets no text";
  EXPECT_EQ(m.cards().size(), 1u);

  // The floating close button adds nothing; empty notes are none.
  m.page->findChild<QToolButton*>(QStringLiteral("addCustomerButton"))->click();
  m.dialog()->findChild<QToolButton*>(QStringLiteral("waitlistDialogClose"))->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.dialog(), nullptr);
  EXPECT_EQ(waitingPagesStored(s.storeId).size(), 1u);
}

// The host's page with a long name among its parties, then its add and page dialogs over
// it, at the wide and the narrow width: nothing is cut.
TEST_F(WaitlistManagePageFlows, ThePageAndItsDialogsFitAtTheWideAndTheNarrowWidth) {
  WaitingPagesStation s("wm-fit");
  s.seed("Alexandra Montgomery-Whitfield", "WAITING", "2026-03-10 10:00:00+00");
  s.seed("Bo", "WAITING", "2026-03-10 10:05:00+00");
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  for (const int width : {1280, 420}) {
    Manage m(s, width);
    QStringList cut;
    // Polls, because the layout may need a few passes of the event loop to settle. The last list
    // of cut widgets is kept outside the inner lambda so that a failure can name them.
    const auto fits = [&](const char* what) {
      EXPECT_TRUE(waitUntil([&] { return (cut = testing::clippedWidgets(m.page.get())).isEmpty(); }))
          << what << " at " << width << ":\n" << cut.join("\n").toStdString();
    };
    fits("the list");
    // Narrow, a card fits the window instead of scrolling sideways.
    for (QWidget* card : m.cards()) EXPECT_LE(card->minimumSizeHint().width(), width) << card->objectName().toStdString();
    const char* add = width < 500 ? "addCustomerIcon" : "addCustomerButton";
    m.page->findChild<QToolButton*>(QString::fromLatin1(add))->click();
    ASSERT_NE(m.dialog(), nullptr) << width;
    fits("the add dialog");
    // A tap outside doesn't close the add dialog, so its own button has to; the page dialog
    // further down can be tapped away.
    m.dialog()->findChild<QToolButton*>(QStringLiteral("waitlistDialogClose"))->click();
    QCoreApplication::processEvents();
    m.cards().at(0)->findChild<QPushButton*>(QStringLiteral("pageButton"))->click();
    ASSERT_NE(m.dialog(), nullptr) << width;
    fits("the page dialog");
    m.dialog()->tapAt(QPoint(2, 2));
    QCoreApplication::processEvents();
  }
}

TEST_F(WaitlistManagePageFlows, HistoryShowsAPastDayWithoutActions) {
  WaitingPagesStation s("wm-history");
  s.seed("Today", "WAITING", "2026-03-10 10:00:00+00");
  // Written out here because seed() puts its rows on 10 March, and this one must lie on a past
  // day.
  harness().query(
      "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, status) VALUES "
      "($1::uuid, '2026-03-01', 'Past', '5551234567', 2, 'WAITING')",
      {s.storeId});
  ASSERT_TRUE(awaitTask(s.station.session->load()).ok());
  std::optional<QDate> answer;
  std::vector<DatePickRequest> asked;
  // Takes the place of the real picker: it notes what it was asked and returns whatever answer
  // holds at that moment. An empty answer stands for a cancelled picker, which is how the first
  // round runs.
  ScopedDatePicker picker(DatePicker{[&](QWidget*, DatePickRequest r) -> QCoro::Task<std::optional<QDate>> {
                                       asked.push_back(r);
                                       co_return answer;
                                     },
                                     {}});
  Manage m(s);
  m.chip("chipHistory");
  QCoreApplication::processEvents();
  ASSERT_EQ(asked.size(), 1u);
  // With today at 10 March 2026 the picker opens on the day before, and offers the year up to and
  // including today.
  EXPECT_EQ(asked[0].initial, QDate(2026, 3, 9));
  EXPECT_EQ(asked[0].first, QDate(2025, 3, 10));
  EXPECT_EQ(asked[0].last, QDate(2026, 3, 10));
  EXPECT_EQ(m.page->filter(), "WAITING") << "a cancelled picker keeps the filter";

  answer = QDate(2026, 3, 4);
  m.chip("chipHistory");
  ASSERT_TRUE(waitUntil([&] { return !m.page->historyLoading() && m.page->filter() == "HISTORY"; }, 10000));
  // No row was stored for 4 March, so this is the message for a day that was read and found empty.
  // It has to differ from the one for a failed read further down.
  EXPECT_EQ(m.text("waitlistEmpty"), "No entries for Mar 4, 2026");
  EXPECT_EQ(m.button("chipHistory")->text(), "History (3/4)");
  EXPECT_EQ(m.text("statWaitingValue"), "1") << "the figures describe today";

  answer = QDate(2026, 3, 1);
  m.chip("chipHistory");
  ASSERT_EQ(asked.back().initial, QDate(2026, 3, 4)) << "the picker opens on the last date chosen";
  // While the day loads a progress indicator takes the list's place.
  ASSERT_TRUE(m.page->historyLoading());
  auto* spinner = m.page->findChild<QProgressBar*>(QStringLiteral("waitlistLoadingSpinner"));
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->maximum(), 0) << "a busy indicator";
  ASSERT_TRUE(waitUntil([&] { return !m.page->historyLoading() && m.cards().size() == 1; }, 10000));
  QWidget* past = m.cards().at(0);
  EXPECT_EQ(past->findChild<QLabel*>(QStringLiteral("waitlistName"))->text(), "Past");
  // The past party was never seated, so its status is still WAITING and it keeps a badge even
  // though its actions are gone.
  EXPECT_NE(past->findChild<QLabel*>(QStringLiteral("waitlistBadge")), nullptr);
  EXPECT_EQ(past->findChild<QPushButton*>(QStringLiteral("seatButton")), nullptr) << "history has no actions";

  // A read the backend refuses says so, not "no entries", and Retry reads the day again.
  harness().query("REVOKE SELECT ON app_public.waitlist_tb FROM authenticated", {});
  answer = QDate(2026, 3, 1);
  m.chip("chipHistory");
  // The outcome is kept in variables and checked after the GRANT, because a failed ASSERT leaves
  // the test at once and would leave the table unreadable for whatever uses it next.
  const bool refused = waitUntil([&] { return !m.page->historyLoading(); }, 10000);
  const std::string shown = m.text("waitlistEmpty").toStdString();
  auto* retry = m.page->findChild<QPushButton*>(QStringLiteral("waitlistHistoryRetry"));
  harness().query("GRANT SELECT ON app_public.waitlist_tb TO authenticated", {});
  ASSERT_TRUE(refused);
  EXPECT_EQ(shown, "Could not load the waitlist history");
  EXPECT_TRUE(m.cards().empty());
  ASSERT_NE(retry, nullptr);
  // Reads 1 March again without opening the picker, and finds the past party now that reading is
  // allowed.
  retry->click();
  ASSERT_TRUE(waitUntil([&] { return !m.page->historyLoading() && m.cards().size() == 1; }, 10000));
}

}  // namespace
}  // namespace kestrio
