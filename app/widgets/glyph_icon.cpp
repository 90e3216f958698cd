/*
 * Draws text glyphs as single-colour icons. tintedGlyph() renders a glyph once for each size,
 * colour and pixel ratio and keeps it in a shared cache, which has no lock, so call it from the
 * GUI thread. GlyphIcon looks up its colours at each paint and draws the result, turned by its
 * angle, over an optional disc. RingingPhoneIcon feeds that angle from a looping animation, and
 * addSearchIcon() renews a field's icon when its palette changes.
 */
#include "app/widgets/glyph_icon.h"

#include <QAction>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kestrio {

QPixmap tintedGlyph(const QString& glyph, int pixelSize, const QColor& colour, qreal dpr) {
  static QHash<QString, QPixmap> cache;
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(glyph).arg(pixelSize).arg(colour.rgba()).arg(dpr);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // The box is larger than the font size to leave room around the glyph: 24 gives 31.2, rounded up
  // to 32.
  const int side = static_cast<int>(std::ceil(pixelSize * 1.3));
  QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are rewritten below. The font is sized in
    // device pixels because the ratio is set only afterwards: at a ratio of 2, size 24 is drawn at
    // 48 in a 64-pixel image that then counts as 32.
    QPainter p(&image);
    QFont font;
    font.setPixelSize(static_cast<int>(pixelSize * dpr));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, glyph);
  }
  // Strokes and mid tones take the full colour, near-white fills a pale one: the
  // shapes stay readable in a single colour.
  const double alpha = colour.alphaF();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(line[x]);
      if (a == 0) continue;
      const double lightness = qGray(line[x]) / 255.0;
      // Up to a lightness of 0.8 the alpha is kept; at 0.9 it is multiplied by 0.7 and at pure
      // white by 0.4.
      const double pale = std::clamp((lightness - 0.8) / 0.2, 0.0, 1.0);
      const int na = static_cast<int>(a * (1.0 - 0.6 * pale) * alpha);
      line[x] = qRgba(colour.red(), colour.green(), colour.blue(), na);
    }
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(dpr);
  // Emptying the cache does not disturb icons in use, since each QPixmap copy shares ownership of
  // its data.
  if (cache.size() > 512) cache.clear();
  cache.insert(key, pixmap);
  return pixmap;
}

GlyphIcon::GlyphIcon(QString glyph, int pixelSize, PaletteTone tone, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), pixelSize_(pixelSize), tone_(std::move(tone)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlyphIcon::setGlyph(const QString& glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  update();
}

void GlyphIcon::setBackdrop(PaletteTone backdrop, int diameter) {
  backdrop_ = std::move(backdrop);
  diameter_ = diameter;
  // The diameter is part of sizeHint(), so the layout has to ask again.
  updateGeometry();
  update();
}

void GlyphIcon::setAngle(qreal radians) {
  angle_ = radians;
  update();
}

QSize GlyphIcon::sizeHint() const {
  const int side = std::max(diameter_, static_cast<int>(std::ceil(pixelSize_ * 1.3)));
  return {side, side};
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const ui::Palette& palette = ui::paletteOf(this);
  const QPointF centre = QRectF(rect()).center();
  if (backdrop_) {
    p.setPen(Qt::NoPen);
    p.setBrush(backdrop_(palette));
    p.drawEllipse(centre, diameter_ / 2.0, diameter_ / 2.0);
  }
  const QPixmap icon = tintedGlyph(glyph_, pixelSize_, tone_(palette), devicePixelRatioF());
  const QSizeF size = icon.deviceIndependentSize();
  // Moving the origin to the centre first makes the icon turn about its own middle. QPainter takes
  // degrees, while the angle is in radians.
  p.translate(centre);
  p.rotate(angle_ * 180.0 / M_PI);
  p.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), icon);
}

RingingPhoneIcon::RingingPhoneIcon(PaletteTone tone, PaletteTone backdrop, QWidget* parent)
    : GlyphIcon(QStringLiteral("📞"), 24, std::move(tone), parent), rock_(new QVariantAnimation(this)) {
  setBackdrop(std::move(backdrop), 44);
  // One loop is a swing there and a swing back.
  rock_->setDuration(2 * kSwingMs);
  // Start and end are the same angle, so the endless loop repeats without a jump.
  rock_->setStartValue(-kSwing);
  rock_->setKeyValueAt(0.5, kSwing);
  rock_->setEndValue(-kSwing);
  rock_->setLoopCount(-1);
  connect(rock_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAngle(v.toReal()); });
}

// Rocks only while shown.
void RingingPhoneIcon::showEvent(QShowEvent*) { rock_->start(); }
void RingingPhoneIcon::hideEvent(QHideEvent*) {
  rock_->stop();
  setAngle(0);
}

namespace {

class GlyphIconSearchTint : public QObject {
 public:
  // As a child of the field the filter is deleted with it, so nobody needs to keep the pointer
  // returned by new.
  GlyphIconSearchTint(QLineEdit* field, QAction* action) : QObject(field), field_(field), action_(action) {
    field->installEventFilter(this);
    retint();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == field_ && event->type() == QEvent::PaletteChange) retint();
    // The event is only observed; returning true would keep the palette change from the field
    // itself.
    return false;
  }

 private:
  void retint() {
    action_->setIcon(QIcon(tintedGlyph(QStringLiteral("\U0001F50D"), 14, ui::paletteOf(field_).onSurfaceVariant,
                                       field_->devicePixelRatioF())));
  }
  QLineEdit* field_;
  QAction* action_;
};

}  // namespace

void addSearchIcon(QLineEdit* field) {
  auto* action = new QAction(field);
  action->setObjectName(QStringLiteral("searchIcon"));
  field->addAction(action, QLineEdit::LeadingPosition);
  new GlyphIconSearchTint(field, action);
}

}  // namespace kestrio
