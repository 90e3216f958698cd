// The lines a text printer cannot print (emoji, struck voids, labels, QR codes,
// signatures), drawn and reduced to one bit per dot in a GS v 0 raster block.
#include <qrencode.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/printer_commands.h"

namespace kestrio {
namespace {

// 72 dots per inch, so a point of font size is one dot.
constexpr int kDotsPerMeter = 2835;
constexpr int kQrSide = 200;
constexpr int kSignatureHeight = 150;

// Which pixels become dots: a is for text lines that may hold emoji, b for struck lines, QR codes
// and signatures, c for inverted labels.
enum class DotRule { a, b, c };

// The weights add up to 1000, so luminance stays within 0 to 255. Under rule a, a yellow of (255,
// 204, 0) has luminance 195 and prints, being coloured and below 240, while a grey of 195 stays
// white.
bool isBlack(DotRule rule, int r, int g, int b, int a) {
  const int luminance = (299 * r + 587 * g + 114 * b) / 1000;
  switch (rule) {
    case DotRule::a: {
      if (a <= 32) return false;
      const bool grey = std::max({r, g, b}) - std::min({r, g, b}) < 31;
      // Coloured pixels (emoji) print down to a lighter shade, or they vanish.
      return luminance < (grey ? 160 : 240);
    }
    case DotRule::b:
      return luminance < 160;
    case DotRule::c:
      // The lower limit leaves more of the grey letter edges white, which keeps white letters on
      // black from thinning out.
      return luminance < 128;
  }
  return false;
}

QByteArray pack(const QImage& drawn, int bytesPerRow, DotRule rule) {
  if (drawn.isNull() || drawn.width() == 0 || drawn.height() == 0) return {};
  // This format stores red, green, blue, alpha in that byte order on every machine, which the p[0]
  // to p[3] reads rely on.
  const QImage image = drawn.convertToFormat(QImage::Format_RGBA8888);
  const int rows = image.height();
  const std::string_view header = escPosBytes(EscPos::rasterImage);
  QByteArray out(header.data(), static_cast<qsizetype>(header.size()));
  // Both sizes go low byte first: 576 dots are 72 bytes, sent as 0x48 0x00, and 200 rows are sent
  // as 0xC8 0x00.
  out.append(static_cast<char>(bytesPerRow & 0xFF));
  out.append(static_cast<char>((bytesPerRow >> 8) & 0xFF));
  out.append(static_cast<char>(rows & 0xFF));
  out.append(static_cast<char>((rows >> 8) & 0xFF));
  const qsizetype start = out.size();
  // All dots start white, so the loop only sets black ones and padding bits at the end of a row
  // stay white.
  out.append(QByteArray(static_cast<qsizetype>(bytesPerRow) * rows, '\0'));
  // Taken after the last append, since growing the array may move its bytes.
  auto* data = reinterpret_cast<unsigned char*>(out.data() + start);
  const int width = std::min(image.width(), bytesPerRow * 8);
  for (int y = 0; y < rows; ++y) {
    const uchar* px = image.constScanLine(y);
    unsigned char* row = data + static_cast<qsizetype>(y) * bytesPerRow;
    for (int x = 0; x < width; ++x) {
      const uchar* p = px + 4 * x;
      // The leftmost dot is the highest bit: x = 10 sets 0x20 in byte 1.
      if (isBlack(rule, p[0], p[1], p[2], p[3])) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return out;
}

// The fill is needed because a new QImage has undefined pixels. Fonts must be measured against
// such an image, or their sizes would follow the screen's resolution instead of dots.
QImage canvas(int width, int height, QColor fill) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  image.fill(fill);
  return image;
}

// Roboto Mono, then the emoji fonts, then the plain monospace ones. Where Roboto Mono is
// not installed the system's fixed font stands in right after it: otherwise the emoji
// font, which also has digits and the space, would draw them.
const QStringList& rasterFamilies() {
  // Built on the first call and kept, so a font installed later is not noticed until the program
  // restarts.
  static const QStringList families = [] {
    QStringList list{QStringLiteral("Roboto Mono")};
    if (!QFontDatabase::hasFamily(list.front()))
      list << QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    list << QStringLiteral("Segoe UI Emoji") << QStringLiteral("Noto Color Emoji") << QStringLiteral("Apple Color Emoji")
         << QStringLiteral("Courier New") << QStringLiteral("monospace");
    return list;
  }();
  return families;
}

QFont rasterFont(double size, bool bold) {
  QFont font;
  font.setFamilies(rasterFamilies());
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(size);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

// One line of text no wider than the raster; what does not fit is left out.
class SingleLine {
 public:
  SingleLine(const QString& text, const QFont& font, const QImage& device, int width)
      : layout_(text, font, const_cast<QImage*>(&device)) {
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    // Lets a word longer than the line break inside, so it fills the width instead of running past
    // it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    // One createLine call is what limits the text to a single line: whatever would wrap is never
    // laid out.
    line_ = layout_.createLine();
    if (line_.isValid()) line_.setLineWidth(width);
    layout_.endLayout();
  }
  bool valid() const { return line_.isValid(); }
  double width() const { return valid() ? line_.naturalTextWidth() : 0; }
  double height() const { return valid() ? line_.height() : layout_.boundingRect().height(); }
  double ascent() const { return valid() ? line_.ascent() : 0; }
  void draw(QPainter& painter, QPointF at) const {
    // Subtracting the line's own position makes the given point its top left corner.
    if (valid()) line_.draw(&painter, at - QPointF(line_.x(), line_.y()));
  }

 private:
  QTextLayout layout_;
  QTextLine line_;
};

struct RasterStyle {
  double size;     // font size in dots
  double lineH;    // height of the first line of "Ag"
  double ascent;   // its ascent, 0 without line metrics
  bool metrics;
};

// The size at which "0" is 1.45 × g columns wide, within the kind's range.
RasterStyle styleFor(int width, double g, double lower, double upper, bool bold) {
  // One pixel is enough: this image only supplies the resolution for measuring.
  const QImage device = canvas(1, 1, Qt::white);
  const double column = width / 48.0;
  const double a0 = QFontMetricsF(rasterFont(24, bold), &device).horizontalAdvance(QLatin1Char('0'));
  // Advance grows in step with font size, so one measurement at 24 is scaled up. On 576 dots a
  // column is 12; if "0" took 14.4 dots at 24, the size would be 12 / 14.4 × 24 × 1.45 = 29. An
  // advance of 0 falls back to 24 and avoids the division.
  const double size = a0 > 0 ? std::clamp(column / a0 * 24 * 1.45 * g, lower, upper) : 24;
  // "Ag" has both a tall letter and a descender; the height is taken from it so that rows do not
  // depend on the text printed.
  const SingleLine ag(QStringLiteral("Ag"), rasterFont(size, bold), device, width);
  return {size, ag.height(), ag.ascent(), ag.valid()};
}

int rowsFor(double lineHeight, double extra, int most) {
  return std::clamp(static_cast<int>(std::ceil(lineHeight + extra)), 1, most);
}

// Four blanks pass as well, so a wrapped line without a quantity is still split at the same place.
bool isQuantityPrefix(const QString& text) {
  return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ') || c == QLatin1Char('(') ||
           c == QLatin1Char(')');
  });
}

QString trimmedEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

}  // namespace

RasterResult PrinterBase::_rasterTextLine(const QString& text, int width) const {
  const RasterStyle style = styleFor(width, 1, 10, 72, false);
  QImage image = canvas(width, rowsFor(style.lineH, 6, 96), Qt::white);
  {
    // The inner block ends the painter before pack reads the image; the other rasters do the same.
    QPainter painter(&image);
    painter.setPen(Qt::black);
    SingleLine(text, rasterFont(style.size, false), image, width).draw(painter, QPointF(0, 2));
  }
  // Rounds up, so a width that is no multiple of 8 keeps its last dots.
  return RasterResult::success(PrintOutcome::printed, pack(image, (width + 7) / 8, DotRule::a));
}

RasterResult PrinterBase::_rasterTextStrikeThrough(const QString& text, int width) const {
  const RasterStyle style = styleFor(width, 1, 10, 72, false);
  const int height = rowsFor(style.lineH, 6, 96);
  QString main = text;
  QString middle;
  QString right;
  const qsizetype n = text.size();
  // The last 8 characters are taken as the price and the first 4 as the quantity if they look like
  // one. A 20-character line gives 4, 8 and 8; one under 8 characters is drawn whole.
  if (n >= 8) {
    right = text.right(8);
    main = text.left(n - 8);
    if (n >= 12 && isQuantityPrefix(text.left(4))) {
      main = text.left(4);
      middle = text.mid(4, n - 12);
    }
  }
  QImage image = canvas(width, height, Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    const QFont font = rasterFont(style.size, false);
    SingleLine(trimmedEnd(main), font, image, width).draw(painter, QPointF(0, 2));
    // Starts 3.5 columns in, at dot 42 of 576.
    if (!middle.isEmpty()) SingleLine(trimmedEnd(middle), font, image, width).draw(painter, QPointF(3.5 * width / 48.0, 2));
    if (!right.isEmpty()) {
      const SingleLine price(right.trimmed(), font, image, width);
      // Aligned by its measured width, so prices end at the right edge whatever their length.
      price.draw(painter, QPointF(width - price.width(), 2));
    }
    // Places the stroke at 0.6 of the ascent, plus the 2 dots the text is moved down: an ascent of
    // 30 gives 20. Without line metrics it goes through the middle of the image.
    const double y = style.metrics ? style.ascent - 0.4 * style.ascent + 2 : height / 2.0;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(0, y), QPointF(width, y));
  }
  return RasterResult::success(PrintOutcome::printed, pack(image, (width + 7) / 8, DotRule::b));
}

RasterResult PrinterBase::rasterInvertedLabel(const QString& text) const {
  const int width = rasterWidth();
  const RasterStyle style = styleFor(width, 1.5, 10, 96, true);
  QImage image = canvas(width, rowsFor(style.lineH, 16, 128), Qt::black);
  {
    QPainter painter(&image);
    painter.setPen(Qt::white);
    const QFont font = rasterFont(style.size, true);
    const SingleLine label(text, font, image, width);
    // Centred on the whole text, so one wider than the paper starts at the left edge.
    const double textWidth = QFontMetricsF(font, &image).horizontalAdvance(text);
    const double x = std::clamp((width - textWidth) / 2, 0.0, static_cast<double>(width));
    label.draw(painter, QPointF(x, 8));
  }
  // Both raster widths, 576 and 384, divide by 8, so nothing needs rounding here.
  return RasterResult::success(PrintOutcome::printed, pack(image, width / 8, DotRule::c));
}

RasterResult PrinterBase::renderQrRaster(const QString& data) const {
  const QByteArray utf8 = data.toUtf8();
  // The length is passed along, so zero bytes in the data are encoded too. Version 0 lets the
  // library choose the size, and level L leaves the most room for data.
  QRcode* code = QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   0, QR_ECLEVEL_L);
  if (!code) {
    return RasterResult::failure(PrintOutcome::notRendered,
                                 QStringLiteral("QR data of %1 bytes does not fit a QR code").arg(utf8.size()).toStdString());
  }
  const int width = rasterWidth();
  QImage image = canvas(width, kQrSide, Qt::white);
  const int modules = code->width;
  // Modules are whole dots, so they stay equally wide: 29 modules get 6 dots each, 174 in all, and
  // the 26 left over are split around the code. The largest QR code has 177 modules, so this never
  // reaches 0.
  const int dot = kQrSide / modules;
  const int left = (width - kQrSide) / 2 + (kQrSide - modules * dot) / 2;
  const int top = (kQrSide - modules * dot) / 2;
  {
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y)
      for (int x = 0; x < modules; ++x)
        if (code->data[y * modules + x] & 1) painter.fillRect(left + x * dot, top + y * dot, dot, dot, Qt::black);
  }
  // Must come after the painting, which reads the modules from this block.
  QRcode_free(code);
  return RasterResult::success(PrintOutcome::printed, pack(image, width / 8, DotRule::b));
}

RasterResult PrinterBase::renderSignatureRaster(const QByteArray& encodedImage) const {
  const QImage signature = QImage::fromData(encodedImage);
  // Also keeps the divisions by width and height below from meeting a zero.
  if (signature.isNull())
    return RasterResult::failure(PrintOutcome::notRendered, "Signature image could not be decoded");
  const int width = rasterWidth();
  QImage image = canvas(width, kSignatureHeight, Qt::white);
  // The limit of 1.0 means a small signature is not enlarged. On 576 dots, one of 1200 × 300 is
  // scaled by 0.48 to 576 × 144 and centred with 3 rows above it.
  const double s = std::min({static_cast<double>(width) / signature.width(),
                             static_cast<double>(kSignatureHeight) / signature.height(), 1.0});
  const QSizeF size(signature.width() * s, signature.height() * s);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((width - size.width()) / 2, (kSignatureHeight - size.height()) / 2), size),
                      signature);
  }
  // The block always has the full 150 rows, and transparent parts of the signature come out as
  // white paper because they are painted over a white canvas.
  return RasterResult::success(PrintOutcome::printed, pack(image, width / 8, DotRule::b));
}

}  // namespace kestrio
