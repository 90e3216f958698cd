/*
 * Exercises the card entry rules at three levels: the plain check functions, the two formatters
 * called directly, and a whole field chain driven by key presses or by applyCardFieldChain. A
 * check returns no value for text it accepts and a message otherwise. The chain cases reuse one
 * line edit over several steps, so each expected text depends on what the step before it left in
 * the field.
 */
#include "app/apps/online_order/card_entry.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/apps/online_order/widgets/card_entry_field.h"

namespace kestrio {
namespace {

// Returns the whole text of the field, not just what these keys added. The keys go in at the
// cursor, so a call continues from the previous one.
QString cardEntryTyped(QLineEdit& edit, const QString& keys) {
  QTest::keyClicks(&edit, keys);
  return edit.text();
}

TEST(CardEntry, LuhnAndTheFieldChecks) {
  // Doubling each second digit from the right and adding up gives 30 here (8 + 14 + 8) and 70 for
  // the next number; both divide by 10. Changing the last digit makes the sums 31 and 67.
  EXPECT_TRUE(luhnCheck("4111111111111111"));
  EXPECT_TRUE(luhnCheck("79927398713"));
  EXPECT_FALSE(luhnCheck("4111111111111112"));
  EXPECT_FALSE(luhnCheck("79927398710"));

  // Each text goes through all three checks, so a row also says what the expiry check makes of a
  // card number. "12/3" is unfinished and gets the format hint, while "13/29" is complete with an
  // impossible month and gets "Invalid".
  struct Case {
    std::optional<QString> text;
    std::optional<QString> number, expiry, required;
  } cases[] = {
      {std::nullopt, "Enter a valid card number", "MM/YY", "Required"},
      {"   ", "Enter a valid card number", "MM/YY", "Required"},
      {"4111 1111 1111", "Enter a valid card number", "MM/YY", std::nullopt},  // 12 digits
      {"4111 1111 1111 1112", "Invalid card number", "MM/YY", std::nullopt},
      {"4111 1111 1111 1111", std::nullopt, "MM/YY", std::nullopt},
      {"4000 0000 0000 0000 0000", "Enter a valid card number", "MM/YY", std::nullopt},  // 20 digits
      {"12/3", "Enter a valid card number", "MM/YY", std::nullopt},
      {"00/29", "Enter a valid card number", "Invalid", std::nullopt},
      {"13/29", "Enter a valid card number", "Invalid", std::nullopt},
      {"ab/29", "Enter a valid card number", "Invalid", std::nullopt},
      {"12/19", "Enter a valid card number", std::nullopt, std::nullopt},  // a past year passes
      {"01/30", "Enter a valid card number", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const QString shown = c.text.value_or("<none>");
    EXPECT_EQ(cardNumberCheck(c.text), c.number) << shown.toStdString();
    EXPECT_EQ(expiryCheck(c.text), c.expiry) << shown.toStdString();
    EXPECT_EQ(requiredCheck(c.text), c.required) << shown.toStdString();
  }
  // " 12 " is four characters long but is refused, so the blanks around it don't count towards the
  // length.
  for (const auto& [cvv, message] : std::vector<std::pair<std::optional<QString>, std::optional<QString>>>{
           {std::nullopt, "Required"}, {" 12 ", "Required"}, {"123", std::nullopt}, {"1234", std::nullopt}})
    EXPECT_EQ(cvvCheck(cvv), message) << cvv.value_or("<none>").toStdString();
  EXPECT_EQ(expiryCheck(QString("13/29"), "Invalid month"), QString("Invalid month"));
}

TEST(CardEntry, FormattersPutTheCaretAtTheEnd) {
  const CardNumberFormatter number;
  // The caret comes in at 3 and leaves at 21, after 17 digits and 4 blanks. The formatter itself
  // sets no length limit; that belongs to the chain.
  EditValue v = number.formatEditUpdate({}, {"41111111111111117", 3});
  EXPECT_EQ(v.text, "4111 1111 1111 1111 7");
  EXPECT_EQ(v.caret, v.text.size());
  EXPECT_EQ(number.formatEditUpdate({}, {"4111 111", 2}).text, "4111 111");
  EXPECT_EQ(number.formatEditUpdate({}, {"4111", 0}).text, "4111") << "no blank at the end";

  const ExpirationFormatter expiry;
  EXPECT_EQ(expiry.formatEditUpdate({}, {"1", 1}).text, "1");
  EXPECT_EQ(expiry.formatEditUpdate({}, {"12", 2}).text, "12") << "no '/' after a lone month";
  v = expiry.formatEditUpdate({}, {"123", 1});
  EXPECT_EQ(v.text, "12/3");
  EXPECT_EQ(v.caret, 4);
  // This is the text a Backspace leaves after "12/3", so dropping the '/' here lets one key remove
  // both characters.
  EXPECT_EQ(expiry.formatEditUpdate({}, {"12/", 3}).text, "12");
}

TEST(CardEntry, TheFieldChainAsTheGuestTypes) {
  QLineEdit number;
  // 19 characters are 16 digits and the 3 blanks between their groups.
  installCardFieldChain(&number, {std::make_shared<CardNumberFormatter>(), 19});
  EXPECT_EQ(cardEntryTyped(number, "4111111111111111"), "4111 1111 1111 1111");
  EXPECT_EQ(cardEntryTyped(number, "7"), "4111 1111 1111 1111") << "the 19-character limit refuses a 17th digit";
  EXPECT_EQ(cardEntryTyped(number, "a-"), "4111 1111 1111 1111");

  // Deleting in the middle regroups the rest, caret at the end.
  number.setCursorPosition(6);
  // Position 6 is just after "4111 1", so the fifth digit goes and 15 digits remain to be grouped
  // again.
  QTest::keyClick(&number, Qt::Key_Backspace);
  EXPECT_EQ(number.text(), "4111 1111 1111 111");
  EXPECT_EQ(number.cursorPosition(), number.text().size());

  QLineEdit expiry;
  installCardFieldChain(&expiry, {std::make_shared<ExpirationFormatter>(), 5});
  EXPECT_EQ(cardEntryTyped(expiry, "1"), "1");
  EXPECT_EQ(cardEntryTyped(expiry, "2"), "12");
  EXPECT_EQ(cardEntryTyped(expiry, "3"), "12/3");
  QTest::keyClick(&expiry, Qt::Key_Backspace);
  EXPECT_EQ(expiry.text(), "12") << "the '/' goes with the third digit";
  EXPECT_EQ(cardEntryTyped(expiry, "3456"), "12/34");

  // Text set by code is the base of the next edit.
  expiry.setText("");
  EXPECT_EQ(cardEntryTyped(expiry, "0"), "0");

  QLineEdit cvv;
  // Without a formatter the chain still drops the "x" and refuses the fifth digit.
  installCardFieldChain(&cvv, {nullptr, 4});
  EXPECT_EQ(cardEntryTyped(cvv, "12x345"), "1234");
}

TEST(CardEntry, APasteLongerThanTheLimitIsCut) {
  const CardFieldChain chain{std::make_shared<CardNumberFormatter>(), 19};
  // The 19 pasted digits would take 23 characters once grouped, so the last group is what the
  // limit removes.
  EXPECT_EQ(applyCardFieldChain(chain, {"", 0}, {"4111-1111-1111-1111-999", 23}).text, "4111 1111 1111 1111");
  EXPECT_EQ(applyCardFieldChain(chain, {"4111 1111 1111 1111", 19}, {"4111 1111 1111 11119", 20}).text,
            "4111 1111 1111 1111");
}

}  // namespace
}  // namespace kestrio
