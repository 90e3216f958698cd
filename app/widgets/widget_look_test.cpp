// How the shared controls draw: glyph icons in one colour of the theme, menu tiles
// whose corner badges leave the content alone, the banner's rocking phone and the
// "Calls" button's drag look.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

#include "app/services/caller_id/caller_id_service.h"
#include "app/apps/caller_id/caller_id_overlay.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::waitUntil;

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

bool near(const CallerIdOverlay::ButtonLook& a, const CallerIdOverlay::ButtonLook& b) {
  return std::abs(a.elevation - b.elevation) < 1e-9 && std::abs(a.opacity - b.opacity) < 1e-9 &&
         std::abs(a.scale - b.scale) < 1e-9;
}

TEST(CallerIdLook, PhoneRocksAndCallsButtonLiftsWhileDragged) {
  RingingPhoneIcon phone([](const ui::Palette& p) { return p.onPrimaryContainer; },
                         [](const ui::Palette& p) { return p.primaryContainer; });
  QVariantAnimation* rock = phone.rocking();
  EXPECT_EQ(rock->duration(), 2 * 100);  // a swing there, a swing back
  EXPECT_EQ(rock->loopCount(), -1);
  EXPECT_DOUBLE_EQ(rock->startValue().toReal(), -0.1);
  EXPECT_DOUBLE_EQ(rock->keyValueAt(0.5).toReal(), 0.1);
  EXPECT_DOUBLE_EQ(rock->endValue().toReal(), -0.1);
  EXPECT_NE(rock->state(), QAbstractAnimation::Running);  // only while shown
  phone.show();
  EXPECT_EQ(rock->state(), QAbstractAnimation::Running);
  ASSERT_TRUE(waitUntil([&] { return std::abs(phone.angle()) > 0.05; }));
  EXPECT_LE(std::abs(phone.angle()), 0.1);

  CallerIdService service;
  CallerIdOverlayContext context;
  context.enabled = [] { return true; };
  CallerIdOverlay overlay(service, context, new QWidget);
  overlay.resize(800, 600);
  overlay.show();
  using Look = CallerIdOverlay::ButtonLook;
  EXPECT_TRUE(near(overlay.buttonLook(), Look{4, 1, 1}));
  // A press and a move past the slop start the drag.
  QWidget* button = nullptr;
  for (QWidget* w : overlay.findChildren<QWidget*>())
    if (w->accessibleName() == QStringLiteral("Calls")) button = w;
  ASSERT_NE(button, nullptr);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), button->mapToGlobal(QPointF(40, 40)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &move);
  EXPECT_TRUE(overlay.dragging());
  ASSERT_TRUE(waitUntil([&] { return near(overlay.buttonLook(), Look{8, 0.8, 1.1}); }));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_FALSE(overlay.dragging());
  ASSERT_TRUE(waitUntil([&] { return near(overlay.buttonLook(), Look{4, 1, 1}); }));
}

}  // namespace
}  // namespace kestrio
