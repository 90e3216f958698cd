/*
 * Shows the menu as a column of category headers, at most one of them open with its item tiles
 * below. A tap or an update changes expanded_, items_ or f_, and redraw then throws the old body
 * away and builds a new one from rows(). The view does not edit the draft: tiles call the
 * callbacks in the fields, and new quantities appear once the owner calls update with the changed
 * draft. redraw also refills the subtitle, badge and tile lists, which resizeEvent and the header
 * getters read by category index.
 */
#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/apps/kestrio_online/widgets/menu_item_tile.h"
#include "app/domain/orders/entry_json.h"
#include "app/router/detached_task.h"
#include "app/utils/json_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QString accordionQ(const std::string& s) { return QString::fromStdString(s); }

std::string accordionText(const Json& item, const char* key) { return entry_json::textOf(entry_json::at(item, key)); }

// A category header: the whole row is the tap target.
class AccordionMenuHeader : public QFrame {
 public:
  AccordionMenuHeader(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Accepting the press makes this widget the one that receives the release; an ignored press
  // would go on to the parent.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Counts as a tap only for the left button let go inside the row, so sliding off the header
    // cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

AccordionMenuView::AccordionMenuView(Fields fields, QWidget* parent)
    : QWidget(parent), f_(std::move(fields)), scroll_(new QScrollArea(this)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  v->addWidget(scroll_);
  openGallery = [this](std::vector<std::string> urls, std::function<void()> add) {
    // The dialog is given a task to run, so the plain add callback is wrapped in a coroutine that
    // calls it, if set, and finishes.
    runDetached(showScanAndOrderGalleryDialog(
        this,
        [add]() -> QCoro::Task<> {
          if (add) add();
          co_return;
        },
        std::move(urls)));
  };
  // Must come before redraw, which draws from categories_. update does not load the categories
  // again.
  loadMenuData();
  redraw();
}

void AccordionMenuView::loadMenuData() {
  if (!f_.menu) return;
  // Without a menu or a menu group categories_ stays empty, and the view shows no headers.
  if (auto loaded = MenuDataHelper::loadMenuCategories(*f_.menu)) categories_ = std::move(loaded->first);
}

void AccordionMenuView::loadItemsForCategory(const std::string& categoryId) {
  // The cards depend on the service in f_, so they must be loaded again when it changes.
  items_ = f_.menu ? MenuDataHelper::loadItemsForCategory(*f_.menu, categoryId, f_.serviceType) : std::vector<Json>{};
}

void AccordionMenuView::update(Fields fields) {
  // Decided before f_ is overwritten, since it compares the old service with the new one. The
  // reload itself has to follow the assignment, as loadItemsForCategory reads f_.
  const bool reload = fields.serviceType != f_.serviceType && expanded_;
  f_ = std::move(fields);
  if (reload) loadItemsForCategory(*expanded_);
  redraw();
}

void AccordionMenuView::tapCategory(const std::string& categoryId) {
  // With nothing open the optional is empty and equals no id, so the tap opens the category.
  // Opening one replaces the id and the items, which closes whichever was open before.
  if (expanded_ == categoryId) {
    expanded_.reset();
    items_.clear();
  } else {
    expanded_ = categoryId;
    loadItemsForCategory(categoryId);
  }
  redraw();
}

// The list in drawing order. With three categories, the second open and holding two items, it
// gives header, header, item, item, header; if the second has no items, one `empty` row takes
// their place. The item index is -1 outside item rows.
std::vector<AccordionMenuView::Row> AccordionMenuView::rows() const {
  std::vector<Row> out;
  for (int c = 0; c < static_cast<int>(categories_.size()); ++c) {
    out.push_back({Row::Kind::header, c, -1});
    if (expanded_ != categories_[c].id) continue;
    if (items_.empty()) out.push_back({Row::Kind::empty, c, -1});
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) out.push_back({Row::Kind::item, c, i});
  }
  return out;
}

// An index out of range gives an empty string, which also covers the time before the first redraw.
QString AccordionMenuView::headerSubtitle(int category) const {
  return category >= 0 && category < static_cast<int>(subtitles_.size()) ? subtitles_[category] : QString();
}

QString AccordionMenuView::headerBadge(int category) const {
  return category >= 0 && category < static_cast<int>(badges_.size()) ? badges_[category] : QString();
}

void AccordionMenuView::redraw() {
  // Points into f_, so it is good for this redraw but must not be kept by a tile's callbacks.
  const Json* order = f_.draftOrder ? &*f_.draftOrder : nullptr;
  // Counted once for the whole list.
  const auto itemCounts = MenuDataHelper::itemCountsForDraft(order);
  const auto catCounts = MenuDataHelper::catCountsForDraft(order);
  // Read while the old body is still in place; the first draw has none and starts at the top.
  const int scrollY = body_ ? scroll_->verticalScrollBar()->value() : 0;
  // These lists hold pointers to widgets of the old body, or texts matched to them, so they are
  // emptied before that body goes.
  tiles_.clear();
  subtitles_.clear();
  subtitleLabels_.clear();
  badges_.clear();
  emptyText_ = nullptr;
  // A tap on a header or tile redraws from inside that widget's own handler.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  body_ = new QWidget;
  auto* list = new QVBoxLayout(body_);
  const int m = static_cast<int>(f_.spacing);
  list->setContentsMargins(m, m, m, m);
  list->setSpacing(f_.compact ? 6 : 8);
  const ui::Palette& pal = ui::paletteOf(this);
  for (const Row& row : rows()) {
    if (row.kind == Row::Kind::header) {
      const MenuCategory& cat = categories_[row.category];
      const bool open = expanded_ == cat.id;
      // Copied for the tap callback, which runs long after this loop.
      const std::string id = cat.id;
      auto* header = new AccordionMenuHeader([this, id] { tapCategory(id); }, body_);
      header->setStyleSheet(QStringLiteral("AccordionMenuHeader, QFrame { background: %1; border-radius: 12px; }")
                                .arg(ui::css(open ? pal.primaryContainer : pal.surfaceContainerLow)));
      auto* h = new QHBoxLayout(header);
      h->setContentsMargins(12, f_.compact ? 8 : 12, 12, f_.compact ? 8 : 12);
      auto* icon = new QLabel(iconGlyph(QStringLiteral("restaurant_menu")));
      icon->setStyleSheet(QStringLiteral("background: transparent; font-size: %1px; color: %2;")
                              .arg(f_.compact ? 18 : 22)
                              .arg(ui::css(open ? pal.primary : pal.onSurfaceVariant)));
      h->addWidget(icon);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* name = new QLabel(accordionQ(cat.name));
      name->setStyleSheet(QStringLiteral("background: transparent; font-size: %1px; font-weight: %2; color: %3;")
                              .arg(f_.compact ? 15 : 17)
                              .arg(open ? 700 : 500)
                              .arg(ui::css(open ? pal.primary : pal.onSurface)));
      texts->addWidget(name);
      const QString subtitle = accordionQ(guest_menu::categorySubtitle(cat.itemCount, cat.description));
      // The full text is kept beside the label, which may show a cut version, so that resizeEvent
      // can cut it afresh.
      subtitles_.push_back(subtitle);
      auto* sub = new QLabel;
      sub->setStyleSheet(QStringLiteral("background: transparent; font-size: 12px; color: %1;")
                             .arg(ui::css(pal.onSurfaceVariant)));
      // The label's own text width is ignored in the layout, so a long description cannot force
      // the row wider than the view.
      sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      // The width to cut to is the view's less 150, but at least 120: a view 400 wide gives 250,
      // one 200 wide gives 120.
      sub->setText(sub->fontMetrics().elidedText(subtitle, Qt::ElideRight, std::max(120, width() - 150)));
      sub->setToolTip(subtitle);
      subtitleLabels_.push_back(sub);
      texts->addWidget(sub);
      h->addLayout(texts, 1);
      const auto countIt = catCounts.find(cat.id);
      const int count = countIt == catCounts.end() ? 0 : countIt->second;
      // An empty string is stored for a category with nothing in the draft, which keeps badges_ at
      // one entry per category.
      badges_.push_back(count > 0 ? accordionQ(guest_menu::countBadge(count)) : QString());
      if (count > 0) {
        auto* badge = new QLabel(badges_.back());
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(24);
        badge->setFixedHeight(22);
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 11px; padding: 2px 7px; font-weight: bold;")
                .arg(ui::css(pal.primary), ui::css(pal.onPrimary)));
        h->addWidget(badge);
      }
      auto* chevron = new QLabel(open ? QStringLiteral("⌃") : QStringLiteral("⌄"));
      chevron->setStyleSheet(QStringLiteral("background: transparent; font-size: 18px;"));
      h->addWidget(chevron);
      list->addWidget(header);
    } else if (row.kind == Row::Kind::empty) {
      emptyText_ = new QLabel(tr("No items in this category"));
      emptyText_->setAlignment(Qt::AlignCenter);
      ui::setRole(emptyText_, "caption");
      list->addWidget(emptyText_);
    } else {
      list->addWidget(buildMenuItemTile(order, f_.compact, items_[row.item], itemCounts));
    }
  }
  // Takes up the spare height, so a short list stays at the top and its rows are not stretched.
  list->addStretch(1);
  // The scroll area owns the body from here until the next redraw takes it out again.
  scroll_->setWidget(body_);
  scroll_->verticalScrollBar()->setValue(scrollY);
}

