/*
 * Draws a rendered job as a picture of the paper. The pieces are first gathered into lines, and
 * each text line is laid out character by character on a grid of columns, wrapping at the paper's
 * edge. The heights of the lines give the size of the image, and the lines are then painted from
 * top to bottom. Measuring and painting share one layout function, so they agree on where a line
 * wraps.
 */
#include "tools/demo_printer/job_paper.h"

#include <QPainter>
#include <QStringEncoder>
#include <algorithm>
#include <vector>

#include "tools/demo_printer/escpos_rendering.h"

namespace kestrio::demo_printer {
namespace {

constexpr int kLineHeight = 24;
constexpr int kFontPixels = 20;
constexpr int kMargin = 16;
const QString kFontFamily = QStringLiteral("Noto Sans Mono CJK SC");

struct Run {
  QString text;
  bool bold = false;
  int width = 1;
  int height = 1;
};

struct Line {
  PrintedPiece::Kind kind = PrintedPiece::Kind::text;
  std::vector<Run> runs;
  Qt::Alignment align = Qt::AlignLeft;
  int image = 0;

  int columns() const {
    int n = 0;
    for (const Run& r : runs) n += printColumns(r.text) * r.width;
    return n;
  }
  // The tallest run sets the height of every row the line wraps into; a line without runs is one
  // normal row, 24 pixels.
  int rowHeight() const {
    int h = 1;
    for (const Run& r : runs) h = std::max(h, r.height);
    return h * kLineHeight;
  }
};

struct Glyph {
  QString text;
  // Points into the Line given to glyphsOf, which has to outlive the glyphs.
  const Run* run;
  int column;  // from the paper's left edge
  int row;     // rows below the line's first, when the text runs on past the edge
};

// Where each character prints: a line wider than the paper goes on at the left of the
// next row, as the printer wraps it; one that fits takes its alignment.
std::vector<Glyph> glyphsOf(const Line& line, int paperColumns, int* rows) {
  std::vector<Glyph> glyphs;
  const int total = line.columns();
  int column = 0;
  if (total <= paperColumns) {
    // 10 columns centred on 48 start at (48 - 10) / 2 = 19.
    if (line.align & Qt::AlignHCenter) column = (paperColumns - total) / 2;
    if (line.align & Qt::AlignRight) column = paperColumns - total;
  }
  int row = 0;
  for (const Run& run : line.runs)
    for (const uint codePoint : run.text.toUcs4()) {
      const QString glyph = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
      const int cells = printColumns(glyph) * run.width;
      // A two-column character at column 47 of 48 moves down whole, leaving the last cell empty.
      // At column 0 a character is placed even if it is wider than the paper, so no empty row
      // comes before it.
      if (column + cells > paperColumns && column > 0) {
        ++row;
        column = 0;
      }
      glyphs.push_back(Glyph{glyph, &run, column, row});
      column += cells;
    }
  *rows = row + 1;
  return glyphs;
}

// The pieces as lines of the paper; a text line takes the alignment it starts with.
std::vector<Line> linesOf(const EscPosRendering& rendering) {
  std::vector<Line> lines;
  Line current;
  bool open = false;
  auto finish = [&] {
    if (open) lines.push_back(std::move(current));
    current = Line();
    open = false;
  };
  for (const PrintedPiece& piece : rendering.pieces) {
    if (piece.kind != PrintedPiece::Kind::text) {
      finish();
      Line special;
      special.kind = piece.kind;
      special.image = piece.image;
      special.align = piece.align;
      lines.push_back(std::move(special));
      continue;
    }
    // Each boundary between parts is a line break. "A\n" gives "A" and an empty part: one line and
    // no blank one after it, while a second break in a row closes a line without runs, which
    // prints blank.
    const QStringList parts = piece.text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        if (!open) current.align = piece.align;
        open = true;
        finish();
      }
      if (parts[i].isEmpty()) continue;
      if (!open) current.align = piece.align;
      open = true;
      current.runs.push_back(Run{parts[i], piece.bold, std::max(1, piece.width), std::max(1, piece.height)});
    }
  }
  finish();
  return lines;
}

