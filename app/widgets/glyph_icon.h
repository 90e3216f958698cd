#pragma once
// Icons drawn from glyphs in one colour of the current palette. Colour emoji would
// ignore the accent colour and keep their own; the tint keeps their shapes (lighter
// parts come out fainter) in the colour asked for.
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "app/widgets/ui_style.h"

class QLineEdit;
class QVariantAnimation;

namespace kestrio {

// The glyph in `colour`, in a square of about 1.3 times pixelSize.
QPixmap tintedGlyph(const QString& glyph, int pixelSize, const QColor& colour, qreal devicePixelRatio = 1.0);

// A magnifier at the start of a search field, in the muted text colour of the field's
// theme, tinted again when the theme changes.
void addSearchIcon(QLineEdit* field);

// A palette colour for an icon ("onPrimaryContainer", "primary", ...).
using PaletteTone = std::function<QColor(const ui::Palette&)>;

// A glyph icon that takes its colour from the palette each time it paints, so a theme
// change reaches it; optionally on a round backdrop and turned about its centre.
class GlyphIcon : public QWidget {
 public:
  GlyphIcon(QString glyph, int pixelSize, PaletteTone tone, QWidget* parent = nullptr);
  void setGlyph(const QString& glyph);
  const QString& glyph() const { return glyph_; }
  void setBackdrop(PaletteTone backdrop, int diameter);
  void setAngle(qreal radians);
  qreal angle() const { return angle_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString glyph_;
  int pixelSize_;
  PaletteTone tone_;
  PaletteTone backdrop_;
  int diameter_ = 0;
  qreal angle_ = 0;
};

// The rocking of a ringing phone: between -0.1 and +0.1 radian, 100 ms a swing, without end.
class RingingPhoneIcon : public GlyphIcon {
 public:
  static constexpr qreal kSwing = 0.1;
  static constexpr int kSwingMs = 100;
  RingingPhoneIcon(PaletteTone tone, PaletteTone backdrop, QWidget* parent = nullptr);
  QVariantAnimation* rocking() const { return rock_; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QVariantAnimation* rock_;
};

}  // namespace kestrio
