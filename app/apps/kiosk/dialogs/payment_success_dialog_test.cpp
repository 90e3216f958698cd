// The payment success dialog on a fake clock: the countdown, the receipt modes, the
// domain chips, the send outcomes and the handheld's PIN confirmation.
#include "app/apps/kiosk/dialogs/payment_success_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QCoro/QCoroTimer>

#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::FakeClock;

// The dialog is watched through a QPointer, which turns null once the dialog is deleted. A closed
// dialog may be hidden or already gone, so the tests ask for `s.dialog && s.dialog->isVisible()`
// and don't rely on the raw pointer `d` after a close.
struct SuccessDialogStage {
  SuccessDialogStage() {
    host.resize(1024, 900);
    host.show();
  }
  // A sender the test answers: none is success, a text the failure.
  PaymentSuccessDialog* open(SuccessDialogCopy copy, PaymentSuccessInputs in, SuccessConfirm confirm = {}) {
    // The closure keeps a pointer to the stage, so the stage has to outlive a send still under
    // way. Each call is recorded before the answer is given, which lets a test check both that a
    // send happened and what it carried.
    ReceiptSender send = [this](bool isEmail, QString contact, Json order) -> QCoro::Task<std::optional<QString>> {
      sent.push_back(Json{{"email", isEmail}, {"to", contact.toStdString()}, {"order", order}});
      // Read before the wait: a dialog closed meanwhile frees this closure with it.
      const std::optional<QString> reply = answer;
      // This wait runs on the real event loop and not on the fake clock, so advancing `clock`
      // doesn't end it.
      if (holdSend) co_await QCoro::sleepFor(std::chrono::milliseconds(200));
      co_return reply;
    };
    dialog = new PaymentSuccessDialog(&host, copy, std::move(in), l10n::AppLocalizations(), send, confirm, &clock);
    dialog->show();
    return dialog;
  }
  // The clock outlives the dialogs, whose timers it made.
  FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(12, 0))};
  // Members are destroyed in reverse order, so the host, declared after the clock, goes before it.
  // Moving the clock below this line would turn that round.
  QWidget host;
  QPointer<PaymentSuccessDialog> dialog;
  std::vector<Json> sent;
  std::optional<QString> answer;
  bool holdSend = false;
};

// 20 paid plus a tip of 3 gives the "$23.00" that the summary test expects.
PaymentSuccessInputs successDialogInputs(bool email = true, bool text = true) {
  PaymentSuccessInputs in;
  in.paidAmount = 20;
  in.tipAmount = 3;
  in.cardLast4 = QStringLiteral("1234");
  in.cardLabel = QStringLiteral("VISA");
  in.orderSnapshot = Json{{"uuid", "o1"}};
  in.offerEmail = email;
  in.offerText = text;
  return in;
}

// Blocks in an event loop until the coroutine has ended, so the checks that follow see the final
// mode and not `sending`.
void successDialogSend(PaymentSuccessDialog* d, bool email) {
  QCoro::waitFor(d->_sendReceipt(email));
}

// Three seconds take the button from 15 to 12. Going back starts again at 15 and not at 12, so 14
// more seconds leave 1 and the next one closes the dialog.
TEST(PaymentSuccessDialog, CountdownPausesOnAChannelAndRestartsAfterBack) {
  SuccessDialogStage s;
  auto* d = s.open(SuccessDialogCopy::kiosk, successDialogInputs());
  EXPECT_EQ(d->buttonText(), "No Thanks (15)");
  s.clock.advanceSecs(3);
  EXPECT_EQ(d->buttonText(), "No Thanks (12)");
  d->chooseEmail();
  EXPECT_EQ(d->mode(), ReceiptMode::email);
  EXPECT_EQ(d->buttonText(), "No Thanks");
  // Twice the whole countdown, so a timer still running would have closed the dialog by now.
  s.clock.advanceSecs(30);
  ASSERT_TRUE(s.dialog) << "no countdown while the guest types";
  QTest::keyClicks(d->contactField(), "ann");
  d->back();
  EXPECT_EQ(d->mode(), ReceiptMode::choose);
  EXPECT_TRUE(d->contactField()->text().isEmpty());
  EXPECT_EQ(d->buttonText(), "No Thanks (15)");
  s.clock.advanceSecs(14);
  EXPECT_EQ(d->buttonText(), "No Thanks (1)");
  s.clock.advanceSecs(1);
  // The fake clock only fires the tick; the real event loop has to turn for the close to be
  // carried through.
  QTest::qWait(20);
  EXPECT_FALSE(s.dialog && s.dialog->isVisible()) << "closed on the 15th tick";
}

