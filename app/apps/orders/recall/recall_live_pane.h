#pragma once
// Today's orders of the order session as tiles in pages of four rows: the open ones
// (Live) or all (Today), narrowed by source and kind, with the selected order's ticket
// and actions in a side panel on wide screens and in a bottom sheet on compact ones.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/recall/recall_env.h"
#include "app/apps/orders/recall/recall_live_model.h"

class QLabel;
class QVBoxLayout;

namespace kestrio {

class RecallOrderTile;
class RecallQuickFilters;
class TicketActionButtons;
class _PageBar;

struct RecallLiveInputs {
  bool showAllToday = false;
  bool ascending = true;
  std::optional<std::string> kindFilter, sourceFilter;
  std::function<void(const std::string&)> onToggleKind, onToggleSource;
  std::function<void(const std::string& orderId)> openReview;  // pushes the conflict review
};

class RecallLivePane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCompactWidth = 600;
  static constexpr int kSidePanelWidth = 300;

  RecallLivePane(const RecallEnv& env, RecallLiveInputs inputs, QWidget* parent = nullptr);

  void setInputs(RecallLiveInputs inputs);
  const RecallLiveModel& model() const { return model_; }
  bool compact() const { return width() < kCompactWidth; }
  int pageIndex() const { return page_; }
  int pageCount() const;
  int pageSize() const { return compact() ? 8 : 20; }
  const std::optional<std::string>& selectedOrderId() const { return selected_; }
  const std::vector<RecallOrderTile*>& tiles() const { return tiles_; }
  _PageBar* pageBar() const { return pageBar_; }
  RecallQuickFilters* quickFilters() const { return filters_; }
  TicketActionButtons* actions() const { return actions_; }
  QLabel* emptyLabel() const { return empty_; }

  void _selectOrder(const std::string& orderId);
  void _showOrderBottomSheet(const std::string& orderId);
  void _openClosedOrderView(const std::string& orderId);
  void openConflictReview(const std::string& orderId);
  void setPage(int page);
  void tap(const std::string& orderId);
  void doubleTap(const std::string& orderId);
  void redraw();
  // An order change: the list is updated by the changed orders, and the page's tiles and
  // the side panel are built again only when what they show moved.
  void ordersChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildGrid();
  void placeTiles();
  void buildSidePanel();
  std::vector<const Json*> listedOrders() const;
  recall::LiveInputs liveInputs() const;
  std::vector<RecallTileData> pageTiles() const;

  RecallEnv env_;
  RecallLiveInputs inputs_;
  RecallLiveModel model_;
  std::optional<std::string> selected_;
  int page_ = 0;
  bool builtCompact_ = false;
  QWidget* gridArea_;
  QWidget* side_;
  QVBoxLayout* sideLayout_;
  QWidget* line_;
  std::vector<RecallOrderTile*> tiles_;
  _PageBar* pageBar_ = nullptr;
  QLabel* empty_ = nullptr;
  RecallQuickFilters* filters_ = nullptr;
  TicketActionButtons* actions_ = nullptr;
  // What the grid and the side panel were built from.
  std::vector<RecallTileData> builtPage_;
  int builtPageCount_ = 0;
  std::string builtShown_;
  std::map<std::string, int> builtSourceCounts_, builtKindCounts_;
};

}  // namespace kestrio
