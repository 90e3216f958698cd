// The purchase and manual credit dialogs: what the typed amount and the chips make of
// the pay button and the points, and what the credit dialog hands back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/wallet/wallet_admin_page.h"

namespace kestrio {
namespace {

// Every case gets a fresh dialog and types key by key, so a refused key is dropped while the rest
// goes in: "-2" arrives as 2, and "1.005" stops at "1.00", which also selects the one dollar chip.
// The button drops the cents from one dollar up, yet the points keep them: "12.34" reads "Pay $12"
// beside 1234 pts.
TEST(WalletBuyPoints, TypingSetsTheAmountAndOnlyAPositiveOnePays) {
  struct Case {
    const char* typed;
    const char* pay;
    const char* points;
    bool enabled;
    int chip;  // the selected chip, -1 for none
  };
  const Case cases[] = {
      {"0.5", "Pay $0.50", "50 pts", true, -1},   {"12.34", "Pay $12", "1234 pts", true, -1},
      {"5", "Pay $5", "500 pts", true, 1},        {"0", "Pay $0.00", "0 pts", false, -1},
      {"abc", "Pay $0.00", "0 pts", false, -1},   {"", "Pay $0.00", "0 pts", false, -1},
      // The field takes digits and two decimals only: no sign, no third decimal.
      {"-2", "Pay $2", "200 pts", true, -1},      {"1.005", "Pay $1", "100 pts", true, 0},
      {"0.145", "Pay $0.14", "14 pts", true, -1},
  };
  for (const Case& c : cases) {
    WalletBuyPointsDialog dialog;
    EXPECT_TRUE(dialog.chips()[0]->isChecked()) << "one dollar at first";
    dialog.amountField()->clear();
    QTest::keyClicks(dialog.amountField(), QString::fromUtf8(c.typed));
    // Typing an empty string sends no key and clear() does not emit textEdited, so the empty case
    // raises the signal by hand.
    if (QString::fromUtf8(c.typed).isEmpty()) emit dialog.amountField()->textEdited(QString());
    // Only the end of the button's text is compared, which leaves room for anything in front of
    // the label.
    EXPECT_TRUE(dialog.payButton()->text().endsWith(QString::fromUtf8(c.pay))) << c.typed;
    EXPECT_EQ(dialog.pointsLabel()->text(), QString::fromUtf8(c.points)) << c.typed;
    EXPECT_EQ(dialog.payButton()->isEnabled(), c.enabled) << c.typed;
    // All chips are checked, not just the expected one, so a chip that stays selected from before
    // fails the case.
    for (int i = 0; i < static_cast<int>(dialog.chips().size()); ++i)
      EXPECT_EQ(dialog.chips()[i]->isChecked(), i == c.chip) << c.typed << " chip " << i;
  }
}

TEST(WalletBuyPoints, AChipSetsTheFieldAndPayClosesWithTheAmount) {
  WalletBuyPointsDialog dialog;
  // Index 3 is the twenty dollar chip: 20 × 100 = 2000 points.
  dialog.chips()[3]->click();
  EXPECT_EQ(dialog.amountField()->text(), "20");
  EXPECT_EQ(dialog.pointsLabel()->text(), "2000 pts");
  EXPECT_TRUE(dialog.chips()[3]->isChecked());
  EXPECT_FALSE(dialog.chips()[0]->isChecked());
  dialog.show();
  dialog.payButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(dialog.amount(), 20);

  WalletBuyPointsDialog cancelled;
  cancelled.show();
  cancelled.cancelButton()->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST(WalletAddPoints, OffersTheFourTypesAndHandsBackWhatWasTyped) {
  WalletAddPointsDialog dialog;
  ASSERT_EQ(dialog.typeBox()->count(), 4);
  const QStringList labels = {"Points", "Promotional", "Referral", "Cashback"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.typeBox()->itemText(i), labels[i]);
  // Before any choice the first type counts, and credit() gives its code, not the label shown.
  EXPECT_EQ(dialog.credit().walletType, "POINTS");
  dialog.typeBox()->setCurrentIndex(2);
  QTest::keyClicks(dialog.amountField(), " 40 ");
  QTest::keyClicks(dialog.noteField(), "Bonus");
  const WalletManualCredit credit = dialog.credit();
  EXPECT_EQ(credit.walletType, "REFERRAL");
  // The text comes back untrimmed; manualAmount trims it and decides whether it is a whole number
  // of at least 1.
  EXPECT_EQ(credit.amount, " 40 ");
  EXPECT_EQ(credit.note, "Bonus");
}

}  // namespace
}  // namespace kestrio
