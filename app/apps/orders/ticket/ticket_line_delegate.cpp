/*
 * Lays out, paints and hit-tests the rows of the ticket list. One geometry function places every
 * part of a row, and measuring, drawing and hit-testing all use it, so a tap lands on what is
 * seen. For each line a copy of its content is kept with its geometry and a picture; paint reuses
 * the picture until content, width, selection level, colours or pixel ratio change. A row in the
 * middle of a selection fade is drawn directly. Fonts are not part of that comparison, so setting
 * them drops everything kept.
 */
#include "app/apps/orders/ticket/ticket_line_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "app/apps/orders/ticket/ticket_line_content.h"
#include "app/apps/orders/ticket/ticket_line_model.h"
#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kTicketLineDelegatePad = 6;
constexpr int kHPad = 8;
// Also the least height of the main part: with 6 pixels of padding above and below, a one-line row
// whose text is no taller than the bar is 32 + 12 = 44 high.
constexpr int kBarHeight = 32;
constexpr int kQtyWidth = 34;
constexpr int kSeparatorHeight = 14;
constexpr int kSubPriceHeight = 30;
constexpr int kModIndent = 16;
// Set aside in every modifier row, with or without a count, so the names line up.
constexpr int kModQtyWidth = 28;
constexpr int kChipHeight = 20;
constexpr int kModChipHeight = 26;
// A fixed colour outside the palette, so it need not appear among the tones that paint compares.
const QColor kTicketLineDelegateHoldOrange(0xFF, 0xB7, 0x4D);
const QString kPauseGlyph = QStringLiteral("\u23F8");
const QString kCheckGlyph = QStringLiteral("\u2713");

// Pending leaves the switch and takes the neutral outline. There is no default label, so a
// compiler that checks enum switches can point out a state added later.
QColor lineBarColour(LineState s, const ui::Palette& pal) {
  switch (s) {
    case LineState::placed: return QColor(0xF4, 0x43, 0x36);
    case LineState::hold: return kTicketLineDelegateHoldOrange;
    case LineState::toVoid:
    case LineState::voided: return pal.error;
    case LineState::pending: break;
  }
  return pal.outlineVariant;
}

QColor modBarColour(ModState s, const ui::Palette& pal) {
  switch (s) {
    case ModState::voided: return pal.error;
    case ModState::placed: return pal.secondary;
    case ModState::other: break;
  }
  return ui::withAlpha(pal.outline, 0.7);
}

QString ticketLineDelegateQ(const std::string& s) { return QString::fromStdString(s); }

// Blends from a at t = 0 to b at t = 1, alpha included. t has to stay within 0 to 1, or the
// components may leave the range fromRgbF accepts; callers pass a clamped level.
QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Shared by geometry and paintLine so that the measured text is the drawn one, for example "2×
// Bacon", or just the name when no count is shown.
QString modChipText(const ModRowContent& m) {
  return m.qtyText ? ticketLineDelegateQ(*m.qtyText) + QStringLiteral("\u00D7 ") + ticketLineDelegateQ(m.name) : ticketLineDelegateQ(m.name);
}

}  // namespace

// Sets the fonts from the default font at once, so rows can be measured before anyone supplies
// another.
TicketLineDelegate::TicketLineDelegate(QObject* parent) : QStyledItemDelegate(parent) { setBaseFont(QFont()); }

void TicketLineDelegate::setBaseFont(const QFont& font) {
  label_ = withPointSize(font, 11, QFont::Medium);
  labelBold_ = withPointSize(font, 11, QFont::Bold);
  qty_ = withPointSize(font, 11, QFont::DemiBold);
  price_ = withPointSize(font, 11, QFont::Bold);
  chip_ = withPointSize(font, 8.5, QFont::DemiBold);
  mod_ = withPointSize(font, 9.5, QFont::Normal);
  modBold_ = withPointSize(font, 9.5, QFont::Bold);
  // Kept rows are matched by content and width alone; without this they would go on showing sizes
  // and pictures made with the old fonts.
  forgetAll();
}

