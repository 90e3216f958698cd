/*
 * Keeps one user session in memory and in the session store, and turns sign-in, renewal and
 * sign-out into requests under /auth/v1. A session won by a code, a link or a renewal passes
 * through takeSessionFrom into setSession, which stores it, arms the timer and announces it;
 * removeSession undoes this. The timer and the callers share one renewal through refreshSession.
 * There are no locks, but session_ can change or vanish during a co_await, so code that still
 * needs it afterwards tests it again. Listeners get no replay of the last state until initialize
 * has restored the session.
 */
#include "app/platform/supabase/supabase_auth.h"

#include <qcoro/qcorosignal.h>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/pkce.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/url_encoding.h"
#include "app/utils/log.h"

namespace kestrio::supabase {
namespace {

const QString kTag = QStringLiteral("SupabaseAuth");
const QString kSessionKey = QStringLiteral("session");
const QString kVerifierKey = QStringLiteral("code-verifier");
// The wait before another try when a renewal failed but the session was kept.
constexpr qint64 kRetryDelayMs = 10000;

std::string str(const QString& text) { return text.toStdString(); }

}  // namespace

const char* authChangeEventName(AuthChangeEvent event) {
  switch (event) {
    case AuthChangeEvent::initialSession:
      return "INITIAL_SESSION";
    case AuthChangeEvent::signedIn:
      return "SIGNED_IN";
    case AuthChangeEvent::signedOut:
      return "SIGNED_OUT";
    case AuthChangeEvent::tokenRefreshed:
      return "TOKEN_REFRESHED";
    case AuthChangeEvent::userUpdated:
      return "USER_UPDATED";
  }
  return "UNKNOWN";
}

SupabaseAuth::SupabaseAuth(SupabaseClient& client) : client_(client) {
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, &SupabaseAuth::onRefreshTimer);
}

SupabaseAuth::~SupabaseAuth() = default;

qint64 SupabaseAuth::nowSecs() const { return client_.nowMs() / 1000; }

// A null body means no body and no Content-Type header, as for logout and user. An empty JSON
// object is not null and is sent as {}.
HttpRequestSpec SupabaseAuth::authRequest(const QByteArray& method, const QByteArray& pathAndQuery,
                                          const Json& body) const {
  HttpRequestSpec request;
  request.method = method;
  request.url = client_.baseUrl() + "/auth/v1/" + pathAndQuery;
  request.auth = HttpRequestSpec::Auth::apiKey;
  addHeader(request.headers, "X-Supabase-Api-Version", "2024-01-01");
  if (!body.is_null()) {
    addHeader(request.headers, "Content-Type", "application/json");
    request.body = QByteArray::fromStdString(body.dump());
  }
  return request;
}

QCoro::Task<ApiResult<HttpResponse>> SupabaseAuth::post(QByteArray pathAndQuery, Json body) {
  ApiResult<HttpResponse> response = co_await client_.send(authRequest("POST", pathAndQuery, body));
  co_return response;
}

// A renewal made here announces its own event first, tokenRefreshed or signedOut, and
// initialSession follows with whatever session is left. With nothing stored, or an unreadable
// entry, initialSession is announced without a session.
QCoro::Task<void> SupabaseAuth::initialize() {
  std::optional<QByteArray> stored = co_await client_.options().sessionStore->load(kSessionKey);
  if (stored) {
    Json json = Json::parse(stored->constData(), stored->constData() + stored->size(), nullptr, false);
    std::optional<AuthSession> session = AuthSession::fromJson(json, nowSecs());
    if (session) {
      session_ = std::move(session);
      if (client_.options().autoRefreshToken && sessionNeedsRefresh(*session_, nowSecs())) {
        ApiResult<AuthSession> refreshed = co_await refreshSession();
        // A refused refresh token has already emptied session_ through removeSession, and then
        // there is nothing left to retry.
        if (!refreshed.ok() && session_) scheduleRefresh(kRetryDelayMs);
      } else {
        scheduleRefresh(refreshDueInMs(*session_, client_.nowMs()));
      }
    } else {
      logw(kTag, QStringLiteral("Stored session unreadable, discarded"));
      co_await client_.options().sessionStore->clear(kSessionKey);
    }
  }
  // Set before the announcement, so a listener that calls isInitialized or registers another
  // listener while handling it already finds the object ready.
  initialized_ = true;
  announce(AuthChangeEvent::initialSession);
}

