/*
 * Declares a page that is given its store, server, date and filter once and keeps them for life. A
 * load turns the rows it reads into tiles or leaves an error text, and the accessors let callers
 * follow that state. What the page needs from outside comes in through the deps struct.
 */
#pragma once
// One server's voided or still-open orders of one business date as order tiles, for
// looking only: a tile does nothing when tapped.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/timecard/my_report/my_report_content.h"
#include "app/apps/timecard/my_report/my_report_reads.h"
#include "app/l10n/app_localizations.h"

class QGridLayout;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
struct AppBarActions;

struct MyOrdersListPageDeps {
  // May be empty: the page then shows "No backend".
  MyFactsRead readFacts;
  // May be empty: the back button then does nothing.
  std::function<void()> back;
  std::shared_ptr<AppBarActions> actions;
  std::optional<l10n::AppLocalizations> l10n;  // the kind labels; none: as stored
};

class MyOrdersListPage : public QWidget {
  Q_OBJECT
 public:
  MyOrdersListPage(QString storeId, QString serverId, QString serverName, QDate date, MyOrdersListFilter filter,
                   MyOrdersListPageDeps deps, QWidget* parent = nullptr);
  ~MyOrdersListPage() override;

  // Clears the last error, reads again and redraws; it stops quietly if the page goes during the
  // read.
  QCoro::Task<> _load();
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  const std::vector<RecallTileData>& tiles() const { return tiles_; }
  int columns() const { return columns_; }
  AppBar* appBar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  QString storeId_;
  QString serverId_;
  QString serverName_;
  QDate date_;
  MyOrdersListFilter filter_;
  MyOrdersListPageDeps deps_;
  bool loading_ = false;
  QString error_;
  std::vector<RecallTileData> tiles_;
  // At least 1, because rebuild() divides by it.
  int columns_ = 1;
  AppBar* bar_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  // Replaced on each rebuild(), so a pointer to it or its children must not be kept.
  QWidget* body_ = nullptr;
};

}  // namespace kestrio
