#pragma once
// The Details tab: item sales by category, then item, then modifier. One category card
// and, inside it, one item may be open; both are remembered by position, so the same
// rows always give the same order.
#include <QFrame>
#include <QHash>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/analytics/views/rollup_read.h"

class QScrollArea;
class QVBoxLayout;

namespace kestrio::analytics {

using CategoryName = std::function<QString(const QString& catId)>;

namespace detail {

struct _ModAgg {
  QString id;
  QString name;
  std::int64_t qty = 0;
  double sales = 0;
};

struct _ItemAgg {
  QString name;
  QString catId;
  std::int64_t qty = 0;
  double sales = 0;
  std::vector<_ModAgg> mods;  // first-seen order
  QHash<QString, std::size_t> modAt;

  std::int64_t modQty() const;
  double modSales() const;
  // The modifiers, most sold first; ties keep the first-seen order.
  std::vector<_ModAgg> sortedMods() const;
};

struct _CategoryAgg {
  QString name;
  std::vector<_ItemAgg> items;
  std::int64_t qty = 0;
  double sales = 0;
};

// Categories by sales, highest first, their items by quantity, highest first; ties keep
// the first-seen order. `catName` is asked once per category.
std::vector<_CategoryAgg> _aggregate(const Json& rows, const CategoryName& catName);

}  // namespace detail

// A header or item line that takes a tap.
class DetailPressable : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
  std::function<void()> onClick;
  void click() {
    if (onClick) onClick();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class DetailTab : public QWidget {
  Q_OBJECT
 public:
  DetailTab(RollupRows rows, CategoryName catName, QWidget* parent = nullptr);

  // A new list object closes everything; the same one keeps what is open.
  void setRows(RollupRows rows);
  void _toggleCategory(int index);
  void _toggleItem(int index);
  std::optional<int> expandedCat() const { return _expandedCat; }
  std::optional<int> expandedItem() const { return _expandedItem; }

 private:
  void rebuild();
  QWidget* categoryCard(const detail::_CategoryAgg& category, int index, bool open);
  QWidget* itemLine(const detail::_ItemAgg& item, int index, bool open);
  QWidget* modifierBox(const detail::_ItemAgg& item);

  RollupRows rows_;
  CategoryName catName_;
  std::optional<int> _expandedCat;
  std::optional<int> _expandedItem;
  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace kestrio::analytics
