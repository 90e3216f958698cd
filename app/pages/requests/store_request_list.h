#pragma once
// The signed-in user's store requests: the heading "Store Requests" with its add
// button, one card per request with the actions its status and the viewer allow, and
// the request form and confirmations behind them. The landing page loads the rows and
// hands them in; after a successful change the list asks the page to reload.
#include <QWidget>
#include <memory>

#include "app/repos/store_requests/store_request_actions.h"
#include "kestrio/json.h"

class QVBoxLayout;
class QLabel;
class QToolButton;

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

class StoreRequestsRepo;

class StoreRequestList : public QWidget {
  Q_OBJECT
 public:
  // `client` must outlive the list.
  explicit StoreRequestList(supabase::SupabaseClient* client, QWidget* parent = nullptr);
  ~StoreRequestList() override;

  void setViewer(StoreRequestViewer viewer);
  // Rows of store_requests with the embedded organizations(name), in the order shown.
  void setRequests(Json rows);
  const Json& requests() const { return rows_; }
  // The consoles' pages show their own title and no add button.
  void setHeaderVisible(bool visible);
  // Text of the card shown when there is no row.
  void setEmptyText(const QString& text);

 public slots:
  // The add button "Request a Store": opens the form for a new request.
  void submitStoreRequest();

 signals:
  // A request changed on the backend: the page reloads its data.
  void reloadRequested();
  // A short message for the page's snack bar.
  void messageRequested(const QString& text);

 private:
  void rebuild();
  void editRequest(const Json& row, bool resubmit);
  void withdrawRequest(const QString& requestId);
  void reviewRequest(const QString& requestId, const QString& status);

  std::unique_ptr<StoreRequestsRepo> repo_;
  StoreRequestViewer viewer_;
  Json rows_ = Json::array();
  QString emptyText_;
  QWidget* header_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
};

}  // namespace kestrio
