/*
 * Builds a working store around a temporary box file and a fake backend, then puts a store frame
 * on top so an admin page can run in it. Edits saved through the sync service end in a remote that
 * records the pushed data and reports an empty store on reads. Tests steer the access check
 * through two flags and read back the asked keys and visited locations. The parts hold raw
 * pointers to one another, so build and teardown order matter.
 */
#include "app/apps/admin/common/test/admin_page_fixture.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {

QCoro::Task<RemoteResult<PushAnswer>> RecordingSettingsRemote::push(SettingEnvelope envelope, std::int64_t baseRev) {
  // The hook runs before recording, so a push that throws here leaves no entry in pushed.
  if (beforePush) beforePush();
  pushed.push_back(envelope.data);
  // The new revision is one above the base: a push over revision 4 answers 5.
  co_return RemoteResult<PushAnswer>::success(RemoteOutcome::ok, PushAnswer{true, baseRev + 1});
}

QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> RecordingSettingsRemote::fetch(QString, QString) {
  // Success with no value means the document does not exist remotely, which differs from a failed
  // read.
  co_return RemoteResult<std::optional<SettingEnvelope>>::success(RemoteOutcome::ok, std::nullopt);
}

QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> RecordingSettingsRemote::fetchMany(QString, QStringList) {
  co_return RemoteResult<std::vector<SettingEnvelope>>::success(RemoteOutcome::ok, std::vector<SettingEnvelope>());
}

QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> RecordingSettingsRemote::fetchAllVersions(QString) {
  co_return RemoteResult<std::map<std::string, std::int64_t>>::success(RemoteOutcome::ok,
                                                                       std::map<std::string, std::int64_t>());
}

void settleAdminPage() {
  // Repeated passes let handlers queue further work that still runs before the return.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

AdminPageFixture::AdminPageFixture(const QString& theme) : look(theme) {
  auto box = LocalBox::openFile(dir.filePath("store_s1.db"), "store_s1");
  // The row must be in place before load() runs against this backend.
  backend.storeRow = Json{{"id", "s1"}, {"name", "Noodle Bar"}};
  context = std::make_unique<StoreContext>(box, "s1", backend);
  (void)awaitTask(context->load());
  remote = std::make_shared<RecordingSettingsRemote>();
  sync = std::make_unique<SettingsSyncService>("s1", context->documents(), remote, nullptr);
  context->documents().setSyncService(sync.get());
  StoreShellInputs inputs;
  inputs.storeId = "s1";
  inputs.look = &look;
  inputs.askAccess = [this](QString key) -> QCoro::Task<StoreAccessVerdict> {
    asked << key;
    // The key is already noted, whatever the verdict; a closed pad wins over grantAccess.
    if (closeAccessPad) co_return StoreAccessVerdict::closed;
    co_return grantAccess ? StoreAccessVerdict::granted : StoreAccessVerdict::refused;
  };
  frameBody = new QWidget;
  auto* layout = new QVBoxLayout(frameBody);
  layout->setContentsMargins(0, 0, 0, 0);
  shell = std::make_unique<StoreShell>(inputs, frameBody);
}

AdminPageFixture::~AdminPageFixture() {
  // The shell goes first, taking frameBody and the hosted page with it while the context still
  // exists. The documents then drop their pointer to sync, because members die in reverse order
  // and sync would go before context.
  shell.reset();
  context->documents().setSyncService(nullptr);
}

AdminPageContext AdminPageFixture::pageContext() {
  AdminPageContext c;
  c.shell = shell.get();
  c.storeId = "s1";
  c.go = [this](const QString& location) { locations << location; };
  c.context = context.get();
  return c;
}

AdminPageDeps AdminPageFixture::deps(SettingSession& document) {
  AdminPageDeps d = adminPageDeps(pageContext(), &document);
  d.sync = sync.get();
  return d;
}

void AdminPageFixture::setData(SettingSession& document, Json data) {
  (void)awaitTask(document.set_curr_and_save({"data"}, std::move(data)));
}

void AdminPageFixture::host(QWidget* page, QSize size) {
  frameBody->layout()->addWidget(page);
  shell->resize(size);
  shell->show();
  settleAdminPage();
}

}  // namespace kestrio
