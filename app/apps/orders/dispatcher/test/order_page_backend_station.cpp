/*
 * Takes a store from sign-in to its open stage on the shared test harness, blocking the test until
 * each step is done. open() stops at the first step that fails and returns its text; an empty
 * string means success. What it builds is kept in Parts, which the store boundary refers to and
 * which therefore has to outlive it. The accessors for the session rely on open() having run.
 */
#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"

#include <QCoreApplication>
#include <QLabel>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_test_support.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_backend.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/store/store_parts_factory.h"
#include "backend/harness/backend_harness.h"

namespace kestrio::testing {

// Declaration order matters: members go in reverse, so the store parts and the backend are gone
// before the client they were built from.
struct OrderPageBackendStation::Parts {
  TempStore files;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreBackend> backend;
  std::unique_ptr<SupabaseStoreParts> parts;
};

OrderPageBackendStation::OrderPageBackendStation() : parts_(std::make_unique<Parts>()) {}

OrderPageBackendStation::~OrderPageBackendStation() {
  // The boundary goes first, and the deletions it may have posted are run here, while the parts
  // its session refers to still exist.
  boundary_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Json OrderPageBackendStation::query(const QString& sql, const QStringList& params) {
  return backend::BackendHarness::shared().query(sql, params);
}

QString OrderPageBackendStation::open(const Json& menuData, const Json& workflowData) {
  backend::BackendHarness& harness = backend::BackendHarness::shared();
  if (!harness.ok()) return harness.error();
  events_test::Member member = events_test::signIn("orderpage");
  if (member.userId.isEmpty()) return QStringLiteral("sign-in failed");
  storeId_ = events_test::createStore({&member});
  if (storeId_.isEmpty()) return QStringLiteral("no store");
  parts_->client = std::move(member.client);
  parts_->backend = makeSupabaseStoreBackend(*parts_->client);
  parts_->parts = std::make_unique<SupabaseStoreParts>(*parts_->client, systemClock(), qtTimers());
  StoreSession::Deps deps{*parts_->parts, *parts_->backend, systemClock(), qtTimers(), nullptr, {}};
  boundary_ = std::make_unique<StoreBoundary>(
      storeId_, deps, [](StoreProviders&, QWidget* parent) -> QWidget* { return new QLabel("shell", parent); },
      StoreBoundary::Navigation{[] { return QString(); }, [](const QString&) {}}, nullptr, nullptr);
  // Failure ends the wait as well as success, so a store that cannot open is reported without
  // sitting out the whole limit.
  supabase::testing::waitUntil(
      [&] {
        return boundary_->session()->stage() == StoreSession::Stage::open ||
               boundary_->session()->stage() == StoreSession::Stage::failed;
      },
      60000);
  StoreSession& s = *boundary_->session();
  if (s.stage() != StoreSession::Stage::open) return s.errorText();
  SettingsDocuments& docs = s.context()->documents();
  for (auto [doc, data] : {std::pair<SettingSession*, const Json*>{&docs.menu(), &menuData},
                           std::pair<SettingSession*, const Json*>{&docs.workflow(), &workflowData}}) {
    // Each top-level key is set by itself and the document is saved once after the last: {"a": 1,
    // "b": 2} makes two edits and one save.
    for (const auto& [key, value] : data->items()) doc->set_curr({"data", key}, value);
    if (!awaitTask(doc->save()).ok()) return QStringLiteral("settings save failed");
  }
  return {};
}

QString OrderPageBackendStation::setData(const std::string& document, const std::string& key, const Json& value) {
  SettingSession* doc = session().context()->session(document);
  if (!doc) return QStringLiteral("no document ") + QString::fromStdString(document);
  doc->set_curr({"data", key}, value);
  return awaitTask(doc->save()).ok() ? QString() : QStringLiteral("settings save failed");
}

// Dereferences the boundary, so it may be called only after open() has created it.
StoreSession& OrderPageBackendStation::session() const { return *boundary_->session(); }

}  // namespace kestrio::testing
