#pragma once
// "/orgs/<orgId>/stores": one organisation's stores by the user's role, and for its
// managers the store actions, the transfer requests both ways and the ways to the
// organisation's members and store requests.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/supabase/api_result.h"
#include "app/utils/json_row.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class PullToRefresh;
namespace supabase {
class SupabaseClient;
}
class OrgTileGrid;
class OrgTitleBar;
class StoreRepo;

struct StoresHomeNav {
  std::function<void(const QString&)> go;
  std::function<void(const QString&)> push;
  std::function<bool()> back;
};

class StoresHome : public QWidget {
  Q_OBJECT
 public:
  StoresHome(supabase::SupabaseClient& client, QString orgId, StoresHomeNav nav, QWidget* parent = nullptr);
  ~StoresHome() override;

  // The store list again; its failure's text, for the action that asked for the reload.
  QCoro::Task<std::optional<QString>> reload();
  bool loading() const { return loading_; }
  bool mayManage() const { return mayManage_; }
  QString title() const;
  OrgTileGrid* grid() const { return grid_; }
  StoreRepo& repo() { return *repo_; }

  void openMembersManager(const QString& storeId, const QString& storeName);
  QCoro::Task<void> acceptTransfer(JsonRow transfer);
  QCoro::Task<void> rejectTransfer(JsonRow transfer);
  QCoro::Task<void> cancelTransfer(JsonRow transfer);

 private:
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> loadAll();
  void reloadDetached();
  void showStores(const std::vector<JsonRow>& stores);
  void rebuildBar();
  QWidget* storeTile(const JsonRow& store);
  QWidget* transfersSection(const QString& glyph, bool incoming, const QString& title,
                            const std::vector<JsonRow>& transfers);
  QCoro::Task<void> addStoreDialog();
  QCoro::Task<void> renameStoreDialog(QString current, QString storeId);
  QCoro::Task<void> deleteStoreDialog(QString storeId, QString storeName);
  QCoro::Task<void> transferStoreDialog(QString storeId, QString storeName);
  QCoro::Task<void> afterAction(supabase::ApiResult<supabase::Done> done, QString failure, QString success);

  supabase::SupabaseClient& client_;
  std::unique_ptr<StoreRepo> repo_;
  QString orgId_;
  StoresHomeNav nav_;
  bool mayManage_ = false;
  bool loading_ = false;
  QString orgName_;
  std::vector<JsonRow> incoming_;
  std::vector<JsonRow> outgoing_;
  OrgTitleBar* bar_ = nullptr;
  QLabel* state_ = nullptr;
  QWidget* loadingIndicator_ = nullptr;  // the centred progress indicator while the stores load
  PullToRefresh* pull_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* sections_ = nullptr;
  QVBoxLayout* sectionsLayout_ = nullptr;
  QLabel* empty_ = nullptr;
  OrgTileGrid* grid_ = nullptr;
};

}  // namespace kestrio
