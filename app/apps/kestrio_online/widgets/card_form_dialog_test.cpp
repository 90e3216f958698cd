#include "app/apps/kestrio_online/widgets/card_form_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/router/detached_task.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

MagensaCardFormDialog* cardFormOpen(QWidget* window) {
  for (auto* d : window->findChildren<MagensaCardFormDialog*>()) {
    if (d->isVisible()) return d;
  }
  return nullptr;
}

// A plain function: a coroutine lambda's captures would die with the lambda.
QCoro::Task<> cardFormRun(QWidget* page, double amount, std::optional<CardFormResult>* out, bool* done) {
  *out = co_await MagensaCardFormDialog::show(page, amount);
  *done = true;
}

struct CardFormFixture : ::testing::Test {
  QWidget page;
  std::optional<CardFormResult> result;
  bool done = false;
  MagensaCardFormDialog* dialog = nullptr;
  void SetUp() override {
    page.resize(800, 900);
    page.show();
    runDetached(cardFormRun(&page, 12.5, &result, &done));
    ASSERT_TRUE(testing::waitUntil([&] { return cardFormOpen(&page) != nullptr; }));
    dialog = cardFormOpen(&page);
  }
};

TEST_F(CardFormFixture, EachFieldShowsItsMessageAndTheDialogStays) {
  EXPECT_TRUE(dialog->payButton()->text().endsWith("Pay $12.50"));
  QTest::keyClicks(dialog->numberField(), "411111111111");
  QTest::keyClicks(dialog->expiryField(), "1329");
  QTest::keyClicks(dialog->cvvField(), "12");
  QTest::keyClicks(dialog->nameField(), "   ");
  dialog->payButton()->click();
  EXPECT_EQ(dialog->messageOf(dialog->numberField()), "Enter a valid card number");
  EXPECT_EQ(dialog->messageOf(dialog->expiryField()), "Invalid month");
  EXPECT_EQ(dialog->messageOf(dialog->cvvField()), "Required");
  EXPECT_EQ(dialog->messageOf(dialog->nameField()), "Required");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(done);

  dialog->numberField()->clear();
  QTest::keyClicks(dialog->numberField(), "4111111111111112");
  dialog->expiryField()->clear();
  QTest::keyClicks(dialog->expiryField(), "129");
  dialog->payButton()->click();
  EXPECT_EQ(dialog->messageOf(dialog->numberField()), "Invalid card number");
  EXPECT_EQ(dialog->messageOf(dialog->expiryField()), "MM/YY");

  dialog->cancelButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value()) << "Cancel hands back nothing to charge";
}

TEST_F(CardFormFixture, AValidCardComesBackCleanedUp) {
  QTest::keyClicks(dialog->numberField(), "4111111111111111");
  QTest::keyClicks(dialog->expiryField(), "1219");  // a past year is not checked
  QTest::keyClicks(dialog->cvvField(), "1234");
  QTest::keyClicks(dialog->nameField(), "  Ada Lovelace ");
  EXPECT_EQ(dialog->cvvField()->echoMode(), QLineEdit::Password);
  dialog->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (CardFormResult{{"card_number", "4111111111111111"},
                                     {"expiration", "1219"},
                                     {"cvv", "1234"},
                                     {"card_holder_name", "Ada Lovelace"}}));
}

TEST_F(CardFormFixture, ClosingWithThePageEndsTheWait) {
  delete dialog;
  EXPECT_TRUE(testing::waitUntil([&] { return done; }));
  EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace kestrio
