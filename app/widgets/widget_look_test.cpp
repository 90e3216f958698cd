// How the shared controls draw: glyph icons in one colour of the theme, and menu tiles
// whose corner badges leave the content alone.
#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>

#include "app/widgets/glyph_icon.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// A font scaled in the unit it is set in: a style sheet's pixel font has no point size,
// and scaling that gave Qt a point size of -0.85.
TEST(ScaledFont, KeepsTheUnitItIsSetIn) {
  QFont pixels;
  pixels.setPixelSize(20);
  const QFont smaller = ui::scaledFont(pixels, 0.85);
  EXPECT_EQ(smaller.pixelSize(), 17);
  QFont points;
  points.setPointSizeF(10);
  EXPECT_DOUBLE_EQ(ui::scaledFont(points, 1.5).pointSizeF(), 15.0);
  QFont tiny;
  tiny.setPixelSize(1);
  EXPECT_GE(ui::scaledFont(tiny, 0.1).pixelSize(), 1) << "never below one pixel";
}

TEST(GlyphTint, ColourEmojiAndSymbolsComeOutInTheOneColour) {
  const QColor accent("#ef6c00");
  for (const QString glyph : {"📞", "🧾", "☎", "⏱"}) {
    SCOPED_TRACE(glyph.toStdString());
    const QImage image = tintedGlyph(glyph, 40, accent).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor px = image.pixelColor(x, y);
        if (px.alpha() == 0) continue;
        ++inked;
        if (px.alpha() < 64) continue;  // too faint to keep the exact colour through premultiplying
        const int off = std::abs(px.red() - accent.red()) + std::abs(px.green() - accent.green()) +
                        std::abs(px.blue() - accent.blue());
        ASSERT_LE(off, 12) << x << "," << y;
      }
    }
    EXPECT_GT(inked, 40);  // the glyph is there
  }
}

// The pixels of a grab close to `colour`.
int pixelsNear(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) <
          60)
        ++n;
    }
  return n;
}

TEST(MenuTileLook, IconTakesTheAccentAndBadgesLeaveTheContentAlone) {
  QWidget host;
  ui::applyStyle(&host, ui::paletteFor(QStringLiteral("modern")));
  auto badge = [](const QString& text) {
    auto* l = new QLabel(text);
    ui::setRole(l, "chip");
    return l;
  };
  auto* plain =
      new MenuTile({QStringLiteral("Orders"), QStringLiteral("🧾"), {}, nullptr, nullptr, QColor("#2e7d32")}, &host);
  auto* badged = new MenuTile({QStringLiteral("Orders"),
                               QStringLiteral("🧾"),
                               {},
                               badge(QStringLiteral("3 open")),
                               badge(QStringLiteral("KDS")),
                               QColor("#2e7d32")},
                              &host);
  auto* other =
      new MenuTile({QStringLiteral("Orders"), QStringLiteral("🧾"), {}, nullptr, nullptr, QColor("#c62828")}, &host);
  for (MenuTile* t : {plain, badged, other}) t->setGeometry(0, 0, 180, 150);
  host.resize(200, 170);
  host.show();
  // The middle holds icon and label; the badges sit in the corners outside it.
  const QRect middle(60, 30, 60, 92);
  const QImage a = plain->grab(middle).toImage();
  const QImage b = badged->grab(middle).toImage();
  EXPECT_EQ(a, b);
  EXPECT_GT(pixelsNear(a, QColor("#2e7d32")), 30);
  EXPECT_EQ(pixelsNear(a, QColor("#c62828")), 0);
  EXPECT_GT(pixelsNear(other->grab(middle).toImage(), QColor("#c62828")), 30);
}

}  // namespace
}  // namespace kestrio