// Coordinates are relative to the row's top left corner. The main part is filled from the right,
// price then chips, and the label gets what is left; sub-prices and modifiers then stack below it.
// The vectors for sub-prices, modifiers and modifier names run parallel to the line's own, because
// paintLine indexes them together.
TicketLineDelegate::Geometry TicketLineDelegate::geometry(const TicketLineContent& line, int width) const {
  Geometry g;
  if (line.separator) {
    g.frame = g.main = QRect(0, 0, width, kSeparatorHeight);
    g.height = kSeparatorHeight + kGap;
    return g;
  }
  const QFontMetrics labelFm(line.labelBold ? labelBold_ : label_);
  const QFontMetrics priceFm(price_);
  const QFontMetrics chipFm(chip_);

  // The reserved width follows the selection at once, whereas paintLine draws the bar at 4 + 2 ×
  // level and reaches 6 only when the fade is done.
  const int barWidth = line.selected ? 6 : 4;
  // A long amount widens the column instead of being cut, and the label pays for it.
  const int priceWidth = std::max(kPriceColumn, priceFm.horizontalAdvance(ticketLineDelegateQ(line.priceText)) + 4);
  int right = width - kHPad - priceWidth;
  // The heights are 0 for now; they are filled in once the label has been wrapped and the main
  // height is known.
  g.price = QRect(right, 0, priceWidth, 0);
  right -= kTicketLineDelegatePad;
  // 14 pixels are for the margins and 16 for the pause sign, which is not part of the text
  // measured here.
  const auto chipWidth = [&](const QString& text, bool icon) { return chipFm.horizontalAdvance(text) + 14 + (icon ? 16 : 0); };
  // Hold time nearest the price, the discount before it.
  std::vector<QRect> chips;
  if (line.holdChip) {
    const int w = chipWidth(ticketLineDelegateQ(*line.holdChip), true);
    chips.push_back(QRect(right - w, 0, w, kChipHeight));
    right -= w + 4;
  }
  if (line.discChip) {
    const int w = chipWidth(ticketLineDelegateQ(*line.discChip), false);
    // Placed last but put first in the list: paintLine expects the discount chip ahead of the hold
    // chip.
    chips.insert(chips.begin(), QRect(right - w, 0, w, kChipHeight));
    right -= w + 4;
  }
  g.bar = QRect(2, 0, barWidth, kBarHeight);
  // QRect::right() is the last pixel inside, so adding 6 leaves 5 free ones: a 4-wide bar covers 2
  // to 5 and the quantity starts at 11.
  g.qty = QRect(g.bar.right() + 6, 0, kQtyWidth, 0);
  const int labelLeft = g.qty.right() + 6;
  // In a very narrow list the chips and price can use up the room; at least 10 keeps the width
  // positive.
  g.labelLines = twoLineText(labelFm, ticketLineDelegateQ(line.label), std::max(10, right - labelLeft));
  const int labelHeight = static_cast<int>(g.labelLines.size()) * labelFm.lineSpacing();
  const int mainHeight = std::max(kBarHeight, labelHeight) + 2 * kTicketLineDelegatePad;
  g.main = QRect(0, 0, width, mainHeight);
  const int mid = mainHeight / 2;
  // Vertical centring has to wait until here, since the label's line count decides the main
  // height.
  g.bar.moveTop(mid - kBarHeight / 2);
  g.qty = QRect(g.qty.left(), 0, kQtyWidth, mainHeight);
  g.label = QRect(labelLeft, mid - labelHeight / 2, std::max(10, right - labelLeft), labelHeight);
  g.price = QRect(g.price.left(), 0, priceWidth, mainHeight);
  for (QRect& c : chips) c.moveTop(mid - kChipHeight / 2);
  g.chips = std::move(chips);

  // From here on y is the top of the next free row below the main part.
  int y = mainHeight;
  if (!line.subPrices.empty()) {
    int x = kHPad;
    for (const auto& chip : line.subPrices) {
      const int w = std::max(kSubPriceMinWidth, QFontMetrics(label_).horizontalAdvance(ticketLineDelegateQ(chip.text)) + 24);
      // The first chip of a row is placed even if it is too wide, otherwise an empty row would be
      // left above it.
      if (x > kHPad && x + w > width - kHPad) {
        x = kHPad;
        y += kSubPriceHeight + 6;
      }
      g.subPrices.push_back(QRect(x, y, w, kSubPriceHeight));
      x += w + 6;
    }
    y += kSubPriceHeight + 6;
  }
  if (!line.mods.empty()) {
    const int left = kHPad + kModIndent;
    const int rowWidth = width - left - kHPad;
    if (line.combinedMods) {
      int x = left;
      for (const auto& m : line.mods) {
        const QFontMetrics fm(m.selected ? modBold_ : mod_);
        // Bar, gap, text and margins, plus 16 for the tick of a selected modifier. Selecting one
        // can therefore widen its chip and push later ones to the next row.
        int w = 4 + 6 + fm.horizontalAdvance(modChipText(m)) + 12 + (m.selected ? 16 : 0);
        if (m.priceText) w += 6 + fm.horizontalAdvance(ticketLineDelegateQ(*m.priceText));
        // A chip never exceeds the row; paintLine shortens its text to fit.
        w = std::min(w, rowWidth);
        if (x > left && x + w > left + rowWidth) {
          x = left;
          y += kModChipHeight + 4;
        }
        g.mods.push_back(QRect(x, y, w, kModChipHeight));
        // An empty entry keeps the names aligned with the modifier rectangles, though combined
        // chips do not read them.
        g.modNames.push_back({});
        x += w + 6;
      }
      y += kModChipHeight + 4;
    } else {
      for (const auto& m : line.mods) {
        const QFontMetrics fm(m.selected ? modBold_ : mod_);
        const int priceW = m.priceText ? fm.horizontalAdvance(ticketLineDelegateQ(*m.priceText)) + 8 : 0;
        // Takes count column, bar, gaps and price off the row. At width 320 the row is 320 - 24 -
        // 8 = 288, so a modifier without a price has 288 - 28 - 3 - 12 - 8 = 237 for its name.
        const int nameW = std::max(10, rowWidth - kModQtyWidth - 3 - 12 - priceW - 8);
        QStringList names = twoLineText(fm, ticketLineDelegateQ(m.name), nameW);
        if (names.isEmpty()) names << QString();
        const int h = std::max(24, static_cast<int>(names.size()) * fm.lineSpacing() + 6);
        g.mods.push_back(QRect(left, y, rowWidth, h));
        g.modNames.push_back(std::move(names));
        y += h + 2;
      }
    }
    y += 2;
  }
  g.frame = QRect(0, 0, width, y);
  // The gap below belongs to the row's height but not to its frame, so a tap there hits nothing.
  g.height = y + kGap;
  return g;
}