QCoro::Task<ApiResult<Done>> SupabaseAuth::signInWithOtpEmail(QString email, bool createUser, Json data,
                                                              QString redirectTo) {
  Json body = Json::object();
  body["email"] = str(email);
  body["create_user"] = createUser;
  body["data"] = data.is_object() ? data : Json::object();
  if (client_.options().pkceFlow) {
    QByteArray verifier = generateCodeVerifier();
    // The verifier is kept here and only its hash is sent; exchangeCodeForSession needs the
    // verifier later, perhaps after a restart. There is one key for it, so a second request
    // replaces the first verifier and an earlier link can no longer be exchanged.
    co_await client_.options().sessionStore->save(kVerifierKey, verifier);
    body["code_challenge"] = codeChallengeS256(verifier).toStdString();
    body["code_challenge_method"] = "s256";
  }
  QByteArray path = "otp";
  if (!redirectTo.isEmpty()) path += "?redirect_to=" + encodeQueryComponent(redirectTo);
  ApiResult<HttpResponse> response = co_await post(path, body);
  if (!response.ok()) co_return response.error();
  if (!response->isSuccess()) co_return authError(response.value());
  co_return Done{};
}

QCoro::Task<ApiResult<Done>> SupabaseAuth::signInWithOtpPhone(QString phone, bool createUser, Json data,
                                                              QString channel) {
  Json body = Json::object();
  body["phone"] = str(phone);
  body["create_user"] = createUser;
  body["data"] = data.is_object() ? data : Json::object();
  body["channel"] = str(channel);
  ApiResult<HttpResponse> response = co_await post("otp", body);
  if (!response.ok()) co_return response.error();
  if (!response->isSuccess()) co_return authError(response.value());
  co_return Done{};
}

QCoro::Task<ApiResult<AuthSession>> SupabaseAuth::verifyOtp(QString type, QString emailOrPhone, QString token) {
  // The type decides which key carries the address: "sms" and "phone_change" send it as phone, any
  // other type as email.
  bool byPhone = type == QLatin1String("sms") || type == QLatin1String("phone_change");
  Json body = Json::object();
  body["type"] = str(type);
  body[byPhone ? "phone" : "email"] = str(emailOrPhone);
  body["token"] = str(token);
  ApiResult<HttpResponse> response = co_await post("verify", body);
  ApiResult<AuthSession> session = co_await takeSessionFrom(std::move(response), AuthChangeEvent::signedIn);
  // The code has done the work of the link, so the verifier is dropped. After a failed attempt it
  // stays, and the link can still be used.
  if (session.ok()) co_await client_.options().sessionStore->clear(kVerifierKey);
  co_return session;
}

QCoro::Task<ApiResult<AuthSession>> SupabaseAuth::exchangeCodeForSession(QString authCode) {
  std::optional<QByteArray> verifier = co_await client_.options().sessionStore->load(kVerifierKey);
  if (!verifier) {
    co_return SupabaseError::make(SupabaseError::Kind::invalidRequest,
                                  QStringLiteral("no code verifier kept for this sign-in"));
  }
  Json body = Json::object();
  body["auth_code"] = str(authCode);
  body["code_verifier"] = verifier->toStdString();
  ApiResult<HttpResponse> response = co_await post("token?grant_type=pkce", body);
  ApiResult<AuthSession> session = co_await takeSessionFrom(std::move(response), AuthChangeEvent::signedIn);
  if (session.ok()) co_await client_.options().sessionStore->clear(kVerifierKey);
  co_return session;
}

// Shared end of verifyOtp, exchangeCodeForSession and runRefresh. When it returns a session, that
// session is already in session_ and announced; on an error nothing has changed here.
QCoro::Task<ApiResult<AuthSession>> SupabaseAuth::takeSessionFrom(ApiResult<HttpResponse> response,
                                                                  AuthChangeEvent event) {
  if (!response.ok()) co_return response.error();
  if (!response->isSuccess()) co_return authError(response.value());
  const QByteArray& body = response->body;
  Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  std::optional<AuthSession> session = AuthSession::fromJson(json, nowSecs());
  if (!session) {
    co_return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("the answer holds no session"),
                                  response->status);
  }
  co_await setSession(*session, event);
  co_return *session;
}

