/*
 * Checks the number pad at two levels: the sixteen cell texts that numberPadLayout() derives from
 * the options, and the signals a built SimpleNumberPad emits when its keys are clicked.
 */
#include <gtest/gtest.h>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/widgets/simple_number_pad.h"

namespace kestrio {
namespace {

// One set of options with the two cells that depend on it; the test expects the other fourteen to
// be the same in every case.
struct PadLayoutCase {
  const char* name;
  NumberPadOptions options;
  const char* bottomLeft;
  const char* bottomRight;
};
// The flags ask for "00", "." and "OK" in that order. The first two share the bottom left cell,
// and "00" takes it when both are set.
const PadLayoutCase kLayoutCases[] = {
    {"DoubleZeroWinsOverDecimal", {true, true, true}, "00", "OK"},
    {"DecimalOnly", {false, true, false}, ".", ""},
    {"NeitherLeavesEmpty", {false, false, true}, "", "OK"},
};

class NumberPadLayout : public ::testing::TestWithParam<PadLayoutCase> {};

TEST_P(NumberPadLayout, CellsAndKeys) {
  const auto& c = GetParam();
  const QStringList cells = numberPadLayout(c.options);
  ASSERT_EQ(cells.size(), 16);
  EXPECT_EQ(cells.mid(0, 4), (QStringList{"1", "2", "3", "←"}));
  EXPECT_EQ(cells.mid(4, 4), (QStringList{"4", "5", "6", "CC"}));
  EXPECT_EQ(cells.mid(8, 4), (QStringList{"7", "8", "9", ""}));
  EXPECT_EQ(cells[12], c.bottomLeft);
  EXPECT_EQ(cells[13], "0");
  EXPECT_EQ(cells[14], "");
  EXPECT_EQ(cells[15], c.bottomRight);
  // Empty cells hold no key: the pad has one button per non-empty cell.
  SimpleNumberPad pad(c.options);
  // For DecimalOnly cells 11, 14 and 15 are empty, which leaves 13 buttons.
  EXPECT_EQ(pad.findChildren<QPushButton*>().size(), 16 - cells.count(QString()));
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Options, NumberPadLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Looks at the shown text and the accessible name, so a key is found by either; null when no key
// matches.
QPushButton* keyNamed(SimpleNumberPad& pad, const QString& text) {
  for (auto* b : pad.findChildren<QPushButton*>())
    if (b->text() == text || b->accessibleName() == text) return b;
  return nullptr;
}

TEST(SimpleNumberPadKeys, EachKeyIsItsIntent) {
  SimpleNumberPad pad({true, false, true, 40, 10, 3});
  QSignalSpy keys(&pad, &SimpleNumberPad::keyPressed);
  QSignalSpy back(&pad, &SimpleNumberPad::backspacePressed);
  QSignalSpy clear(&pad, &SimpleNumberPad::clearPressed);
  QSignalSpy ok(&pad, &SimpleNumberPad::okPressed);
  for (const char* k : {"7", "00", "0", "←", "CC", "OK"}) {
    QPushButton* b = keyNamed(pad, k);
    ASSERT_NE(b, nullptr) << k;
    b->click();
  }
  // "00" arrives as one key press with both digits, not as two presses of "0".
  ASSERT_EQ(keys.size(), 3);
  EXPECT_EQ(keys[0][0].toString(), "7");
  EXPECT_EQ(keys[1][0].toString(), "00");
  EXPECT_EQ(keys[2][0].toString(), "0");
  EXPECT_EQ(back.size(), 1);
  EXPECT_EQ(clear.size(), 1);
  EXPECT_EQ(ok.size(), 1);
  QStringList shown;
  for (auto* b : pad.findChildren<QPushButton*>()) shown << b->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("←"))) << "the backspace key reads as the pad's table names it: "
                                                   << shown.join(' ').toStdString();
}

}  // namespace
}  // namespace kestrio
