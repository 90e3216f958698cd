/*
 * Paints one order as a rounded tile and lays two child widgets over it, a review button and a
 * blinking attention badge. New data enters through setData, which sets the children's visibility
 * and place and asks for a repaint; paintEvent then draws the frame, the text rows and the tags
 * out of the stored data. Attention badges share one animation clock, which they join when shown
 * and leave when hidden or destroyed. Mouse releases on the tile run its callbacks, while the
 * button handles its own events and reads its callback through a pointer into the tile.
 */
#include "app/apps/orders/ticket/recall_order_tile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/domain/orders/order_kinds.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Keeps the alpha byte, which QColor's constructor from a QRgb would replace with full opacity.
// The faint background of a selected tile depends on it.
QColor argb(std::uint32_t c) { return QColor::fromRgba(c); }
QString q(const std::string& s) { return QString::fromStdString(s); }

const QColor kSplitPurple(0xAB, 0x47, 0xBC);
const QColor kConflictOrange(0xF5, 0x7C, 0x00);
const QColor kHoldOrange(0xFB, 0x8C, 0x00);
const QColor kKitchenBlue(0x19, 0x76, 0xD2);
const QColor kReceiptGreen(0x38, 0x8E, 0x3C);
const QColor kAttentionAmber(0xFF, 0xA0, 0x00);
const QColor kPaidGreen(0x43, 0xA0, 0x47);
constexpr int kPadding = 10;

// A small box with a glyph and a word in white.
QRect paintTag(QPainter& p, const QPoint& at, bool alignRight, const QColor& fill, const QString& glyph,
               const QString& word, const QFont& font) {
  // `at` is the tag's bottom corner, the right one with alignRight, else the left one. A text 22
  // wide makes a tag of 30, and the box is returned so that the caller can place the next tag
  // after it.
  p.setFont(font);
  const QFontMetrics fm(font);
  const QString text = glyph.isEmpty() ? word : glyph + QLatin1Char(' ') + word;
  const int w = fm.horizontalAdvance(text) + 8;
  const int h = fm.height() + 2;
  const QRect r(alignRight ? at.x() - w : at.x(), at.y() - h, w, h);
  paintChip(p, r, text, fill, Qt::white, QColor(), 0, 4);
  return r;
}

// Holds a pointer to the tile's own callback member instead of a copy, so whatever setOnReview
// stores later is what a click runs. The pointer must not be null and the member must keep its
// address while the button gets clicks.
class ReviewButton : public QWidget {
 public:
  ReviewButton(std::function<void()>* onReview, const QString& word, QWidget* parent)
      : QWidget(parent), onReview_(onReview), text_(QStringLiteral("\U0001F50D ") + word) {
    setCursor(Qt::PointingHandCursor);
    // A longer word in another language widens it; English keeps its size.
    setFixedSize(std::max(78, QFontMetrics(withPointSize(font(), 8.5, QFont::Bold)).horizontalAdvance(text_) + 16), 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(withPointSize(font(), 8.5, QFont::Bold));
    paintChip(p, rect(), text_, kConflictOrange, Qt::white, QColor(), 0, 12);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The review action alone: the tile's own tap does not run.
    e->accept();
    // Releasing outside the button cancels the click. An empty callback is passed over, since
    // calling an empty std::function throws.
    if (rect().contains(e->position().toPoint()) && *onReview_) (*onReview_)();
  }
  // Accepted presses and double clicks do not travel up to the parent tile, so two quick clicks
  // here never reach its onDoubleTap_.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

 private:
  std::function<void()>* onReview_;
  QString text_;
};

}  // namespace

// Builds its catalogue keys from the source: for "kiosk" they are "source_kiosk" and, for the
// short form, "recall_chip_kiosk_short".
QString sourceName(const l10n::AppLocalizations& l10n, const std::string& source, bool shortName) {
  const QString key = q(source);
  const QString full = QStringLiteral("source_") + key;
  const QString fullText = l10n.contains(full) ? l10n.text(full) : q(sourceLabel(source));
  if (!shortName) return fullText;
  const QString entry = QStringLiteral("recall_chip_%1_short").arg(key);
  if (l10n.contains(entry)) return l10n.text(entry);
  // Equal short and long labels in the domain mean that there is no abbreviation, so the full
  // name, translated where possible, is used. A distinct English short label goes ahead of the
  // translated full name.
  return sourceShortLabel(source) == sourceLabel(source) ? fullText : q(sourceShortLabel(source));
}

