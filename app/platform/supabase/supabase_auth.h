#pragma once
// Sign-in by one-time code (e-mail or SMS), the session and its renewal. One refresh
// runs at a time; everyone else waits for its result. The session is written to the
// session store before it is used, and never logged.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/platform/supabase/api_result.h"
#include "app/platform/supabase/auth_session.h"
#include "app/platform/supabase/http_types.h"
#include "kestrio/json.h"

namespace kestrio::supabase {

class SupabaseClient;

enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated };
const char* authChangeEventName(AuthChangeEvent event);

struct AuthState {
  AuthChangeEvent event = AuthChangeEvent::initialSession;
  std::optional<AuthSession> session;
};

enum class SignOutScope { global, local, others };

class SupabaseAuth : public QObject {
  Q_OBJECT
 public:
  explicit SupabaseAuth(SupabaseClient& client);
  ~SupabaseAuth() override;

  // Restores the stored session (renewing it when due) and announces the initial state.
  QCoro::Task<void> initialize();
  bool isInitialized() const { return initialized_; }

  QCoro::Task<ApiResult<Done>> signInWithOtpEmail(QString email, bool createUser = true, Json data = Json::object(),
                                                  QString redirectTo = {});
  QCoro::Task<ApiResult<Done>> signInWithOtpPhone(QString phone, bool createUser = true, Json data = Json::object(),
                                                  QString channel = QStringLiteral("sms"));
  // `type` "email" (with an address) or "sms" (with a phone number); success signs in.
  QCoro::Task<ApiResult<AuthSession>> verifyOtp(QString type, QString emailOrPhone, QString token);
  // The link flow: the code from the redirect, exchanged with the kept verifier.
  QCoro::Task<ApiResult<AuthSession>> exchangeCodeForSession(QString authCode);
  // noSession when nobody is signed in; a refused refresh token signs out.
  QCoro::Task<ApiResult<AuthSession>> refreshSession();
  // 401/403/404 from the server still sign out locally (the session is gone there).
  QCoro::Task<ApiResult<Done>> signOut(SignOutScope scope = SignOutScope::global);
  QCoro::Task<ApiResult<Json>> getUser();

  const std::optional<AuthSession>& session() const { return session_; }
  Json currentUser() const { return session_ ? session_->user : Json(); }

  // Calls `listener` with the last state at once (once initialised), then with every change,
  // for as long as `context` lives.
  QMetaObject::Connection onAuthStateChange(QObject* context, std::function<void(const AuthState&)> listener);

  // The bearer for a data request: the access token, renewed first when it is due; none when signed out.
  QCoro::Task<std::optional<QString>> accessTokenForRequest();

 signals:
  void authStateChanged(const kestrio::supabase::AuthState& state);
  void refreshFinished();

 private:
  SupabaseClient& client_;
  std::optional<AuthSession> session_;
  AuthState lastState_;
  bool initialized_ = false;
  bool refreshing_ = false;
  std::optional<ApiResult<AuthSession>> lastRefresh_;
  QTimer refreshTimer_;

  HttpRequestSpec authRequest(const QByteArray& method, const QByteArray& pathAndQuery, const Json& body) const;
  QCoro::Task<ApiResult<HttpResponse>> post(QByteArray pathAndQuery, Json body);
  QCoro::Task<ApiResult<AuthSession>> takeSessionFrom(ApiResult<HttpResponse> response, AuthChangeEvent event);
  QCoro::Task<ApiResult<AuthSession>> runRefresh();
  QCoro::Task<void> setSession(AuthSession session, AuthChangeEvent event);
  QCoro::Task<void> removeSession();
  void announce(AuthChangeEvent event);
  void scheduleRefresh(qint64 delayMs);
  void onRefreshTimer();
  qint64 nowSecs() const;
};

}  // namespace kestrio::supabase