// The point must be relative to the row's top left corner. Geometry is worked out afresh with the
// width given, which has to be the width the row was drawn with.
TicketLineDelegate::Hit TicketLineDelegate::hitTest(const TicketLineContent& line, int width,
                                                    const QPoint& point) const {
  const Geometry g = geometry(line, width);
  // Sub-prices and modifiers lie inside the frame, so they are tried before it; otherwise every
  // tap would count as one on the line. The index returned is the one in the line's own list.
  for (std::size_t i = 0; i < g.subPrices.size(); ++i)
    if (g.subPrices[i].contains(point)) return {HitKind::subPrice, static_cast<int>(i)};
  for (std::size_t i = 0; i < g.mods.size(); ++i)
    if (g.mods[i].contains(point)) return {HitKind::modifier, static_cast<int>(i)};
  if (g.frame.contains(point)) return {HitKind::line, -1};
  return {};
}

namespace {
// Beyond this many kept pictures all are dropped and drawn again as they show: a screen
// shows a few dozen rows, a long ticket scrolled through would keep hundreds.
constexpr int kTicketLineDelegateMaxPictures = 96;

// A line without an id is known by its row. The leading newline keeps row 3, stored as "\n3",
// apart from a line whose id is "3".
std::string ticketLineDelegateKey(const TicketLineContent& line, int row) {
  return line.id.empty() ? "\n" + std::to_string(row) : line.id;
}
}  // namespace

// Returns the entry for a line, laid out again if its content or the width differs. The comparison
// covers the position too, so rows below an inserted line are renewed. The reference stays good
// while other entries are added, but not once this one is dropped.
TicketLineDelegate::Kept& TicketLineDelegate::keptFor(const TicketLineContent& line, int row, int width) const {
  Kept& k = kept_[ticketLineDelegateKey(line, row)];
  if (k.width != width || !(k.line == line)) {
    k.line = line;
    k.width = width;
    k.geometry = geometry(line, width);
    // The count follows the pictures that exist, so it has to go down before the picture is
    // cleared.
    if (!k.picture.isNull()) --pictures_;
    k.picture = QPixmap();
    // No real level is negative, so this cannot match one.
    k.level = -1;
  }
  return k;
}

