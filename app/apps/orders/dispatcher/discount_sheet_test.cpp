/*
 * Checks the discount sheet at two levels and then the keypad that comes with the tax-free dialog.
 * The buffer functions are tested as plain string transformations, without a window. The sheet
 * tests open a real DiscountSheet through its coroutine, drive it by mouse clicks or direct key
 * calls, and read the outcome from the awaited task. The keypad tests watch the text, cursor and
 * focus of a line edit and count the change callbacks.
 */
#include "app/apps/orders/dispatcher/discount_sheet.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/tax_free_dialog.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

using discount_sheet::DiscountResult;
using discount_sheet::DiscountSheet;
using testing::tap;

TEST(DiscountBuffers, KeysPresetsAndDisplays) {
  using namespace discount_sheet;
  // One run of the amount pad: keys are applied in turn to the starting buffer, and the display is
  // compared at the end.
  struct Case {
    const char* name;
    QString buffer;
    QStringList keys;
    QString amount;  // display after the keys on the amount pad
  };
  const Case amounts[] = {
      {"zero is replaced", "", {"0", "7"}, "$ 0.07"},
      {"double zero is kept", "", {"00", "7"}, "$ 0.07"},
      {"dollars", "", {"5", "00"}, "$ 5.00"},
      {"typing stops at the largest amount", "99999", {"9", "9"}, "$ 9999.99"},
      {"a point is ignored", "1", {"."}, "$ 0.01"},
  };
  for (const Case& c : amounts) {
    SCOPED_TRACE(c.name);
    QString b = c.buffer;
    for (const QString& k : c.keys) b = amountAfterKey(b, k);
    EXPECT_EQ(amountDisplay(b), c.amount);
  }
  // Looks at the buffer itself, as the display would hide the leading zeros.
  EXPECT_EQ(amountAfterKey("00", "7"), "007");
  EXPECT_EQ(initialAmountBuffer(3.5), "350");
  // 20000 dollars is 2000000 cents, above the limit of 999999.
  EXPECT_EQ(initialAmountBuffer(20000), "999999");
  EXPECT_EQ(initialAmountBuffer(0), "");
  EXPECT_EQ(amountAfterPreset(5), "500");
  // A whole percentage keeps its decimal in the initial buffer, while a preset enters it without
  // one.
  EXPECT_EQ(initialPercentBuffer(10), "10.0");
  EXPECT_EQ(initialPercentBuffer(12.5), "12.5");
  EXPECT_EQ(initialPercentBuffer(std::nullopt), "");
  EXPECT_EQ(percentAfterKey("", "."), "0.");
  EXPECT_EQ(percentAfterKey("0.5", "."), "0.5");
  EXPECT_EQ(percentAfterKey("0", "5"), "5");
  EXPECT_EQ(percentDisplay(""), "%");
  EXPECT_EQ(percentDisplay("0."), "0. %");
  EXPECT_EQ(percentValue("150"), 100);
  EXPECT_EQ(percentValue("0."), 0);
  EXPECT_EQ(percentValue("abc"), 0);
  EXPECT_EQ(percentPresetLabel(17.6), "18%");
}

// Holds the host window and the pending task; a test calls open() once, drives the sheet and then
// takes result().
class DiscountSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(1024, 768);
    window.show();
  }
  DiscountSheet* open(std::optional<double> amount, std::optional<double> percent) {
    // Named: gcc 12 mishandles braced arguments of coroutines.
    const std::vector<double> presets{10, 15, 20};
    task.emplace(discount_sheet::show_discount_sheet(&window, amount, percent, presets, "Gratuity"));
    // A QCoro task starts running when it is called and goes on to its first suspension, so the
    // sheet already exists as a child of the window here.
    return window.findChild<DiscountSheet*>();
  }
  // Moves the task out, so it can be used once per open(). It waits for the sheet to finish, so
  // the test must have closed or confirmed it before.
  std::optional<DiscountResult> result() { return awaitTask(std::move(*task)); }
  QWidget window;
  std::optional<QCoro::Task<std::optional<DiscountResult>>> task;
};

TEST_F(DiscountSheetTest, OpensWithTheInitialValuesHeldToTheLargestAmount) {
  DiscountSheet* s = open(20000, 10);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->amountText(), "$ 9999.99");
  EXPECT_EQ(s->percentText(), "10.0 %");
  // The close button gives no result, even though both panels hold values.
  ASSERT_TRUE(tap(s, "✕"));
  EXPECT_EQ(result(), std::nullopt);
}

