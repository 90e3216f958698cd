#include "app/platform/supabase/supabase_client.h"

#include <qcoro/qcoronetworkreply.h>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/realtime_client.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/utils/log.h"

namespace kestrio::supabase {

SupabaseClient::SupabaseClient(SupabaseOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
  QString url = options_.url.trimmed();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  baseUrl_ = QUrl(url).toEncoded();
  QString functions = options_.functionsUrl.trimmed();
  while (functions.endsWith(QLatin1Char('/'))) functions.chop(1);
  functionsUrl_ = functions.isEmpty() ? baseUrl_ + "/functions/v1" : QUrl(functions).toEncoded();
  if (!options_.sessionStore) options_.sessionStore = std::make_shared<MemorySessionStore>();
  auth_ = std::make_unique<SupabaseAuth>(*this);
  realtime_ = std::make_unique<RealtimeClient>(*this);
  // Every new access token reaches the realtime channels before the old one runs out.
  auth_->onAuthStateChange(realtime_.get(), [this](const AuthState& state) {
    realtime_->setAuth(state.session ? state.session->accessToken : QString());
  });
}

SupabaseClient::~SupabaseClient() = default;

qint64 SupabaseClient::nowMs() const { return options_.nowMs ? options_.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

bool SupabaseClient::anonKeyIsJwt() const { return !options_.anonKey.startsWith(QLatin1String("sb_")); }

PostgrestQuery SupabaseClient::from(const QString& relation) {
  return PostgrestQuery(this, baseUrl_, options_.schema, relation);
}

PostgrestQuery SupabaseClient::rpc(const QString& function, Json args, bool readOnlyGet) {
  return PostgrestQuery::rpc(this, baseUrl_, options_.schema, function, std::move(args), readOnlyGet);
}

StorageBucket SupabaseClient::storage(const QString& bucket) { return StorageBucket(this, bucket); }

FunctionsClient SupabaseClient::functions() { return FunctionsClient(this); }

namespace {

// Bodies a backend answer may grow to once decompressed.
constexpr qint64 kDecompressedAnswerLimit = 256LL * 1024 * 1024;

// Whether a reply's error is only its HTTP status said again, as Qt reports a 4xx or 5xx
// answer; anything else (the connection closed early, a body that could not be
// decompressed) means the body is not whole.
bool errorExplainedByStatus(QNetworkReply::NetworkError error, int status) {
  if (error == QNetworkReply::NoError) return true;
  if (status < 400) return false;
  switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool tokenMayBeStale(const HttpResponse& response) {
  if (response.status != 401) return false;
  // A database refusal (an SQLSTATE such as 42501) is about rights, not the token: a
  // new token would be refused the same way.
  static const QRegularExpression sqlState(QStringLiteral("^[0-9A-Z]{5}$"));
  return !sqlState.match(restError(response).code).hasMatch();
}

QCoro::Task<ApiResult<HttpResponse>> SupabaseClient::send(HttpRequestSpec request) {
  QString anonBearer = anonKeyIsJwt() ? options_.anonKey : QString();
  if (request.auth != HttpRequestSpec::Auth::session) {
    QString bearer = request.auth == HttpRequestSpec::Auth::apiKey ? anonBearer : QString();
    ApiResult<HttpResponse> plain = co_await sendWithBearer(request, bearer);
    co_return plain;
  }

  std::optional<QString> token = co_await auth_->accessTokenForRequest();
  ApiResult<HttpResponse> response = co_await sendWithBearer(request, token.value_or(anonBearer));
  if (!token || !response.ok() || !tokenMayBeStale(response.value())) co_return response;

  // The token was refused (expired early, or revoked): renew once and try again.
  logi(QStringLiteral("Supabase"), QStringLiteral("Access token refused (401), refreshing the session"),
       restError(response.value()).code);
  ApiResult<AuthSession> refreshed = co_await auth_->refreshSession();
  if (!refreshed.ok()) co_return response;
  ApiResult<HttpResponse> retried = co_await sendWithBearer(request, refreshed->accessToken);
  co_return retried;
}

QCoro::Task<ApiResult<HttpResponse>> SupabaseClient::sendWithBearer(HttpRequestSpec request, QString bearer) {
  QNetworkRequest networkRequest(QUrl::fromEncoded(request.url, QUrl::StrictMode));
  networkRequest.setRawHeader("apikey", options_.anonKey.toUtf8());
  if (!bearer.isEmpty()) networkRequest.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  networkRequest.setRawHeader("X-Client-Info", "kestrio-supabase/1");
  for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
  auto timeout = request.timeout.count() > 0 ? request.timeout : options_.requestTimeout;
  networkRequest.setTransferTimeout(static_cast<int>(timeout.count()));
  // Qt stops a well-compressed answer past about 10 MiB; a day's report is larger than
  // that, and an answer cut short would read as fewer rows.
  networkRequest.setDecompressedSafetyCheckThreshold(kDecompressedAnswerLimit);

  QPointer<QNetworkReply> reply = request.body.isEmpty() && request.method == "GET"
                                      ? network_->get(networkRequest)
                                      : network_->sendCustomRequest(networkRequest, request.method, request.body);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) {
    if (r) r->deleteLater();
  });
  co_await qCoro(reply.data()).waitForFinished();
  if (!reply) co_return SupabaseError::make(SupabaseError::Kind::network, QStringLiteral("request abandoned"));

  QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    bool timedOut =
        reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
    co_return SupabaseError::make(timedOut ? SupabaseError::Kind::timeout : SupabaseError::Kind::network,
                                  reply->errorString());
  }
  // A status with an error the status does not explain (a cut body, a decompression that
  // stopped): the body was not read whole, so there is no answer to take.
  if (!errorExplainedByStatus(reply->error(), status.toInt()))
    co_return SupabaseError::make(SupabaseError::Kind::network,
                                  QStringLiteral("the answer could not be read whole: ") + reply->errorString(),
                                  status.toInt());
  HttpResponse response;
  response.status = status.toInt();
  for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
  response.body = reply->readAll();
  co_return response;
}

}  // namespace kestrio::supabase
