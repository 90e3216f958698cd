/*
 * Draws one menu item as a card with a picture, name, detail, price and add control, and a count
 * badge over its corner. fromRecord turns a menu record into the tile's data, to which the caller
 * adds the handlers. The constructor lays everything out from that data in one go and keeps it,
 * since the taps look up their handlers there. A tap on the card opens the detail, while the
 * buttons add or remove a unit. leastWidth repeats the sums of that layout, so a change to the
 * bottom row's sizes has to be made in both.
 */
#include "app/apps/kiosk/widgets/self_service_tile.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/utils/json_utils.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace ss = self_service;

namespace {

constexpr int kSelfServiceTileBadgeInset = 10;      // how far the badge stands outside the card
constexpr int kCardRight = 10, kCardSpacing = 12;   // the card's right margin, the gap after the picture
constexpr int kStepperPad = 2, kStepperCount = 24;  // the stepper's padding and gaps, its count's width
constexpr int kPriceGap = 6;                        // between the price and the stepper

// The card runs the detail on a tap anywhere its buttons do not take.
// Text on at most `lines` lines, the last cut with an ellipsis; when the card has less
// room it gives up whole lines rather than run into the price row.
class SelfServiceTileText : public QLabel {
 public:
  SelfServiceTileText(const QString& text, int lines) : QLabel(text), lines_(lines) {
    setTextFormat(Qt::PlainText);
    // The width is ignored, so a long name cannot push the tile wider than its place in the grid.
    // Vertically the text may shrink down to the one line of minimumSizeHint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  // The height depends on the width the label has now. At least one pixel is assumed, so a label
  // with no width yet still gets an answer.
  QSize sizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }
  QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    return static_cast<int>(wrapped(w).size()) * fontMetrics().lineSpacing();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // The lines it needs follow the width it was given.
    const int needed = static_cast<int>(wrapped(width()).size());
    // Asks for a new layout just when the line count changes, not at each pixel of a resize. The
    // start value of -1 matches no count, so the first resize reports in any case.
    if (needed != laidLines_) {
      laidLines_ = needed;
      updateGeometry();
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int spacing = fontMetrics().lineSpacing();
    // Whole lines that fit the height, but at least one. At a height of 30 and a spacing of 18
    // that is one line ending in an ellipsis, instead of a second line cut through the middle.
    const QStringList shown = wrapped(width(), std::max(1, height() / spacing));
    for (int i = 0; i < shown.size(); ++i)
      style()->drawItemText(&painter, QRect(0, i * spacing, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter,
                            palette(), isEnabled(), shown[i], foregroundRole());
  }

 private:
  // Word-wrapped into at most `most` lines (the widget's limit when 0); the last line
  // carries what is left, elided.
  QStringList wrapped(int w, int most = 0) const {
    const QFontMetrics fm = fontMetrics();
    const int limit = most > 0 ? std::min(most, lines_) : lines_;
    QStringList out;
    // Line breaks and runs of blanks become single spaces, so the search for a place to break
    // needs to look for one character only. Empty text gives no lines and therefore no height.
    QString rest = text().simplified();
    while (!rest.isEmpty() && static_cast<int>(out.size()) < limit) {
      // Text that fits is returned unchanged by elidedText. On the last line allowed the whole
      // remainder goes in, so whatever is too long shows as an ellipsis.
      if (static_cast<int>(out.size()) == limit - 1 || fm.horizontalAdvance(rest) <= w) {
        out << fm.elidedText(rest, Qt::ElideRight, w);
        break;
      }
      // Starts at the full length and steps back one space at a time until the part before it
      // fits. For "Tomato, mozzarella, basil" the cut goes from 25 to 19 and, if that is still too
      // wide, to 7.
      int cut = static_cast<int>(rest.size());
      while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > w) cut = static_cast<int>(rest.lastIndexOf(' ', cut - 1));
      if (cut <= 0) cut = std::max(1, static_cast<int>(fm.elidedText(rest, Qt::ElideNone, w).size()));
      out << rest.left(cut).trimmed();
      rest = rest.mid(cut).trimmed();
    }
    return out;
  }
  int lines_;
  int laidLines_ = -1;
};

class SelfServiceTileCard : public QFrame {
 public:
  explicit SelfServiceTileCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {}