TEST_F(DiscountSheetTest, AmountPadConfirmsDollars) {
  DiscountSheet* s = open(3.5, std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->amountText(), "$ 3.50");
  EXPECT_EQ(s->percentText(), "%");
  ASSERT_TRUE(tap(s, "CC"));  // the amount pad's comes first
  EXPECT_EQ(s->amountText(), "$ 0.00");
  // The label of the 2 dollar preset; it fills the buffer with "200".
  ASSERT_TRUE(tap(s, "$2.00"));
  EXPECT_EQ(s->amountBuffer(), "200");
  // Digits go on the end: "200" becomes "2005", which is 20.05 dollars and not 205.
  s->pressAmountKey("5");
  EXPECT_EQ(s->amountText(), "$ 20.05");
  s->pressAmountKey(QStringLiteral("←"));
  EXPECT_EQ(s->amountBuffer(), "200") << "backspace takes the last digit off";
  s->pressAmountKey("5");
  s->pressAmountKey("OK");
  const auto r = result();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->is_percent);
  EXPECT_DOUBLE_EQ(r->value, 20.05);
}

TEST_F(DiscountSheetTest, PercentPadClearsToZeroAndHoldsTheRange) {
  DiscountSheet* s = open(std::nullopt, std::nullopt);
  ASSERT_TRUE(s);
  s->pressPercentKey("CC");
  EXPECT_EQ(s->percentText(), "0 %");
  s->pressPercentKey("1");
  EXPECT_EQ(s->percentBuffer(), "1") << "a digit replaces the 0";
  // Makes "150" for a moment; the arrow then takes it back to "15".
  for (const char* k : {"5", "0"}) s->pressPercentKey(k);
  s->pressPercentKey(QStringLiteral("←"));
  EXPECT_EQ(s->percentBuffer(), "15") << "backspace takes the last digit off";
  ASSERT_TRUE(tap(s, "15%"));
  EXPECT_EQ(s->percentBuffer(), "15") << "a preset replaces the entry";
  // Appends to the preset's "15". The buffer holds "150" until OK reads it through percentValue(),
  // which clamps it.
  for (const char* k : {"0"}) s->pressPercentKey(k);
  s->pressPercentKey("OK");
  const auto r = result();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_percent);
  EXPECT_EQ(r->value, 100) << "150 is confirmed as 100";
}

TEST_F(DiscountSheetTest, ATapOutsideDismisses) {
  DiscountSheet* s = open(1, std::nullopt);
  ASSERT_TRUE(s);
  // Clicks near the corner of the sheet widget, away from its centred card; the initial amount of
  // 1 must not come back as a result.
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(result(), std::nullopt);
}

// Puts the keypad under its field and adds a second field that can take the focus away.
class EinKeypadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 400);
    field = new QLineEdit(&window);
    keypad = new EinVirtualKeyboard(field, [this] { ++changes; }, &window);
    keypad->move(0, 60);
    window.show();
    other = new QLineEdit(&window);
    other->move(300, 0);
    // A child created after its parent was shown stays hidden until it is shown itself, and a
    // hidden field could not take the focus.
    other->show();
  }
  QWidget window;
  QLineEdit* field = nullptr;
  QLineEdit* other = nullptr;
  EinVirtualKeyboard* keypad = nullptr;
  int changes = 0;
};

TEST_F(EinKeypadTest, KeysActAtTheEndAndGiveTheFieldFocus) {
  for (const char* k : {"1", "2", "-", "3"}) keypad->press(k);
  EXPECT_EQ(field->text(), "12-3");
  EXPECT_EQ(field->cursorPosition(), 4);
  // Moves the cursor into the middle to prove that a key ignores it and writes at the end.
  field->setCursorPosition(2);
  ASSERT_TRUE(tap(keypad, "4"));
  EXPECT_EQ(field->text(), "12-34") << "not 124-3";
  ASSERT_TRUE(tap(keypad, "Clear"));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->cursorPosition(), 0);
  other->setFocus();
  // Focus has to have really left the field first, or the check after the tap would prove nothing.
  ASSERT_TRUE(testing::waitUntil([&] { return other->hasFocus(); }));
  ASSERT_TRUE(tap(keypad, "<"));
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->hasFocus());
  // Four presses, then the taps on 4, Clear and "<" make seven: the callback also runs for a
  // backspace on an empty field.
  EXPECT_EQ(changes, 7);
}

}  // namespace
}  // namespace kestrio
