#pragma once
// The signed-in session as the auth service returns it, and the rules on when its
// access token must be renewed. Times are passed in (UNIX seconds).
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::supabase {

struct AuthSession {
  QString accessToken;
  QString refreshToken;
  QString tokenType = QStringLiteral("bearer");
  qint64 expiresIn = 0;
  qint64 expiresAt = 0;  // UNIX seconds
  Json user = Json::object();

  // A session needs access_token, refresh_token and expires_in; expires_at is
  // computed from `nowSecs` when the server leaves it out.
  static std::optional<AuthSession> fromJson(const Json& json, qint64 nowSecs);
  Json toJson() const;

  QString userId() const;
};

// Renew this long before the access token runs out.
inline constexpr qint64 kRefreshMarginSecs = 90;

bool sessionNeedsRefresh(const AuthSession& session, qint64 nowSecs, qint64 marginSecs = kRefreshMarginSecs);
// Milliseconds from now until the renewal is due (0 when already due).
qint64 refreshDueInMs(const AuthSession& session, qint64 nowMs, qint64 marginSecs = kRefreshMarginSecs);

}  // namespace kestrio::supabase