TEST(PaymentSuccessDialog, SentAndFailedReceipts) {
  {
    SuccessDialogStage s;
    auto* d = s.open(SuccessDialogCopy::kiosk, successDialogInputs());
    d->chooseText();
    // Blanks on both ends and one inside: the outer ones must go and the inner one must stay.
    // These seven digits are passed on as typed, unlike the ten digits in the handheld phone test.
    QTest::keyClicks(d->contactField(), "  555-12 34  ");
    successDialogSend(d, false);
    ASSERT_EQ(s.sent.size(), 1u);
    EXPECT_EQ(s.sent[0]["to"], "555-12 34") << "only the outer blanks go";
    EXPECT_EQ(s.sent[0]["email"], false);
    EXPECT_EQ(d->mode(), ReceiptMode::sent);
    EXPECT_TRUE(d->sectionText().contains("Receipt sent!")) << d->sectionText().toStdString();
    // A sent receipt turns the button to "Done" and starts the countdown again from the full 15
    // seconds.
    EXPECT_EQ(d->buttonText(), "Done (15)");
    s.clock.advanceSecs(15);
    QTest::qWait(20);
    EXPECT_FALSE(s.dialog && s.dialog->isVisible());
  }
  {
    SuccessDialogStage s;
    s.answer = QStringLiteral("Upload failed");
    auto* d = s.open(SuccessDialogCopy::kiosk, successDialogInputs());
    d->chooseEmail();
    QTest::keyClicks(d->contactField(), "ann@example.org");
    successDialogSend(d, true);
    // A failure returns to the channel it came from, with the address kept for another try and the
    // countdown still paused, which is why 60 seconds don't close the dialog.
    EXPECT_EQ(d->mode(), ReceiptMode::email);
    EXPECT_EQ(d->sendError(), std::optional<QString>("Upload failed"));
    EXPECT_TRUE(d->sectionText().contains("Upload failed"));
    EXPECT_EQ(d->contactField()->text(), "ann@example.org");
    EXPECT_EQ(d->buttonText(), "No Thanks");
    s.clock.advanceSecs(60);
    EXPECT_TRUE(s.dialog && s.dialog->isVisible());
  }
  {
    // Spaces only: nothing happens.
    SuccessDialogStage s;
    auto* d = s.open(SuccessDialogCopy::kiosk, successDialogInputs());
    d->chooseEmail();
    QTest::keyClicks(d->contactField(), "   ");
    successDialogSend(d, true);
    EXPECT_TRUE(s.sent.empty());
    EXPECT_EQ(d->mode(), ReceiptMode::email);
    EXPECT_FALSE(d->sendError());
  }
  {
    // The button while sending closes at once.
    SuccessDialogStage s;
    s.holdSend = true;
    auto* d = s.open(SuccessDialogCopy::tableside, successDialogInputs());
    d->chooseEmail();
    QTest::keyClicks(d->contactField(), "ann@example.org");
    // A QCoro task starts running as soon as it is called, so the mode is already `sending` on the
    // next line. The task is kept and not awaited here, so that the button can be pressed
    // meanwhile.
    auto sending = d->_sendReceipt(true);
    EXPECT_EQ(d->mode(), ReceiptMode::sending);
    EXPECT_TRUE(d->sectionText().contains("Sending receipt..."));
    d->bottomButton()->click();
    QTest::qWait(20);
    EXPECT_FALSE(s.dialog && s.dialog->isVisible());
    // The sender waits 200 ms and the check above only 20, so the send finishes after the dialog
    // has closed. Waiting here makes it do so while the stage its closure points to still exists.
    QCoro::waitFor(std::move(sending));
  }
}

