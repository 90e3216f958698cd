/*
 * Groups rollup rows into categories, items and modifiers and shows them as a scrolling list of
 * cards, of which one can be open, with one open item inside it. detail::_aggregate does the
 * grouping and sorting; DetailTab turns its result into widgets. The open card and item are kept
 * as positions in that sorted result, not as ids. A press changes these positions and then calls
 * rebuild(), which aggregates again and replaces the whole page. Because equal rows produce the
 * same order each time, the positions stay valid until other rows arrive, and setRows() then
 * clears them.
 */
#include "app/apps/analytics/views/detail_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/analytics/models/analytics_list_models.h"
#include "app/apps/analytics/views/analytics_cards.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace detail {

// Summed on demand from the modifiers, so there is no stored total to keep in step while rows are
// being added.
std::int64_t _ItemAgg::modQty() const {
  std::int64_t sum = 0;
  for (const _ModAgg& m : mods) sum += m.qty;
  return sum;
}

// A signed sum: a surcharge of 1.00 and a reduction of -1.00 give 0, which itemLine() shows as a
// dash.
double _ItemAgg::modSales() const {
  double sum = 0;
  for (const _ModAgg& m : mods) sum += m.sales;
  return sum;
}

// Sorts a copy because modAt holds positions in `mods`; reordering the original would make them
// point at other modifiers. Equal quantities keep the order in which they were first seen.
std::vector<_ModAgg> _ItemAgg::sortedMods() const {
  std::vector<_ModAgg> sorted = mods;
  std::stable_sort(sorted.begin(), sorted.end(), [](const _ModAgg& a, const _ModAgg& b) { return a.qty > b.qty; });
  return sorted;
}

// Works in two passes: the first merges rows into items, the second moves the items into their
// categories. Rows may come in any order, since whichever row names an item first creates it, be
// it an item or a modifier row. Input that is not an array gives an empty result.
std::vector<_CategoryAgg> _aggregate(const Json& rows, const CategoryName& catName) {
  std::vector<_ItemAgg> items;
  // Maps to a position and not a pointer, because `items` moves its elements when it grows.
  QHash<QString, std::size_t> itemAt;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      const QString catId = rollupText(row, "cat_id");
      // The category is part of the key, so burger under mains and burger under kids
      // ("mains|burger", "kids|burger") stay two items.
      const QString key = catId + QLatin1Char('|') + rollupText(row, "item_id");
      auto it = itemAt.constFind(key);
      std::size_t index;
      if (it == itemAt.constEnd()) {
        index = items.size();
        itemAt.insert(key, index);
        _ItemAgg created;
        // The name comes from the row that creates the item; later rows add amounts but do not
        // rename it.
        created.name = rollupText(row, "item_name", QStringLiteral("Unknown"));
        created.catId = catId;
        items.push_back(std::move(created));
      } else {
        index = *it;
      }
      // Taken after the push_back above, which could have invalidated an earlier reference.
      _ItemAgg& item = items[index];
      const QString modId = rollupText(row, "mod_id");
      // Without a mod_id the row is about the item itself. The `continue` keeps the two kinds
      // apart, so modifier amounts do not enter the item's quantity and sales, nor the category
      // totals built from them.
      if (modId.isEmpty()) {
        item.qty += _asInt(rollupField(row, "item_qty"));
        item.sales += _asNum(rollupField(row, "item_sales"));
        continue;
      }
      const std::int64_t qty = _asInt(rollupField(row, "mod_qty"));
      const double sales = _asNum(rollupField(row, "mod_sales"));
      auto mod = item.modAt.constFind(modId);
      if (mod == item.modAt.constEnd()) {
        // The size is read before the push_back, so it is the position the new modifier is about
        // to get.
        item.modAt.insert(modId, item.mods.size());
        item.mods.push_back({modId, rollupText(row, "mod_name", QStringLiteral("Modifier")), qty, sales});
      } else {
        _ModAgg& m = item.mods[*mod];
        m.qty += qty;
        m.sales += sales;
      }
    }
  }
  std::vector<_CategoryAgg> categories;
  QHash<QString, std::size_t> catAt;
  for (_ItemAgg& item : items) {
    auto it = catAt.constFind(item.catId);
    if (it == catAt.constEnd()) {
      catAt.insert(item.catId, categories.size());
      _CategoryAgg created;
      // Asked once per category, when its first item turns up; without a name function the id
      // itself is shown.
      created.name = catName ? catName(item.catId) : item.catId;
      categories.push_back(std::move(created));
      // Inserting into a QHash invalidates its iterators, so the entry is looked up again before
      // it is used below.
      it = catAt.constFind(item.catId);
    }
    _CategoryAgg& category = categories[*it];
    category.qty += item.qty;
    category.sales += item.sales;
    // Has to come last: the move empties the item, whose catId, quantity and sales are read above.
    category.items.push_back(std::move(item));
  }
  // Stable sorts keep ties in first-seen order. That makes the result repeatable for the same
  // rows, which the stored open positions rely on.
  std::stable_sort(categories.begin(), categories.end(),
                   [](const _CategoryAgg& a, const _CategoryAgg& b) { return a.sales > b.sales; });
  for (_CategoryAgg& category : categories)
    std::stable_sort(category.items.begin(), category.items.end(),
                     [](const _ItemAgg& a, const _ItemAgg& b) { return a.qty > b.qty; });
  return categories;
}

}  // namespace detail