// The index must come straight from a TicketLineModel; through a proxy model the cast fails and
// the result is an empty geometry. That one is static because a reference is returned.
const TicketLineDelegate::Geometry& TicketLineDelegate::cachedGeometry(const QModelIndex& index, int width) const {
  static const Geometry kNone;
  const auto* model = qobject_cast<const TicketLineModel*>(index.model());
  if (!model) return kNone;
  return keptFor(model->lineAt(index.row()), index.row(), width).geometry;
}

// Rows take the list's full width, so measuring and drawing agree on it.
static int listRowWidth(const QStyleOptionViewItem& option) {
  // The viewport is asked first because the option's rectangle need not be filled in while sizes
  // are being requested. Without a view the rectangle's width serves, and 320 when that is empty.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
  return option.rect.width() > 0 ? option.rect.width() : 320;
}

QSize TicketLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = listRowWidth(option);
  return {width, cachedGeometry(index, width).height};
}

void TicketLineDelegate::forgetAll() {
  kept_.clear();
  pictures_ = 0;
}

// Entries whose lines are gone are destroyed with the old map; the rest move over as nodes,
// without copying a picture. Of two lines with one id the second finds nothing, as the entry has
// already moved. Content is not compared here, since keptFor does that when the row is next used.
void TicketLineDelegate::keepOnly(const std::vector<TicketLineContent>& lines) {
  std::unordered_map<std::string, Kept> kept;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    auto it = kept_.find(ticketLineDelegateKey(lines[row], static_cast<int>(row)));
    if (it != kept_.end()) kept.insert(kept_.extract(it));
  }
  kept_ = std::move(kept);
  // Dropped entries may have held pictures, so the count is taken anew.
  pictures_ = 0;
  for (const auto& [key, k] : kept_) pictures_ += k.picture.isNull() ? 0 : 1;
}

// How far a row has faded towards selected, from 0 to 1. Without the callback it jumps between the
// two ends.
qreal TicketLineDelegate::levelOf(const TicketLineContent& line) const {
  return selectionLevel ? std::clamp(selectionLevel(line), 0.0, 1.0) : (line.selected ? 1.0 : 0.0);
}

namespace {
// The palette colours that a picture depends on. A colour newly used in the painting code has to
// be added here, with the array size, or kept pictures would survive a theme change with the old
// one.
std::array<QRgb, 12> ticketLineDelegateTones(const ui::Palette& pal) {
  return {pal.primary.rgba(),          pal.secondary.rgba(),        pal.secondaryContainer.rgba(),
          pal.error.rgba(),            pal.errorContainer.rgba(),   pal.onErrorContainer.rgba(),
          pal.surface.rgba(),          pal.onSurface.rgba(),        pal.onSurfaceVariant.rgba(),
          pal.outline.rgba(),          pal.outlineVariant.rgba(),   static_cast<QRgb>(pal.dark)};
}
}  // namespace

void TicketLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const TicketLineModel*>(index.model());
  if (!model) return;
  // Reported on every paint of a row, including those served from a kept picture.
  if (onRowBuilt) onRowBuilt(index.row());
  const TicketLineContent& line = model->lineAt(index.row());
  Kept& k = keptFor(line, index.row(), listRowWidth(option));
  const Geometry& g = k.geometry;
  // Draws at the origin, so the same code serves the translated view painter and a picture's own
  // painter.
  const auto draw = [&](QPainter& p) {
    if (line.separator) paintSeparator(p, line, g.frame, option.widget);
    else paintLine(p, line, g, option.widget);
  };
  const qreal level = levelOf(line);
  // An empty size is drawn directly as well, since a pixmap without area cannot be painted on.
  if ((level != 0.0 && level != 1.0) || g.height <= 0 || k.width <= 0) {
    // Mid-fade: drawn as it is, the picture would be stale a frame later.
    painter->save();
    painter->translate(option.rect.topLeft());
    draw(*painter);
    painter->restore();
    return;
  }
  // The picture is made in device pixels to stay sharp: a 320 × 50 row at ratio 2 becomes 640 ×
  // 100, while drawing goes on in 320 × 50 coordinates.
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const auto tones = ticketLineDelegateTones(ui::paletteOf(option.widget));
  if (k.picture.isNull() || k.level != level || k.tones != tones || k.picture.devicePixelRatioF() != dpr) {
    // Only a row without a picture adds to the count; one redrawn replaces its own. The 97th
    // picture clears all the others and the count restarts at 1 for this row. Geometries are kept.
    if (k.picture.isNull() && ++pictures_ > kTicketLineDelegateMaxPictures) {
      for (auto& [key, other] : kept_) other.picture = QPixmap();
      pictures_ = 1;
    }
    QPixmap picture(QSize(k.width, g.height) * dpr);
    picture.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, and the corners outside the rounded frame must let the
    // list's background through.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setFont(painter->font());
    draw(p);
    // Painting must end before the pixmap is moved away from under its painter.
    p.end();
    k.picture = std::move(picture);
    k.level = level;
    k.tones = tones;
  } else {
    ++reused_;
  }
  painter->drawPixmap(option.rect.topLeft(), k.picture);
}