int lineHeight(const Line& line, const EscPosRendering& rendering, int paperColumns) {
  switch (line.kind) {
    case PrintedPiece::Kind::text: {
      int rows = 1;
      glyphsOf(line, paperColumns, &rows);
      return rows * line.rowHeight();
    }
    case PrintedPiece::Kind::image:
      // A bad index takes no height, and paintJob draws no image of height 0, so that test also
      // guards its own access to the images.
      return line.image >= 0 && line.image < int(rendering.images.size()) ? rendering.images[line.image].height() : 0;
    case PrintedPiece::Kind::cut:
    case PrintedPiece::Kind::drawerKick:
      return kLineHeight;
  }
  return 0;
}

int offsetFor(Qt::Alignment align, int paperWidth, int width) {
  // In pixels: an image 16 wide on 576 gets 280. One wider than the paper starts at the left edge
  // instead of at a negative offset.
  if (align & Qt::AlignHCenter) return std::max(0, (paperWidth - width) / 2);
  if (align & Qt::AlignRight) return std::max(0, paperWidth - width);
  return 0;
}

void paintText(QPainter& p, const Line& line, int paperColumns, int top) {
  int rows = 1;
  for (const Glyph& g : glyphsOf(line, paperColumns, &rows)) {
    QFont font(kFontFamily);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kFontPixels);
    font.setBold(g.run->bold);
    p.setFont(font);
    const int bottom = top + (g.row + 1) * line.rowHeight();
    // Each character is drawn into its own cells, so the columns line up whatever the
    // font's advances.
    p.save();
    // drawText places the baseline, so the origin is raised by the descent, enlarged like the
    // glyph. Scaling comes after moving, otherwise the position would be magnified too.
    p.translate(kMargin + g.column * kCellWidth, bottom - QFontMetrics(font).descent() * g.run->height);
    p.scale(g.run->width, g.run->height);
    p.drawText(QPointF(0, 0), g.text);
    p.restore();
  }
}

void paintNote(QPainter& p, const QString& text, const QRect& box) {
  QFont font(kFontFamily);
  font.setPixelSize(kFontPixels - 6);
  font.setItalic(true);
  p.setFont(font);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawText(box, Qt::AlignCenter, text);
  // Text painted after this sets a font but no pen, so black has to be put back.
  p.setPen(Qt::black);
}

}  // namespace

int printColumns(const QString& text) {
  int columns = 0;
  QStringEncoder encode("GB18030");
  for (const uint codePoint : text.toUcs4()) {
    const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    columns += QByteArray(encode(one)).size() > 1 ? 2 : 1;
  }
  return columns;
}

QImage paintJob(const EscPosRendering& rendering, int columns) {
  const std::vector<Line> lines = linesOf(rendering);
  const int paperWidth = columns * kCellWidth;
  int height = 2 * kMargin;
  // The size of an image is fixed when it is made, so the heights are added up first; the painting
  // loop asks the same function and moves down by the same amounts. An empty job is 32 pixels
  // high, the two margins.
  for (const Line& line : lines) height += lineHeight(line, rendering, columns);
  QImage paper(paperWidth + 2 * kMargin, height, QImage::Format_RGB32);
  paper.fill(Qt::white);
  QPainter p(&paper);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  int top = kMargin;
  for (const Line& line : lines) {
    const int h = lineHeight(line, rendering, columns);
    switch (line.kind) {
      case PrintedPiece::Kind::text:
        paintText(p, line, columns, top);
        break;
      case PrintedPiece::Kind::image:
        if (h > 0) {
          const QImage& image = rendering.images[line.image];
          p.drawImage(kMargin + offsetFor(line.align, paperWidth, image.width()), top, image);
        }
        break;
      case PrintedPiece::Kind::cut: {
        QPen dashed(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine);
        p.setPen(dashed);
        p.drawLine(0, top + h / 2, paper.width(), top + h / 2);
        p.setPen(Qt::black);
        break;
      }
      case PrintedPiece::Kind::drawerKick:
        paintNote(p, QStringLiteral("(drawer kick)"), QRect(kMargin, top, paperWidth, h));
        break;
    }
    top += h;
  }
  p.setPen(QColor(0xc0, 0xc0, 0xc0));
  // Without the -1 the right and bottom sides of the outline would fall outside the image.
  p.drawRect(paper.rect().adjusted(0, 0, -1, -1));
  return paper;
}

}  // namespace kestrio::demo_printer
