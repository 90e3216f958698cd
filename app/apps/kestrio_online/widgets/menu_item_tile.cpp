/*
 * Lays out one menu item as a card with a picture, a name and either a single price with its
 * controls or one row per sub-price. The constructor builds everything from the data it is given,
 * and multiPrice() picks between the two layouts and also decides whether the card itself can be
 * tapped. Taps leave through the callbacks in data_; the tile does not change its own quantity or
 * counts. The picture, the add button and the quantity pill keep their mouse events from the card
 * where needed, so that one tap does not trigger two actions.
 */
#include "app/apps/kestrio_online/widgets/menu_item_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QString menuItemTileQ(const std::string& s) { return QString::fromStdString(s); }

QPushButton* menuItemTileRound(const QString& glyph, int size, bool filled) {
  auto* b = new QPushButton(glyph);
  b->setFixedSize(size, size);
  b->setCursor(Qt::PointingHandCursor);
  ui::setRole(b, filled ? "filled" : "tonal");
  // Half the side as radius makes a circle: a 30 pixel button gets 15.
  b->setStyleSheet(QStringLiteral("border-radius: %1px; padding: 0; font-weight: bold;").arg(size / 2));
  return b;
}

}  // namespace

ScanAndOrderMenuItemTile::ScanAndOrderMenuItemTile(MenuItemTileData data, QWidget* parent, NetworkImageLoader* loader)
    : QFrame(parent), data_(std::move(data)) {
  ui::setRole(this, "tile");
  const bool compact = data_.compact;
  const int pic = compact ? 56 : 80;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(compact ? 8 : 12, compact ? 6 : 10, compact ? 8 : 12, compact ? 6 : 10);
  row->setSpacing(compact ? 8 : 12);

  pictureUrl_ = guest_menu::tilePictureUrl(data_.icon, data_.gallery, data_.imageUrl);
  const QString restaurant = iconGlyph(QStringLiteral("restaurant"));
  const QString trimmedIcon = menuItemTileQ(data_.icon).trimmed();
  NetworkImage::Fallback fallback;
  // The icon text is shown in place of a picture only when there is no picture address. If there
  // is one, or the icon is blank after trimming, the restaurant glyph is the fallback.
  if (!pictureUrl_ && !trimmedIcon.isEmpty()) {
    fallback = {trimmedIcon, compact ? 26 : 36, false};  // an emoji or a letter, large
  } else {
    fallback = {restaurant, compact ? 22 : 30, true};
  }
  picture_ = new NetworkImage(pictureUrl_ ? menuItemTileQ(*pictureUrl_) : QString(), fallback, this, loader);
  picture_->setCornerRadius(ui::metrics::radiusCard);
  picture_->setFixedSize(pic, pic);
  // The filter sees the picture's events before the picture does, which is how eventFilter() can
  // keep a gallery tap away from the card.
  picture_->installEventFilter(this);
  if (data_.onOpenGallery && !data_.gallery.empty()) picture_->setCursor(Qt::PointingHandCursor);
  row->addWidget(picture_, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(compact ? 2 : 4);
  auto* name = new QLabel(menuItemTileQ(guest_menu::displayName(data_.name, data_.lan2Name, data_.useLan2)));
  ui::setRole(name, "strong");
  name->setStyleSheet(QStringLiteral("font-size: %1px;").arg(compact ? 14 : 16));
  name->setMinimumWidth(40);
  // With the width hint ignored, a long name is cut off instead of widening the card; the minimum
  // width above keeps a little of it visible.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(name);
  const QString description = menuItemTileQ(data_.description).trimmed();
  if (!description.isEmpty() && !compact) {
    auto* d = new QLabel(description);
    ui::setRole(d, "caption");
    d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(d);
  }
  if (multiPrice()) {
    column->addWidget(buildSubPriceRows());
  } else {
    auto* priceRow = new QHBoxLayout;
    auto* price = new QLabel(menuItemTileQ(guest_menu::tilePriceText(data_.priceLabel)));
    ui::setRole(price, "strong");
    price->setStyleSheet(QStringLiteral("font-size: %1px;").arg(compact ? 13 : 15));
    priceRow->addWidget(price, 1);
    // With something in the order the pill shows minus, count and plus, and both button pointers
    // are filled; otherwise there is just the add button and minus_ is not set here.
    if (data_.quantity > 0) {
      priceRow->addWidget(buildQtyControls(data_.quantity, data_.onDecrement, data_.onAdd, &minus_, &add_));
    } else {
      add_ = buildAddButton(data_.onAdd);
      priceRow->addWidget(add_);
    }
    column->addLayout(priceRow);
  }
  row->addLayout(column, 1);
  // The hand cursor follows the same quantity and price conditions that mouseReleaseEvent() tests,
  // so the two must be changed together.
  if (data_.quantity == 0 && !multiPrice()) setCursor(Qt::PointingHandCursor);
}

bool ScanAndOrderMenuItemTile::multiPrice() const {
  // The flag alone is not enough: an item flagged multi-price with a single sub-price is drawn
  // with the plain price row and can be added by tapping the card.
  return data_.hasMultiPrice && data_.subPrices.size() > 1;
}

// Taken so the release comes back here.
void ScanAndOrderMenuItemTile::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ScanAndOrderMenuItemTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // A press that is dragged off the card and let go outside counts as cancelled.
  if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) return;
  // The card adds the item just while none is ordered. From quantity 1 on, the buttons do it, and
  // with several prices a tap on the card could not tell which one is meant.
  if (data_.quantity == 0 && !multiPrice() && data_.onAdd) data_.onAdd();
}