 protected:
  // Acts on release and inside the card, so a guest can slide off to cancel. The tile's buttons
  // accept their own clicks, which is why adding a unit does not open the detail as well.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// Bars and a photo chip over the picture's bottom right corner.
class SelfServiceGalleryMarker : public QWidget {
 public:
  SelfServiceGalleryMarker(int bars, int entries, QWidget* parent) : QWidget(parent), bars_(bars), entries_(entries) {
    // Taps on the marker fall through to what lies beneath it, so this corner of the picture still
    // opens the detail.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each bar takes 6 pixels and the chip 44, with 2 to spare. Three bars give a width of 64,
    // with the chip from 18 to 62.
    setFixedSize(bars_ * 6 + 46, 22);
  }
  int bars() const { return bars_; }
  QString countText() const { return QString::number(entries_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One opacity per bar, fading to the right. The array has three entries, so bars_ must not be
    // more than 3.
    const double alpha[] = {0.8, 0.6, 0.4};
    for (int i = 0; i < bars_; ++i) {
      const QRectF bar(i * 6, 3, 3, 16);
      p.setPen(QPen(QColor(0, 0, 0, 90), 0.8));
      p.setBrush(QColor(255, 255, 255, static_cast<int>(alpha[i] * 255)));
      p.drawRoundedRect(bar, 1.5, 1.5);
    }
    const QRectF chip(bars_ * 6, 0, 44, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(chip, 11, 11);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(chip.adjusted(4, 0, -4, 0), Qt::AlignCenter, QStringLiteral("🖼 %1").arg(entries_));
  }

 private:
  int bars_;
  int entries_;
};

// Makes a square button. The object name matters beyond lookup, since the tile's style sheet uses
// it to set the font size and the rounding.
QPushButton* selfServiceTileButton(const QString& text, const char* role, const char* name, int side) {
  auto* b = new QPushButton(text);
  b->setObjectName(QLatin1String(name));
  ui::setRole(b, role);
  b->setFixedSize(side, side);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

// Missing fields are read as null and turned into text by textOf. The handlers and the sent
// quantity are not part of a record and keep their defaults, so the caller sets them.
SelfServiceTileData SelfServiceTileData::fromRecord(const Json& record, int quantityInCart) {
  SelfServiceTileData d;
  d.itemName = QString::fromStdString(ss::textOf(record.value("name", Json())));
  d.detailText = QString::fromStdString(ss::textOf(record.value("description", Json())));
  d.priceText = QString::fromStdString(ss::textOf(record.value("price_label", Json())));
  const Json image = record.value("image_url", Json());
  // A null address leaves pictureUrl unset, which buildPicture passes on as no picture, distinct
  // from an address that is present.
  if (!image.is_null()) d.pictureUrl = QString::fromStdString(ss::textOf(image));
  d.iconText = QString::fromStdString(ss::textOf(record.value("icon", Json()))).trimmed();
  d.galleryUrls = ss::webGallery(record.value("gallery", Json()));
  d.priceOptions = safeListOfMaps(record.value("sub_prices", Json()));
  // The flag has to be a real true, and there must be two or more options. One option alone is no
  // choice, so such an item can be added directly.
  d.multiPrice = record.value("has_multi_price", Json()) == Json(true) && d.priceOptions.size() > 1;
  d.quantityInCart = quantityInCart;
  return d;
}

int SelfServiceMenuItemTile::leastWidth(const ss::SelfServiceSizes& sz) {
  // Two margins and two gaps make the four pads, and each button is its icon plus 14. With a
  // stepperIcon of 18 that is 8 + 64 + 24 = 96.
  const int stepper = 4 * kStepperPad + 2 * (sz.stepperIcon + 14) + kStepperCount;
  // Room for a price up to "$00.00" in the tile's price font.
  QFont priceFont;
  // Has to match the size and weight of the tilePrice rule in the style sheet, or the measured
  // price would differ from the one drawn.
  priceFont.setPixelSize(sz.headPt + 2);
  priceFont.setBold(true);
  const int price = QFontMetrics(priceFont).horizontalAdvance(QStringLiteral("$00.00"));
  return sz.tilePicture + kCardSpacing + price + kPriceGap + stepper + kCardRight + kSelfServiceTileBadgeInset;
}

SelfServiceMenuItemTile::SelfServiceMenuItemTile(SelfServiceTileData data, const ss::SelfServiceVariant& variant,
                                                 QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
  const ss::SelfServiceSizes& sz = variant.sizes;
  const ui::Palette& pal = ui::paletteOf(parent);
  // The height is fixed to the card plus the strip above it, into which the badge reaches.
  setFixedHeight(sz.tileHeight + kSelfServiceTileBadgeInset);
  auto* outer = new QVBoxLayout(this);
  // Leaves the inset free at the top and right only, the two sides where the badge stands out. The
  // space is kept without a badge too, so cards in a grid line up.
  outer->setContentsMargins(0, kSelfServiceTileBadgeInset, kSelfServiceTileBadgeInset, 0);
  card_ = new SelfServiceTileCard([this] {
    if (data_.onOpenDetail) data_.onOpenDetail();
  });
  card_->setObjectName(QStringLiteral("selfServiceTileCard"));
  ui::setRole(card_, "card");
  card_->setFixedHeight(sz.tileHeight);
  card_->setCursor(Qt::PointingHandCursor);
  outer->addWidget(card_);

  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(0, 0, kCardRight, 8);
  row->setSpacing(kCardSpacing);
  row->addWidget(buildPicture(sz));

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 8, 0, 0);
  texts->setSpacing(2);
  auto* name = new SelfServiceTileText(data_.itemName, 2);
  name->setObjectName(QStringLiteral("tileName"));
  texts->addWidget(name);
  if (!data_.detailText.isEmpty()) {
    auto* detail = new SelfServiceTileText(data_.detailText, 2);
    detail->setObjectName(QStringLiteral("tileDetail"));
    // The detail gives way first when the card is short.
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    texts->addWidget(detail, 1);
  } else {
    // Without a detail, this stretch is what holds the price row at the bottom of the card.
    texts->addStretch(1);
  }

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(kPriceGap);
  // One line that ends in an ellipsis beside a wide stepper.
  price_ = new ElidedLabel(QString::fromStdString(ss::tilePriceText(data_.priceText.toStdString())));
  price_->setTextFormat(Qt::PlainText);
  price_->setObjectName(QStringLiteral("tilePrice"));
  bottom->addWidget(price_, 1);

  // Several prices go through the detail dialog, where the guest picks one.
  const bool multi = data_.multiPrice && data_.priceOptions.size() > 1;
  // Shared by the stepper's plus and the single add button, so both treat an item with several
  // prices alike. Without the matching handler a tap does nothing.
  const auto plusAction = [this, multi] {
    if (multi) {
      if (data_.onOpenDetail) data_.onOpenDetail();
    } else if (data_.onQuickAdd) {
      data_.onQuickAdd();
    }
  };
  // The style sheet rounds this button by half the same sum, which makes it a circle. Both places
  // have to change together.
  const int side = sz.addIcon + 16;
  // Units already sent stand as "× n"; the stepper counts and lowers only the rest.
  const int sent = std::clamp(data_.sentQuantity, 0, data_.quantityInCart);
  const int unsent = data_.quantityInCart - sent;
  if (sent > 0) {
    sent_ = new QLabel(QStringLiteral("× %1").arg(sent));
    sent_->setObjectName(QStringLiteral("tileSentCount"));
    sent_->setAlignment(Qt::AlignCenter);
    bottom->addWidget(sent_, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  if (unsent > 0) {
    auto* stepper = new QFrame;
    stepper->setObjectName(QStringLiteral("selfServiceStepper"));

    auto* s = new QHBoxLayout(stepper);
    s->setContentsMargins(kStepperPad, kStepperPad, kStepperPad, kStepperPad);
    s->setSpacing(kStepperPad);
    minus_ = selfServiceTileButton(QStringLiteral("−"), "text", "tileStep", sz.stepperIcon + 14);
    minus_->setEnabled(static_cast<bool>(data_.onRemoveOne));
    connect(minus_, &QPushButton::clicked, this, [this] {
      if (data_.onRemoveOne) data_.onRemoveOne();
    });
    count_ = new QLabel(QString::number(unsent));
    count_->setObjectName(QStringLiteral("tileCount"));
    count_->setAlignment(Qt::AlignCenter);
    // The buttons stay in place while the count changes within this width, which leastWidth also
    // reckons with.
    count_->setMinimumWidth(kStepperCount);
    plus_ = selfServiceTileButton(QStringLiteral("+"), "text", "tileStep", sz.stepperIcon + 14);
    connect(plus_, &QPushButton::clicked, this, plusAction);
    s->addWidget(minus_);
    s->addWidget(count_);
    s->addWidget(plus_);
    bottom->addWidget(stepper, 0, Qt::AlignRight | Qt::AlignBottom);
  } else {
    // Shown when nothing is unsent, which includes an item whose units have all been sent: the
    // next tap starts a new unsent unit.
    add_ = selfServiceTileButton(QStringLiteral("+"), "filled", "tileAdd", side);
    connect(add_, &QPushButton::clicked, this, plusAction);
    bottom->addWidget(add_, 0, Qt::AlignRight | Qt::AlignBottom);
  }
  texts->addLayout(bottom);
  row->addLayout(texts, 1);

  // Counts sent and unsent units together, unlike the stepper. An empty text means no badge, and
  // badge_ then stays unset for resizeEvent to check.
  const std::string badge = ss::countBadgeText(data_.quantityInCart);
  if (!badge.empty()) {
    // A child of the tile and not of the card, which would clip it at its edge. It is in no
    // layout, so resizeEvent has to place it.
    badge_ = new QLabel(QString::fromStdString(badge), this);
    badge_->setObjectName(QStringLiteral("selfServiceBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setMinimumSize(sz.badgeMin, sz.badgeMin);
    auto* shadow = new QGraphicsDropShadowEffect(badge_);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    badge_->setGraphicsEffect(shadow);
    badge_->adjustSize();
    badge_->raise();
  }
  // One sheet for the whole tile: a grid of tiles parses one per tile, not one per label.
  setStyleSheet(QStringLiteral("#tileName { font-size: %1px; font-weight: 700; }"
                               "#tileDetail { font-size: %2px; color: %3; }"
                               "#tilePrice { font-size: %4px; font-weight: 700; color: %5; }"
                               "#tileCount { font-size: %1px; font-weight: 700; }"
                               "#selfServiceStepper { background: %6; border-radius: %7px; }"
                               "#tileStep { border-radius: %7px; padding: 0; font-size: %8px; font-weight: 700; }"
                               "#tileAdd { border-radius: %9px; padding: 0; font-size: %10px; font-weight: 700; }"
                               "#selfServiceBadge { background: %11; color: %12; border-radius: %13px; padding: 0 6px;"
                               " font-size: %2px; font-weight: 700; }")
                    .arg(sz.headPt)
                    .arg(sz.chipPt)
                    .arg(ui::css(pal.onSurfaceVariant))
                    .arg(sz.headPt + 2)
                    .arg(ui::css(pal.primary), ui::css(pal.secondaryContainer))
                    .arg(sz.stepperRadius)
                    .arg(sz.stepperIcon)
                    .arg((sz.addIcon + 16) / 2)
                    .arg(sz.addIcon)
                    .arg(ui::css(pal.error), ui::css(pal.onError))
                    .arg(sz.badgeMin / 2));
}

QWidget* SelfServiceMenuItemTile::buildPicture(const ss::SelfServiceSizes& sz) {
  // The icon, the gallery and the record's own picture are all offered, and tilePictureSource
  // picks one or none.
  const auto source = ss::tilePictureSource(data_.iconText.toStdString(), data_.galleryUrls,
                                            data_.pictureUrl ? std::optional(data_.pictureUrl->toStdString())
                                                             : std::nullopt);
  // An emoji or short text icon stands in for the picture; else the restaurant symbol.
  const bool textIcon = !data_.iconText.isEmpty() && !isWebAddress(data_.iconText);
  NetworkImage::Fallback fallback{textIcon ? data_.iconText : QStringLiteral("🍽"), sz.placeholderGlyph, !textIcon};
  picture_ = new NetworkImage(source ? QString::fromStdString(*source) : QString(), fallback);
  picture_->setFixedSize(sz.tilePicture, sz.tileHeight);
  picture_->setCornerRadius(ui::metrics::radiusCard);
  const int bars = ss::galleryBars(data_.galleryUrls.size());
  if (bars > 0) {
    // Made a child of the picture, so it moves with it and its position counts from the picture's
    // corner. It shows the size of the whole gallery, however few bars there are.
    marker_ = new SelfServiceGalleryMarker(bars, static_cast<int>(data_.galleryUrls.size()), picture_);
    // Leaves 6 pixels to the right and below. A picture of 120 by 100 with a marker of 64 by 22
    // puts it at 50, 72.
    marker_->move(sz.tilePicture - marker_->width() - 6, sz.tileHeight - marker_->height() - 6);
  }
  return picture_;
}

QString SelfServiceMenuItemTile::pictureSource() const { return picture_->url(); }

// The cast holds because buildPicture sets marker_ to a SelfServiceGalleryMarker. Without a
// gallery marker the answer is 0, and galleryCount gives an empty string.
int SelfServiceMenuItemTile::galleryBars() const {
  return marker_ ? static_cast<SelfServiceGalleryMarker*>(marker_)->bars() : 0;
}

QString SelfServiceMenuItemTile::galleryCount() const {
  return marker_ ? static_cast<SelfServiceGalleryMarker*>(marker_)->countText() : QString();
}

// Puts the badge flush with the tile's top right corner. The card starts lower and ends further
// left by the inset, so the badge overhangs it by that much on both sides.
void SelfServiceMenuItemTile::resizeEvent(QResizeEvent*) {
  if (badge_) badge_->move(width() - badge_->width(), 0);
}

}  // namespace kestrio
