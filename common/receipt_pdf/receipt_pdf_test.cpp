/*
 * Checks the layout through the stored pieces rather than a rendered page: text pieces are
 * measured again and their rectangles compared with the margins and with each other. The finished
 * PDF is checked only for its opening and closing marks.
 */
#include "receipt_pdf/receipt_pdf.h"

#include <gtest/gtest.h>

namespace kestrio::receipt_pdf {
namespace {

struct Extent {
  double left, right, top, bottom;
};

std::vector<Extent> textExtents(const Receipt& receipt) {
  std::vector<Extent> out;
  for (const Piece& p : receipt.pieces()) {
    if (p.kind != Piece::text) continue;
    const auto [w, h] = receipt.measure(p.content, p.style, p.width);
    // Centred text starts half the spare width in: 110 points of text in a 210-point block at x 8
    // runs from 58 to 168.
    const double left = p.width > 0 && p.centre ? p.x + (p.width - w) / 2 : p.x;
    out.push_back({left, left + w, p.y, p.y + h});
  }
  return out;
}

// No two pieces of text share any part of the page, and every one lies inside the
// margins, whatever the lengths of a two-column line's label and value.
TEST(ReceiptLayout, TwoColumnLinesNeverPrintOverEachOther) {
  const struct {
    const char* label;
    const char* value;
  } cases[] = {
      {"2026-03-14 09:05:00", "Alexandria Montgomery-Smithson"},
      {"Cash Discount for paying cash at the counter today", "-$1.23"},
      {"Subtotal", "$10.00"},
      {"和食 Kiko の特別なランチセット", "$1,234.56"},
      {"A label long enough to wrap across the whole width of the roll by itself alone", "$9.99"},
      {"Tip", "A value longer than the whole width of the roll can hold on one line"},
  };
  Receipt receipt;
  // Both kinds of line go on one receipt, so an overlap between one line and the next shows up as
  // well as one within a line.
  for (const auto& c : cases) {
    receipt.pair(c.label, c.value);
    receipt.row(0, 20, "2", c.label, c.value, false, false);
  }
  const std::vector<Extent> extents = textExtents(receipt);
  for (std::size_t i = 0; i < extents.size(); ++i) {
    EXPECT_GE(extents[i].left, kMargin - 0.01) << i;
    EXPECT_LE(extents[i].right, kPageWidth - kMargin + 0.01) << i;
    for (std::size_t j = i + 1; j < extents.size(); ++j) {
      const Extent& a = extents[i];
      const Extent& b = extents[j];
      // Two rectangles are apart when one ends before the other begins, across or down. Touching
      // edges pass, and the 0.01 absorbs rounding.
      const bool apart = a.right <= b.left + 0.01 || b.right <= a.left + 0.01 || a.bottom <= b.top + 0.01 ||
                         b.bottom <= a.top + 0.01;
      EXPECT_TRUE(apart) << receipt.pieces().size() << " pieces; " << i << " and " << j << " meet";
    }
  }
  EXPECT_GT(receipt.height(), 0);
}

TEST(ReceiptLayout, AShortPairSharesOneLineAndALongOneTakesTwo) {
  Receipt one;
  one.pair("Subtotal", "$10.00");
  Receipt two;
  two.pair("2026-03-14 09:05:00", "Alexandria Montgomery-Smithson-Wellington");
  // Both texts fit the width singly but not together, so the pair takes two unwrapped lines.
  EXPECT_NEAR(two.height(), 2 * one.height(), 0.5);
  ASSERT_EQ(two.pieces().size(), 2u);
  EXPECT_GT(two.pieces()[1].y, two.pieces()[0].y) << "the value below the label";
  EXPECT_GT(two.pieces()[1].x, kMargin) << "and at the right";
}

TEST(ReceiptLayout, TheDocumentIsOnePagePdf) {
  Receipt receipt;
  receipt.centred("Kiko", kHeader);
  receipt.rule(0.5);
  receipt.modules({{true, false}, {false, true}}, 20);
  const std::string pdf = receipt.pdf();
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

}  // namespace
}  // namespace kestrio::receipt_pdf
