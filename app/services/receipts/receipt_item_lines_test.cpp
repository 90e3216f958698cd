/*
 * Checks how one item line of a ticket becomes printer text: its quantity, tags, price column,
 * modifiers, second language and size commands. The small formatting helpers are called directly,
 * while whole lines go through a helper that hands one detail and a config to a fresh printer and
 * returns the text it appended. Expected strings are spelled out column by column, so quantity,
 * name and price have to add up to the width passed in. The two size commands are shared by the
 * tests that follow text from one size into another.
 */
#include <gtest/gtest.h>

#include "app/services/receipts/receipt_printer.h"

namespace kestrio {
namespace {

using R = ReceiptPrinter;

QString lines(const Json& detail, const Json& config = Json::object(), int width = 48) {
  ReceiptPrinter p;
  QString out;
  p._buildDetailLines(out, detail, config, width);
  return out;
}

// The command ends in a NUL character, so it is put together from QChars; a plain C string literal
// would stop before it. The 0x11 of kBig doubles both width and height.
const QString kNormal = QString(QChar(0x1D)) + QChar(0x21) + QChar(0x00);
const QString kBig = QString(QChar(0x1D)) + QChar(0x21) + QChar(0x11);

TEST(ReceiptItemLines, QuantityTexts) {
  struct Case {
    Json count;
    const char* text;
  };
  // Fractions match with some tolerance (0.34 prints as 1/3), 0.4 is near none of them and prints
  // as 0.40, and a count that is no number falls back to 1.
  const Case cases[] = {{1.5, "1.5"},  {"3.10", "3.1"}, {0.5, "1/2"},     {0.34, "1/3"}, {0.66, "2/3"},
                        {0.4, "0.40"}, {2.0004, "2"},   {-0.5, "-0.50"}, {"x", "1"},    {nullptr, "1"},
                        {2.25, "2.25"}, {0.75, "3/4"},  {-1, "-1"}};
  for (const Case& c : cases) EXPECT_EQ(R::_fmtQty(c.count), c.text) << c.count.dump();
  EXPECT_EQ(R::_fmt("$", -1), "$-1.00");
  // Adding the NOTE's 5 would give at least 8.5, so a note's count stays out of the sum.
  EXPECT_EQ(R::_itemCount(Json::array({Json{{"count", 2}}, Json{{"count", "1.5"}}, Json{{"kind", "NOTE"}, {"count", 5}},
                                       Json{{"kind", "ITEM"}, {"status", "VOID"}}})),
            5);
}

TEST(ReceiptItemLines, TagsAndLabels) {
  EXPECT_EQ(R::_buildItemDiscountLabel(Json{{"perc_disc", 10}}), " [10% OFF]");
  EXPECT_EQ(R::_buildItemDiscountLabel(Json{{"perc_disc", "12.5"}}), " [12.5% OFF]");
  const Json subs = Json::array({Json{{"kind", "DISC"}, {"type", "CREDIT"}, {"unit_price", "2"}}});
  // A percentage of zero counts as none, so the label falls through to the DISC sub; in the next
  // check a real percentage wins over the same sub.
  EXPECT_EQ(R::_buildItemDiscountLabel(Json{{"perc_disc", "0.00"}, {"subs", subs}}), " [$2.00 OFF]");
  EXPECT_EQ(R::_buildItemDiscountLabel(Json{{"perc_disc", 5}, {"subs", subs}}), " [5% OFF]");
  for (const Json& none : {Json(0), Json("0.00"), Json("abc")}) EXPECT_EQ(R::_extraDollar(Json{{"extra_dollar", none}}), "");
  EXPECT_EQ(R::_extraDollar(Json{{"extra_dollar", 1.5}}), "+$1.5");

  const Json full = {{"seat", 2},      {"kind", "NOTE"},  {"cat_code", "A"},      {"item_code", "12"},
                     {"name", "Burger"}, {"togo", true},   {"extra_dollar", "1.5"}, {"perc_disc", 10},
                     {"unit_price", 1}};
  // The label is 47 characters long and the name field on 48 columns has 37, so a width of 100
  // keeps it on one line.
  EXPECT_TRUE(lines(full, Json{{"print_code", true}}, 100).contains("[seat: 2][Note] A12.Burger[togo]+$1.5 [10% OFF]"));
}

TEST(ReceiptItemLines, PlainVoidAndZeroPricedLines) {
  // 3 columns of quantity, 37 of name and 8 of price make 48. The price is the unit price, not 2
  // times 6.00.
  EXPECT_EQ(lines(Json{{"count", 2}, {"name", "Burger"}, {"unit_price", "6.00"}}),
            "2  " + QStringLiteral("Burger").leftJustified(37) + "    6.00\n");
  const Json voided = {{"name", "Soup"}, {"status", "VOID"}, {"unit_price", 5},
                       {"subs", Json::array({Json{{"name", "Bread"}, {"unit_price", 1}}})}};
  EXPECT_EQ(lines(voided), "");
  const QString printed = lines(voided, Json{{"print_void_item", true}});
  EXPECT_TRUE(printed.startsWith("1  [VOID] Soup")) << printed.toStdString();
  EXPECT_FALSE(printed.contains('\r'));
  // The carriage return goes back to the start of the line without feeding paper, so the 37 dashes
  // land on the name field. 3 + 37 + 8 again fills the 48 columns.
  const QString struck = lines(voided, Json{{"print_void_item", true}, {"void_overprint", true}});
  EXPECT_TRUE(struck.contains("\r   " + QString(37, '-') + QString(8, ' ') + "\n")) << struck.toStdString();

  const Json zero = {{"name", "Water"}, {"unit_price", 0}};
  // The setting blanks the price but keeps the line, whereas the flag on the detail itself, tested
  // next, drops the line altogether.
  EXPECT_EQ(lines(zero, Json{{"no_print_zero_items", true}}), "1  " + QStringLiteral("Water").leftJustified(37) + "\n");
  Json skip = zero;
  skip["no_zero_mod_print"] = true;
  EXPECT_EQ(lines(skip), "");
  EXPECT_TRUE(lines(Json{{"name", "Tea"}, {"unit_price", 2}}, Json{{"print_subtotal", true}}).endsWith("    0.00\n"));
  EXPECT_EQ(lines(Json{{"kind", "SEPARATOR"}}, Json::object(), 24), QString(24, '-') + "\n");
  // A part of a line on an even split's ticket keeps a blank before its name.
  EXPECT_EQ(lines(Json{{"count", 1.0 / 3}, {"name", "Spring Rolls 1/3"}, {"unit_price", "6.50"}}),
            "1/3 " + QStringLiteral("Spring Rolls 1/3").leftJustified(36) + "    6.50\n");
}

TEST(ReceiptItemLines, ModifiersAndLanguages) {
  // Chili has neither count nor price, so both of its fields must stay blank, while Egg shows
  // both.
  const Json detail = {{"name", "Noodles"},
                       {"lan2", "面"},
                       {"unit_price", 9},
                       {"separator", true},
                       {"subs", Json::array({Json{{"name", "Egg"}, {"lan", "蛋"}, {"count", 2}, {"unit_price", 1}},
                                             Json{{"name", "Chili"}, {"unit_price", 0}}})}};
  const QString single = lines(detail);
  EXPECT_EQ(single, "1  " + QStringLiteral("Noodles").leftJustified(37) + "    9.00\n" +         //
                        kNormal + "2    " + QStringLiteral("Egg").leftJustified(35) + "    1.00\n" + kNormal +  //
                        kNormal + "     " + QStringLiteral("Chili").leftJustified(35) + "\n" + kNormal);

  const QString dual = lines(detail, Json{{"dual_lan", true}});
  // The character is two columns wide, so padding to 36 characters fills the 37 columns of the
  // name field.
  EXPECT_TRUE(dual.contains("   " + QStringLiteral("面").leftJustified(36) + "\n")) << dual.toStdString();
  EXPECT_TRUE(dual.contains(QStringLiteral("  蛋")));
  // Dual-language tickets rule off a line when the store has no separator setting.
  EXPECT_TRUE(dual.endsWith(QString(48, '-') + "\n"));
  EXPECT_FALSE(single.contains(QString(48, '-')));
  EXPECT_FALSE(lines(detail, Json{{"dual_lan", true}, {"separator", false}}).contains(QString(48, '-')));

  const QString top = lines(detail, Json{{"dual_lan", true}, {"lan2_top", true}, {"lan2_size", 2}, {"item_size", 1}});
  EXPECT_TRUE(top.startsWith(kBig + "1  " + QStringLiteral("面"))) << top.toStdString();
  EXPECT_LT(top.indexOf(QStringLiteral("面")), top.indexOf(QStringLiteral("Noodles")));

  // A second name equal to the first must not be printed a second time.
  Json same = detail;
  same["lan2"] = "Noodles";
  EXPECT_FALSE(lines(same, Json{{"dual_lan", true}}).contains("   Noodles"));
  EXPECT_TRUE(lines(detail, Json{{"lan2_only", true}}).startsWith("1  " + QStringLiteral("面")));
}

TEST(ReceiptItemLines, AModifierPieceGivesTheItemItsSizeBack) {
  struct Case {
    int itemSize;
    int modSize;
  };
  const Json detail = {{"name", "Burger"}, {"unit_price", 9}, {"subs", Json::array({Json{{"name", "Medium"}}})}};
  for (const Case c : {Case{1, 1}, Case{1, 2}, Case{2, 1}, Case{2, 2}}) {
    const Json config = {{"item_size", c.itemSize}, {"mod_item_size", c.modSize}};
    // Double-size characters take two columns, so the item gets 24 columns at size 2 and 48 at
    // size 1.
    const QString text = lines(detail, config, 48 / c.itemSize);
    // The item itself takes one line, so what follows the first line break is the modifier's
    // piece.
    const QString modPiece = text.mid(text.indexOf('\n') + 1);
    const QString& modCommand = c.modSize == 2 ? kBig : kNormal;
    const QString& itemCommand = c.itemSize == 2 ? kBig : kNormal;
    EXPECT_TRUE(modPiece.startsWith(modCommand)) << c.itemSize << "/" << c.modSize;
    EXPECT_TRUE(modPiece.endsWith("\n" + itemCommand)) << c.itemSize << "/" << c.modSize;
  }
  // The second language's double size ends at the item size too.
  const Json lan2 = {{"name", "Noodles"}, {"lan2", "面"}, {"unit_price", 9}};
  EXPECT_TRUE(lines(lan2, Json{{"lan2_only", true}, {"lan2_size", 2}, {"item_size", 2}}, 24).endsWith("\n" + kBig));
}

}  // namespace
}  // namespace kestrio
