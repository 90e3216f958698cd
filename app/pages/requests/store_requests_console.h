#pragma once
// The review consoles' shared page: a title bar with the way back, the status chips
// ("Pending", "Approved", "Rejected", "All"), the requests as cards with Approve and
// Reject on the pending ones, and the page's short messages.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "kestrio/json.h"

class QLabel;
class QPushButton;

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

class ConsoleListArea;
class ConsoleTitleBar;
class StoreRequestsRepo;

// The status a card shows: the row's, "pending" when it has none.
QString storeRequestShownStatus(const Json& row);
// The status chip's colour: green approved, red rejected, orange for anything else.
QString storeRequestStatusColor(const QString& status);
// The empty list's text: "No <filter> requests", "No requests" for "all".
QString storeRequestsEmptyText(const QString& filter);

class StoreRequestsConsole : public QWidget {
  Q_OBJECT
 public:
  // `orgId` empty: every organisation's requests, reviewed through the platform's
  // procedure, for super administrators only.
  StoreRequestsConsole(supabase::SupabaseClient* client, QString title, QString subtitle, QString orgId,
                       std::function<void()> back, QWidget* parent = nullptr);
  ~StoreRequestsConsole() override;

  QString statusFilter() const { return filter_; }
  // A chip tap: the filter, then a reload, the selected chip included.
  void setStatusFilter(const QString& status);
  const Json& requests() const { return rows_; }
  ConsoleListArea* listArea() const { return list_; }
  ConsoleTitleBar* titleBar() const { return bar_; }
  // Loads started so far (for tests).
  int loadCount() const { return loads_; }

 public slots:
  void reload();
  // Asks, then reviews; `status` "approved" or "rejected".
  void reviewRequest(const QString& requestId, const QString& status);

 signals:
  void loaded();

 private:
  QCoro::Task<void> fetchRequests(int load);
  QCoro::Task<void> runReview(QString requestId, QString status);
  QWidget* requestCard(const Json& row);
  void showRequests();

  std::unique_ptr<StoreRequestsRepo> repo_;
  QString orgId_;
  std::function<void()> back_;
  QString filter_ = QStringLiteral("pending");
  Json rows_ = Json::array();
  ConsoleTitleBar* bar_ = nullptr;
  std::vector<QPushButton*> chips_;
  QLabel* denied_ = nullptr;
  QWidget* content_ = nullptr;
  ConsoleListArea* list_ = nullptr;
  int loads_ = 0;
};

// "/admin/store-requests": every store request, for super administrators.
class StoreRequestsPage : public StoreRequestsConsole {
  Q_OBJECT
 public:
  StoreRequestsPage(supabase::SupabaseClient* client, std::function<void()> back, QWidget* parent = nullptr);
};

// "/orgs/<orgId>/store-requests": one organisation's requests; the title is the
// organisation's name, or "Organization" without one, over "Store Requests".
class OrgStoreRequestsPage : public StoreRequestsConsole {
  Q_OBJECT
 public:
  OrgStoreRequestsPage(supabase::SupabaseClient* client, QString orgId, std::optional<QString> orgName,
                       std::function<void()> back, QWidget* parent = nullptr);
};

}  // namespace kestrio
