#pragma once
// The tiles of one level of the order menu panel (groups, categories or items) as an
// item model, and the builder of their records from the menu and the shown ticket.
#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/page/menu_panel_rules.h"
#include "kestrio/json.h"

namespace kestrio {

struct MenuTileEntry {
  std::string id;
  QString label;
  QString code;   // empty: no code tag
  QString price;  // empty: no price line
  std::uint32_t background = 0xFF000000;
  std::uint32_t text = 0xFFFFFFFF;
  bool selected = false;
  std::int64_t count = 0;  // 0: no badge
  bool tappable = true;
  bool outOfStock = false;
  bool blank = false;
  bool outOfSchedule = false;
  std::optional<double> labelFont, priceFont;
};
// The store home's widget is kestrio::MenuTile: the record has a name of its own so the two
// never share a name in one program or one unity file.

enum class MenuLevel { group, category, item };

// What the builder reads besides the ids of the level.
struct MenuTileInputs {
  std::function<Json(const std::string&)> node;            // saved node, empty map when absent
  std::function<QString(const std::string&)> label;        // localised name
  std::function<QString(const Json&)> priceText;           // item price line; empty for none
  Json settings = Json::object();                          // effective display settings
  menu_panel::Counts counts;                               // of this level
  std::optional<std::string> selected;
  bool showPrice = true;
  QDateTime now;
};

std::vector<MenuTileEntry> buildMenuTiles(MenuLevel level, const std::vector<std::string>& ids, const MenuTileInputs& in);

class MenuTileModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,  // the node id (text)
    LabelRole,                  // the tile label
    CodeRole,                   // the code tag, empty for none
    PriceRole,                  // the price line, empty for none
    BackgroundRole,             // 0xAARRGGBB
    TextColorRole,              // 0xAARRGGBB
    SelectedRole,               // bool
    CountRole,                  // the badge count, 0 for none
    TappableRole,               // bool
    OutOfStockRole,             // bool
    BlankRole,                  // bool: an empty cell
    OutOfScheduleRole,          // bool
  };
  using QAbstractListModel::QAbstractListModel;

  void setTiles(std::vector<MenuTileEntry> tiles);
  // One tile in place: the views redraw that row only.
  void setTile(int row, MenuTileEntry tile);
  // The row of the tile of that id; -1 when none shows it.
  int rowOf(const std::string& id) const;
  const std::vector<MenuTileEntry>& tiles() const { return tiles_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  std::vector<MenuTileEntry> tiles_;
};

}  // namespace kestrio
