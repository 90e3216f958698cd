/*
 * Reduces the rows to five totals and two top-ten lists, then builds the cards that show them. The
 * aggregation sends each row down one of two paths, modifier or item, adding it both to the totals
 * and to an entry found by id. The lists are sorted and cut only after the last row, so the totals
 * also cover entries that do not reach the top ten. The widgets are filled from that result during
 * construction, and the tab keeps neither the rows nor the totals.
 */
#include "app/apps/analytics/views/overview_tab.h"

#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/analytics/views/analytics_cards.h"
#include "app/apps/analytics/views/rollup_read.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace overview {
namespace {

// Entries in first-seen order, found by key.
struct OverviewEntries {
  std::vector<_Entry> list;
  // Holds positions in the list rather than pointers, because the vector moves its elements as it
  // grows.
  QHash<QString, std::size_t> at;

  // Adds a zeroed entry for a new key. The name of the first row with that key stays, even if
  // later rows carry another. The returned reference is good only until the next call, which may
  // move the list.
  _Entry& find(const QString& key, const QString& name) {
    auto it = at.constFind(key);
    if (it != at.constEnd()) return list[*it];
    // The size before the push is the position the new entry will have, so this has to come first.
    at.insert(key, list.size());
    list.push_back({name, 0, 0});
    return list.back();
  }
};

std::vector<_Entry> overviewTopTen(std::vector<_Entry> entries) {
  // A stable sort, so that entries with equal quantities stay in first-seen order, also where the
  // cut at ten falls between them.
  std::stable_sort(entries.begin(), entries.end(), [](const _Entry& a, const _Entry& b) { return a.qty > b.qty; });
  if (entries.size() > 10) entries.resize(10);
  return entries;
}

}  // namespace

_Agg _aggregate(const Json& rows) {
  _Agg agg;
  OverviewEntries items;
  OverviewEntries mods;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      // The same test as isModifierRow, made here directly because the id is needed as the key.
      const QString modId = rollupText(row, "mod_id");
      if (!modId.isEmpty()) {
        const std::int64_t qty = _asInt(rollupField(row, "mod_qty"));
        const double sales = _asNum(rollupField(row, "mod_sales"));
        agg.modQty += qty;
        agg.modSales += sales;
        // The fallback name applies when the column is absent or null; an empty text is kept as it
        // is.
        _Entry& e = mods.find(modId, rollupText(row, "mod_name", QStringLiteral("Modifier")));
        e.qty += qty;
        e.sales += sales;
        // Without this the modifier row would also be read as an item row and add an entry to the
        // items.
        continue;
      }
      const std::int64_t qty = _asInt(rollupField(row, "item_qty"));
      const double sales = _asNum(rollupField(row, "item_sales"));
      agg.itemQty += qty;
      agg.itemSales += sales;
      // Only item rows add to the order count; an order_count on a modifier row is ignored.
      agg.orderCount += _asInt(rollupField(row, "order_count"));
      // Item rows without an item_id share the entry of the empty key, named after the first of
      // them.
      _Entry& e = items.find(rollupText(row, "item_id"), rollupText(row, "item_name", QStringLiteral("Unknown")));
      e.qty += qty;
      e.sales += sales;
    }
  }
  // The lists are moved out, so the two collectors must not be used after this point.
  agg.topItems = overviewTopTen(std::move(items.list));
  agg.topMods = overviewTopTen(std::move(mods.list));
  return agg;
}

}  // namespace overview

namespace {

// _CardData: one summary card.
QWidget* overviewSummaryCard(const QString& icon, const QString& label, const QString& value, const QColor& accent,
                             const char* name) {
  auto* card = new QFrame;
  card->setObjectName(QString::fromLatin1(name));
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(4);
  card->setFixedHeight(104);
  auto* glyph = new QLabel(icon, card);
  glyph->setFixedHeight(26);
  glyph->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(ui::css(accent)));
  column->addWidget(glyph);
  auto* caption = new QLabel(label, card);
  ui::setRole(caption, "caption");
  column->addWidget(caption);
  auto* figure = new QLabel(value, card);
  // The figure's object name derives from the card's: "overviewOrders" gives
  // "overviewOrdersValue".
  figure->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  QFont f = figure->font();
  f.setBold(true);
  // Scaled from the bold font, so the figure keeps its weight at the larger size.
  f = ui::scaledFont(f, 1.35);
  figure->setFont(f);
  column->addWidget(figure);
  return card;
}

// An empty list gets the no-data note in place of the table, not below it.
QWidget* overviewTopList(const QString& title, const std::vector<_Entry>& entries, const ui::Palette& p,
                         const char* name) {
  QVBoxLayout* column = nullptr;
  QWidget* card = analyticsCard(title, &column);
  card->setObjectName(QString::fromLatin1(name));
  if (entries.empty())
    column->addWidget(analyticsNoData(card));
  else
    column->addWidget(new AnalyticsTable(new TopListModel(entries, p.primary, p.onSurfaceVariant), p, card));
  return card;
}

}  // namespace

OverviewTab::OverviewTab(RollupRows rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("overviewTab"));
  // The result holds its own copies of names and sums, so nothing below depends on the rows.
  const overview::_Agg agg = overview::_aggregate(rollupList(rows));
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kAnalyticsMargin);
  // The cards appear in the order listed. Both modifier cards fall back to the secondary colour
  // where the palette has no tertiary one.
  column->addWidget(new AnalyticsCardFlow({
      overviewSummaryCard(QStringLiteral("#"), QStringLiteral("Orders"), QString::number(agg.orderCount), p.primary,
                          "overviewOrders"),
      overviewSummaryCard(QStringLiteral("≡"), QStringLiteral("Items Sold"), QString::number(agg.itemQty),
                          p.secondary, "overviewItemsSold"),
      overviewSummaryCard(QStringLiteral("$"), QStringLiteral("Item Sales"), analyticsMoney(agg.itemSales), p.primary,
                          "overviewItemSales"),
      overviewSummaryCard(QStringLiteral("＋"), QStringLiteral("Modifiers"), QString::number(agg.modQty),
                          p.tertiary.isValid() ? p.tertiary : p.secondary, "overviewModifiers"),
      overviewSummaryCard(QStringLiteral("$"), QStringLiteral("Mod Sales"), analyticsMoney(agg.modSales),
                          p.tertiary.isValid() ? p.tertiary : p.secondary, "overviewModSales"),
  }));
  column->addWidget(new AnalyticsPair(overviewTopList(QStringLiteral("Top 10 Items"), agg.topItems, p, "topItems"),
                                      overviewTopList(QStringLiteral("Top 10 Modifiers"), agg.topMods, p, "topMods")));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(analyticsPage(content, this));
}

}  // namespace kestrio::analytics