void TicketLineDelegate::paintSeparator(QPainter& p, const TicketLineContent& line, const QRect& rect,
                                        const QWidget* view) const {
  const ui::Palette& pal = ui::paletteOf(view);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal level = levelOf(line);
  // The bar grows from 2 pixels to 4 as the line becomes selected.
  const qreal h = 2 + 2 * level;
  const QRectF bar(kHPad, rect.center().y() - h / 2, rect.width() - 2 * kHPad, h);
  if (level > 0) {
    p.setBrush(ui::withAlpha(pal.primary, 0.25 * level));
    // At full level the halo is 4 + 2 × 3 = 10 high, so a radius of 5 rounds its ends completely.
    p.drawRoundedRect(bar.adjusted(-2, -3, 2, 3), 5, 5);
  }
  p.setBrush(mix(pal.outlineVariant, pal.primary, level));
  p.drawRoundedRect(bar, h / 2, h / 2);
}

// The geometry must have been made from this same line: chips, sub-prices and modifiers are
// indexed in it without checks.
void TicketLineDelegate::paintLine(QPainter& p, const TicketLineContent& line, const Geometry& g,
                                   const QWidget* view) const {
  const ui::Palette& pal = ui::paletteOf(view);
  const bool struck = isStruck(line.state);
  p.setRenderHint(QPainter::Antialiasing);

  const qreal level = levelOf(line);
  const qreal border = 1 + level;
  p.setPen(QPen(mix(pal.outlineVariant, pal.primary, level), border));
  p.setBrush(pal.surface);
  // The stroke is centred on its path, so insetting by half its width keeps it inside the frame;
  // at level 1 it is 2 wide and the inset is 1.
  p.drawRoundedRect(QRectF(g.frame).adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);

  p.setPen(Qt::NoPen);
  p.setBrush(lineBarColour(line.state, pal));
  p.drawRoundedRect(QRectF(g.bar.left(), g.bar.top(), 4 + 2 * level, g.bar.height()), 2, 2);

  p.setPen(pal.onSurface);
  p.setFont(qty_);
  drawText(p, g.qty, Qt::AlignCenter, ticketLineDelegateQ(line.qtyText), struck);

  p.setFont(line.labelBold ? labelBold_ : label_);
  const int ls = QFontMetrics(p.font()).lineSpacing();
  for (int i = 0; i < g.labelLines.size(); ++i)
    drawText(p, QRect(g.label.left(), g.label.top() + i * ls, g.label.width(), ls), Qt::AlignLeft | Qt::AlignVCenter,
             g.labelLines[i], struck);

  p.setFont(chip_);
  // Without a discount the counter stays at 0, and the hold chip takes the first rectangle.
  std::size_t chip = 0;
  if (line.discChip)
    paintChip(p, g.chips[chip++], ticketLineDelegateQ(*line.discChip), pal.errorContainer, pal.onErrorContainer, QColor(), 0, 4);
  if (line.holdChip)
    paintChip(p, g.chips[chip], kPauseGlyph + QLatin1Char(' ') + ticketLineDelegateQ(*line.holdChip), ui::withAlpha(kTicketLineDelegateHoldOrange, 0.3),
              pal.onSurface, kTicketLineDelegateHoldOrange, 1, 4);

  p.setFont(price_);
  p.setPen(pal.onSurface);
  drawText(p, g.price, Qt::AlignRight | Qt::AlignVCenter, ticketLineDelegateQ(line.priceText), struck);

  // Drawn after the texts so the line lies over them. It crosses the main part only; modifiers are
  // struck by their own state.
  if (struck) {
    p.setPen(QPen(pal.error, 1.5));
    const int y = g.main.center().y();
    p.drawLine(QPointF(g.main.left() + 4, y), QPointF(g.main.right() - 4, y));
  }

  for (std::size_t i = 0; i < line.subPrices.size(); ++i) {
    const auto& sp = line.subPrices[i];
    p.setFont(sp.selected ? labelBold_ : label_);
    paintChip(p, g.subPrices[i], ticketLineDelegateQ(sp.text), sp.selected ? ui::withAlpha(pal.primary, 0.12) : pal.surface,
              pal.onSurface, sp.selected ? pal.primary : pal.outline, sp.selected ? 1.5 : 1, 8);
  }

  for (std::size_t i = 0; i < line.mods.size(); ++i) {
    const ModRowContent& m = line.mods[i];
    const QRect r = g.mods[i];
    const bool modStruck = m.state == ModState::voided;
    p.setFont(m.selected ? modBold_ : mod_);
    const QFontMetrics fm(p.font());
    if (line.combinedMods) {
      p.setPen(QPen(m.selected ? pal.secondary : pal.outlineVariant, m.selected ? 1.5 : 1));
      p.setBrush(m.selected ? pal.secondaryContainer : pal.surface);
      p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
      p.setPen(Qt::NoPen);
      p.setBrush(modBarColour(m.state, pal));
      p.drawRoundedRect(QRect(r.left() + 6, r.center().y() - 8, 4, 16), 2, 2);
      // Past the 6-pixel inset and the 4-pixel bar, with 4 more to spare; a tick moves the text
      // another 16 to the right.
      int x = r.left() + 14;
      p.setPen(pal.secondary);
      if (m.selected) {
        p.drawText(QRect(x, r.top(), 14, r.height()), Qt::AlignCenter, kCheckGlyph);
        x += 16;
      }
      p.setPen(pal.onSurface);
      QString text = modChipText(m);
      // The price joins the text before shortening, so in a chip too narrow for both the price is
      // the first to be cut.
      if (m.priceText) text += QLatin1Char(' ') + ticketLineDelegateQ(*m.priceText);
      drawText(p, QRect(x, r.top(), r.right() - x - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text, Qt::ElideRight, r.right() - x - 4), modStruck);
    } else {
      p.setPen(QPen(m.selected ? pal.secondary : pal.outlineVariant, m.selected ? 1.5 : 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
      p.setPen(pal.onSurfaceVariant);
      if (m.qtyText)
        p.drawText(QRect(r.left(), r.top(), kModQtyWidth, r.height()), Qt::AlignCenter,
                   QLatin1Char('(') + ticketLineDelegateQ(*m.qtyText) + QLatin1Char(')'));
      p.setPen(Qt::NoPen);
      p.setBrush(modBarColour(m.state, pal));
      p.drawRect(QRect(r.left() + kModQtyWidth, r.center().y() - 8, 3, 16));
      const int nameLeft = r.left() + kModQtyWidth + 3 + 6;
      int priceW = 0;
      if (m.priceText) {
        // The same sum as in geometry, so the price stays clear of the room the name was wrapped
        // to.
        priceW = fm.horizontalAdvance(ticketLineDelegateQ(*m.priceText)) + 8;
        p.setPen(m.selected ? pal.secondary : pal.onSurface);
        drawText(p, QRect(r.right() - priceW - 4, r.top(), priceW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                 ticketLineDelegateQ(*m.priceText), modStruck);
      }
      p.setPen(pal.onSurface);
      const QStringList& names = g.modNames[i];
      const int ls = fm.lineSpacing();
      // Centres the block of name lines: two lines of 16 start 16 above the middle of the row.
      const int top = r.center().y() - static_cast<int>(names.size()) * ls / 2;
      for (int n = 0; n < names.size(); ++n)
        drawText(p, QRect(nameLeft, top + n * ls, r.right() - priceW - 8 - nameLeft, ls),
                 Qt::AlignLeft | Qt::AlignVCenter, names[n], modStruck);
    }
    // Comes last so that it crosses the finished row, in both the combined and the separate
    // layout.
    if (modStruck) _StrikePainter{pal.error}.paint(p, QRectF(r).adjusted(4, 0, -4, 0));
  }
}

}  // namespace kestrio
