/*
 * Converts sessions between JSON and AuthSession and works out when they are due for renewal.
 * toJson writes the field names fromJson reads, so a stored session loads the same way as a server
 * answer.
 */
#include "app/platform/supabase/auth_session.h"

#include <algorithm>

namespace kestrio::supabase {
namespace {

// A missing key and a value of another type both give an empty string, so callers need one check.
QString text(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// A fraction is cut off (3600.5 gives 3600); a number sent as a string counts as missing.
std::optional<qint64> integer(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_number()) return std::nullopt;
  return it->get<qint64>();
}

}  // namespace

std::optional<AuthSession> AuthSession::fromJson(const Json& json, qint64 nowSecs) {
  if (!json.is_object()) return std::nullopt;
  AuthSession session;
  session.accessToken = text(json, "access_token");
  session.refreshToken = text(json, "refresh_token");
  std::optional<qint64> expiresIn = integer(json, "expires_in");
  if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || !expiresIn) return std::nullopt;
  session.expiresIn = *expiresIn;
  // A given expires_at wins. As toJson stores it, reloading later does not push the expiry
  // forward.
  session.expiresAt = integer(json, "expires_at").value_or(nowSecs + *expiresIn);
  QString type = text(json, "token_type");
  if (!type.isEmpty()) session.tokenType = type;
  if (auto it = json.find("user"); it != json.end() && it->is_object()) session.user = *it;
  return session;
}

Json AuthSession::toJson() const {
  Json json = Json::object();
  json["access_token"] = accessToken.toStdString();
  json["token_type"] = tokenType.toStdString();
  json["expires_in"] = expiresIn;
  json["expires_at"] = expiresAt;
  json["refresh_token"] = refreshToken.toStdString();
  json["user"] = user;
  return json;
}

QString AuthSession::userId() const { return text(user, "id"); }

bool sessionNeedsRefresh(const AuthSession& session, qint64 nowSecs, qint64 marginSecs) {
  return session.expiresAt - nowSecs <= marginSecs;
}

qint64 refreshDueInMs(const AuthSession& session, qint64 nowMs, qint64 marginSecs) {
  // Scaled to milliseconds before subtracting, so part seconds count: expiry 10000 with margin 90
  // at 9909500 ms leaves 500 ms.
  return std::max<qint64>(0, (session.expiresAt - marginSecs) * 1000 - nowMs);
}

}  // namespace kestrio::supabase
