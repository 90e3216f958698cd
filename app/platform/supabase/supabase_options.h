#pragma once
// How a client reaches its project: address, anonymous key, schema, and the few knobs
// tests and the start-up set.
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/platform/supabase/api_result.h"

namespace kestrio::supabase {

class AuthSessionStore;

struct RealtimeOptions {
  std::chrono::milliseconds heartbeatInterval{25000};
  std::chrono::milliseconds joinTimeout{10000};
  // Waits before the socket is opened again (and a failed channel joined again), by
  // attempt; the last one repeats.
  std::vector<std::chrono::milliseconds> reconnectAfter{
      std::chrono::milliseconds(1000), std::chrono::milliseconds(2000), std::chrono::milliseconds(5000),
      std::chrono::milliseconds(10000)};
};

struct SupabaseOptions {
  QString url;      // "https://<ref>.supabase.co" or the local gateway
  QString anonKey;  // legacy JWT anon key or "sb_publishable_..."
  // Where the project's functions are served; "<url>/functions/v1" when empty. A
  // deployment beside a hosted project runs the program's own functions elsewhere.
  QString functionsUrl;
  QString schema = QStringLiteral("app_public");
  bool pkceFlow = true;
  bool autoRefreshToken = true;
  std::chrono::milliseconds requestTimeout{30000};
  // Where the session survives restarts; memory only when not set.
  std::shared_ptr<AuthSessionStore> sessionStore;
  // Wall clock in milliseconds; the system clock when not set.
  std::function<qint64()> nowMs;
  RealtimeOptions realtime;

  // From the loaded ".env.prod" values: SUPABASE_URL then SUPABASE_ANON_KEY, each
  // present and not empty, else "Missing env `<KEY>` in dotenv."; SUPABASE_FUNCTIONS_URL
  // when set.
  static ApiResult<SupabaseOptions> fromEnv(const QHash<QString, QString>& env);
};

}  // namespace kestrio::supabase
