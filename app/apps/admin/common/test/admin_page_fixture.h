#pragma once
// An open store for the admin pages' tests and screenshots: a store context over a real
// box, the settings sync service over a remote that records its pushes, and the store
// frame with a scripted access check, hosting one page at a time.
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/admin_settings_page.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/state/store_settings_remote.h"
#include "app/theme/test_store_look.h"
#include "kestrio/json.h"

namespace kestrio {

class SettingSession;
class SettingsSyncService;
class StoreContext;
class StoreShell;

// Applies every push; keeps the pushed documents' data.
class RecordingSettingsRemote final : public StoreSettingsRemote {
 public:
  std::vector<Json> pushed;
  std::function<void()> beforePush;  // runs first in every push: a test may throw from it
  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope envelope, std::int64_t baseRev) override;
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString storeId, QString key) override;
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString storeId, QStringList keys) override;
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString storeId) override;
};

struct AdminPageFixture {
  explicit AdminPageFixture(const QString& theme = QStringLiteral("modern"));
  ~AdminPageFixture();

  // The host's context without the store's providers (the store frame only).
  AdminPageContext pageContext();
  // A page's deps over one of the store's documents, with the sync service.
  AdminPageDeps deps(SettingSession& document);
  // The document's data as a page would find it when it opens.
  void setData(SettingSession& document, Json data);
  // Shows the page in the store frame at the given size, laid out.
  void host(QWidget* page, QSize size);

  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  std::shared_ptr<RecordingSettingsRemote> remote;
  std::unique_ptr<SettingsSyncService> sync;
  TestStoreLook look;
  QWidget* frameBody = nullptr;  // owned by the shell
  std::unique_ptr<StoreShell> shell;
  bool grantAccess = true;
  bool closeAccessPad = false;  // the PIN pad closed with its ×
  QStringList asked;
  QStringList locations;
};

// Lets queued work (saves, snacks, the frame's restyle) run.
void settleAdminPage();

}  // namespace kestrio
