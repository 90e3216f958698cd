#include "app/shell/startup.h"

#include <QCoreApplication>
#include <QDir>

#include "app/guards/secure_station_session.h"
#include "app/guards/supabase_auth_source.h"
#include "app/platform/build_number.h"
#include "app/platform/secure_storage.h"
#include "app/platform/storage_paths.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/dotenv.h"
#include "app/shell/error_hooks.h"
#include "app/shell/secure_session_store.h"
#include "app/utils/log.h"

namespace kestrio {

StartedApp::StartedApp() = default;
StartedApp::StartedApp(StartedApp&&) noexcept = default;
StartedApp& StartedApp::operator=(StartedApp&&) noexcept = default;
StartedApp::~StartedApp() = default;

QString defaultEnvPath() {
  const QString chosen = qEnvironmentVariable("KESTRIO_ENV_FILE");
  if (!chosen.isEmpty()) return chosen;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/.env.prod"));
}

QCoro::Task<StartupResult> runStartup(QString envPath) {
  const QString tag = QStringLiteral("Main");
  const DotEnv env = DotEnv::loadFile(envPath);

  // Boxes open on first use in the documents folder itself, no sub-folder.
  logi(tag, QStringLiteral("Local boxes in"), documentsFolder());

  const EnvResult url = env.env(QStringLiteral("SUPABASE_URL"));
  if (!url) {
    loge(tag, QString::fromStdString(url.message()), envPath);
    co_return StartupResult::failure(StartupOutcome::stopped, url.message());
  }
  const EnvResult anonKey = env.env(QStringLiteral("SUPABASE_ANON_KEY"));
  if (!anonKey) {
    loge(tag, QString::fromStdString(anonKey.message()), envPath);
    co_return StartupResult::failure(StartupOutcome::stopped, anonKey.message());
  }

  StartedApp app;
  supabase::SupabaseOptions options;
  options.url = url.value();
  options.anonKey = anonKey.value();
  // Optional: the functions' own server beside a hosted project.
  if (const EnvResult functions = env.env(QStringLiteral("SUPABASE_FUNCTIONS_URL"))) options.functionsUrl = functions.value();
  options.pkceFlow = true;
  options.autoRefreshToken = true;
  options.sessionStore = std::make_shared<SecureSessionStore>(secureStorage());
  app.backend = std::make_unique<supabase::SupabaseClient>(options);
  // A session kept from the last run is back before the first route is decided.
  co_await app.backend->auth().initialize();
  app.auth = std::make_unique<SupabaseAuthSource>(app.backend->auth());
  app.station = std::make_unique<SecureStationSession>(secureStorage());
  // Optional: without it tip and receipt links are left without their host.
  if (const EnvResult base = env.env(QStringLiteral("PUBLIC_WEB_BASE"))) app.publicWebBase = base.value();
  // Optional too: without the Zelmora addresses the station takes no Zelmora orders.
  const std::pair<const char*, QString*> zelmora[] = {{"ZELMORA_API_BASE", &app.zelmora.apiBase},
                                                      {"ZELMORA_POS_BASE", &app.zelmora.gatewayBase},
                                                      {"ZELMORA_FEED_BASE", &app.zelmora.feedBase},
                                                      {"ZELMORA_DEMO_KEY", &app.zelmora.demoKey}};
  for (const auto& [key, field] : zelmora) {
    if (const EnvResult value = env.env(QLatin1String(key))) *field = value.value();
  }

  readAppBuildNumber();
  installErrorHooks();
  co_return StartupResult::success(StartupOutcome::ready, std::move(app));
}

}  // namespace kestrio
