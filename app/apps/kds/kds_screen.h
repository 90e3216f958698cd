#pragma once
// The kitchen display: the station's active jobs as one tile per order in a horizontal
// row, with a status filter, two-tap item done marks and the ready, served, back and
// cancel actions. Every change goes through the station's KDS session. A change updates
// the tiles in place, one per order, and a tile's content is built as it scrolls into view.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "kestrio/json.h"

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QScrollArea;

namespace kestrio {

class AppBar;
class KdsSessionManager;
class KdsSession;
class KdsOrderTile;

namespace kds {
struct OrderGroup;
}

class KdsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    KdsSessionManager* manager = nullptr;  // none: "KDS not available"
    std::function<QString()> stationId;
    QString label = QStringLiteral("KDS");
    std::function<void()> exit;
    std::function<QDateTime()> now;  // none: the system clock
    // Confirms a cancel of n jobs of order #seq; none: a dialog asks.
    std::function<bool(const QString& seq, int jobs)> confirmCancel;
  };

  KdsScreen(QString storeId, Deps deps, QWidget* parent = nullptr);
  ~KdsScreen() override;

  const QString& statusFilter() const { return filter_; }
  const std::optional<QString>& armedItem() const { return armed_; }

  void setStatusFilter(const QString& filter);
  QCoro::Task<> onItemTap(QString jobId, int index);
  QCoro::Task<> markAllReady(int tile);
  QCoro::Task<> markAllServed(int tile);
  QCoro::Task<> markAllPreparing(int tile);
  QCoro::Task<> confirmCancelOrder(int tile);
  // Brings the screen up to the session's jobs: tiles of orders that stayed are updated
  // in place, the others made or removed.
  void rebuild();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class KdsOrderTile;
  enum class JobAction { ready, served, preparing, cancel };
  enum class BodyState { unavailable, notEnabled, loading, failed, empty, tiles };
  // The action on each job in turn (jobs without an id skipped), each call awaited.
  QCoro::Task<> runOnJobs(std::vector<Json> jobs, JobAction action);
  std::vector<Json> tileJobs(int tile) const;
  // The tile's position among the visible ones, -1 when it is no longer shown.
  int tileIndex(const QString& orderKey) const;
  KdsSession* session() const;
  std::vector<kds::OrderGroup> visibleTiles() const;
  void updateBar();
  void updateFilter(const std::vector<kds::OrderGroup>& all);
  void showState(BodyState state);
  QWidget* buildStateBody(BodyState state);
  QWidget* buildStatusFilter();
  QScrollArea* buildTileRow();
  void updateTiles(std::vector<kds::OrderGroup> tiles);
  // Builds the content of every tile that is in view or next to it.
  void buildTilesInView();
  QWidget* buildJobSection(const Json& job, int position);
  QWidget* buildItemRow(const Json& job, const Json& item, int index);
  void clearStateForOrder(const std::vector<Json>& jobs);
  QDateTime now() const;

  QString storeId_;
  Deps deps_;
  QString filter_ = QStringLiteral("preparing");
  std::optional<QString> armed_;
  QBoxLayout* root_ = nullptr;
  AppBar* bar_ = nullptr;
  QString barTitle_;
  bool barHasRefresh_ = false;
  QWidget* body_ = nullptr;
  QWidget* filterBar_ = nullptr;
  QLabel* orderCount_ = nullptr;
  std::map<QString, QPushButton*> chips_;
  QWidget* stateBody_ = nullptr;
  BodyState state_ = BodyState::unavailable;
  QScrollArea* tileArea_ = nullptr;
  QHBoxLayout* tileRow_ = nullptr;
  // One tile per order key, in the order they stand in the row.
  std::map<QString, KdsOrderTile*> tiles_;
  std::vector<KdsOrderTile*> order_;
};

}  // namespace kestrio
