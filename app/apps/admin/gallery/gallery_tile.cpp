/*
 * Draws one gallery tile and turns mouse input into callbacks for a tap, a long press and the
 * selection marker. The tile stacks a picture or symbol, a round marker and an optional title band
 * as child widgets, and resizeEvent lays them out. Picture and band let the mouse through, so
 * presses on them reach the tile, while the marker handles its own. setSelected starts a fade that
 * moves level_ between 0 and 1, and the marker reads that level each time it paints.
 */
#include "app/apps/admin/gallery/gallery_tile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

QString galleryBrokenGlyph() { return QStringLiteral("\u26A0"); }

namespace {

// The marker paints itself from its tile's animated level.
class GalleryTileMarker : public QWidget {
 public:
  // The tile is also the marker's parent, so the pointer stays valid for as long as the marker
  // exists.
  GalleryTileMarker(GalleryTile* tile) : QWidget(tile), tile_(tile) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
  // Accepting the press keeps it from passing on to the tile, where it would start the long-press
  // timer, and brings the matching release here.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void paintEvent(QPaintEvent*) override {
    const ui::Palette& palette = ui::paletteOf(this);
    const double level = tile_->markerLevel();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette.primary;
    fill.setAlphaF(level);
    QColor idle = QColor(255, 255, 255);
    // The two fills cross-fade: at level 0 the circle is white at 0.55 opacity, at 0.5 it is white
    // at 0.275 under the primary colour at 0.5, and at 1 the white is gone.
    idle.setAlphaF(0.55 * (1.0 - level));
    // The inset leaves room for the ring, which is drawn centred on the circle's edge and would
    // otherwise be cut off at the widget's border.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(idle);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(circle);
    painter.setBrush(fill);
    // The ring does not blend; it changes colour once the fade passes the middle.
    QColor ring = level > 0.5 ? palette.primary : ui::withAlpha(palette.outline, 0.6);
    painter.setPen(QPen(ring, 1.5));
    painter.drawEllipse(circle);
    if (level > 0.01) {
      QColor tick = palette.onPrimary;
      tick.setAlphaF(level);
      painter.setPen(QPen(tick, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      QPainterPath path;
      path.moveTo(7, 12.5);
      path.lineTo(10.5, 16);
      path.lineTo(17, 8.5);
      painter.drawPath(path);
    }
  }

 private:
  GalleryTile* tile_;
};

}  // namespace

// The level starts at its end value, so a tile built as selected appears that way without a fade.
GalleryTile::GalleryTile(const Look& look, QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent), selected_(look.selected), level_(look.selected ? 1.0 : 0.0) {
  setObjectName(QStringLiteral("galleryTile"));
  setAttribute(Qt::WA_StyledBackground, false);
  if (!look.url.isEmpty()) {
    auto* image = new NetworkImage(look.url, NetworkImage::Fallback{galleryBrokenGlyph(), 28, false}, this, loader);
    image->setCornerRadius(12);
    picture_ = image;
  } else {
    auto* symbol = new QLabel(look.glyph, this);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setObjectName(QStringLiteral("galleryTileSymbol"));
    symbol->setStyleSheet(QStringLiteral("font-size: 34px; background: transparent;"));
    picture_ = symbol;
  }
  // Without this the picture would receive the mouse itself, instead of leaving presses to the
  // tile below.
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* marker = new GalleryTileMarker(this);
  marker->onTap = [this] {
    // The callbacks are looked up at the time of the tap, so they can be set after construction.
    // Without a marker callback, the marker acts like the rest of the tile.
    if (onMarker) onMarker();
    else if (onTap) onTap();
  };
  marker_ = marker;
  if (!look.title.trimmed().isEmpty()) {
    band_ = new QLabel(this);
    band_->setObjectName(QStringLiteral("galleryTileTitle"));
    band_->setText(look.title);
    band_->setAttribute(Qt::WA_TransparentForMouseEvents);
    band_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); color: white; padding: 3px 8px;"
                                        "border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;"));
  }
  press_ = new QTimer(this);
  press_->setSingleShot(true);
  press_->setInterval(500);
  connect(press_, &QTimer::timeout, this, [this] {
    // Set even when no long-press callback exists, so holding for 500 ms never ends in a tap as
    // well.
    longFired_ = true;
    if (onLongPress) onLongPress();
  });
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(120);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    level_ = value.toDouble();
    marker_->update();
  });
  setCursor(Qt::PointingHandCursor);
}

void GalleryTile::setSelected(bool on) {
  if (on == selected_) return;
  selected_ = on;
  fade_->stop();
  // Starts from the level now shown, so a change in mid-fade turns round without a jump:
  // deselecting at 0.4 runs from 0.4 to 0.
  fade_->setStartValue(level_);
  fade_->setEndValue(on ? 1.0 : 0.0);
  fade_->start();
}

void GalleryTile::resizeEvent(QResizeEvent*) {
  picture_->setGeometry(rect());
  marker_->move(8, 8);
  // The title band is created after the marker and would lie above it; raising the marker keeps it
  // on top where they meet on a low tile.
  marker_->raise();
  if (band_) {
    const int h = band_->sizeHint().height();
    band_->setGeometry(0, height() - h, width(), h);
    band_->setText(band_->fontMetrics().elidedText(band_->text(), Qt::ElideRight, width() - 16));
  }
}

void GalleryTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  longFired_ = false;
  press_->start();
}

// A release after 200 ms stops the timer and counts as a tap if it is still inside the tile. After
// 600 ms the timer has already fired, so the release does nothing more.
void GalleryTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool wasLong = longFired_;
  press_->stop();
  if (wasLong) return;
  if (rect().contains(event->position().toPoint()) && onTap) onTap();
}

void GalleryTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ui::paletteOf(this).surfaceContainerHighest);
  // Uses the same radius of 12 as the picture, so this background does not show past the rounded
  // corners, and it fills the tile where the picture is not drawn.
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace kestrio
