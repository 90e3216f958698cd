#pragma once
// The store's sales analytics: the item rollup of a range of dates in four tabs
// (Overview, Hourly, By Source, Details) and its export as a CSV file.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/analytics/views/rollup_read.h"

class QLabel;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace kestrio {
class MenuSession;
class SnackBarHost;
struct AppBarActions;
}  // namespace kestrio

namespace kestrio::analytics {

class ItemRollupReader;

// A category's name: "Uncategorized" for the empty id; the menu node's `name` when there
// is a menu and the name is not empty; else the id.
QString catName(const MenuSession* menu, const QString& catId);

struct AnalyticsHomeDeps {
  std::shared_ptr<ItemRollupReader> reader;  // kept by a load while it runs
  const MenuSession* menu = nullptr;           // none: category ids stand for their names
  std::shared_ptr<AppBarActions> actions;      // the language and theme toggles'
  std::function<QString(const QString&)> kindLabel;  // an order kind's label; none: the key
  std::function<QDateTime()> now;              // none: the system clock
  std::function<QString()> documentsFolder;    // none: the platform's documents folder
};

class AnalyticsHome : public QWidget {
  Q_OBJECT
 public:
  AnalyticsHome(QString storeId, AnalyticsHomeDeps deps, std::function<void()> onBack, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _pickRange();
  // Writes the rows as they are now; nothing without rows.
  void _exportCsv();

  struct Range {
    QDateTime start;
    QDateTime end;
  };
  const Range& range() const { return _range; }
  bool loading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  const RollupRows& rows() const { return _rows; }
  QTabWidget* tabs() const { return _tabCtrl; }
  QToolButton* exportButton() const { return export_; }
  QToolButton* rangeButton() const { return rangeButton_; }
  SnackBarHost* snacks() const { return snacks_; }
  // "<start>  ~  <end>", each "EEE, MM/dd" in the current locale.
  QString rangeText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showBody();
  void styleTabs();
  void refreshBar();
  QDateTime now() const;

  QString storeId_;
  AnalyticsHomeDeps deps_;
  std::function<void()> onBack_;

  // _AnalyticsHomeState
  QTabWidget* _tabCtrl = nullptr;
  Range _range;
  bool _loading = false;
  std::optional<QString> _error;
  RollupRows _rows;
  // Loads are not sequenced: only the answer to the latest one is applied.
  int loadSeq_ = 0;
  // The tab views take their colours when built: a new theme builds them again.
  bool restyleQueued_ = false;

  QStackedWidget* body_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorText_ = nullptr;
  QToolButton* rangeButton_ = nullptr;
  QToolButton* export_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio::analytics