TEST(PaymentSuccessDialog, DomainChipsSummaryAndSections) {
  SuccessDialogStage s;
  auto* d = s.open(SuccessDialogCopy::kiosk, successDialogInputs());
  d->chooseEmail();
  const QStringList& chips = PaymentSuccessDialog::domainChips();
  ASSERT_EQ(chips.size(), 4);
  for (const QString& chip : chips) EXPECT_TRUE(chip.startsWith('@'));
  // A domain typed halfway: the chip must replace everything from the '@' on, not add a second
  // one.
  QTest::keyClicks(d->contactField(), "ann@oth");
  d->tapChip(0);
  EXPECT_EQ(d->contactField()->text(), "ann" + chips[0]);
  EXPECT_EQ(d->contactField()->cursorPosition(), d->contactField()->text().size());
  d->tapChip(1);
  EXPECT_EQ(d->contactField()->text(), "ann" + chips[1]) << "a second chip replaces the domain";
  // With nothing typed the chip's text stands alone in the field.
  d->contactField()->clear();
  d->tapChip(2);
  EXPECT_EQ(d->contactField()->text(), chips[2]);
  auto* card = d->findChild<QLabel*>("successCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->text(), "VISA •••• 1234");
  EXPECT_EQ(d->findChild<QLabel*>("successTotal")->text(), "$23.00");
  // The amount before the tip is the order's total, and says so.
  QStringList words;
  for (QLabel* l : d->findChildren<QLabel*>()) words << l->text();
  EXPECT_TRUE(words.contains("Order Total")) << words.join(" | ").toStdString();
  EXPECT_FALSE(words.contains("Subtotal")) << words.join(" | ").toStdString();
  EXPECT_NE(d->findChild<QLabel*>("successTip"), nullptr);

  SuccessDialogStage plain;
  PaymentSuccessInputs none = successDialogInputs(false, false);
  none.tipAmount = 0;
  none.cardLabel.reset();
  auto* p = plain.open(SuccessDialogCopy::kiosk, none);
  EXPECT_EQ(p->receiptSection(), nullptr) << "no channel, no section";
  EXPECT_EQ(p->findChild<QLabel*>("successTip"), nullptr);
  EXPECT_EQ(p->findChild<QWidget*>("successOrderTotal"), nullptr) << "without a tip the total is shown once";
  EXPECT_NE(p->findChild<QLabel*>("successTotal"), nullptr);
  // The label was reset, so the line falls back to "Card".
  EXPECT_EQ(p->findChild<QLabel*>("successCard")->text(), "Card •••• 1234");
  EXPECT_EQ(p->buttonText(), "No Thanks (15)");
}

TEST(PaymentSuccessDialog, TheHandheldClosesOnlyOnAConfirmedPinPad) {
  SuccessDialogStage s;
  bool confirmAnswer = false;
  int asked = 0;
  // The pad's answer is read at the time of each press, so one dialog can be refused first and
  // confirmed later. `asked` shows that every press opens the pad anew.
  auto* d = s.open(SuccessDialogCopy::handheld, successDialogInputs(),
                   [&](QWidget*) -> QCoro::Task<bool> {
                     ++asked;
                     co_return confirmAnswer;
                   });
  EXPECT_EQ(d->buttonText(), "No Thanks");
  s.clock.advanceSecs(60);
  EXPECT_TRUE(s.dialog && s.dialog->isVisible()) << "no countdown on the handheld";
  d->bottomButton()->click();
  QTest::qWait(20);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(s.dialog && s.dialog->isVisible()) << "a cancelled PIN pad keeps it open";
  confirmAnswer = true;
  d->bottomButton()->click();
  QTest::qWait(20);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(s.dialog && s.dialog->isVisible());
}

// On the handheld's phone the card grows with the phone field, so "No Thanks" stays whole,
// and the receipt goes to the number in the app's form of a phone.
TEST(PaymentSuccessDialog, TheHandheldsTextReceiptFitsAndFormatsThePhone) {
  SuccessDialogStage s;
  s.host.resize(420, 820);
  auto* d = s.open(SuccessDialogCopy::handheld, successDialogInputs());
  // Lets the layout settle at phone size before the phone field makes the card grow; the second
  // wait does the same for the grown card.
  QTest::qWait(20);
  d->chooseText();
  QTest::qWait(20);
  QPushButton* bottom = d->bottomButton();
  EXPECT_EQ(bottom->text(), "No Thanks");
  // The visible region leaves out what parent widgets clip, so it equals the button's own
  // rectangle only when the whole button shows.
  EXPECT_EQ(bottom->visibleRegion().boundingRect(), bottom->rect()) << "the button is cut";
  QTest::keyClicks(d->contactField(), "5550109999");
  successDialogSend(d, false);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["to"], "(555) 010-9999");
  EXPECT_EQ(s.sent[0]["email"], false);
}

}  // namespace
}  // namespace kestrio