QCoro::Task<ApiResult<AuthSession>> SupabaseAuth::refreshSession() {
  if (refreshing_) {
    // A refresh token is single use: wait for the refresh under way instead of racing it.
    co_await qCoro(this, &SupabaseAuth::refreshFinished);
    if (lastRefresh_) co_return ApiResult<AuthSession>(*lastRefresh_);  // a copy: other waiters read it too
    co_return SupabaseError::make(SupabaseError::Kind::noSession, QStringLiteral("refresh abandoned"));
  }
  // Set before the first suspension, so a call arriving while the request is out takes the waiting
  // branch above.
  refreshing_ = true;
  ApiResult<AuthSession> result = co_await runRefresh();
  // The order matters. Waiters woken by the signal read lastRefresh_, so it is filled first; the
  // flag is cleared before the signal so that a waiter asking for another renewal starts one
  // instead of waiting for a signal already sent. If A renews while B waits, both get A's result,
  // error or session.
  lastRefresh_ = result;
  refreshing_ = false;
  emit refreshFinished();
  co_return result;
}

// Three outcomes: a final refusal ends the session, a retryable or transport error keeps it and
// arms the timer, and success goes through setSession, which plans the next renewal. Call it
// through refreshSession, which prevents two at once.
QCoro::Task<ApiResult<AuthSession>> SupabaseAuth::runRefresh() {
  if (!session_) co_return SupabaseError::make(SupabaseError::Kind::noSession, QStringLiteral("not signed in"));
  Json body = Json::object();
  body["refresh_token"] = str(session_->refreshToken);
  ApiResult<HttpResponse> response = co_await post("token?grant_type=refresh_token", body);
  if (response.ok() && !response->isSuccess()) {
    SupabaseError error = authError(response.value());
    if (!error.isRetryable()) {
      // The refresh token was refused (used, revoked, unknown): the session is over.
      logw(kTag, QStringLiteral("Session refresh refused, signing out"), error.code);
      co_await removeSession();
      co_return error;
    }
  }
  if (!response.ok() || !response->isSuccess()) {
    SupabaseError error = response.ok() ? authError(response.value()) : response.error();
    logw(kTag, QStringLiteral("Session refresh failed"), error.toString());
    // The session may have been removed while the request was out; without one there is nothing to
    // retry.
    if (session_) scheduleRefresh(kRetryDelayMs);
    co_return error;
  }
  ApiResult<AuthSession> session = co_await takeSessionFrom(std::move(response), AuthChangeEvent::tokenRefreshed);
  co_return session;
}

QCoro::Task<ApiResult<Done>> SupabaseAuth::signOut(SignOutScope scope) {
  if (session_) {
    QByteArray scopeName = scope == SignOutScope::global ? "global" : scope == SignOutScope::local ? "local" : "others";
    HttpRequestSpec request = authRequest("POST", "logout?scope=" + scopeName, Json());
    ApiResult<HttpResponse> response = co_await client_.sendWithBearer(request, session_->accessToken);
    // The server is asked first. If it can't be reached, or answers with, say, 500, the method
    // returns the error and the local session stays, so the caller can try again.
    if (!response.ok()) co_return response.error();
    int status = response->status;
    if (!response->isSuccess() && status != 401 && status != 403 && status != 404) {
      co_return authError(response.value());
    }
  }
  // With scope others this client stays signed in. In the other scopes the stored entries are
  // cleared even when there was no session in memory.
  if (scope != SignOutScope::others) co_await removeSession();
  co_return Done{};
}

