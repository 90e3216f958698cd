#pragma once
// The review consoles' shared page: a title bar with the way back, the status filter
// ("pending", "approved", "rejected", "all"), the requests as cards with Approve and
// Reject on the pending ones, and a line for short messages.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "kestrio/json.h"

class QComboBox;
class QLabel;
class QTimer;

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

class AppBar;
class StoreRequestList;
class StoreRequestsRepo;

class StoreRequestsConsole : public QWidget {
  Q_OBJECT
 public:
  // `orgId` empty: every request the user may see, reviewed as a super administrator.
  StoreRequestsConsole(supabase::SupabaseClient* client, QString title, QString orgId, std::function<void()> back,
                       QWidget* parent = nullptr);
  ~StoreRequestsConsole() override;

  QString statusFilter() const;
  void setStatusFilter(const QString& status);
  StoreRequestList* list() const { return list_; }
  QString message() const;

 public slots:
  void reload();

 private:
  QCoro::Task<void> load();
  void applyFilter();
  void showMessage(const QString& text);

  std::unique_ptr<StoreRequestsRepo> repo_;
  QString orgId_;
  std::function<void()> back_;
  Json rows_ = Json::array();
  QComboBox* filter_ = nullptr;
  QLabel* denied_ = nullptr;
  QWidget* content_ = nullptr;
  StoreRequestList* list_ = nullptr;
  QLabel* message_ = nullptr;
  QTimer* messageTimer_ = nullptr;
};

// "/admin/store-requests": every store request, for super administrators.
class StoreRequestsPage : public StoreRequestsConsole {
  Q_OBJECT
 public:
  StoreRequestsPage(supabase::SupabaseClient* client, std::function<void()> back, QWidget* parent = nullptr);
};

// "/orgs/<orgId>/store-requests": one organisation's requests; the title is the
// organisation's name, or "Organization" without one.
class OrgStoreRequestsPage : public StoreRequestsConsole {
  Q_OBJECT
 public:
  OrgStoreRequestsPage(supabase::SupabaseClient* client, QString orgId, std::optional<QString> orgName,
                       std::function<void()> back, QWidget* parent = nullptr);
};

}  // namespace kestrio
