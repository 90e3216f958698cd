#pragma once
// The module's one way to the backend: auth, tables and procedures, realtime,
// storage and functions over one network manager. Lives as long as the process.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <memory>

#include "app/platform/supabase/api_result.h"
#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/http_types.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/storage_bucket.h"
#include "app/platform/supabase/supabase_options.h"

class QNetworkAccessManager;

namespace kestrio::supabase {

class SupabaseAuth;
class RealtimeClient;

// A 401 that a refreshed token could cure (an expired or revoked token, not missing rights).
bool tokenMayBeStale(const HttpResponse& response);

class SupabaseClient : public QObject {
  Q_OBJECT
 public:
  explicit SupabaseClient(SupabaseOptions options, QObject* parent = nullptr);
  ~SupabaseClient() override;

  const SupabaseOptions& options() const { return options_; }
  // The project address without a trailing "/", percent-encoded.
  const QByteArray& baseUrl() const { return baseUrl_; }
  // The functions' address without a trailing "/", percent-encoded.
  const QByteArray& functionsUrl() const { return functionsUrl_; }
  qint64 nowMs() const;

  SupabaseAuth& auth() { return *auth_; }
  RealtimeClient& realtime() { return *realtime_; }

  PostgrestQuery from(const QString& relation);
  // Named arguments {"p_store_id": ...}; `readOnlyGet` calls a stable function with GET.
  PostgrestQuery rpc(const QString& function, Json args = Json::object(), bool readOnlyGet = false);
  StorageBucket storage(const QString& bucket);
  FunctionsClient functions();

  // Sends with the session's bearer (renewed when due); on a 401 the session is
  // refreshed once and the request sent again. HTTP errors come back as responses.
  QCoro::Task<ApiResult<HttpResponse>> send(HttpRequestSpec request);
  // Sends with exactly this bearer (empty: none).
  QCoro::Task<ApiResult<HttpResponse>> sendWithBearer(HttpRequestSpec request, QString bearer);

  // The anon key may be sent as a bearer only when it is a JWT (legacy keys).
  bool anonKeyIsJwt() const;

 private:
  SupabaseOptions options_;
  QByteArray baseUrl_;
  QByteArray functionsUrl_;
  QNetworkAccessManager* network_;
  std::unique_ptr<SupabaseAuth> auth_;
  std::unique_ptr<RealtimeClient> realtime_;
};

}  // namespace kestrio::supabase