QCoro::Task<ApiResult<Json>> SupabaseAuth::getUser() {
  std::optional<QString> token = co_await accessTokenForRequest();
  if (!token) co_return SupabaseError::make(SupabaseError::Kind::noSession, QStringLiteral("not signed in"));
  HttpRequestSpec request = authRequest("GET", "user", Json());
  ApiResult<HttpResponse> response = co_await client_.sendWithBearer(request, *token);
  if (!response.ok()) co_return response.error();
  if (!response->isSuccess()) co_return authError(response.value());
  Json user =
      Json::parse(response->body.constData(), response->body.constData() + response->body.size(), nullptr, false);
  // A body that failed to parse is a discarded value and not an object, so this one test covers
  // both cases.
  if (!user.is_object())
    co_return SupabaseError::make(SupabaseError::Kind::decode, QStringLiteral("user is not an object"));
  co_return user;
}

QCoro::Task<std::optional<QString>> SupabaseAuth::accessTokenForRequest() {
  if (!session_) co_return std::nullopt;
  if (client_.options().autoRefreshToken && sessionNeedsRefresh(*session_, nowSecs())) {
    ApiResult<AuthSession> refreshed = co_await refreshSession();
    if (refreshed.ok()) co_return refreshed->accessToken;
  }
  // After a failed renewal two cases remain: a refused token has emptied session_ and the answer
  // is none; after a passing failure the old token is handed out, since it may still be accepted.
  if (!session_) co_return std::nullopt;
  // A copy: g++ 12 moves from a member named in co_return, which emptied the session's token.
  co_return QString(session_->accessToken);
}

QCoro::Task<void> SupabaseAuth::setSession(AuthSession session, AuthChangeEvent event) {
  // Stored first: the old refresh token is spent, so a crash before this line would lose the session.
  bool saved =
      co_await client_.options().sessionStore->save(kSessionKey, QByteArray::fromStdString(session.toJson().dump()));
  if (!saved) logw(kTag, QStringLiteral("Session could not be stored; it will not survive a restart"));
  session_ = std::move(session);
  if (client_.options().autoRefreshToken) scheduleRefresh(refreshDueInMs(*session_, client_.nowMs()));
  // Comes last, so listeners that read session() see the new session with its timer already armed.
  announce(event);
}

QCoro::Task<void> SupabaseAuth::removeSession() {
  refreshTimer_.stop();
  bool had = session_.has_value();
  // Emptied before the first co_await, so calls made while the store is being cleared already find
  // nobody signed in. The earlier value in had keeps a second removal from announcing signedOut
  // again.
  session_.reset();
  co_await client_.options().sessionStore->clear(kSessionKey);
  co_await client_.options().sessionStore->clear(kVerifierKey);
  if (had) announce(AuthChangeEvent::signedOut);
}

void SupabaseAuth::announce(AuthChangeEvent event) {
  // Kept before the signal goes out: onAuthStateChange replays this copy to listeners that come
  // later.
  lastState_ = AuthState{event, session_};
  logi(kTag, QStringLiteral("Auth state: %1").arg(QLatin1String(authChangeEventName(event))));
  emit authStateChanged(lastState_);
}

QMetaObject::Connection SupabaseAuth::onAuthStateChange(QObject* context,
                                                        std::function<void(const AuthState&)> listener) {
  if (initialized_ && listener) listener(lastState_);
  return connect(this, &SupabaseAuth::authStateChanged, context, [listener](const AuthState& state) {
    if (listener) listener(state);
  });
}

void SupabaseAuth::scheduleRefresh(qint64 delayMs) {
  if (!client_.options().autoRefreshToken) return;
  // QTimer takes an int of milliseconds, so longer delays are cut to 2147483647 ms, about 24.8
  // days. Starting again replaces the pending shot, so one renewal at most is planned.
  refreshTimer_.start(static_cast<int>(std::min<qint64>(delayMs, std::numeric_limits<int>::max())));
}

// The object is passed to the lambda as a parameter because a coroutine copies its parameters into
// its frame; a capture would live in the temporary lambda, which is gone after the statement. If a
// renewal is already under way, this call just waits for it.
void SupabaseAuth::onRefreshTimer() {
  if (!session_) return;
  // Runs on by itself; failures reschedule inside runRefresh.
  [](SupabaseAuth* self) -> QCoro::Task<void> { (void)co_await self->refreshSession(); }(this);
}

}  // namespace kestrio::supabase