bool ScanAndOrderMenuItemTile::eventFilter(QObject* watched, QEvent* event) {
  // With a gallery the picture keeps its press, so the release comes back to it and
  // never reaches the card.
  if (watched == picture_ && data_.onOpenGallery && !data_.gallery.empty()) {
    if (event->type() == QEvent::MouseButtonPress) return true;
    if (event->type() == QEvent::MouseButtonRelease) {
      data_.onOpenGallery();
      return true;
    }
  }
  // Without a gallery or its callback the picture's events are left to normal handling.
  return QFrame::eventFilter(watched, event);
}

// Used for the single price and for sub-price rows alike. The buttons are returned through the two
// out pointers, which must not be null, and the pill has no parent until the caller adds it to a
// layout.
QWidget* ScanAndOrderMenuItemTile::buildQtyControls(int quantity, const std::function<void()>& minus,
                                                    const std::function<void()>& plus, QPushButton** minusOut,
                                                    QPushButton** plusOut) {
  // A pill that swallows its own taps, so they never reach the card.
  auto* pill = new QFrame;
  pill->setAttribute(Qt::WA_NoMousePropagation);
  ui::setRole(pill, "section");
  const int size = data_.compact ? 26 : 30;
  auto* h = new QHBoxLayout(pill);
  h->setContentsMargins(4, 2, 4, 2);
  h->setSpacing(6);
  auto* m = menuItemTileRound(QStringLiteral("−"), size, false);
  // Without a minus callback the button is shown disabled. Rows from buildSubPriceRows() pass a
  // wrapper that is always set, so theirs stays enabled and the wrapper checks the real callback.
  m->setEnabled(static_cast<bool>(minus));
  if (minus) connect(m, &QPushButton::clicked, this, [minus] { minus(); });
  auto* count = new QLabel(QString::number(quantity));
  ui::setRole(count, "strong");
  count->setAlignment(Qt::AlignCenter);
  count->setMinimumWidth(18);
  auto* p = menuItemTileRound(QStringLiteral("+"), size, true);
  if (plus) connect(p, &QPushButton::clicked, this, [plus] { plus(); });
  h->addWidget(m);
  h->addWidget(count);
  h->addWidget(p);
  *minusOut = m;
  *plusOut = p;
  return pill;
}

QPushButton* ScanAndOrderMenuItemTile::buildAddButton(const std::function<void()>& add) {
  auto* b = menuItemTileRound(QStringLiteral("+"), data_.compact ? 28 : 34, true);
  // Mouse events the button leaves unhandled stop here instead of travelling up to the card.
  b->setAttribute(Qt::WA_NoMousePropagation);
  if (add) connect(b, &QPushButton::clicked, this, [add] { add(); });
  return b;
}

// Builds one line per sub-price in list order. rowMinus_ and rowAdd_ get one entry for each line,
// so the same index in either belongs to the same sub-price.
QWidget* ScanAndOrderMenuItemTile::buildSubPriceRows() {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(data_.compact ? 2 : 4);
  for (const Json& row : data_.subPrices) {
    auto* line = new QHBoxLayout;
    auto* text = new QLabel(menuItemTileQ(guest_menu::subPriceRowText(row, data_.useLan2)));
    text->setStyleSheet(QStringLiteral("font-size: %1px;").arg(data_.compact ? 12 : 14));
    line->addWidget(text, 1);
    const auto idIt = row.find("id");
    // The id may come as text or as a number, and both lead to the same key: 12 is dumped as "12",
    // which matches the string "12". A missing id or another type gives an empty key.
    const std::string id = idIt != row.end() && idIt->is_string() ? idIt->get<std::string>()
                           : idIt != row.end() && idIt->is_number() ? idIt->dump()
                                                                    : std::string();
    const auto countIt = data_.subPriceCounts.find(id);
    // A sub-price absent from the counts is treated as not ordered, so it gets the lone add
    // button.
    const int count = countIt == data_.subPriceCounts.end() ? 0 : countIt->second;
    // Every action gets its own copy of the row, never the list's map.
    const auto addRow = [fn = data_.onAddSubPrice, row] {
      if (fn) fn(Json(row));
    };
    const auto removeRow = [fn = data_.onRemoveSubPrice, row] {
      if (fn) fn(Json(row));
    };
    if (count != 0) {
      QPushButton* minus = nullptr;
      QPushButton* plus = nullptr;
      line->addWidget(buildQtyControls(count, removeRow, addRow, &minus, &plus));
      rowMinus_.push_back(minus);
      rowAdd_.push_back(plus);
    } else {
      QPushButton* plus = buildAddButton(addRow);
      line->addWidget(plus);
      // The null fills the place of the minus button this row lacks; skipping it would shift the
      // later rows' entries against rowAdd_.
      rowMinus_.push_back(nullptr);
      rowAdd_.push_back(plus);
    }
    v->addLayout(line);
  }
  return box;
}

}  // namespace kestrio
