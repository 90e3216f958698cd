/*
 * Drives the PIN sheet with synthetic keys, clicks and card swipes and checks what reaches its
 * callbacks, then covers the employee lookup and the dialog functions that open the sheet and
 * answer with an employee's id. Submissions run as coroutines started from timers and input
 * events, so a test acts, spins the event loop with waitUntil until a state it can see changes,
 * and then asserts. One fixture builds the sheet over recording callbacks; the other only gives a
 * window and lets the dialog functions build it. A separate stage sends taps through the native
 * window to see what they hit once the pad has closed.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "app/widgets/pinpad_auth.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::waitUntil;

class PinPadSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 700);
    window.show();
  }
  // Builds the sheet; the PIN "2468" and the card "4111222233334444" are accepted.
  PinPadSheet* open(bool offerOtp = false) {
    PinPadConfig c;
    c.title = "Void";
    c.subtitle = "PIN or Card Swipe";
    // The PIN comes by value, so the coroutine frame holds its own copy across suspensions. The
    // captured pointer stays in the lambda object, which therefore has to outlive a running task.
    c.onSubmit = [this](QString pin) -> QCoro::Task<bool> {
      pins << pin;
      co_return pin == "2468";
    };
    c.onCardSubmit = [this](QString card) -> QCoro::Task<bool> {
      cards << card;
      co_return card == "4111222233334444";
    };
    c.onCancel = [this] { ++cancels; };
    // Without the offer both the callback and the client stay empty; this is the case in which
    // setOtpMode(true) must have no effect.
    if (offerOtp) {
      c.onOtpVerified = [this] { ++verified; };
      c.otpClient = &otp;
    }
    sheet = new PinPadSheet(std::move(c), &window);
    return sheet;
  }
  QLineEdit* focused() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
  // In keypad mode keystrokes land in a line edit the user never sees. It is told from the
  // keyboard-mode and code fields by its negative x, so moving it inside its parent would make
  // this return null.
  QLineEdit* capture() {
    // The hidden field sits outside the window.
    for (auto* e : sheet->findChildren<QLineEdit*>())
      if (e->geometry().x() < 0) return e;
    return nullptr;
  }
  // Matches the whole label, which holds because the config leaves the texts at their English
  // default.
  QPushButton* okButton() {
    for (auto* b : sheet->findChildren<QPushButton*>())
      if (b->text() == "OK") return b;
    return nullptr;
  }

  QWidget window;
  PinPadSheet* sheet = nullptr;
  QStringList pins, cards;
  int cancels = 0, verified = 0;
  testing::ScriptedOtpClient otp;
};

// The keys are pressed without a turn of the event loop between them, so the automatic submit
// cannot have run when "5" arrives. The fifth digit is thus dropped because the PIN is full, not
// because a submission is under way.
TEST_F(PinPadSheetTest, FourthDigitSubmitsAndFifthIsIgnored) {
  open();
  for (const char* k : {"1", "2", "3"}) sheet->pressKey(k);
  EXPECT_FALSE(okButton()->isEnabled());
  EXPECT_EQ(sheet->displayText(), "• • •");
  sheet->pressKey("4");
  sheet->pressKey("5");
  EXPECT_EQ(sheet->pin(), "1234");
  EXPECT_TRUE(okButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !pins.isEmpty(); }));
  EXPECT_EQ(pins, QStringList{"1234"});
}

// What lies behind the sheet: it counts the taps that reach it, as a home tile opens its
// app on the release of a tap.
class PinPadBehind : public QWidget {
 public:
  using QWidget::QWidget;
  int taps = 0;

 protected:
  // Handling the press without ignoring it makes this widget the receiver of the release too. A
  // tap counts only when both came here: a lift whose press went to the pad leaves the count
  // alone.
  void mousePressEvent(QMouseEvent*) override { pressed_ = true; }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (pressed_) ++taps;
    pressed_ = false;
  }

 private:
  bool pressed_ = false;
};

// A pad whose fourth digit submits a right PIN and closes it, over a widget that counts
// the taps reaching it; taps go through the window system, to whatever lies under them.
struct PinPadClosingStage {
  // The callback captures this stage's address, so a stage must stay where it was built. The
  // widget behind is created before the sheet, since a later sibling is stacked on top.
  explicit PinPadClosingStage(QWidget& window) : window(window) {
    behind = new PinPadBehind(&window);
    behind->setGeometry(window.rect());
    behind->show();
    PinPadConfig c;
    c.onSubmit = [this](QString pin) -> QCoro::Task<bool> {
      pins << pin;
      // Deferred, because the sheet is still waiting for this coroutine's answer; deleting it here
      // would pull it away under its own submission.
      sheet->deleteLater();
      co_return true;
    };
    sheet = new PinPadSheet(std::move(c), &window);
    sheet->show();
    alive = sheet;
    screen = window.windowHandle();
    // Noted while the pad still stands: after the close there is no button left to ask, yet the
    // tests tap this very spot.
    ok = at("OK");
  }
  // Gives the button's centre in window coordinates, as the clicks on the native window need.
  // Hidden buttons are passed over; if none matches, the result is the point (0, 0).
  QPoint at(const QString& text) {
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == text) return b->mapTo(&window, b->rect().center());
    return {};
  }
  // "2468" tapped; with `holdOk` the finger is already down on "OK" when the pad closes.
  bool enter(bool holdOk) {
    for (const char* d : {"2", "4", "6", "8"}) QTest::mouseClick(screen, Qt::LeftButton, {}, at(d));
    // Pressed but not released, so "OK" does not fire and the submission that closes the pad is
    // still the automatic one. It has to come before that submission, while the button is there to
    // be pressed.
    if (holdOk) QTest::mousePress(screen, Qt::LeftButton, {}, ok);
    return waitUntil([&] { return alive.isNull(); }) && pins == QStringList{"2468"};
  }
  // Looked up under the window by object name, since the guard outlives the sheet that leaves it.
  bool guarded() const { return window.findChild<QObject*>(QStringLiteral("pinPadStrayTapGuard")) != nullptr; }
  void tap(QPoint where) {
    QTest::mouseClick(screen, Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
  }

  QWidget& window;
  PinPadBehind* behind = nullptr;
  PinPadSheet* sheet = nullptr;
  QPointer<PinPadSheet> alive;
  QWindow* screen = nullptr;
  QPoint ok;
  QStringList pins;
};

TEST_F(PinPadSheetTest, TheTapAfterTheFourthDigitDoesNotReachWhatLiesBehind) {
  PinPadClosingStage s(window);
  ASSERT_NE(s.screen, nullptr);
  ASSERT_TRUE(s.enter(false));
  // The "OK" the user was reaching for lands where the pad was as the finger lifts from
  // the last digit: eaten, however long it is then held.
  QTest::qWait(100);
  // Pressed about 100 ms after the close and released about 500 ms after it, later than the 400 ms
  // at which the next test expects a new tap to go through. The moment of the press decides, and
  // its release shares its fate.
  QTest::mousePress(s.screen, Qt::LeftButton, {}, s.ok);
  QTest::qWait(400);
  QTest::mouseRelease(s.screen, Qt::LeftButton, {}, s.ok);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.behind->taps, 0) << "the tap meant for the pad opened what lay behind it";
  // Lifted, the guard is gone: the next tap on its place is the user's.
  ASSERT_TRUE(waitUntil([&] { return !s.guarded(); }));
  s.tap(s.ok);
  EXPECT_EQ(s.behind->taps, 1);
}

// Three scenarios in turn on the same window, each with its own stage: a finger held over the
// close, a tap away from the pad, and a late tap on the pad's place.
TEST_F(PinPadSheetTest, AFingerHeldAcrossTheCloseIsEatenANewTapIsTaken) {
  {
    // The finger reaching for "OK" is down before the pad closes: its lift is no tap.
    PinPadClosingStage s(window);
    ASSERT_TRUE(s.enter(true));
    QTest::qWait(350);
    QTest::mouseRelease(s.screen, Qt::LeftButton, {}, s.ok);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.behind->taps, 0) << "the lift of the held finger opened what lay behind";
    // A new tap 400 ms after the close is deliberate, on the pad's place too.
    QTest::qWait(400);
    s.tap(s.ok);
    EXPECT_EQ(s.behind->taps, 1) << "a deliberate tap was eaten";
    // The window owns this widget, not the stage, so it would outlive the block and remain beneath
    // the next scenario's.
    delete s.behind;
  }
  {
    // Nothing held: a new tap at 400 ms is taken; so is one at once away from the pad.
    PinPadClosingStage s(window);
    ASSERT_TRUE(s.enter(false));
    // The corner lies outside the centred card, so this tap gets through straight after the close,
    // when one on the pad's place would still be eaten.
    s.tap(QPoint(4, 4));
    EXPECT_EQ(s.behind->taps, 1);
    EXPECT_FALSE(s.guarded()) << "a press elsewhere ends the guard";
    delete s.behind;
  }
  {
    PinPadClosingStage s(window);
    ASSERT_TRUE(s.enter(false));
    QTest::qWait(400);
    s.tap(s.ok);
    EXPECT_EQ(s.behind->taps, 1) << "the chosen tile 400 ms after the PIN was lost";
    delete s.behind;
  }
}

// The guard belongs to a submission that came by itself. Here the user's own tap on "OK" sends the
// PIN, so no further tap is expected and none may be swallowed.
TEST_F(PinPadSheetTest, OkTappedByTheUserLeavesNoGuard) {
  PinPadConfig c;
  c.onSubmit = [this](QString pin) -> QCoro::Task<bool> {
    pins << pin;
    sheet->deleteLater();
    co_return true;
  };
  // The callback reads the fixture's pointer only when it runs, so assigning it here, before any
  // digit is pressed, is early enough.
  sheet = new PinPadSheet(std::move(c), &window);
  sheet->show();
  QPointer<PinPadSheet> alive(sheet);
  for (const char* d : {"1", "3", "5"}) sheet->pressKey(d);
  sheet->pressKey("7");
  okButton()->click();  // before the automatic submit
  ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
  EXPECT_EQ(pins, QStringList{"1357"});
  EXPECT_EQ(window.findChild<QObject*>(QStringLiteral("pinPadStrayTapGuard")), nullptr);
}

TEST_F(PinPadSheetTest, BackAndRefusalEffect) {
  open();
  sheet->pressKey("⌫");
  EXPECT_EQ(sheet->pin(), "");
  // Step by step the PIN reads 9, 99, 9, 91, 912. The "3" that follows completes 9123, which the
  // callback refuses.
  for (const char* k : {"9", "9", "⌫", "1", "2"}) sheet->pressKey(k);
  EXPECT_EQ(sheet->pin(), "912");
  sheet->pressKey("3");
  ASSERT_TRUE(waitUntil([&] { return sheet->wrongPin(); }));
  EXPECT_EQ(sheet->displayText(), "• • • •");
  sheet->pressKey("7");  // ignored during the refusal
  // While the refusal shows, digits and backspace are both ignored and the four dots stay; the PIN
  // empties only when the effect ends. A key let through here would alter digits that are about to
  // be wiped.
  sheet->pressKey("⌫");
  EXPECT_EQ(sheet->pin(), "9123");
  ASSERT_TRUE(waitUntil([&] { return !sheet->wrongPin(); }));
  EXPECT_EQ(sheet->pin(), "");
  EXPECT_EQ(sheet->displayText(), "");
  sheet->pressKey("5");
  EXPECT_EQ(sheet->pin(), "5");
}

TEST_F(PinPadSheetTest, TypedDigitsAndEnterSubmitOnce) {
  open();
  ASSERT_TRUE(waitUntil([&] { return focused() == capture(); }));
  QTest::keyClicks(capture(), "2a4");  // letters are ignored
  EXPECT_EQ(sheet->pin(), "24");
  // At this point the PIN is "24", so Return must do nothing; a submission here would show up as
  // an extra entry in the final comparison.
  QTest::keyClick(capture(), Qt::Key_Return);  // not four digits yet
  QTest::keyClicks(capture(), "68");
  QTest::keyClick(capture(), Qt::Key_Return);  // and the auto-submit 80 ms later
  ASSERT_TRUE(waitUntil([&] { return !pins.isEmpty(); }));
  // Outlasts the 80 ms of the automatic submit. Without the wait a second submission of the same
  // PIN would come after the check and go unseen.
  QTest::qWait(150);
  EXPECT_EQ(pins, QStringList{"2468"});
}

TEST_F(PinPadSheetTest, CardSwipeSubmitsTheNumber) {
  open();
  ASSERT_TRUE(waitUntil([&] { return focused() == capture(); }));
  // The number is what stands between ";" and "=". What follows "=" is read but not passed on, and
  // the swipe stays open until "?", so after this first part no card has been submitted.
  QTest::keyClicks(capture(), ";4111222233334444=2512");
  EXPECT_TRUE(sheet->cardReading());
  EXPECT_TRUE(cards.isEmpty());
  QTest::keyClicks(capture(), "101?");
  EXPECT_FALSE(sheet->cardReading());
  ASSERT_TRUE(waitUntil([&] { return !cards.isEmpty(); }));
  EXPECT_EQ(cards, QStringList{"4111222233334444"});
  EXPECT_FALSE(sheet->wrongPin());
}

TEST_F(PinPadSheetTest, EmptySwipeDroppedAndUnknownCardRefused) {
  open();
  ASSERT_TRUE(waitUntil([&] { return focused() == capture(); }));
  QTest::keyClicks(capture(), ";?");
  // Gives a wrongly started submission time to reach the callback before its absence is checked.
  QTest::qWait(20);
  EXPECT_TRUE(cards.isEmpty());
  // Yields "5500", which the callback refuses. As the config has no refusalText, an unknown card
  // ends in the same wrong-PIN state as an unknown PIN.
  QTest::keyClicks(capture(), ";5500=1?");
  ASSERT_TRUE(waitUntil([&] { return sheet->wrongPin(); }));
  EXPECT_EQ(cards, QStringList{"5500"});
}

TEST_F(PinPadSheetTest, TrackOneTextIsKeypadInput) {
  open();
  ASSERT_TRUE(waitUntil([&] { return focused() == capture(); }));
  // No ";" opens a swipe here, so the text is filtered like typing: the digits 2, 4, 6 and 8
  // remain and the other characters drop out.
  QTest::keyClicks(capture(), "%B24^68");
  EXPECT_EQ(sheet->pin(), "2468");
  EXPECT_TRUE(cards.isEmpty());
}

TEST_F(PinPadSheetTest, KeyboardModeKeepsFourDigits) {
  open();
  sheet->toggleKeyboard();
  ASSERT_TRUE(waitUntil([&] { return focused() && focused() != capture(); }));
  // In this mode ";" does not start a card read; it is filtered out like the "x", leaving "24".
  // From "689" below only 6 and 8 still fit, and the 9 is dropped.
  QTest::keyClicks(focused(), ";24x");
  EXPECT_FALSE(sheet->cardReading());
  EXPECT_EQ(focused()->text(), "24");
  QTest::keyClicks(focused(), "689");
  EXPECT_EQ(focused()->text(), "2468");
  ASSERT_TRUE(waitUntil([&] { return !pins.isEmpty(); }));
  EXPECT_EQ(pins, QStringList{"2468"});
}

TEST_F(PinPadSheetTest, EscapeCancels) {
  open();
  ASSERT_TRUE(waitUntil([&] { return focused() == capture(); }));
  QTest::keyClick(capture(), Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
}

TEST_F(PinPadSheetTest, NoOneTimeCodeModeWithoutCallback) {
  open(false);
  sheet->setOtpMode(true);
  EXPECT_FALSE(sheet->otpMode());
}

TEST_F(PinPadSheetTest, OneTimeCodeSendWrongThenRightCode) {
  open(true);
  sheet->setOtpMode(true);
  ASSERT_TRUE(sheet->otpMode());
  EXPECT_TRUE(otp.calls.isEmpty());  // nothing is sent on entering the mode
  // Compares the end of the label, so that a glyph in front of the words does no harm, and skips
  // buttons of pages not shown. The comma operator clicks first and then returns true.
  auto click = [&](const QString& text) {
    for (auto* b : sheet->findChildren<QPushButton*>())
      if (b->text().endsWith(text) && b->isVisible()) return b->click(), true;
    return false;
  };
  ASSERT_TRUE(click("Send Code"));
  ASSERT_TRUE(waitUntil([&] { return sheet->cooldownSeconds() == 30; }));
  EXPECT_EQ(otp.calls, QStringList{"email:cashier@example.com"});
  QLineEdit* code = nullptr;
  // The assignment inside the condition keeps the field that was found: the wait ends once focus
  // has moved from the capture field to the code field.
  ASSERT_TRUE(waitUntil([&] { return (code = focused()) && code != capture(); }));
  // Scripts a failure for the next call only. The second verification finds nothing queued and
  // succeeds, so one test sees both outcomes.
  otp.replies.push_back({OtpReply::Failure::auth, "Invalid OTP"});
  QTest::keyClicks(code, "111111");
  QTest::keyClick(code, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !sheet->otpError().isEmpty(); }));
  EXPECT_EQ(sheet->otpError(), "Incorrect code. Please try again.");
  EXPECT_EQ(verified, 0);
  // Emptied first, or the new digits would be added to the refused ones.
  code->clear();
  QTest::keyClicks(code, "222222");
  ASSERT_TRUE(click("Verify"));
  ASSERT_TRUE(waitUntil([&] { return verified == 1; }));
  EXPECT_EQ(otp.calls.last(), QString("verify-email:cashier@example.com:222222"));

  // Leaving the mode has to reset the countdown as well as the error; the 30 seconds started by
  // the send would otherwise still be running.
  sheet->setOtpMode(false);
  EXPECT_EQ(sheet->cooldownSeconds(), 0);
  EXPECT_TRUE(sheet->otpError().isEmpty());
}

TEST_F(PinPadSheetTest, OneTimeCodeByPhoneAndAccountWithoutContact) {
  // With an empty email the code goes to the phone number, which the recorded "sms:" call shows.
  otp.account = OtpAccount{"", "+15551234567"};
  open(true);
  sheet->setOtpMode(true);
  QTest::qWait(1);
  for (auto* b : sheet->findChildren<QPushButton*>())
    if (b->text().endsWith("Send Code")) b->click();
  ASSERT_TRUE(waitUntil([&] { return !otp.calls.isEmpty(); }));
  EXPECT_EQ(otp.calls.front(), "sms:+15551234567");

  // With neither contact there is nowhere to send to. The failure is not lost in the coroutine but
  // appears in otpError, with the exception's text after the sheet's own words.
  otp.account = OtpAccount{"", ""};
  sheet->setOtpMode(false);
  sheet->setOtpMode(true);
  for (auto* b : sheet->findChildren<QPushButton*>())
    if (b->text().endsWith("Send Code") && b->isVisible()) b->click();
  ASSERT_TRUE(waitUntil([&] { return !sheet->otpError().isEmpty(); }));
  EXPECT_EQ(sheet->otpError(), "Failed to send code: Exception: No email or phone associated with account");
}

// Each entry stands for one case: e1 has "order_void" through group g1, e2 has a PIN but no group
// and an empty card, and boss is in no group but is an ADMIN.
const char* kUsers = R"({
  "g1": {"kind": "GROUP", "subs": ["e1"], "apps": ["order_void"]},
  "e1": {"kind": "EMPLOYEE", "code": "1111", "card": " 4111222233334444 "},
  "e2": {"kind": "EMPLOYEE", "code": "2222", "card": ""},
  "boss": {"kind": "EMPLOYEE", "code": "9999", "type": "ADMIN"}
})";

// A hit gives the user's key in the data, such as "e2", not the PIN or card; a miss gives nullopt,
// also when there is no data at all.
TEST(ServerPinLookup, AnyEmployeeByPinOrCard) {
  const Json users = Json::parse(kUsers);
  EXPECT_EQ(findServerByPin(users, "2222"), QString("e2"));  // no group needed
  EXPECT_EQ(findServerByPin(users, "3333"), std::nullopt);
  EXPECT_EQ(findServerByCard(users, "4111222233334444"), QString("e1"));  // stored with spaces
  EXPECT_EQ(findServerByCard(users, "  "), std::nullopt);                 // not e2, whose card is empty
  EXPECT_EQ(findServerByPin(Json(), "1111"), std::nullopt);               // no data
}

class PinPadDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 700);
    window.show();
  }
  // Enters the PIN on the keypad as soon as the sheet is up.
  void typeWhenOpen(const QString& pin) {
    // The caller goes on to block in waitFor, so the typing must come from inside the event loop:
    // a timer looks every 5 ms for the sheet. It is discarded at the first find, before the keys
    // are pressed, so the PIN is entered once.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [this, poll, pin] {
      auto* sheet = window.findChild<PinPadSheet*>();
      if (!sheet) return;
      poll->deleteLater();
      for (QChar c : pin) sheet->pressKey(QString(c));
    });
    poll->start(5);
  }
  QWidget window;
};

TEST_F(PinPadDialogs, AccessPadAnswersAuthorisedEmployee) {
  PinPadAccess access{Json::parse(kUsers)};
  // PIN 1111 passes through e1's group, which lists "order_void". PIN 9999 passes for
  // "master_close" although no group lists that key, because boss is an ADMIN.
  typeWhenOpen("1111");
  EXPECT_EQ(QCoro::waitFor(showPinPadDialog(&window, "order_void", access)), QString("e1"));
  typeWhenOpen("9999");
  EXPECT_EQ(QCoro::waitFor(showPinPadDialog(&window, "master_close", access)), QString("boss"));
}

TEST_F(PinPadDialogs, AccessPadTitleAndRefusal) {
  PinPadAccess access{Json::parse(kUsers)};
  // A QCoro task starts running at the call and not when awaited, so the sheet can be looked up on
  // the very next line.
  auto task = showPinPadDialog(&window, "order_void", access);
  auto* sheet = window.findChild<PinPadSheet*>();
  ASSERT_NE(sheet, nullptr);
  bool titled = false;
  for (auto* l : sheet->findChildren<QLabel*>()) titled |= l->text() == "Void";
  EXPECT_TRUE(titled);
  // e2 is known but has no group for the key: the sheet says so, with no wrong-PIN shake,
  // and takes the next PIN at once; an unknown PIN shakes.
  for (const char* k : {"2", "2", "2", "2"}) sheet->pressKey(k);
  ASSERT_TRUE(waitUntil([&] { return !sheet->refusal().isEmpty(); }));
  EXPECT_EQ(sheet->refusal(), "Not authorized");
  EXPECT_FALSE(sheet->wrongPin());
  EXPECT_EQ(sheet->pin(), "");
  bool said = false;
  for (auto* l : sheet->findChildren<QLabel*>()) said |= l->isVisible() && l->text() == "Not authorized";
  EXPECT_TRUE(said);
  for (const char* k : {"3", "3", "3", "3"}) sheet->pressKey(k);
  ASSERT_TRUE(waitUntil([&] { return sheet->wrongPin(); }));
  EXPECT_EQ(sheet->refusal(), "");
  // Cancelling lets the pending task finish; it answers nullopt, the same as for nobody
  // identified.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
}

TEST_F(PinPadDialogs, SheetTakesTheLookOfTheScreenItCovers) {
  // The sheet hangs on the window, outside the styled store frame inside it.
  auto* store = new QWidget(&window);
  const ui::Palette dark = ui::paletteFor(QStringLiteral("dark"));
  ui::applyStyle(store, dark);
  PinPadAccess access{Json::parse(kUsers)};
  // The dialog is given the inner store widget, but the sheet's parent is the window. Style sheets
  // pass from parent to child, so the store's look cannot reach the sheet that way and must be
  // taken over explicitly.
  auto task = showServerPinDialog(store, access);
  auto* sheet = window.findChild<PinPadSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->parentWidget(), &window);
  EXPECT_EQ(ui::paletteOf(sheet).surface, dark.surface);
  EXPECT_TRUE(sheet->styleSheet().contains(QStringLiteral("kRole=\"pin-key\"")));
  EXPECT_TRUE(sheet->styleSheet().contains(ui::css(dark.primaryContainer)));
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
}

// The store's PIN prompts on the window sizes the program opens at and was tried at: the
// styled sheet shows every key whole, inside its card and clear of OK.
TEST_F(PinPadDialogs, EveryKeyShowsWholeAboveOk) {
  const char* shots = std::getenv("KESTRIO_PINPAD_SHOTS");  // a folder: the pictures checked
  for (const QSize size : {QSize(1024, 768), QSize(1366, 900)}) {
    for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
      window.resize(size);
      auto* store = new QWidget(&window);
      store->resize(size);
      ui::applyStyle(store, ui::paletteFor(theme));
      store->show();
      auto task = showServerPinDialog(store, PinPadAccess{Json::parse(kUsers)});
      auto* sheet = window.findChild<PinPadSheet*>();
      ASSERT_NE(sheet, nullptr);
      const QString at = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(theme);
      QPushButton* ok = nullptr;
      QList<QPushButton*> keys;
      for (QPushButton* b : sheet->findChildren<QPushButton*>()) {
        if (b->text() == u"OK") ok = b;
        if (b->property("kRole").toString() == u"pin-key") keys << b;
      }
      // Eleven keys are the ten digits and the backspace.
      ASSERT_TRUE(ok && keys.size() == 11) << at.toStdString();
      // Once the look it takes over is laid out, every key is drawn whole.
      const auto whole = [](const QPushButton* key) { return key->visibleRegion().boundingRect() == key->rect(); };
      // Rendering the window once forces pending layout and polishing; this first picture is
      // thrown away. The result of the wait that follows is ignored on purpose, since the loop
      // below names each key that is still cut off.
      window.grab();
      waitUntil([&] { return std::all_of(keys.begin(), keys.end(), whole); });
      const QImage picture = window.grab().toImage();
      if (shots)
        picture.save(QStringLiteral("%1/pinpad_%2x%3_%4.png").arg(shots).arg(size.width()).arg(size.height()).arg(theme));
      QWidget* card = ok->parentWidget();
      // Keys, card and "OK" may have different parents, so their rectangles can be compared only
      // once mapped into the sheet's coordinates.
      const auto inSheet = [sheet](const QWidget* w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
      const QRect cardRect = inSheet(card), okRect = inSheet(ok);
      EXPECT_TRUE(sheet->rect().contains(cardRect)) << at.toStdString();
      for (QPushButton* key : keys) {
        const QRect r = inSheet(key);
        const std::string name = at.toStdString() + " key " + key->text().toStdString();
        // A key at exactly its minimum height has been neither squeezed by a short window nor
        // stretched.
        EXPECT_EQ(r.height(), key->minimumHeight()) << name;
        EXPECT_TRUE(cardRect.contains(r)) << name;
        EXPECT_FALSE(r.intersects(okRect)) << name << " under OK";
        EXPECT_TRUE(whole(key)) << name << " partly hidden";
      }
      QTest::keyClick(sheet, Qt::Key_Escape);
      EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
      // Removed only after the task has finished, as the dialog was opened on this widget; the
      // next size and theme then start with a fresh one.
      delete store;
    }
  }
}

// The server pad asks for no right: e2, whom the access pad refuses for "order_void", is accepted
// here.
TEST_F(PinPadDialogs, ServerPadAcceptsAnyEmployee) {
  PinPadAccess access{Json::parse(kUsers)};
  typeWhenOpen("2222");
  EXPECT_EQ(QCoro::waitFor(showServerPinDialog(&window, access)), QString("e2"));
}

}  // namespace
}  // namespace kestrio
