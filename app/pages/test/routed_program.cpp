/*
 * Builds a whole running program on a temporary storage root: a client of the shared test gateway,
 * the services over it, the router and a shown window. The constructor works from the bottom up,
 * since later parts are handed references or raw pointers to earlier ones, and the destructor
 * takes the frame and the router down by hand before the members go. Store openings pass through a
 * wrapper that notes the id and then calls the real factory.
 */
#include "app/pages/test/routed_program.h"

#include <QCoreApplication>

#include "app/guards/supabase_auth_source.h"
#include "app/pages/store_boundary_factory.h"
#include "app/platform/storage_paths.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/shell/app_frame.h"
#include "app/platform/secure_storage.h"
#include "app/state/store/clock.h"
#include "app/state/store/station_session_service.h"
#include "app/state/store/store_backend.h"
#include "app/store/store_parts_factory.h"
#include "backend/harness/backend_harness.h"

namespace kestrio::testing {

RoutedProgram::RoutedProgram() {
  useStorageRoot(dir.path());
  backend::BackendHarness& harness = backend::BackendHarness::shared();
  supabase::SupabaseOptions options;
  options.url = harness.url();
  options.functionsUrl = harness.functionsUrl();
  options.anonKey = harness.anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  client = std::make_unique<supabase::SupabaseClient>(options);
  // Blocks until the client has settled its sign-in state, so what is built below does not start
  // halfway through it.
  QCoro::waitFor(client->auth().initialize());
  auth = std::make_unique<SupabaseAuthSource>(client->auth());
  services.auth = auth.get();
  services.station = &station;
  services.backend = client.get();
  storeBackend = makeSupabaseStoreBackend(*client);
  parts = std::make_unique<SupabaseStoreParts>(*client, systemClock(), qtTimers());
  lastStore = std::make_unique<StationSessionService>(secureStorage());
  otp = std::make_unique<SupabaseOneTimeCodeClient>(*client);
  services.otp = otp.get();
  router = createRouter(services);
  // The two location lambdas below copy this plain pointer, so they may run only while `router`
  // still holds the object.
  Router* r = router.get();
  StoreBoundaryFactory real =
      makeStoreBoundaryFactory(StoreBoundaryWiring{*parts,
                                                   *storeBackend,
                                                   systemClock(),
                                                   qtTimers(),
                                                   lastStore.get(),
                                                   nullptr,
                                                   nullptr,
                                                   {},
                                                   [r] { return r->location(); },
                                                   [r](const QString& location) { r->go(location); }});
  // `real` is captured by copy and outlives the constructor; `this` is captured too, so the
  // wrapper must not be called once this object is gone.
  services.storeBoundary = [this, real](const QString& storeId, StoreShellBuilder buildShell) {
    opened << storeId;
    return real(storeId, std::move(buildShell));
  };
  auto* outlet = new RouterOutlet;
  frame = std::make_unique<AppFrame>(window, outlet);
  router->attach(outlet);
  frame->resize(1024, 768);
  frame->show();
}

RoutedProgram::~RoutedProgram() {
  // Pages go before the router and the services they refer to.
  frame.reset();
  router.reset();
  // Runs the deletions queued with deleteLater() now, while the client, the services and the
  // storage root still exist; the members are destroyed only after this body.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  useStorageRoot({});
}

}  // namespace kestrio::testing