QWidget* AccordionMenuView::buildMenuItemTile(const Json* order, bool compact, const Json& item,
                                              const std::map<std::string, int>& itemCounts) {
  const std::string itemId = accordionText(item, "id");
  const auto qtyIt = itemCounts.find(itemId);
  const int quantity = qtyIt == itemCounts.end() ? 0 : qtyIt->second;
  const Json& quick = entry_json::at(item, "quick_eligible");
  std::optional<std::string> minusLine;
  // Chooses the line the minus button lowers. A quick item uses its last plain line, so lines with
  // modifiers are left alone: with a plain l1 and a later l2 with modifiers it is l1. If there is
  // no plain line there is no minus, even with a quantity above 0. Other items use their last
  // line.
  if (quick.is_boolean() && quick.get<bool>() && quantity > 0) {
    minusLine = MenuDataHelper::findSimpleDetailIdForItem(order, itemId);
  } else if (quantity >= 1) {
    minusLine = MenuDataHelper::findLastDetailIdForItem(order, itemId);
  }
  const Json rowsJson = safeListOfMaps(entry_json::at(item, "sub_prices"));
  const Json& hasMulti = entry_json::at(item, "has_multi_price");
  // The flag alone is not enough: at least two usable rows must be left for the tile to offer a
  // choice.
  const bool multi = hasMulti.is_boolean() && hasMulti.get<bool>() && rowsJson.size() > 1;

  MenuItemTileData d;
  d.name = accordionText(item, "name");
  d.lan2Name = accordionText(item, "lan2");
  d.description = accordionText(item, "description");
  d.priceLabel = accordionText(item, "price_label");
  if (!entry_json::at(item, "image_url").is_null()) d.imageUrl = accordionText(item, "image_url");
  d.icon = QString::fromStdString(accordionText(item, "icon")).trimmed().toStdString();
  d.gallery = guest_menu::webGallery(entry_json::at(item, "gallery"));
  d.useLan2 = f_.useLan2;
  d.hasMultiPrice = multi;
  d.subPrices.assign(rowsJson.begin(), rowsJson.end());
  if (multi) d.subPriceCounts = MenuDataHelper::subPriceCountsForItem(order, itemId);
  d.quantity = quantity;
  d.compact = compact;
  const std::string category = accordionText(item, "category");
  const std::string name = d.name;
  // Everything is captured by value, since the callback outlives this call and the card it was
  // built from may be replaced in items_.
  const auto add = [fn = f_.onAddItem, itemId, name, category] {
    if (fn) fn(itemId, name, category);
  };
  d.onAdd = add;
  d.onAddSubPrice = [fn = f_.onAddItemWithSubPrice, itemId, name, category](Json row) {
    if (fn) fn(itemId, name, category, std::move(row));
  };
  // A copy, because the callback below may run after this function has returned and `order` leads
  // into f_, which update overwrites.
  const std::optional<Json> draft = f_.draftOrder;
  d.onRemoveSubPrice = [fn = f_.onChangeQty, draft, itemId](Json row) {
    // Looked up at the tap, as the sub-price row is known only then. If the draft has no unsent
    // line of it, nothing happens.
    const auto line = MenuDataHelper::findDetailIdForSubPrice(draft ? &*draft : nullptr, itemId,
                                                              accordionText(row, "id"));
    if (line && fn) fn(*line, -1);
  };
  // Without a line to lower, onDecrement stays unset.
  if (minusLine) {
    d.onDecrement = [fn = f_.onChangeQty, line = *minusLine] {
      if (fn) fn(line, -1);
    };
  }
  if (!d.gallery.empty()) {
    // The gallery's add is the plain add, also for a multi-price item.
    d.onOpenGallery = [this, pictures = d.gallery, add] {
      if (openGallery) openGallery(pictures, add);
    };
  }
  // A child of body_, so the tile is deleted with it. tiles_ holds plain pointers and is cleared
  // at the next redraw.
  auto* tile = new ScanAndOrderMenuItemTile(std::move(d), body_);
  tiles_.push_back(tile);
  return tile;
}

// The header lines are cut to the width the view has.
void AccordionMenuView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (std::size_t i = 0; i < subtitleLabels_.size() && i < subtitles_.size(); ++i) {
    QLabel* label = subtitleLabels_[i];
    // Cut again from the full subtitle and not from the label's own text, so a wider view gets
    // back the words a narrow one had lost.
    label->setText(label->fontMetrics().elidedText(subtitles_[i], Qt::ElideRight, std::max(120, width() - 150)));
  }
}

void AccordionMenuView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colours are written into the style sheets while drawing, so a new palette needs a rebuild.
  // The flag folds several palette events into one redraw.
  if (event->type() != QEvent::PaletteChange || repaintPending_) return;
  repaintPending_ = true;
  // A zero timer runs once control is back in the event loop, so widgets are not replaced inside
  // the event. With `this` as its context the call is dropped if the view is deleted first.
  QTimer::singleShot(0, this, [this] {
    // Reset before the redraw, so a palette change from then on can schedule another one.
    repaintPending_ = false;
    redraw();
  });
}

}  // namespace kestrio