namespace {

// Shared by the headings, item lines and modifier lines; the rows are separate layouts, so equal
// fixed widths are what lines up their columns.
constexpr int kDetailQtyWidth = 56;
constexpr int kDetailMoneyWidth = 96;

// A positive width gives a fixed, right-aligned column for figures; 0 gives a left-aligned text of
// its natural width. Plain text keeps markup characters in names visible as typed.
QLabel* detailCell(const QString& text, int width, QWidget* parent, bool heading = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment((width > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (width > 0) label->setFixedWidth(width);
  if (heading) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    ui::setRole(label, "caption");
  }
  return label;
}

// A name cut with an ellipsis to the room it gets.
class DetailElidedLabel : public QLabel {
 public:
  DetailElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(40);
    // Ignoring the size hint lets the label shrink below its text. It also keeps the shortened
    // text set on a resize from feeding back into the layout as a new preferred width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    setText(full_);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cuts from the full text each time, so letters come back when the label gets wider.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

QLabel* detailChip(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent,
                   const char* name) {
  auto* chip = new QLabel(text, parent);
  chip->setObjectName(QString::fromLatin1(name));
  chip->setTextFormat(Qt::PlainText);
  chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px;"
                                     " font-size: 12px;")
                          .arg(ui::css(background), ui::css(foreground)));
  return chip;
}

DetailPressable* detailPressable(QWidget* parent) {
  auto* pressable = new DetailPressable(parent);
  pressable->setCursor(Qt::PointingHandCursor);
  return pressable;
}

}  // namespace

// Counts as a click only if the button is released inside the frame, so dragging off cancels it.
// click() stays the last statement, because its callback rebuilds the tab and takes this widget
// out of it.
void DetailPressable::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (rect().contains(event->position().toPoint())) click();
}

