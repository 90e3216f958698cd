#pragma once
// The kitchen display: the station's active jobs as one tile per order in a horizontal
// row, with a status filter, two-tap item done marks and the ready, served, back and
// cancel actions. Every change goes through the station's KDS session.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "kestrio/json.h"

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace kestrio {

class KdsSessionManager;
class KdsSession;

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

  const QString& statusFilter() const { return filter_; }
  const std::optional<QString>& armedItem() const { return armed_; }

  void setStatusFilter(const QString& filter);
  QCoro::Task<> onItemTap(QString jobId, int index);
  QCoro::Task<> markAllReady(int tile);
  QCoro::Task<> markAllServed(int tile);
  QCoro::Task<> markAllPreparing(int tile);
  QCoro::Task<> confirmCancelOrder(int tile);
  void rebuild();

 private:
  enum class JobAction { ready, served, preparing, cancel };
  // The action on each job in turn (jobs without an id skipped), each call awaited.
  QCoro::Task<> runOnJobs(std::vector<Json> jobs, JobAction action);
  std::vector<Json> tileJobs(int tile) const;
  KdsSession* session() const;
  std::vector<kds::OrderGroup> visibleTiles() const;
  QWidget* buildBody();
  QWidget* buildStatusFilter(const std::vector<kds::OrderGroup>& all);
  QWidget* buildOrderTiles();
  QWidget* buildOrderTile(const kds::OrderGroup& group, int tile);
  QWidget* buildJobSection(const Json& job, int position);
  QWidget* buildItemRow(const Json& job, const Json& item, int index);
  void clearStateForOrder(const std::vector<Json>& jobs);
  QDateTime now() const;

  QString storeId_;
  Deps deps_;
  QString filter_ = QStringLiteral("preparing");
  std::optional<QString> armed_;
  QBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  int scrollX_ = 0;
};

}  // namespace kestrio
