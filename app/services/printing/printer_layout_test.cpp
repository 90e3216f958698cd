/*
 * Pins the texts and bytes that layouts are made of, from single commands up to wrapped lines and
 * store headers. Expected values spell out command codes and count blanks exactly, so a shift by
 * one column fails. Many tests use one printer throughout, and the width scale left by one step
 * decides what the next one expects, so the order of their lines matters. No test sends a job.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/printer_commands.h"
#include "app/services/printing/test/printer_test_support.h"

namespace kestrio {
namespace {

using testing::chars;
using testing::raw;
using testing::waitFor;

TEST(PrinterCommandTables, EveryCommandOnceInEnumOrder) {
  std::set<std::string_view> seen;
  // The count entry closing the enum is the expected table size, so a command added without its
  // table row fails before the loop indexes anything.
  ASSERT_EQ(escPosTable().size(), static_cast<std::size_t>(EscPos::count));
  for (std::size_t i = 0; i < escPosTable().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(escPosTable()[i].id), i);
    EXPECT_FALSE(escPosTable()[i].bytes.empty());
    // insert gives false for bytes already in the set, so two entries sharing one command fail.
    EXPECT_TRUE(seen.insert(escPosTable()[i].bytes).second) << i;
  }
  seen.clear();
  ASSERT_EQ(tsplTable().size(), static_cast<std::size_t>(Tspl::count));
  for (std::size_t i = 0; i < tsplTable().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(tsplTable()[i].id), i);
    EXPECT_TRUE(seen.insert(tsplTable()[i].word).second) << i;
  }
}

TEST(PrinterBase, CommandsAndTheWidthScaleTheyLeave) {
  PrinterBase p;
  EXPECT_EQ(p.boldOn(), chars({0x1B, 0x45, 0x01}));
  EXPECT_EQ(p.boldOff(), chars({0x1B, 0x45, 0x00}));
  EXPECT_EQ(p.fontHeader(), chars({0x1D, 0x21, 0x11}));
  EXPECT_EQ(p.widthScale(), 2);
  EXPECT_EQ(p.fontItem(), chars({0x1D, 0x21, 0x00}));
  EXPECT_EQ(p.widthScale(), 1);
  struct Case {
    int size;
    int byte;
    int scale;
  };
  // Sizes outside 1 to 2 are pulled in: 0 prints as normal and 3 as double, and the scale follows
  // the command really given.
  for (const Case c : {Case{0, 0x00, 1}, Case{1, 0x00, 1}, Case{2, 0x11, 2}, Case{3, 0x11, 2}}) {
    EXPECT_EQ(p.fontScale(c.size), chars({0x1D, 0x21, c.byte})) << c.size;
    EXPECT_EQ(p.widthScale(), c.scale) << c.size;
  }
  // Unlike fontScale, setScale has no upper limit.
  p.setScale(5);
  EXPECT_EQ(p.widthScale(), 5);
  p.setScale(-1);
  EXPECT_EQ(p.widthScale(), 1);
  EXPECT_EQ(PrinterBase::hr(3, QStringLiteral("=")), QStringLiteral("==="));
  EXPECT_EQ(PrinterBase::hr(0), QString());
}

TEST(PrinterBase, FeedAndCutClampsTheBottomMargin) {
  // A margin of 0 still feeds one line, and 25 stops at 20.
  for (auto [margin, feeds] : {std::pair{0, 1}, {5, 5}, {25, 20}}) {
    PrinterBase p({.bottomMargin = margin});
    EXPECT_EQ(p.feedAndCut(), QByteArray(feeds, '\n') + raw({0x1D, 0x56, 0x42, 0x00})) << margin;
  }
}

// Width is counted on the text as it stands, so the three characters of a size command count 3;
// padR and center strip commands first for that reason.
TEST(PrinterBase, PrintWidthCountsWideCharactersTwice) {
  struct Case {
    const char* name;
    QString text;
    int width;
  };
  const Case cases[] = {
      {"two ideographs", QStringLiteral("中文"), 4},
      {"two letters", QStringLiteral("ab"), 2},
      {"katakana", QStringLiteral("カ"), 2},
      {"hangul", QStringLiteral("한"), 2},
      {"accented latin", QStringLiteral("é"), 1},
      {"emoji pair", QStringLiteral("😀"), 1},
      {"lone surrogate", QString(QChar(0xD83D)) + QStringLiteral("a"), 2},
      {"size command", chars({0x1D, 0x21, 0x11}), 3},
      {"full-width form", QStringLiteral("Ａ"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterBase::printWidth(c.text), c.width) << c.name;
  // Two ideographs take 4 of the 5 columns; a third would need 6, so one column stays free.
  EXPECT_EQ(PrinterBase::substringByWidth(QStringLiteral("中文字"), 5), QStringLiteral("中文"));
  EXPECT_EQ(PrinterBase::substringByWidth(QStringLiteral("abc"), 0), QString());
  // The surrogate pair counts one column and is kept whole, so two columns hold three QChars.
  EXPECT_EQ(PrinterBase::substringByWidth(QStringLiteral("a😀b"), 2), QStringLiteral("a😀"));
}

TEST(PrinterBase, StripEscDropsCommandsAndControls) {
  EXPECT_EQ(PrinterBase::stripEsc(chars({0x1B, 0x45, 0x01}) + "Total" + chars({0x1B, 0x45, 0x00}) + "\n"),
            QStringLiteral("Total\n"));
  // Tab and carriage return vanish without leaving a blank, while the line feed above is kept.
  EXPECT_EQ(PrinterBase::stripEsc(QStringLiteral("a\tb\rc")), QStringLiteral("abc"));
  EXPECT_EQ(PrinterBase::stripEsc(QStringLiteral("end") + chars({0x1B, 'x'})), QStringLiteral("end"));
  // All three characters from 0x1C on go, but 0x7F stays here; only the store header fields remove
  // it.
  EXPECT_EQ(PrinterBase::stripEsc(chars({0x1C, 0x2E, 'x'}) + QStringLiteral("é\x7F")), QStringLiteral("é\x7F"));
}

TEST(PrinterBase, PaddingAndCentringFollowTheWidthScale) {
  PrinterBase p;
  const QString word = QStringLiteral("Hello");
  // (48 - 5) / 2 gives 21 blanks; at double size below, (48 - 10) / 4 gives 9.
  EXPECT_EQ(p.center(word, 48), QString(21, ' ') + word);
  p.fontHeader();
  EXPECT_EQ(p.center(word, 48), QString(9, ' ') + word);
  const QString long30 = p.boldOn() + QString(30, 'x') + p.boldOff();
  // 30 double characters need 60 columns, so 24 are kept and the bold commands disappear with the
  // cut.
  EXPECT_EQ(p.center(long30, 48), QString(24, 'x'));
  EXPECT_EQ(p.center(QString(24, 'y'), 48), QString(24, 'y'));
  EXPECT_EQ(p.padR(QStringLiteral("ab"), 5), QStringLiteral("ab"));  // w 4, floor(1 / 2) = 0
  EXPECT_EQ(p.padR(QStringLiteral("a"), 6), QStringLiteral("a  "));
  p.fontNormal();
  // padL counts the command as 3 columns, 4 with the letter, and adds one blank; padR ignores it
  // and adds four.
  EXPECT_EQ(p.padL(p.boldOn() + "A", 5), QStringLiteral(" ") + p.boldOn() + "A");
  EXPECT_EQ(p.padR(p.boldOn() + "A", 5), p.boldOn() + "A    ");
  EXPECT_EQ(p.padL(QStringLiteral("toolong"), 3), QStringLiteral("toolong"));
  EXPECT_EQ(p.padR(QStringLiteral("toolong"), 3), QStringLiteral("toolong"));
}

TEST(LineFormatter, WrapsTheMiddleColumnUnderItsIndent) {
  PrinterBase p;
  LineFormatter f = p.lineFormatter(3, 8, 48, 2);
  // 48 - 3 - 8 leaves 37, and the indent of 2 leaves 35 for the lines after the first.
  EXPECT_EQ(f.middleWidth(), 37);
  EXPECT_EQ(f.continuationWidth(), 35);

  const QStringList one = f.wrapLines(QStringLiteral("1"), QStringLiteral("Burrito"), QStringLiteral("9.50"));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0], QStringLiteral("1  ") + QStringLiteral("  Burrito").leftJustified(37) + QStringLiteral("    9.50"));

  QString name;
  // Sixty letters without a blank give no word to go back to, so the name splits by width into 35
  // and 25.
  for (int i = 0; i < 60; ++i) name += QChar('a' + i % 26);
  const QStringList two = f.wrapLines(QStringLiteral("2"), name, QStringLiteral("12.00"));
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0], QStringLiteral("2    ") + name.left(35) + QStringLiteral("   12.00"));
  // Quantity and price appear on the first line only, so this one ends after the middle column.
  EXPECT_EQ(two[1], QStringLiteral("   ") + (QStringLiteral("  ") + name.mid(35)).leftJustified(37));

  // A column too narrow for the next wide character still moves on.
  LineFormatter narrow = p.lineFormatter(0, 0, 3, 2);
  // The first line has room for the indent alone; then each character, 2 wide in a column of 1, is
  // taken by itself: three lines.
  EXPECT_EQ(narrow.wrapLines(QString(), QStringLiteral("中文"), QString()).size(), 3);

  LineFormatter noMiddle = p.lineFormatter(4, 44, 48);
  // 4 + 44 uses up all 48 columns, so the name is dropped and the right text still ends at the
  // edge.
  EXPECT_EQ(noMiddle.wrapLines(QStringLiteral("1"), QStringLiteral("dropped"), QStringLiteral("x")),
            QStringList{QStringLiteral("1   ") + QString(43, ' ') + "x"});
}

TEST(LineFormatter, WrapsAtTheBlankBeforeAWordRatherThanInsideIt) {
  PrinterBase p;
  LineFormatter f = p.lineFormatter(3, 5, 20);  // 12 columns for the name, 10 after the first line
  // The middle has 20 - 3 - 5 = 12 columns. "Truffle Burg" fills them and goes back to "Truffle ",
  // and "Burger Delux" goes back to "Burger ".
  const QStringList lines = f.wrapLines("1", QStringLiteral("Truffle Burger Deluxe"), "9.00");
  ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Truffle ")) && !lines[0].contains(QStringLiteral("Burg")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("Burger")));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("Deluxe")));
  // A word longer than the column is still cut by width.
  const QStringList cut = f.wrapLines("1", QStringLiteral("Supercalifragilistic"), "");
  EXPECT_EQ(cut.size(), 2);
  // Joined again without blanks, the pieces must give the whole word: the cut loses no letter.
  EXPECT_EQ(cut.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("1Supercalifragilistic"));
}

TEST(LineFormatter, OverprintsVoidedLinesWithDashes) {
  PrinterBase p;
  LineFormatter f = p.lineFormatter(3, 8, 20);
  const QString name = QStringLiteral("Chicken noodle soup");
  EXPECT_EQ(f.lineMaybeOverprint("1", name, "5.00", true, false),
            f.wrapLines("1", name, "5.00").join('\n') + '\n');
  const QStringList lines = f.wrapLines("1", name, "5.00");
  ASSERT_EQ(lines.size(), 3);
  // Nine dashes are the middle column, 20 - 3 - 8; the quantity's three columns stay blank.
  const QString run = QString(3, ' ') + QString(9, '-');
  EXPECT_EQ(f.lineMaybeOverprint("1", name, "5.00", true, true),
            lines[0] + "\r" + run + QString(8, ' ') + "\n" + lines[1] + "\r" + run + "\n" + lines[2] + "\r" + run + "\n");
  // A right text of blanks counts as no price, so neither the line nor its dashes are filled up to
  // the right edge.
  EXPECT_EQ(f.lineMaybeOverprint("1", "Tea", "  ", true, true), f.lineRaw("1", "Tea", "") + "\r" + run + "\n");
}

TEST(PrinterBase, StoreHeaderAndReportFooter) {
  PrinterBase p;
  const QString big = chars({0x1D, 0x21, 0x11}) + chars({0x1B, 0x45, 0x01});
  const QString small = chars({0x1B, 0x45, 0x00}) + chars({0x1D, 0x21, 0x00});
  // "Kiko" takes 8 columns at double size, so (48 - 8) / 4 = 10 blanks.
  EXPECT_EQ(p.buildStoreHeader(Json{{"name", "Kiko"}}), big + QString(10, ' ') + "Kiko\n" + small);
  EXPECT_EQ(p.widthScale(), 1);

  // Covers a control character in the name, empty parts that must leave no extra blank, and a zip
  // stored as a number.
  const Json store = {{"name", "Kiko\n"}, {"phone", "555"}, {"addr1", "1 Main"}, {"addr2", ""},
                      {"city", "Reno"},   {"state", ""},      {"zip", 89501}};
  EXPECT_EQ(p.buildStoreHeader(store, false),
            big + QString(10, ' ') + "Kiko\n" + small + QString(21, ' ') + "1 Main\n" + QString(19, ' ') + "Reno 89501\n");
  EXPECT_TRUE(p.buildStoreHeader(store).contains(QString(20, ' ') + "Tel: 555\n"));

  PrinterBase narrow({.is80mm = false});
  EXPECT_EQ(narrow.buildReportFooter("Ana", "2026-01-02 10:00:00", "bar"),
            "\n" + QString(32, '=') + "\n\nCashier: Ana\nStation: bar\nPrinted: 2026-01-02 10:00:00\n\n\n");
  EXPECT_TRUE(p.buildReportFooter("", "", "").startsWith("\n" + QString(48, '=') + "\n"));
}

}  // namespace
}  // namespace kestrio
