#pragma once
// The menu through which items are added: group, category and item tiles for the shown
// ticket, with counts, kind exclusions, stock and schedule marks. It writes nothing; an
// item tap goes to the caller.
#include <QWidget>
#include <functional>
#include <string>

#include "app/apps/orders/page/menu_panel_rules.h"
#include "app/apps/orders/page/menu_tile_model.h"
#include "app/apps/orders/page/order_page_env.h"

class QLabel;
class QScrollArea;
class QTimer;

namespace kestrio {

class MenuTileModel;
class _MenuTileGrid;

class OrderMenuPanel : public QWidget {
  Q_OBJECT
 public:
  using ItemCallback = std::function<void(std::string itemId, std::string catId, std::string groupId)>;
  OrderMenuPanel(OrderPageEnv env, std::string orderId, int idx, ItemCallback onItem, QWidget* parent = nullptr);
  ~OrderMenuPanel() override;

  void setTicketIndex(int idx);
  void rebuild();

  const menu_panel::Selection& selection() const { return sel_; }
  const MenuTileModel& groups() const { return *groupModel_; }
  const MenuTileModel& categories() const { return *catModel_; }
  const MenuTileModel& items() const { return *itemModel_; }
  bool groupRowShown() const;
  int itemColumns() const;
  // A tap on the tile of that id, as a finger would do it.
  void tapGroup(const std::string& id);
  QCoro::Task<> tapCategory(std::string id);
  QCoro::Task<> tapItem(std::string id);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  menu_panel::MenuTree tree() const;
  Json settings() const;
  QCoro::Task<bool> allowOutsideSchedule(const std::string& id, const QString& label);
  void layoutGrids();
  // An order of the store changed: only the tiles whose count or selection it moved
  // are built again; a change of the shown ticket's kind (the filter) rebuilds.
  void orderChanged();
  MenuTileInputs tileInputs() const;
  void retile(MenuTileModel& model, MenuLevel level, const std::vector<std::string>& ids,
              const menu_panel::Counts& counts, const std::optional<std::string>& selected);

  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  ItemCallback onItem_;
  menu_panel::Selection sel_;
  bool first_ = true;
  int rebuilds_ = 0;  // counts rebuilds, so a tap can tell whether its edit redrew the panel
  MenuTileModel *groupModel_, *catModel_, *itemModel_;
  _MenuTileGrid *groupGrid_, *catGrid_, *itemGrid_;
  QWidget *groupDivider_, *catDivider_;
  QScrollArea* itemScroll_;
  QLabel* selectHint_;
  Json settings_ = Json::object();
  // What the tiles show, as the last rebuild or update drew them.
  std::string drawnKind_;
  menu_panel::Counts drawnCatCounts_, drawnItemCounts_;
  menu_panel::Selection drawnSel_;
};

}  // namespace kestrio