DetailTab::DetailTab(RollupRows rows, CategoryName catName, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), catName_(std::move(catName)) {
  setObjectName(QStringLiteral("detailTab"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// Positions are meaningful for one list only, so a different list object closes everything, even
// if its contents are equal. The comparison must precede the move into rows_. The page is rebuilt
// in both cases.
void DetailTab::setRows(RollupRows rows) {
  if (rows.get() != rows_.get()) {
    _expandedCat.reset();
    _expandedItem.reset();
  }
  rows_ = std::move(rows);
  rebuild();
}

// An empty optional equals no index, so one comparison covers both "nothing open" and "another
// card open". The open item is cleared as well, since its position counts within the card that was
// open.
void DetailTab::_toggleCategory(int index) {
  if (_expandedCat == index)
    _expandedCat.reset();
  else
    _expandedCat = index;
  _expandedItem.reset();
  rebuild();
}

void DetailTab::_toggleItem(int index) {
  if (_expandedItem == index)
    _expandedItem.reset();
  else
    _expandedItem = index;
  rebuild();
}

void DetailTab::rebuild() {
  // Read before the old page goes, to be handed to the new scroll bar at the end. There is no
  // scroll area on the first build or after "No data", hence the 0.
  const int scrolled = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
  if (content_) {
    root_->removeWidget(content_);
    // Out of the tree at once: the pressed header may still be on the stack.
    content_->hide();
    content_->setParent(nullptr);
    // Deletion waits for the event loop, because this can run inside the mouse handler of a header
    // that belongs to content_. scroll_ is reset along with it, as both point to the same widget
    // when a list is shown.
    content_->deleteLater();
    content_ = nullptr;
    scroll_ = nullptr;
  }
  const auto categories = detail::_aggregate(rollupList(rows_), catName_);
  if (categories.empty()) {
    content_ = analyticsNoData(this);
    root_->addWidget(content_);
    return;
  }
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const int index = static_cast<int>(i);
    column->addWidget(categoryCard(categories[i], index, _expandedCat == index));
  }
  scroll_ = analyticsPage(list, this);
  content_ = scroll_;
  root_->addWidget(content_);
  scroll_->verticalScrollBar()->setValue(scrolled);
}

// The header is built for all cards, the item lines only for the open one, so closed cards cost
// little on each rebuild.
QWidget* DetailTab::categoryCard(const detail::_CategoryAgg& category, int index, bool open) {
  const ui::Palette& p = ui::paletteOf(this);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("detailCategory"));
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector names the object, so the border does not spread to the frames inside the card,
  // such as the header and dividers.
  if (open)
    card->setStyleSheet(QStringLiteral("QFrame#detailCategory { border: 2px solid %1; }").arg(ui::css(p.primary)));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);

  DetailPressable* header = detailPressable(card);
  header->setObjectName(QStringLiteral("detailCategoryHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(4, 6, 4, 6);
  row->setSpacing(8);
  row->addWidget(detailCell(open ? QStringLiteral("▾") : QStringLiteral("▸"), 0, header));
  auto* name = new DetailElidedLabel(category.name, header);
  name->setObjectName(QStringLiteral("detailCategoryName"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  row->addWidget(name, 1);
  const auto itemCount = category.items.size();
  row->addWidget(detailChip((itemCount == 1 ? QStringLiteral("%1 item") : QStringLiteral("%1 items")).arg(itemCount),
                            p.primaryContainer,
                            p.onPrimaryContainer, header, "detailItemsChip"));
  row->addWidget(detailChip(QStringLiteral("Qty: %1").arg(category.qty), p.secondaryContainer,
                            p.onSecondaryContainer, header, "detailQtyChip"));
  auto* sales = detailCell(analyticsMoney(category.sales), kDetailMoneyWidth, header);
  sales->setFont(bold);
  row->addWidget(sales);
  // Captures the position by value; it refers to the sorted categories of this build, and the next
  // build sets new callbacks.
  header->onClick = [this, index] { _toggleCategory(index); };
  column->addWidget(header);
  if (!open) return card;

  auto* headings = new QWidget(card);
  auto* h = new QHBoxLayout(headings);
  // The left margin 28 equals an item line's margin 4, marker 16 and spacing 8, so "Item" stands
  // above the names.
  h->setContentsMargins(28, 4, 4, 4);
  h->setSpacing(8);
  h->addWidget(detailCell(QStringLiteral("Item"), 0, headings, true), 1);
  h->addWidget(detailCell(QStringLiteral("Qty"), kDetailQtyWidth, headings, true));
  h->addWidget(detailCell(QStringLiteral("Sales"), kDetailMoneyWidth, headings, true));
  h->addWidget(detailCell(QStringLiteral("Mods"), kDetailQtyWidth, headings, true));
  h->addWidget(detailCell(QStringLiteral("Mod Sales"), kDetailMoneyWidth, headings, true));
  column->addWidget(headings);
  for (std::size_t i = 0; i < category.items.size(); ++i) {
    if (i > 0) {
      auto* rule = new QFrame(card);
      ui::setRole(rule, "divider");
      column->addWidget(rule);
    }
    const int itemIndex = static_cast<int>(i);
    // An item without modifiers has nothing to unfold and stays closed even if its position is the
    // stored one.
    const bool itemOpen = _expandedItem == itemIndex && !category.items[i].mods.empty();
    column->addWidget(itemLine(category.items[i], itemIndex, itemOpen));
    if (itemOpen) column->addWidget(modifierBox(category.items[i]));
  }
  return card;
}

// Only an item with modifiers becomes pressable; the others are plain widgets under the same
// object name. The line is created without a parent and gets one when the caller adds it to the
// card's layout.
QWidget* DetailTab::itemLine(const detail::_ItemAgg& item, int index, bool open) {
  const bool expandable = !item.mods.empty();
  QWidget* line = nullptr;
  if (expandable) {
    DetailPressable* pressable = detailPressable(nullptr);
    pressable->onClick = [this, index] { _toggleItem(index); };
    line = pressable;
  } else {
    line = new QWidget;
  }
  line->setObjectName(QStringLiteral("detailItem"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(8);
  auto* marker = detailCell(expandable ? (open ? QStringLiteral("▴") : QStringLiteral("▾")) : QString(), 0, line);
  marker->setObjectName(QStringLiteral("detailItemMarker"));
  // Fixed even when the marker is empty, so names with and without an arrow start at the same
  // place.
  marker->setFixedWidth(16);
  row->addWidget(marker);
  auto* name = new DetailElidedLabel(item.name, line);
  name->setObjectName(QStringLiteral("detailItemName"));
  row->addWidget(name, 1);
  row->addWidget(detailCell(QString::number(item.qty), kDetailQtyWidth, line));
  row->addWidget(detailCell(analyticsMoney(item.sales), kDetailMoneyWidth, line));
  const std::int64_t modQty = item.modQty();
  const double modSales = item.modSales();
  // Count and money are judged separately: a free modifier sold once shows "1" beside a dash, and
  // a negative sum is shown as money.
  auto* mods = detailCell(modQty < 1 ? QStringLiteral("-") : QString::number(modQty), kDetailQtyWidth, line);
  mods->setObjectName(QStringLiteral("detailItemMods"));
  row->addWidget(mods);
  auto* modMoney = detailCell(modSales == 0 ? QStringLiteral("-") : analyticsMoney(modSales), kDetailMoneyWidth, line);
  modMoney->setObjectName(QStringLiteral("detailItemModSales"));
  row->addWidget(modMoney);
  return line;
}

QWidget* DetailTab::modifierBox(const detail::_ItemAgg& item) {
  const ui::Palette& p = ui::paletteOf(this);
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("detailModifiers"));
  box->setStyleSheet(QStringLiteral("QFrame#detailModifiers { background: %1; border-radius: 8px; }")
                         .arg(ui::css(p.surfaceContainerHigh)));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(28, 6, 4, 6);
  column->setSpacing(2);
  auto addLine = [&](QWidget* a, QWidget* b, QWidget* c, QWidget* d) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(a, 1);
    row->addWidget(b);
    row->addWidget(c);
    row->addWidget(d);
    // Fills 56 + 8 = 64. With the 96 of Avg/Unit that makes 160, the room an item line gives to
    // Mods and Mod Sales (56 + 8 + 96), so Qty and Sales stand under the item's own columns.
    row->addSpacing(kDetailQtyWidth + 8);
    column->addLayout(row);
  };
  addLine(detailCell(QStringLiteral("Modifier"), 0, box, true), detailCell(QStringLiteral("Qty"), kDetailQtyWidth, box, true),
          detailCell(QStringLiteral("Sales"), kDetailMoneyWidth, box, true),
          detailCell(QStringLiteral("Avg/Unit"), kDetailMoneyWidth, box, true));
  for (const detail::_ModAgg& mod : item.sortedMods()) {
    auto* name = new DetailElidedLabel(QStringLiteral("↳ ") + mod.name, box);
    name->setObjectName(QStringLiteral("detailModName"));
    auto* sales = detailCell(analyticsMoney(mod.sales), kDetailMoneyWidth, box);
    if (mod.sales < 0) sales->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.error)));
    // The check also guards the division: 1.00 for 2 gives $0.50, while a quantity of 0 shows a
    // dash.
    auto* avg = detailCell(mod.qty < 1 ? QStringLiteral("-") : analyticsMoney(mod.sales / static_cast<double>(mod.qty)),
                           kDetailMoneyWidth, box);
    avg->setObjectName(QStringLiteral("detailModAvg"));
    addLine(name, detailCell(QString::number(mod.qty), kDetailQtyWidth, box), sales, avg);
  }
  return box;
}

}  // namespace kestrio::analytics
