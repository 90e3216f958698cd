#pragma once
// The module's start-up, up to the root view: the deployment's ".env.prod", the local
// storage, the backend client with its restored session, the build number and the
// error hooks, each step after the previous one.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "app/services/delivery/zelmora_endpoints.h"

#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AuthSessionSource;
class StationSessionAccess;

// What start-up made; it lives for the whole process.
struct StartedApp {
  std::unique_ptr<supabase::SupabaseClient> backend;
  std::unique_ptr<AuthSessionSource> auth;
  std::unique_ptr<StationSessionAccess> station;
  // The guest pages' address ("public web base") that tip and receipt links start with.
  QString publicWebBase;
  // The Zelmora platform's addresses and demo key; each empty when the deployment gives none.
  ZelmoraEndpoints zelmora;

  StartedApp();
  StartedApp(StartedApp&&) noexcept;
  StartedApp& operator=(StartedApp&&) noexcept;
  ~StartedApp();
};

enum class StartupOutcome { ready, stopped };
using StartupResult = Result<StartupOutcome, StartedApp>;

// Where the deployment's ".env.prod" is read: the file the environment variable
// KESTRIO_ENV_FILE names when it is set and not empty, else
// "<program folder>/data/.env.prod", the module's own data folder.
QString defaultEnvPath();

// Stops with "Missing env `<KEY>` in dotenv." (SUPABASE_URL tested first) before any
// backend client exists.
QCoro::Task<StartupResult> runStartup(QString envPath);

}  // namespace kestrio
