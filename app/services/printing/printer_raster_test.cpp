#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/test/raster_block.h"

namespace kestrio {
namespace {

using testing::RasterBlock;

QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

TEST(PrinterRaster, QrBlockHasAFixedSizeWhateverTheData) {
  for (const bool wide : {true, false}) {
    PrinterBase p({.is80mm = wide});
    for (const QString& data : {QStringLiteral("x"), QStringLiteral("https://example.test/r/").repeated(40)}) {
      RasterResult qr = p.renderQrRaster(data);
      ASSERT_TRUE(qr.ok()) << qr.message();
      const RasterBlock block(qr.value());
      ASSERT_TRUE(block.headerOk());
      EXPECT_EQ(qr.value().size(), 8 + (wide ? 14400 : 9600));
      EXPECT_EQ(qr.value().left(8), wide ? QByteArray("\x1D\x76\x30\x00\x48\x00\xC8\x00", 8)
                                         : QByteArray("\x1D\x76\x30\x00\x30\x00\xC8\x00", 8));
      // The code sits inside the centred 200-dot square.
      const auto [first, last] = block.span(true, 0, block.rows());
      EXPECT_GE(first, (p.rasterWidth() - 200) / 2);
      EXPECT_LT(last, (p.rasterWidth() + 200) / 2);
    }
  }
  PrinterBase p;
  EXPECT_FALSE(p.renderQrRaster(QString(3000, 'a')).ok());
}

TEST(PrinterRaster, SignatureIsScaledDownNeverUpAndCentred) {
  PrinterBase p;
  RasterResult big = p.renderSignatureRaster(png(1000, 300));
  ASSERT_TRUE(big.ok()) << big.message();
  EXPECT_EQ(big.value().left(8), QByteArray("\x1D\x76\x30\x00\x48\x00\x96\x00", 8));
  EXPECT_EQ(big.value().size(), 8 + 10800);
  const RasterBlock drawn(big.value());
  EXPECT_EQ(drawn.span(true, 75, 76), std::make_pair(38, 537));

  const RasterBlock small(p.renderSignatureRaster(png(100, 50)).value());
  EXPECT_EQ(small.span(true, 0, 150), std::make_pair(238, 337));
  EXPECT_FALSE(small.black(250, 49));
  EXPECT_TRUE(small.black(250, 50));
  EXPECT_TRUE(small.black(250, 99));
  EXPECT_FALSE(small.black(250, 100));

  PrinterBase narrow({.is80mm = false});
  EXPECT_EQ(narrow.renderSignatureRaster(png(10, 10)).value().left(8),
            QByteArray("\x1D\x76\x30\x00\x30\x00\x96\x00", 8));
  EXPECT_FALSE(p.renderSignatureRaster(QByteArray("not an image")).ok());
}

TEST(PrinterRaster, TextLineFitsItsPaper) {
  PrinterBase wide;
  PrinterBase narrow({.is80mm = false});
  const RasterBlock a(wide._rasterTextLine(QStringLiteral("Hot 🌶 wings"), 576).value());
  const RasterBlock b(narrow._rasterTextLine(QStringLiteral("Hot 🌶 wings"), 384).value());
  ASSERT_TRUE(a.headerOk());
  ASSERT_TRUE(b.headerOk());
  EXPECT_EQ(a.bytesPerRow(), 72);
  EXPECT_EQ(b.bytesPerRow(), 48);
  EXPECT_LE(a.rows(), 96);
  // Two thirds of the font size give a shorter line.
  EXPECT_LT(b.rows(), a.rows());
  EXPECT_GT(a.span(true, 0, a.rows()).first, -1);
}

TEST(PrinterRaster, InvertedLabelIsCentredWhiteOnBlack) {
  PrinterBase narrow({.is80mm = false});
  const RasterBlock label(narrow.rasterInvertedLabel(QStringLiteral("KH 1234")).value());
  ASSERT_TRUE(label.headerOk());
  EXPECT_EQ(label.bytesPerRow(), 48);
  EXPECT_EQ(label.blackInRow(0), 384);
  const auto [first, last] = label.span(false, 0, label.rows());
  ASSERT_GT(first, 0);
  EXPECT_NEAR(first, 383 - last, 12);
  const RasterBlock wide(narrow.rasterInvertedLabel(QString(60, 'W')).value());
  EXPECT_LT(wide.span(false, 0, wide.rows()).first, 12);
}

TEST(PrinterRaster, StruckLineIsCrossedAndKeepsThePriceRight) {
  PrinterBase p;
  auto fullRow = [](const RasterBlock& block) {
    for (int y = 0; y < block.rows(); ++y)
      if (block.blackInRow(y) == 576) return true;
    return false;
  };
  const RasterBlock item(p._rasterTextStrikeThrough(QStringLiteral("  2 [VOID] Burger ds      9.50"), 576).value());
  ASSERT_TRUE(item.headerOk());
  EXPECT_TRUE(fullRow(item));
  // The price ends at the right edge; the quantity's digit comes after its two spaces.
  int rightmost = -1;
  int leftmost = 576;
  for (int y = 0; y < item.rows(); ++y) {
    if (item.blackInRow(y) == 576) continue;
    const auto [f, l] = item.span(true, y, y + 1);
    if (l > rightmost) rightmost = l;
    if (f >= 0 && f < leftmost) leftmost = f;
  }
  EXPECT_GT(rightmost, 576 - 12);
  EXPECT_GE(leftmost, 24 - 2);

  const RasterBlock shortLine(p._rasterTextStrikeThrough(QStringLiteral("[VOID] "), 576).value());
  int widest = -1;
  for (int y = 0; y < shortLine.rows(); ++y)
    if (shortLine.blackInRow(y) != 576) widest = std::max(widest, shortLine.span(true, y, y + 1).second);
  EXPECT_LT(widest, 200);  // at x 0, not right-aligned
}

}  // namespace
}  // namespace kestrio