// Created on first use and never deleted, so a badge destroyed late in the program's exit can
// still unsubscribe.
BlinkClock& BlinkClock::shared() {
  static BlinkClock* clock = new BlinkClock();
  return *clock;
}

// One loop takes 1600 ms: the value climbs from 0 to 1 in the first half and falls back in the
// second, so the repeat has no jump. A badge turns it into an opacity between 0.4 and 1.0.
BlinkClock::BlinkClock() : animation_(new QVariantAnimation(this)) {
  animation_->setStartValue(0.0);
  animation_->setKeyValueAt(0.5, 1.0);
  animation_->setEndValue(0.0);
  animation_->setDuration(2 * kHalfPeriodMs);
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
    for (QWidget* b : badges_) b->update();
  });
}

void BlinkClock::subscribe(QWidget* badge) {
  // A badge is held once however often it is shown, which keeps subscribers() a count of distinct
  // badges.
  if (std::find(badges_.begin(), badges_.end(), badge) != badges_.end()) return;
  badges_.push_back(badge);
  if (animation_->state() != QAbstractAnimation::Running) animation_->start();
}

void BlinkClock::unsubscribe(QWidget* badge) {
  // Asking for a badge that is not listed does nothing to the list. That happens when a hidden
  // badge is destroyed: hideEvent has removed it and the destructor asks again.
  badges_.erase(std::remove(badges_.begin(), badges_.end(), badge), badges_.end());
  if (badges_.empty()) animation_->stop();
}

qreal BlinkClock::value() const {
  return animation_->state() == QAbstractAnimation::Running ? animation_->currentValue().toReal() : 0.0;
}

bool BlinkClock::running() const { return animation_->state() == QAbstractAnimation::Running; }

_AttentionBadge::_AttentionBadge(QWidget* parent, QString word)
    : QWidget(parent), text_(QStringLiteral("\U0001F514 ") + word) {
  // Clicks on the badge go to what lies beneath it, the tile or its review button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(std::max(58, QFontMetrics(withPointSize(font(), 7.5, QFont::Bold)).horizontalAdvance(text_) + 12), 20);
}

// The clock keeps bare pointers, so a badge has to leave the list before it is gone.
_AttentionBadge::~_AttentionBadge() { BlinkClock::shared().unsubscribe(this); }

// Qt sends these events also when a parent is shown or hidden, so a badge in a hidden list does
// not keep the clock running.
void _AttentionBadge::showEvent(QShowEvent*) { BlinkClock::shared().subscribe(this); }
void _AttentionBadge::hideEvent(QHideEvent*) { BlinkClock::shared().unsubscribe(this); }

void _AttentionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity());
  p.setFont(withPointSize(font(), 7.5, QFont::Bold));
  paintChip(p, rect(), text_, kAttentionAmber, Qt::white, QColor(), 0, 4);
}

// Members are initialised in the order the class declares them. said() reads l10n_ and the button
// takes the address of onReview_, so both must stay declared ahead of review_ and attention_.
RecallOrderTile::RecallOrderTile(RecallTileData data, QColor accentColor, std::optional<l10n::AppLocalizations> l10n,
                                 QWidget* parent)
    : QWidget(parent),
      data_(std::move(data)),
      accent_(accentColor),
      l10n_(std::move(l10n)),
      review_(new ReviewButton(&onReview_, said(QStringLiteral("recall_tile_review"), QStringLiteral("Review")), this)),
      attention_(new _AttentionBadge(this, said(QStringLiteral("recall_tile_attention"), QStringLiteral("ATTN")))) {
  // No callback is set yet, so the review button stays hidden until setOnReview, even for a
  // conflict.
  setData(data_);
}

void RecallOrderTile::setData(RecallTileData data) {
  data_ = std::move(data);
  review_->setVisible(data_.is_conflict && onReview_);
  attention_->setVisible(data_.attention);
  // Needed on new data too, not just on resize, because is_hold decides how high the attention
  // badge sits.
  placeBadges();
  update();
}

