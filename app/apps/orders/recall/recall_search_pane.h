#pragma once
// The recall page's Search tab: the orders of one business date from the backend's
// per-order summary, narrowed by source, kind and payment (standing selections) and at
// most one search field or status (one-shot), as tiles in pages; a chosen order is read
// from order_tb into the order session and shown in the details dialog.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/apps/orders/recall/recall_env.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/platform/supabase/postgrest_filter.h"

class QLabel;

namespace kestrio {

class RecallOrderTile;
class _PageBar;
struct FilterPanelInputs;

struct OrderSearchCriteria {
  std::string storeId;
  std::string bizDate;
  std::optional<std::string> kind, source, payment;
  std::set<std::string> statuses;
  std::string orderNumber, server, card, phone, table;
  std::string currentServer;  // only when recall_by_server is on
};

// The conditions of one search; every text goes in as a value, so "%", "_", quotes and
// commas match themselves.
std::vector<supabase::FilterNode> buildOrderSearchFilters(const OrderSearchCriteria& c);

class RecallSearchPane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCompactWidth = 600;

  RecallSearchPane(const RecallEnv& env, bool ascending, QWidget* parent = nullptr);

  void setAscending(bool ascending);
  bool compact() const { return width() < kCompactWidth; }

  // The operations of the controls.
  QCoro::Task<> _search();
  QCoro::Task<> _searchByField(std::string field, std::string value);
  QCoro::Task<> _searchByStatus(std::string label);
  void _toggleKind(const std::string& key);
  void _toggleSource(const std::string& key);
  void _togglePayment(const std::string& label);
  void _prevDay();
  void _nextDay();
  QCoro::Task<> _pickDate();
  void setSelectedDate(QDate date);
  void _clearIndividualFilters();
  QCoro::Task<> _executeSearch();
  QCoro::Task<> _showDetails(RecallTileData record);
  QCoro::Task<> _showFilterSheet();
  void setPage(int page);
  void tap(const RecallTileData& record);

  Json _workflowData() const;
  QDate _selectedDate() const;
  std::string _bizStart() const;  // the business date asked for, "yyyy-MM-dd"
  OrderSearchCriteria criteria() const;

  const Json& results() const { return results_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  int page() const { return page_; }
  int pageCount() const;
  const std::optional<std::string>& selectedOrder() const { return selected_; }
  const std::vector<RecallOrderTile*>& tiles() const { return tiles_; }
  _PageBar* pageBar() const { return pageBar_; }
  QLabel* stateLabel() const { return state_; }
  void setField(const std::string& field, const std::string& value);
  const std::optional<std::string>& selectedKind() const { return kind_; }

  // For tests: the date the search starts from when none is chosen.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  void placeTiles();
  FilterPanelInputs panelInputs();

  RecallEnv env_;
  bool ascending_;
  std::string orderNumber_, server_, card_, phone_, table_;
  std::optional<QDate> date_;
  std::optional<std::string> kind_, source_, payment_;
  std::set<std::string> statuses_;
  Json results_ = Json::array();
  bool loading_ = false;
  std::optional<QString> error_;
  int page_ = 0;
  std::optional<std::string> selected_;
  std::uint64_t searchSeq_ = 0;
  bool openingDetails_ = false;  // an order is being read for its details
  bool builtCompact_ = false;

  QWidget* results_area_;
  QWidget* panel_ = nullptr;
  QWidget* fab_ = nullptr;
  QLabel* state_ = nullptr;
  std::vector<RecallOrderTile*> tiles_;
  _PageBar* pageBar_ = nullptr;
};

}  // namespace kestrio
