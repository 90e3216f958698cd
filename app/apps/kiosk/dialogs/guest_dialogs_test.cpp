/*
 * Drives the tip and signature dialogs as a guest would, with clicks, keys and pen strokes, and
 * checks both what they show and what their tasks return. A stage supplies a visible host widget
 * and a fake clock, which is handed to the dialog as its timer source, so a minute's countdown
 * passes in one call. The usual order is to build the dialog, start its run task, act on it, and
 * await the task last, because closing the dialog ends its life.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/apps/kiosk/dialogs/guest_tip_rules.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::FakeClock;

TEST(GuestTipRulesTest, PresetsAndRounding) {
  EXPECT_EQ(guest_tip::presets({}), (std::vector<double>{0.15, 0.18, 0.20}));
  EXPECT_EQ(guest_tip::presets({0.1}), (std::vector<double>{0.1}));
  EXPECT_EQ(guest_tip::initialPreset(3), 1);
  EXPECT_EQ(guest_tip::initialPreset(1), 0);
  struct Row {
    double amount, fraction;
    const char* shown;
  };
  // 12.34 x 0.18 is 2.2212 and falls to 2.22, while 10.05 x 0.5 is 5.025, a half cent that goes up
  // to 5.03. The negative row shows the half moving away from zero, and the sign printed after the
  // dollar sign.
  for (const Row& r : std::initializer_list<Row>{{12.34, 0.18, "$2.22"},
                                                 {20, 0.18, "$3.60"},
                                                 {0, 0.2, "$0.00"},
                                                 {10.05, 0.5, "$5.03"},
                                                 {-10.05, 0.5, "$-5.03"}}) {
    EXPECT_EQ(guest_tip::moneyShown(guest_tip::tipForPercent(r.amount, r.fraction)), r.shown)
        << r.amount << " x " << r.fraction;
  }
  // 17.5 rounds up, so the label can differ from the fraction the tip is worked out with.
  EXPECT_EQ(guest_tip::percentLabel(0.175), "18%");
  EXPECT_EQ(guest_tip::percentLabel(0.15), "15%");
  EXPECT_EQ(guest_tip::parseTip("5"), 5.0);
  EXPECT_EQ(guest_tip::parseTip(" 2.50 "), 2.5);
  EXPECT_EQ(guest_tip::parseTip(""), 0.0);
  EXPECT_EQ(guest_tip::parseTip("abc"), 0.0);
  // Held-down keys or an exponent must not become a tip charged on the card.
  EXPECT_EQ(guest_tip::parseTip("9999999.99"), 9999999.99);
  // One cent above the limit already gives 0; the value is dropped, not cut down to the limit.
  EXPECT_EQ(guest_tip::parseTip("10000000"), 0.0);
  EXPECT_EQ(guest_tip::parseTip("99999999999999999999"), 0.0);
  // The number parser does accept an exponent, so this is refused for its size and not for its
  // form.
  EXPECT_EQ(guest_tip::parseTip("1e15"), 0.0);
}

// The host is shown because a child widget is visible only while its parents are. Each test makes
// its own stage, so the clock starts afresh.
struct GuestDialogStage {
  GuestDialogStage() {
    host.resize(1024, 768);
    host.show();
  }
  QWidget host;
  FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(12, 0))};
};

template <typename Task>
auto guestDialogResult(Task& task) {
  // Runs the event loop until the task ends. The task is moved from, so its result can be fetched
  // once.
  return QCoro::waitFor(std::move(task));
}

TEST(TipDialogTest, PresetsFieldAndHighlight) {
  GuestDialogStage s;
  auto* d = new TipDialog(&s.host, TipDialogCopy::selfService, {}, 20, &s.clock);
  auto task = TipDialog::run(d);
  ASSERT_EQ(d->presetButtons().size(), 3u);
  EXPECT_EQ(d->presetLabel(0), "15%");
  EXPECT_EQ(d->presetLabel(2), "20%");
  // 20 x 0.18, the second of the default presets and the one highlighted at the start.
  EXPECT_EQ(d->presetAmount(1), "$3.60");
  EXPECT_EQ(d->selectedIndex(), 1);
  EXPECT_TRUE(d->presetButtons()[1]->property("selected").toBool());
  EXPECT_EQ(d->field()->text(), "3.60");
  // Typing takes every highlight away; a later tap overwrites the text.
  QTest::keyClicks(d->field(), "7");
  // -1 means that the text in the field comes from no preset.
  EXPECT_EQ(d->selectedIndex(), -1);
  for (QPushButton* b : d->presetButtons()) EXPECT_FALSE(b->property("selected").toBool());
  d->presetButtons()[0]->click();
  EXPECT_EQ(d->field()->text(), "3.00");
  EXPECT_TRUE(d->presetButtons()[0]->property("selected").toBool());
  // A tap beside the card and the back key leave it open.
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->outcome()->done());
  d->continueButton()->click();
  // 20 x 0.15 from the last preset tapped; the typed 7 has left no trace.
  EXPECT_EQ(guestDialogResult(task), std::optional<double>(3.0));
}

TEST(TipDialogTest, OnePresetAndAmounts) {
  GuestDialogStage s;
  auto* one = new TipDialog(&s.host, TipDialogCopy::selfService, {0.18}, 12.34, &s.clock);
  auto task = TipDialog::run(one);
  // With a single preset there is no second one to highlight, so the start falls back to index 0.
  EXPECT_EQ(one->selectedIndex(), 0);
  EXPECT_EQ(one->presetAmount(0), "$2.22");
  EXPECT_EQ(one->field()->text(), "2.22");
  one->cancelButton()->click();
  // Cancel gives no value at all, which callers can tell from a chosen tip of 0.0, as in the
  // second half of this test.
  EXPECT_EQ(guestDialogResult(task), std::nullopt);

  auto* zero = new TipDialog(&s.host, TipDialogCopy::handheld, {}, 0, &s.clock);
  auto zeroTask = TipDialog::run(zero);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(zero->presetAmount(i), "$0.00");
  EXPECT_EQ(zero->field()->text(), "0.00");
  zero->continueButton()->click();
  EXPECT_EQ(guestDialogResult(zeroTask), std::optional<double>(0.0));
}

TEST(TipDialogTest, NoTipCancelAndTexts) {
  GuestDialogStage s;
  auto* d = new TipDialog(&s.host, TipDialogCopy::selfService, {}, 50, &s.clock);
  auto task = TipDialog::run(d);
  EXPECT_EQ(d->continueButton()->text(), "Continue to Payment");
  // Its one figure is what the presets are worked out on: the subtotal.
  ASSERT_NE(d->findChild<QLabel*>(QStringLiteral("guestTipSubtotal")), nullptr);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("guestTipSubtotal"))->text(), "Subtotal: $50.00");
  // A typed amount that must lose against the button pressed next.
  d->field()->setText("12");
  d->noTipButton()->click();
  EXPECT_EQ(guestDialogResult(task), std::optional<double>(0.0)) << "whatever the field holds";

  // Each copy speaks the screen's language, the kiosk's as the handheld's.
  for (TipDialogCopy copy : {TipDialogCopy::handheld, TipDialogCopy::selfService}) {
    auto* ja = new TipDialog(&s.host, copy, {}, 50, &s.clock, l10n::localizationsForCode(QStringLiteral("ja")));
    auto jaTask = TipDialog::run(ja);
    EXPECT_EQ(ja->continueButton()->text(), "お支払いへ進む");
    EXPECT_EQ(ja->findChild<QLabel*>(QStringLiteral("guestTipSubtotal"))->text(), "小計: $50.00");
    ja->cancelButton()->click();
    EXPECT_EQ(guestDialogResult(jaTask), std::nullopt);
  }
}

// Nobody chose: the dialog ends as Cancel, with no tip, whatever the field shows.
TEST(TipDialogTest, TheCountdownEndsAsCancel) {
  struct Case {
    const char* name;
    TipDialogCopy copy;
    const char* language;
    const char* tenLeft;
  };
  const Case cases[] = {
      {"kiosk, English", TipDialogCopy::selfService, "en", "Auto-closing in 10s"},
      {"kiosk, Chinese", TipDialogCopy::selfService, "zh", "10秒后自动关闭"},
      {"handheld, Korean", TipDialogCopy::handheld, "ko", "10초 후 자동 닫기"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestDialogStage s;
    auto* d =
        new TipDialog(&s.host, c.copy, {}, 20, &s.clock, l10n::localizationsForCode(QString::fromLatin1(c.language)));
    auto task = TipDialog::run(d);
    EXPECT_EQ(d->field()->text(), "3.60") << "the highlighted preset";
    // 60 - 50 leaves 10 seconds, inside the stretch in which the text is shown.
    s.clock.advanceSecs(50);
    EXPECT_EQ(d->countdownText(), QString::fromUtf8(c.tenLeft));
    s.clock.advanceSecs(10);
    // The field still holds 3.60 here, yet the result is empty: a highlighted preset is not a
    // choice until a button confirms it.
    EXPECT_EQ(guestDialogResult(task), std::nullopt);
  }
}

TEST(TipDialogTest, TheCountdown) {
  GuestDialogStage s;
  auto* d = new TipDialog(&s.host, TipDialogCopy::selfService, {}, 20, &s.clock);
  auto task = TipDialog::run(d);
  // 60 - 44 is 16, one second before the text appears; the next step reaches 15, the first number
  // shown.
  s.clock.advanceSecs(44);
  EXPECT_EQ(d->countdownText(), "") << "16 left";
  s.clock.advanceSecs(1);
  EXPECT_EQ(d->countdownText(), "Auto-closing in 15s");
  // A touch starts it again; a typed tip is still no choice once the time is up.
  QTest::keyClicks(d->field(), "x");
  d->field()->setText("5");
  // The count is back at 60, above 15, so the text has gone again.
  EXPECT_EQ(d->countdownText(), "");
  // Counted from the restart: 59 of the new 60 seconds leave 1, though 104 have passed since the
  // dialog opened.
  s.clock.advanceSecs(59);
  EXPECT_EQ(d->countdownText(), "Auto-closing in 1s");
  EXPECT_FALSE(d->outcome()->done());
  s.clock.advanceSecs(1);
  EXPECT_EQ(guestDialogResult(task), std::nullopt);
}

TEST(TipDialogTest, AButtonAndTheCountdownCloseOnce) {
  GuestDialogStage s;
  auto* d = new TipDialog(&s.host, TipDialogCopy::selfService, {}, 20, &s.clock);
  QSignalSpy closes(d->outcome().get(), &DialogOutcome::finished);
  auto task = TipDialog::run(d);
  s.clock.advanceSecs(59);
  d->cancelButton()->click();
  // Takes the clock past the sixtieth second, where a tick that ignored the finished outcome would
  // close the dialog a second time.
  s.clock.advanceSecs(5);
  EXPECT_EQ(closes.count(), 1);
  EXPECT_EQ(guestDialogResult(task), std::nullopt);
}

// Holds the dialog together with its running task. Call open first: tap and result use what it
// stores without a check. After the dialog has closed, the dialog pointer must not be used.
struct GuestSignatureStage : GuestDialogStage {
  SignatureDialog* open(bool tip, SignatureDialogCopy copy = SignatureDialogCopy::tableside, double amount = 20) {
    dialog = new SignatureDialog(&host, copy, tip, {}, amount, l10n::AppLocalizations(), &clock);
    task.emplace(SignatureDialog::run(dialog));
    return dialog;
  }
  // Moves the task out, so call this once for each open.
  SignatureResult result() { return QCoro::waitFor(std::move(*task)); }
  // A press and release on one spot, which the pad records as a stroke of a single point.
  void tap(QPoint at = QPoint(40, 40)) { QTest::mouseClick(dialog->pad(), Qt::LeftButton, {}, at); }
  SignatureDialog* dialog = nullptr;
  std::optional<QCoro::Task<SignatureResult>> task;
};

TEST(SignatureDialogTest, ConfirmFollowsTheStrokes) {
  GuestSignatureStage s;
  SignatureDialog* d = s.open(false);
  EXPECT_FALSE(d->confirmButton()->isEnabled());
  EXPECT_EQ(d->tipField(), nullptr);
  s.tap();
  ASSERT_EQ(d->pad()->strokes().size(), 1u);
  EXPECT_EQ(d->pad()->strokes()[0].size(), 1u);
  EXPECT_TRUE(d->confirmButton()->isEnabled());
  // The one-point stroke is a black dot of radius 1.5 on white.
  const QImage shot = d->pad()->grab().toImage();
  // The grabbed image is in device pixels, so on a screen with ratio 2 the pad's point (40, 40) is
  // pixel (80, 80).
  const qreal ratio = shot.devicePixelRatio();
  EXPECT_EQ(QColor(shot.pixel(QPoint(40, 40) * ratio)), QColor(Qt::black));
  // Four units from the centre, well outside the dot's radius of 1.5.
  EXPECT_EQ(QColor(shot.pixel(QPoint(44, 40) * ratio)), QColor(Qt::white));
  d->clearButton()->click();
  EXPECT_FALSE(d->confirmButton()->isEnabled());
  EXPECT_TRUE(d->pad()->strokes().empty());
  // The back key does not close it.
  QTest::keyClick(d, Qt::Key_Escape);
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(d->outcome()->done());
  s.tap();
  // The dialog deletes itself once it closes.
  const QSize padSize = d->pad()->size();
  d->confirmButton()->click();
  const SignatureResult r = s.result();
  ASSERT_TRUE(r.signature.has_value());
  EXPECT_EQ(r.tip, 0.0) << "no tip part";
  const QImage png = QImage::fromData(*r.signature, "PNG");
  // The picture is drawn at twice the pad's size in both directions, whatever the screen's ratio.
  EXPECT_EQ(png.size(), padSize * 2);
}

// The end of the countdown is nobody's act: no signature, drawn or not, and no tip.
TEST(SignatureDialogTest, TheCountdownClosesUnsignedAndWithoutATip) {
  GuestSignatureStage s;
  s.open(true);
  EXPECT_EQ(s.dialog->tipField()->text(), "3.60");
  s.tap();
  // 60 - 45 leaves 15, the first second with a visible text.
  s.clock.advanceSecs(45);
  EXPECT_EQ(s.dialog->countdownText(), "Auto-closing in 15s");
  s.clock.advanceSecs(15);
  const SignatureResult r = s.result();
  EXPECT_FALSE(r.signature.has_value()) << "drawn but never confirmed";
  EXPECT_EQ(r.tip, 0.0) << "not the preselected 18 %";

  // A long stroke does not hold the countdown.
  GuestSignatureStage plain;
  plain.open(false);
  // The button is never released, so the stroke is still open when the time runs out.
  QTest::mousePress(plain.dialog->pad(), Qt::LeftButton, {}, QPoint(10, 10));
  plain.clock.advanceSecs(30);
  // Drawing on at 30 seconds does not put the count back to 60; otherwise the dialog would still
  // be open after the next 30.
  QTest::mouseMove(plain.dialog->pad(), QPoint(60, 30));
  plain.clock.advanceSecs(30);
  EXPECT_TRUE(plain.dialog->outcome()->done()) << "60 s after the stroke began";
  const SignatureResult timedOut = plain.result();
  EXPECT_FALSE(timedOut.signature.has_value());
  EXPECT_EQ(timedOut.tip, 0.0);
}

TEST(SignatureDialogTest, TipChipsFieldAndTotal) {
  GuestSignatureStage s;
  SignatureDialog* d = s.open(true);
  ASSERT_EQ(d->chips().size(), 4u) << "three presets and No Tip";
  // 20 plus the preselected 18 %, which is 3.60.
  EXPECT_EQ(d->totalText(), "Total: $23.60");
  d->chips().back()->click();
  EXPECT_EQ(d->tipField()->text(), "0.00");
  // -2 stands for the No Tip chip, apart from the -1 of a typed amount below, though both leave
  // the presets unhighlighted.
  EXPECT_EQ(d->selectedTipIndex(), -2);
  EXPECT_EQ(d->totalText(), "Total: $20.00");
  d->chips()[2]->click();
  // Index 2 is the 20 % preset: 20 x 0.20.
  EXPECT_EQ(d->tipField()->text(), "4.00");
  d->tipField()->setText("5");
  EXPECT_EQ(d->selectedTipIndex(), -1);
  EXPECT_EQ(d->totalText(), "Total: $25.00");
  s.tap();
  d->confirmButton()->click();
  EXPECT_EQ(s.result().tip, 5.0);
}

TEST(SignatureDialogTest, HandheldPadAndOneClose) {
  GuestSignatureStage s;
  SignatureDialog* d = s.open(true, SignatureDialogCopy::handheld, 10);
  QSignalSpy closes(d->outcome().get(), &DialogOutcome::finished);
  EXPECT_EQ(d->pad()->height(), 180);
  s.tap();
  s.clock.advanceSecs(59);
  d->confirmButton()->click();
  // This is the sixtieth second, reached just after the button has closed the dialog; the five
  // that follow would show a timer still running.
  s.clock.advanceSecs(1);
  s.clock.advanceSecs(5);
  EXPECT_EQ(closes.count(), 1);
  const SignatureResult r = s.result();
  ASSERT_TRUE(r.signature.has_value());
  // Twice the pad's height of 180.
  EXPECT_EQ(QImage::fromData(*r.signature, "PNG").height(), 360);
  // The untouched preselection counts here, because the guest confirmed: 10 x 0.18.
  EXPECT_EQ(r.tip, 1.8);
}

}  // namespace
}  // namespace kestrio