void RecallOrderTile::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void RecallOrderTile::setOnReview(std::function<void()> fn) {
  onReview_ = std::move(fn);
  review_->setVisible(data_.is_conflict && onReview_);
}

QString RecallOrderTile::titleText() const {
  return QStringLiteral("#") + q(data_.daily_seq.empty() ? data_.order_id : data_.daily_seq);
}

QString RecallOrderTile::kindText() const {
  // A kind the domain does not know shows as stored, even with a catalogue.
  const auto kind = getOrderKind(data_.kind);
  if (kind && l10n_) return tileLabel(*l10n_, QString::fromStdString(kind->key));
  return q(data_.kind);
}

void RecallOrderTile::resizeEvent(QResizeEvent*) { placeBadges(); }

void RecallOrderTile::placeBadges() {
  review_->move(width() - review_->width() - 6, height() - review_->height() - 6);
  // The hold tag takes the bottom right corner, so the badge moves above it: on a tile 150 high
  // its top is at 150 - 20 - 26 = 104 instead of 126. Raising it keeps it over the review button,
  // which uses the same corner.
  const int bottom = data_.is_hold ? 26 : 4;
  attention_->move(width() - attention_->width() - 4, height() - attention_->height() - bottom);
  attention_->raise();
}

void RecallOrderTile::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// Qt delivers a double click as press, release, double click, release. onTap_ therefore runs
// before this callback and again after it, so a tap action must tolerate being repeated.
void RecallOrderTile::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onDoubleTap_) onDoubleTap_();
}

RecallOrderTile::AmountRow RecallOrderTile::amountRow(int width) const {
  // Both fonts must match the ones paintEvent draws this row with, or the measured fit would not
  // be the drawn one.
  const QFontMetrics amountMetrics(withPointSize(font(), 14, QFont::Bold));
  const QFontMetrics smallMetrics(withPointSize(font(), 8.5, QFont::Normal));
  AmountRow row;
  row.amount = QStringLiteral("$") + QString::fromStdString(data_.grand_total);
  const QString created = QString::fromStdString(_formatCreatedAt(data_, l10n_.value_or(l10n::AppLocalizations())));
  // On a tile 210 wide the row has 190. An amount 80 wide leaves 190 - 80 - 8 = 102, so a time up
  // to 100 wide still shows.
  const int room = width - amountMetrics.horizontalAdvance(row.amount) - 8;
  if (!created.isEmpty() && smallMetrics.horizontalAdvance(created) + 2 <= room) row.created = created;
  return row;
}

void RecallOrderTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Palette& pal = ui::paletteOf(this);
  const TileStateColors colours =
      tileStateColors(data_, selected_, pal.surface.rgba(), pal.outlineVariant.rgba(), accent_.rgba());
  const QColor stateText = colours.text ? argb(colours.text) : pal.onSurface;
  // The state backgrounds are light; keep text dark on them in a dark theme.
  const QColor bodyText = (data_.voided || data_.refunded) ? QColor(0x42, 0x42, 0x42) : pal.onSurface;
  const QColor secondaryText = (data_.voided || data_.refunded) ? QColor(0x61, 0x61, 0x61) : pal.onSurfaceVariant;
  // The pen is centred on the outline, so the frame is drawn in by half the border: a border of 2
  // moves it in by 1 and keeps the stroke inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(colours.borderWidth / 2.0, colours.borderWidth / 2.0,
                                               -colours.borderWidth / 2.0, -colours.borderWidth / 2.0);
  p.setPen(QPen(argb(colours.border), colours.borderWidth));
  p.setBrush(argb(colours.background));
  p.drawRoundedRect(frame, 8, 8);

  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  int y = inner.top();

  // Title and source chip, clear of the corner tabs.
  const int splitTab = data_.split_count >= 1 ? 26 : 0;
  // The conflict tab is 24 wide from the tile's edge and the padding covers 10 of that, so 16 more
  // starts the title at 26.
  const int conflictTab = data_.is_conflict ? 16 : 0;
  QFont titleFont = withPointSize(font(), 13, QFont::Bold);
  titleFont.setStrikeOut(colours.struck);
  int chipWidth = 0;
  if (!data_.source.empty()) {
    const QFont chipFont = withPointSize(font(), 8, QFont::DemiBold);
    // A third party's own name stays as it is.
    const bool partner = data_.source == "thirdparty" && !data_.kh_provider.empty();
    const QString label = l10n_ && !partner ? sourceName(*l10n_, data_.source, true) : q(_sourceLabel(data_));
    chipWidth = std::min(96, QFontMetrics(chipFont).horizontalAdvance(label) + 14);
    p.setFont(chipFont);
    paintChip(p, QRect(inner.right() - splitTab - chipWidth, y + 1, chipWidth, 18), label,
              argb(_sourceColor(data_.source)), Qt::white, QColor(), 0, 9);
  }
  // With 190 inside, a chip of 60, its gap of 6 and a split tab leave 190 - 60 - 6 - 26 = 98 for
  // the title.
  const int titleWidth = inner.width() - chipWidth - (chipWidth ? 6 : 0) - splitTab - conflictTab;
  // Shrunk to fit, never cut.
  while (QFontMetrics(titleFont).horizontalAdvance(titleText()) > titleWidth && titleFont.pointSizeF() > 7)
    if (titleFont.pointSizeF() > 1) titleFont.setPointSizeF(titleFont.pointSizeF() - 0.5);
  p.setFont(titleFont);
  p.setPen(stateText);
  p.drawText(QRect(inner.left() + conflictTab, y, titleWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, titleText());
  y += 22;

  // Kind line.
  const QFont small = withPointSize(font(), 8.5, QFont::Normal);
  p.setFont(small);
  const QFontMetrics sfm(small);
  p.setPen(Qt::NoPen);
  p.setBrush(accent_);
  p.drawRect(QRect(inner.left(), y + 5, 8, 8));
  const std::string service = _formatServiceTime(data_, l10n_.value_or(l10n::AppLocalizations()));
  QString rightText;
  QColor rightColour = secondaryText;
  QFont rightFont = small;
  // The right end of the row belongs to the service time or kind; the table name is used only when
  // both are empty.
  if (!data_.service_time.empty() || !data_.service_kind.empty()) {
    rightText = q(service);
    rightColour = accent_;
    rightFont.setWeight(QFont::DemiBold);
  } else if (!data_.table_name.empty()) {
    rightText = QFontMetrics(small).elidedText(q(data_.table_name), Qt::ElideRight, 72);
  }
  const int rightWidth = rightText.isEmpty() ? 0 : QFontMetrics(rightFont).horizontalAdvance(rightText) + 2;
  p.setPen(bodyText);
  // 14 covers the coloured square and its gap, 4 the space before the right text: with 190 inside
  // and 62 on the right, the kind gets 110 and is elided beyond that.
  const int kindWidth = inner.width() - 14 - rightWidth - 4;
  p.drawText(QRect(inner.left() + 14, y, kindWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
             sfm.elidedText(kindText(), Qt::ElideRight, kindWidth));
  if (!rightText.isEmpty()) {
    p.setFont(rightFont);
    p.setPen(rightColour);
    p.drawText(QRect(inner.right() - rightWidth, y, rightWidth, 18), Qt::AlignRight | Qt::AlignVCenter, rightText);
  }
  y += 20;

  // Amount and creation time: the amount whole, the time only where it fits beside it.
  QFont amountFont = withPointSize(font(), 14, QFont::Bold);
  amountFont.setStrikeOut(colours.struck);
  const AmountRow row = amountRow(inner.width());
  p.setFont(amountFont);
  p.setPen(stateText);
  p.drawText(QRect(inner.left(), y, inner.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, row.amount);
  if (!row.created.isEmpty()) {
    // The same 2 extra pixels that amountRow counted when it decided that the time fits.
    const int createdWidth = sfm.horizontalAdvance(row.created) + 2;
    p.setFont(small);
    p.setPen(secondaryText);
    p.drawText(QRect(inner.right() - createdWidth, y, createdWidth, 22), Qt::AlignRight | Qt::AlignVCenter,
               row.created);
  }
  y += 24;

  // Server, customer, address.
  p.setFont(small);
  p.setPen(secondaryText);
  std::vector<QString> lines;
  if (!data_.server_name.empty())
    lines.push_back(said(QStringLiteral("recall_server"), QStringLiteral("Srv:")) + u' ' + q(data_.server_name));
  if (!data_.customer_name.empty() || !data_.customer_phone.empty()) {
    QStringList who;
    if (!data_.customer_name.empty()) who << q(data_.customer_name);
    if (!data_.customer_phone.empty()) who << q(data_.customer_phone);
    lines.push_back(who.join(QStringLiteral(" / ")));
  }
  if (!data_.address.empty()) lines.push_back(q(data_.address));
  // Text lines stop above the bottom badges.
  const int textBottom = (data_.kitchened || data_.receipted || data_.is_hold) ? height() - 24 : inner.bottom() + 2;
  for (const QString& line : lines) {
    if (y + sfm.height() > textBottom) break;
    p.drawText(QRect(inner.left(), y, inner.width(), sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(line, Qt::ElideRight, inner.width()));
    y += sfm.height() + 1;
  }

  // Badges, later ones above earlier ones.
  const QFont tagFont = withPointSize(font(), 7.5, QFont::Bold);
  if (data_.split_count >= 1) {
    p.setFont(tagFont);
    const QString n = QString::number(data_.split_count);
    // Grows to the left for longer counts and is never narrower than 22.
    const int w = std::max(22, QFontMetrics(tagFont).horizontalAdvance(n) + 10);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(width() - w, 0, w, 20), 8, 8);
    tab.addRect(QRectF(width() - w / 2.0, 0, w / 2.0, 10));  // square at the tile's own corner
    tab.addRect(QRectF(width() - w, 0, w, 8));
    p.fillPath(tab.simplified(), kSplitPurple);
    p.setPen(Qt::white);
    p.drawText(QRect(width() - w, 0, w, 20), Qt::AlignCenter, n);
  }
  if (data_.is_conflict) {
    QPainterPath tab;
    tab.addRoundedRect(QRectF(0, 0, 24, 22), 8, 8);
    tab.addRect(QRectF(0, 0, 24, 8));
    tab.addRect(QRectF(0, 0, 8, 22));
    p.fillPath(tab.simplified(), kConflictOrange);
    p.setPen(Qt::white);
    p.setFont(withPointSize(font(), 9, QFont::Bold));
    p.drawText(QRect(0, 0, 24, 22), Qt::AlignCenter, QStringLiteral("\u26A0"));
  }
  if (tileShowsPaidStamp(data_)) {
    // The stamp moves the origin to the tile's centre and turns the axes. Without save and restore
    // the tags drawn after it would be shifted and turned as well.
    p.save();
    p.translate(rect().center());
    // -0.35 radians is about -20 degrees, which tilts the word upwards to the right.
    p.rotate(-0.35 * 180.0 / M_PI);
    QFont stamp = withPointSize(font(), 22, QFont::Black);
    stamp.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(stamp);
    const QFontMetrics fm(stamp);
    const QString paid = said(QStringLiteral("recall_details_stamp_paid"), QStringLiteral("PAID"));
    const int w = fm.horizontalAdvance(paid) + 16;
    const QRect box(-w / 2, -fm.height() / 2 - 2, w, fm.height() + 4);
    QColor green = kPaidGreen;
    // Half transparent, so the rows under the stamp stay readable.
    green.setAlphaF(0.5f);
    p.setPen(QPen(green, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter, paid);
    p.restore();
  }
  if (data_.is_hold)
    paintTag(p, QPoint(width() - 4, height() - 4), true, kHoldOrange, QStringLiteral("\u23F8"),
             said(QStringLiteral("recall_tile_hold"), QStringLiteral("HOLD")), tagFont);
  int x = 4;
  // The receipt tag follows the kitchen tag or takes its place. A kitchen tag 30 wide covers 4 to
  // 33, so right() + 4 starts the next one at 37.
  if (data_.kitchened)
    x = paintTag(p, QPoint(x, height() - 4), false, kKitchenBlue, QStringLiteral("\U0001F374"),
                 said(QStringLiteral("recall_tile_kitchen"), QStringLiteral("K")), tagFont)
            .right() +
        4;
  if (data_.receipted)
    paintTag(p, QPoint(x, height() - 4), false, kReceiptGreen, QStringLiteral("\U0001F9FE"),
             said(QStringLiteral("recall_tile_receipt"), QStringLiteral("R")), tagFont);
}

}  // namespace kestrio
