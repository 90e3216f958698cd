/*
 * Answers the requests under /auth/v1: sending and checking one-time codes, issuing and renewing
 * sessions, signing out, and reading or changing the signed-in user. handleAuth builds an AuthCall
 * for each request, and run() checks the API key, takes a database connection, parses the body and
 * picks the handler by path and method. The handlers share that connection and body as members, so
 * run() must fill them first. Sign-in takes two requests: otp stores the hash of a code, then
 * verify consumes it and opens a session. verify and token both finish in issueSession, inside a
 * transaction they opened themselves and must end.
 */
#include "backend/gateway/auth_handler.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "backend/gateway/client_address.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/jwt.h"

namespace kestrio::gateway {

namespace {

// Builds the user object as JSON text in one row, or gives no row for an unknown id. user() and
// updateUser() send the text on unparsed, while issueSession parses it and copies parts into the
// token's claims, so renaming a key here also changes the claims.
const char* kUserJsonSql = R"SQL(
SELECT json_build_object(
  'id', u.id, 'aud', u.aud, 'role', u.role, 'email', coalesce(u.email, ''),
  'email_confirmed_at', u.email_confirmed_at, 'phone', coalesce(u.phone, ''),
  'phone_confirmed_at', u.phone_confirmed_at,
  'confirmed_at', coalesce(u.email_confirmed_at, u.phone_confirmed_at),
  'last_sign_in_at', u.last_sign_in_at,
  'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
  'identities', '[]'::json, 'factors', NULL,
  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)::text
FROM auth.users u WHERE u.id = $1::uuid
)SQL";

// State of a single request. It keeps references to the gateway and the request, so it must not
// outlive either; handleAuth holds it on the stack for the length of run().
class AuthCall {
 public:
  AuthCall(Gateway& gw, const HttpRequest& req) : gw_(gw), req_(req) {
    // Any non-empty header value selects the newer error shape; the value itself is not compared.
    newShape_ = !req.header("x-supabase-api-version").empty();
  }
  HttpResponse run();

 private:
  HttpResponse error(int status, const std::string& code, const std::string& message) const;
  // The database's own message is dropped, so the client sees just a fixed text with status 500.
  HttpResponse dbError(const PgError& e) const {
    (void)e;
    return error(500, "unexpected_failure", "Database error");
  }
  HttpResponse otp(bool resend);
  HttpResponse verify();
  HttpResponse token();
  HttpResponse logout();
  HttpResponse user();
  HttpResponse updateUser();
  // Starts a session for the user and answers with it.
  HttpResponse issueSession(const std::string& userId, const std::string& sessionId, const std::string& method);
  bool bearerClaims(Json* claims, HttpResponse* err);
  // Runs a statement on the request's connection, inside whatever transaction is open there.
  // Callers pass nullptr for out when they need no rows.
  bool q(const std::string& sql, const std::vector<PgParam>& params, PgResult* out, PgError* err) {
    return conn_->exec(sql, params, out, err);
  }

  Gateway& gw_;
  const HttpRequest& req_;
  bool newShape_ = false;
  // Null until run() has obtained it; q() and the handlers use it without a check.
  PgConn* conn_ = nullptr;
  // An object for POST and PUT, even when the request had no body. For other methods it stays
  // null, so a handler reached by GET must not read fields from it.
  Json body_;
};

// In the older shape "code" is the numeric status and the name goes into "error_code"; in the
// newer one "code" is the name. A refused resend thus carries code 429 in the one and code
// over_email_send_rate_limit in the other. The header carries the name in both.
HttpResponse AuthCall::error(int status, const std::string& code, const std::string& message) const {
  Json j = Json::object();
  if (newShape_) {
    j["code"] = code;
    j["message"] = message;
  } else {
    j["code"] = status;
    j["error_code"] = code;
    j["msg"] = message;
  }
  HttpResponse r = HttpResponse::json(status, j);
  r.setHeader("x-sb-error-code", code);
  return r;
}

std::string authHandlerLower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 are where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool validEmail(const std::string& e) {
  size_t at = e.find('@');
  if (e.size() > 255 || at == std::string::npos || at == 0 || at + 1 >= e.size()) return false;
  if (e.find('@', at + 1) != std::string::npos) return false;
  for (char c : e)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == ',' || c == ';') return false;
  return e.find('.', at) != std::string::npos;
}

// E.164 digits without "+", as the hosted service stores phone numbers.
std::string normalPhone(const std::string& p) {
  // Separators and plus signs are dropped wherever they stand, so "+1 (555) 010-0199" becomes
  // "15550100199". Any other character, or a count outside 7 to 15 digits, gives the empty string,
  // which callers take as invalid.
  std::string digits;
  for (char c : p) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (c != '+' && c != ' ' && c != '-' && c != '(' && c != ')')
      return {};
  }
  if (digits.size() < 7 || digits.size() > 15) return {};
  return digits;
}

// Mixes the address into the hash, so equal codes for two addresses are stored differently. otp
// and verify must pass the same form of the address, lower-case email or bare digits, or a right
// code would not match.
std::string codeHash(const std::string& who, const std::string& code) {
  return sha256Hex(QByteArray::fromStdString(who + ":" + code)).toStdString();
}

HttpResponse AuthCall::run() {
  if (auto e = gw_.checkApiKey(req_)) {
    // verify is opened from links; everything else needs the key.
    if (req_.path != "/auth/v1/verify") return *e;
  }
  PgError perr;
  // Taken before the routing, so /health and /settings also answer 503 when there is no database
  // connection.
  conn_ = gw_.connection(&perr);
  if (!conn_) return error(503, "unexpected_failure", "Database unavailable");
  // Cuts the prefix by its length without comparing it, turning "/auth/v1/otp" into "/otp". The
  // caller must therefore pass only paths below /auth/v1; substr throws on a path shorter than the
  // prefix.
  std::string path = req_.path.substr(std::string("/auth/v1").size());
  if (req_.method == "POST" || req_.method == "PUT") {
    if (!req_.body.trimmed().isEmpty()) {
      // With exceptions switched off, bad JSON comes back as a discarded value instead of
      // throwing. Arrays and plain values are refused too, because the handlers look fields up by
      // name.
      body_ = Json::parse(req_.body.constBegin(), req_.body.constEnd(), nullptr, false);
      if (body_.is_discarded() || !body_.is_object())
        return error(400, "bad_json", "Could not parse request body as JSON");
    } else {
      // An empty object rather than null, since value() throws on a null Json.
      body_ = Json::object();
    }
  }
  // Path and method must both match exactly; a known path with another method falls through to the
  // 404 at the end.
  if (path == "/otp" && req_.method == "POST") return otp(false);
  if (path == "/resend" && req_.method == "POST") return otp(true);
  if (path == "/verify" && req_.method == "POST") return verify();
  if (path == "/token" && req_.method == "POST") return token();
  if (path == "/logout" && req_.method == "POST") return logout();
  if (path == "/user" && req_.method == "GET") return user();
  if (path == "/user" && req_.method == "PUT") return updateUser();
  if (path == "/health" && req_.method == "GET")
    return HttpResponse::json(200, Json{{"name", "GoTrue"}, {"description", "kestrio-backend auth"}});
  if (path == "/settings" && req_.method == "GET")
    return HttpResponse::json(200, Json{{"external", {{"email", true}, {"phone", true}}},
                                        {"disable_signup", false},
                                        {"mailer_autoconfirm", false},
                                        {"phone_autoconfirm", false},
                                        {"sms_provider", "outbox"}});
  return error(404, "not_found", "Not found");
}

// Works for a first request and for a resend. Input checks and the shared limit come before the
// transaction; finding or creating the user, the limits per user, the code and its message all
// happen inside it.
HttpResponse AuthCall::otp(bool resend) {
  const GatewayConfig& cfg = gw_.config();
  std::string email =
      body_.contains("email") && body_["email"].is_string() ? authHandlerLower(body_["email"].get<std::string>()) : "";
  std::string phoneIn = body_.contains("phone") && body_["phone"].is_string() ? body_["phone"].get<std::string>() : "";
  if (!email.empty() && !phoneIn.empty())
    return error(400, "validation_failed", "Only an email address or phone number should be provided");
  if (email.empty() && phoneIn.empty())
    return error(400, "validation_failed", "An email address or phone number is required");
  if (resend) {
    // The type is only checked against the list. Which channel is used depends on whether an email
    // or a phone was given.
    std::string type = body_.value("type", "");
    if (type != "signup" && type != "email_change" && type != "sms" && type != "phone_change" && type != "magiclink")
      return error(400, "validation_failed", "Missing one of these types: signup, email_change, sms, phone_change");
  }
  // A resend never creates an account; a first request does unless create_user is false.
  bool createUser = resend ? false : body_.value("create_user", true);
  std::string channel = email.empty() ? "sms" : "email";
  std::string phone;
  if (channel == "email") {
    if (!validEmail(email))
      return error(400, "email_address_invalid", "Unable to validate email address: invalid format");
  } else {
    phone = normalPhone(phoneIn);
    if (phone.empty()) return error(400, "validation_failed", "Invalid phone number format (E.164 required)");
    std::string ch = body_.value("channel", "sms");
    if (ch != "sms") return error(400, "validation_failed", "Only the sms channel is available");
  }
  std::string limitCode = channel == "email" ? "over_email_send_rate_limit" : "over_sms_send_rate_limit";
  std::string limitText = channel == "email" ? "Email rate limit exceeded" : "SMS rate limit exceeded";
  // Counted by where the request came from before any account is made: one client naming
  // a new address each time is no new guest each time.
  const std::string from = addressBucket(clientAddressOf(cfg, req_));
  // Runs before BEGIN, so a refusal leaves nothing to roll back. The window of 3600 * 1000 is one
  // hour in milliseconds.
  if (takeFromSharedWindow("sign-in codes", cfg.otpCeilingPerHour, from.empty() ? "" : "sign-in codes from " + from,
                           cfg.otpPerAddressPerHour, 3600 * 1000) != WindowRefusal::None)
    return error(429, limitCode, limitText);
  PgError perr;
  if (!conn_->exec("BEGIN", &perr)) return dbError(perr);
  // Each return between BEGIN and a successful COMMIT must go through this, otherwise the
  // connection would keep the open transaction and its row locks.
  auto rollback = [this]() { conn_->exec("ROLLBACK"); };
  PgResult r;
  std::string who = channel == "email" ? email : phone;
  // FOR UPDATE makes requests for the same existing user wait for one another. Without the lock,
  // two at once could both read the old sending times below and both pass the limits.
  const char* findSql = channel == "email" ? "SELECT id FROM auth.users WHERE lower(email) = $1 FOR UPDATE"
                                           : "SELECT id FROM auth.users WHERE phone = $1 FOR UPDATE";
  if (!q(findSql, {who}, &r, &perr)) {
    rollback();
    return dbError(perr);
  }
  std::string userId;
  if (r.rows() == 0) {
    if (!createUser) {
      rollback();
      // Answer as for an existing address, so addresses cannot be probed, unless
      // sign-ups are refused outright.
      if (resend) return HttpResponse::json(200, Json::object());
      return error(422, "otp_disabled", "Signups not allowed for otp");
    }
    // Taken from the request only when the account is created; for an existing user "data" is
    // ignored here.
    Json meta = body_.contains("data") && body_["data"].is_object() ? body_["data"] : Json::object();
    Json app = {{"provider", channel == "email" ? "email" : "phone"},
                {"providers", Json::array({channel == "email" ? "email" : "phone"})}};
    // The insert sets either email or phone and leaves the other NULL. It belongs to the open
    // transaction, so an account whose first code cannot be stored disappears with the rollback.
    PgResult ins;
    if (!q("INSERT INTO auth.users (email, phone, raw_user_meta_data, raw_app_meta_data) VALUES ($1, $2, $3::jsonb, "
           "$4::jsonb) "
           "RETURNING id",
           {channel == "email" ? PgParam(email) : std::nullopt, channel == "sms" ? PgParam(phone) : std::nullopt,
            meta.dump(), app.dump()},
           &ins, &perr)) {
      rollback();
      return dbError(perr);
    }
    userId = ins.text(0, 0);
  } else {
    userId = r.text(0, 0);
  }
  // Reads the seconds since the newest code and the number sent in the last hour, per user and
  // channel. Used and voided codes count as well. With no earlier code max() is NULL, and 1e9
  // stands in so that the first request passes the waiting time.
  PgResult rate;
  if (!q("SELECT coalesce(extract(epoch FROM now() - max(sent_at)), 1e9)::int, "
         "count(*) FILTER (WHERE sent_at > now() - interval '1 hour') "
         "FROM auth.one_time_codes WHERE user_id = $1::uuid AND channel = $2",
         {userId, channel}, &rate, &perr)) {
    rollback();
    return dbError(perr);
  }
  int since = std::stoi(rate.text(0, 0));
  int lastHour = std::stoi(rate.text(0, 1));
  // With otpResendSeconds at 60 and the last code sent 20 seconds ago, 20 < 60 refuses and the
  // text names the remaining 40 seconds.
  if (since < cfg.otpResendSeconds) {
    rollback();
    return error(429, limitCode,
                 "For security purposes, you can only request this after " +
                     std::to_string(cfg.otpResendSeconds - since) + " seconds.");
  }
  if (lastHour >= cfg.otpMaxPerHour) {
    rollback();
    return error(429, limitCode, limitText);
  }
  // Six digits and the closing zero byte take 7 of the 8 bytes. bounded() yields 0 to 999999 and
  // the padding keeps leading zeros, so 42 becomes "000042". The code must stay text, as the hash
  // covers those zeros.
  char code[8];
  std::snprintf(code, sizeof code, "%06u", QRandomGenerator::system()->bounded(1000000u));
  // Whole minutes, rounded down but never below one: 600 seconds give 10, 90 give 1 and 30 also
  // give 1.
  std::string minutes = std::to_string(std::max(1, cfg.otpExpirySeconds / 60));
  std::string subject = "Your Kestrio sign-in code";
  std::string text = channel == "email" ? "Your Kestrio sign-in code is " + std::string(code) + ". It expires in " +
                                              minutes + " minutes. If you did not ask for it, ignore this message."
                                        : "Your Kestrio code is " + std::string(code);
  // Phones are stored without the plus sign, so it is put back for the message.
  std::string recipient = channel == "email" ? email : "+" + phone;
  // Only the newest code is valid: an earlier one is void once a new one is sent.
  if (!q("UPDATE auth.one_time_codes SET used_at = now() WHERE user_id = $1::uuid AND channel = $2 AND used_at IS NULL",
         {userId, channel}, nullptr, &perr) ||
      !q("INSERT INTO auth.one_time_codes (user_id, channel, code_hash, expires_at) "
         "VALUES ($1::uuid, $2, $3, now() + make_interval(secs => $4::int))",
         {userId, channel, codeHash(who, code), std::to_string(cfg.otpExpirySeconds)}, nullptr, &perr) ||
      !q("INSERT INTO dev.outbox (channel, recipient, subject, body) VALUES ($1, $2, $3, $4)",
         {channel, recipient, channel == "email" ? PgParam(subject) : std::nullopt, text}, nullptr, &perr) ||
      !conn_->exec("COMMIT", &perr)) {
    // Reached when any of the four statements fails, COMMIT included. Voiding the old codes, the
    // new code, its outbox message and a new account take effect together or not at all.
    rollback();
    return dbError(perr);
  }
  if (channel == "sms") return HttpResponse::json(200, Json{{"message_id", nullptr}});
  return HttpResponse::json(200, Json::object());
}

// Turns a valid code into a session. A wrong guess commits its count, while a database error rolls
// everything back.
HttpResponse AuthCall::verify() {
  const GatewayConfig& cfg = gw_.config();
  std::string type = body_.value("type", "");
  bool hasEmail = body_.contains("email") && body_["email"].is_string();
  bool hasPhone = body_.contains("phone") && body_["phone"].is_string();
  if (hasEmail && hasPhone)
    return error(400, "validation_failed", "Only an email address or phone number should be provided on verify");
  // The type decides the channel, and the matching address field must be present. Beyond that the
  // types of one channel are treated alike: "signup" and "recovery" run the same steps.
  std::string channel;
  if (type == "email" || type == "signup" || type == "magiclink" || type == "recovery" || type == "invite") {
    channel = "email";
    if (!hasEmail) return error(400, "validation_failed", "Verify requires an email address");
  } else if (type == "sms" || type == "phone_change") {
    channel = "sms";
    if (!hasPhone) return error(400, "validation_failed", "Verify requires a phone number");
  } else {
    return error(422, "validation_failed", "Unsupported verification type");
  }
  // Dashes and spaces are dropped, so "123-456" and "123 456" both count as 123456. A token that
  // is not a string stays empty and is refused below.
  std::string token;
  if (body_.contains("token") && body_["token"].is_string())
    for (char c : body_["token"].get<std::string>())
      if (c != '-' && c != ' ') token += c;
  // Must bring the address into the form otp used, since both the lookup and the hash depend on
  // it.
  std::string who =
      channel == "email" ? authHandlerLower(body_["email"].get<std::string>()) : normalPhone(body_["phone"].get<std::string>());
  // The same answer serves a malformed phone, an unknown address, an expired code and a wrong one,
  // so the client cannot tell these cases apart.
  HttpResponse invalid = error(403, "otp_expired", "Token has expired or is invalid");
  if (who.empty() || token.empty()) return invalid;
  PgError perr;
  if (!conn_->exec("BEGIN", &perr)) return dbError(perr);
  auto rollback = [this]() { conn_->exec("ROLLBACK"); };
  PgResult r;
  // Locks the newest live code, so simultaneous guesses are judged one after another. Under
  // PostgreSQL's default isolation a waiting request checks the conditions again once it has the
  // lock, and finds no row if the code was used meanwhile.
  const char* findSql =
      channel == "email"
          ? "SELECT c.id, c.code_hash, c.attempts, u.id FROM auth.users u JOIN auth.one_time_codes c ON c.user_id = "
            "u.id "
            "WHERE lower(u.email) = $1 AND c.channel = 'email' AND c.used_at IS NULL AND c.expires_at > now() "
            "ORDER BY c.sent_at DESC LIMIT 1 FOR UPDATE OF c"
          : "SELECT c.id, c.code_hash, c.attempts, u.id FROM auth.users u JOIN auth.one_time_codes c ON c.user_id = "
            "u.id "
            "WHERE u.phone = $1 AND c.channel = 'sms' AND c.used_at IS NULL AND c.expires_at > now() "
            "ORDER BY c.sent_at DESC LIMIT 1 FOR UPDATE OF c";
  if (!q(findSql, {who}, &r, &perr)) {
    rollback();
    return dbError(perr);
  }
  if (r.rows() == 0) {
    rollback();
    return invalid;
  }
  std::string codeId = r.text(0, 0);
  bool match =
      constantTimeEqual(QByteArray::fromStdString(r.text(0, 1)), QByteArray::fromStdString(codeHash(who, token)));
  if (!match) {
    // Wrong guesses count; after the limit the code is void.
    q("UPDATE auth.one_time_codes SET attempts = attempts + 1, "
      "used_at = CASE WHEN attempts + 1 >= $2::int THEN now() ELSE used_at END WHERE id = $1::bigint",
      {codeId, std::to_string(cfg.otpMaxAttempts)}, nullptr, &perr);
    // Committed although the answer is a refusal, because a rollback would lose the count. With
    // otpMaxAttempts at 5 and 4 attempts stored, the next wrong guess makes 4 + 1 >= 5 and sets
    // used_at, after which the lookup no longer finds the code.
    conn_->exec("COMMIT");
    return invalid;
  }
  std::string userId = r.text(0, 3);
  PgResult s;
  // Consumes the code, confirms the address and opens the session in one transaction. coalesce
  // keeps the time of the first confirmation on later sign-ins.
  if (!q("UPDATE auth.one_time_codes SET used_at = now() WHERE id = $1::bigint", {codeId}, nullptr, &perr) ||
      !q(channel == "email" ? "UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()), "
                              "last_sign_in_at = now(), "
                              "updated_at = now() WHERE id = $1::uuid"
                            : "UPDATE auth.users SET phone_confirmed_at = coalesce(phone_confirmed_at, now()), "
                              "last_sign_in_at = now(), "
                              "updated_at = now() WHERE id = $1::uuid",
         {userId}, nullptr, &perr) ||
      !q("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id", {userId}, &s, &perr)) {
    rollback();
    return dbError(perr);
  }
  HttpResponse resp = issueSession(userId, s.text(0, 0), "otp");
  // Undoing the transaction also undoes the use of the code, so the user can enter it again until
  // it expires.
  if (resp.status != 200) {
    rollback();
    return resp;
  }
  // The answer goes out only after the commit; otherwise the client could hold tokens for a
  // session that was never stored.
  if (!conn_->exec("COMMIT", &perr)) return dbError(perr);
  return resp;
}

HttpResponse AuthCall::issueSession(const std::string& userId, const std::string& sessionId,
                                    const std::string& method) {
  // Neither begins nor ends a transaction: the caller must have one open and roll it back unless
  // the status is 200. A user id that matches no row is answered like a database error.
  const GatewayConfig& cfg = gw_.config();
  PgError perr;
  PgResult u;
  if (!q(kUserJsonSql, {userId}, &u, &perr) || u.rows() != 1) return dbError(perr);
  Json user = Json::parse(u.text(0, 0));
  // The token itself goes only to the client; the table keeps its SHA-256, which token() computes
  // again to find the row.
  QByteArray refresh = randomToken(32);
  if (!q("INSERT INTO auth.refresh_tokens (token_hash, session_id, user_id) VALUES ($1, $2::uuid, $3::uuid)",
         {sha256Hex(refresh).toStdString(), sessionId, userId}, nullptr, &perr))
    return dbError(perr);
  qint64 now = QDateTime::currentSecsSinceEpoch();
  qint64 exp = now + cfg.jwtExpirySeconds;
  Json claims = Json::object();
  claims["iss"] = cfg.publicUrl.toStdString() + "/auth/v1";
  claims["sub"] = userId;
  claims["aud"] = "authenticated";
  claims["exp"] = exp;
  claims["iat"] = now;
  // These are copies from the moment of issue. A change made through updateUser shows in the
  // claims only once the token is renewed.
  claims["email"] = user["email"];
  claims["phone"] = user["phone"];
  claims["app_metadata"] = user["app_metadata"];
  claims["user_metadata"] = user["user_metadata"];
  claims["role"] = "authenticated";
  claims["aal"] = "aal1";
  claims["amr"] = Json::array({Json{{"method", method}, {"timestamp", now}}});
  // Lets bearerClaims refuse the token once the session has ended, even before its expiry time.
  claims["session_id"] = sessionId;
  claims["is_anonymous"] = false;
  Json session = Json::object();
  session["access_token"] = signJwt(claims, gw_.jwtSecret()).toStdString();
  session["token_type"] = "bearer";
  session["expires_in"] = cfg.jwtExpirySeconds;
  session["expires_at"] = exp;
  session["refresh_token"] = refresh.toStdString();
  session["user"] = user;
  return HttpResponse::json(200, session);
}

HttpResponse AuthCall::token() {
  std::string grant = req_.queryValue("grant_type");
  if (grant == "pkce") {
    // Codes here are typed, never clicked, so no link sign-in ever leaves a flow
    // state behind to exchange: every auth code is unknown.
    if (body_.value("auth_code", "").empty() || body_.value("code_verifier", "").empty())
      return error(400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
    return error(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
  }
  if (grant != "refresh_token") return error(400, "validation_failed", "unsupported_grant_type");
  std::string refresh = body_.contains("refresh_token") && body_["refresh_token"].is_string()
                            ? body_["refresh_token"].get<std::string>()
                            : "";
  // Missing, unknown and revoked tokens, and those of an ended session, share this answer.
  HttpResponse notFound = error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  if (refresh.empty()) return notFound;
  PgError perr;
  if (!conn_->exec("BEGIN", &perr)) return dbError(perr);
  auto rollback = [this]() { conn_->exec("ROLLBACK"); };
  PgResult r;
  // The last column is -1 for a token never used, otherwise the seconds since its first use. The
  // lock on the token row makes two simultaneous renewals take turns, so the second sees the
  // used_at set by the first.
  if (!q("SELECT rt.id, rt.session_id, rt.user_id, rt.revoked, s.ended_at IS NOT NULL, "
         "CASE WHEN rt.used_at IS NULL THEN -1 ELSE extract(epoch FROM now() - rt.used_at)::int END "
         "FROM auth.refresh_tokens rt JOIN auth.sessions s ON s.id = rt.session_id WHERE rt.token_hash = $1 "
         "FOR UPDATE OF rt",
         {sha256Hex(QByteArray::fromStdString(refresh)).toStdString()}, &r, &perr)) {
    rollback();
    return dbError(perr);
  }
  // PostgreSQL writes a true boolean as "t" in text form.
  if (r.rows() == 0 || r.text(0, 3) == "t" || r.text(0, 4) == "t") {
    rollback();
    return notFound;
  }
  std::string id = r.text(0, 0), sessionId = r.text(0, 1), userId = r.text(0, 2);
  int usedAgo = std::stoi(r.text(0, 5));
  // A used token still works for a short while, so a client that lost the answer can ask again.
  // With refreshReuseSeconds at 10, -1 is a first use, 4 and 10 are accepted, and 11 ends the
  // session.
  if (usedAgo >= 0 && usedAgo > gw_.config().refreshReuseSeconds) {
    // Reuse outside the window: the token was likely stolen; end the whole session.
    q("UPDATE auth.refresh_tokens SET revoked = true WHERE session_id = $1::uuid", {sessionId}, nullptr, &perr);
    q("UPDATE auth.sessions SET ended_at = now() WHERE id = $1::uuid", {sessionId}, nullptr, &perr);
    // The refusal needs a commit, or the session and its other tokens would stay alive.
    conn_->exec("COMMIT");
    return error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  // Written on first use only, so repeated use cannot extend the window.
  if (usedAgo < 0 && !q("UPDATE auth.refresh_tokens SET used_at = now() WHERE id = $1::bigint", {id}, nullptr, &perr)) {
    rollback();
    return dbError(perr);
  }
  // The new refresh token joins the same session. One session can thus own many tokens, which is
  // why they are revoked by session_id.
  HttpResponse resp = issueSession(userId, sessionId, "token_refresh");
  if (resp.status != 200) {
    rollback();
    return resp;
  }
  if (!conn_->exec("COMMIT", &perr)) return dbError(perr);
  return resp;
}

// Fills claims and returns true, or fills err and returns false; on true, "sub" is certain to be a
// string, which the callers rely on.
bool AuthCall::bearerClaims(Json* claims, HttpResponse* err) {
  std::string h = req_.header("authorization");
  // "bearer " has 7 characters, so fewer than 8 means no token follows. The scheme is accepted in
  // any letter case.
  if (h.size() < 8 || authHandlerLower(h.substr(0, 7)) != "bearer ") {
    *err = error(401, "no_authorization", "This endpoint requires a Bearer token");
    return false;
  }
  std::string why;
  *claims = gw_.verifyToken(h.substr(7), &why);
  if (claims->is_null() || !claims->contains("sub") || !(*claims)["sub"].is_string()) {
    *err = error(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + why);
    return false;
  }
  // A valid signature is not enough when the token names a session: an ended or unknown one gives
  // 403. A token without this claim is judged by verifyToken alone.
  if (claims->contains("session_id") && (*claims)["session_id"].is_string()) {
    PgResult r;
    PgError perr;
    if (!q("SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND ended_at IS NULL",
           {(*claims)["session_id"].get<std::string>()}, &r, &perr)) {
      *err = dbError(perr);
      return false;
    }
    if (r.rows() == 0) {
      *err = error(403, "session_not_found", "Session from session_id claim in JWT does not exist");
      return false;
    }
  }
  return true;
}

HttpResponse AuthCall::logout() {
  Json claims;
  HttpResponse err;
  if (!bearerClaims(&claims, &err)) return err;
  // Without a scope all sessions of the user end. "local" ends just the calling session, and
  // "others" all but that one.
  std::string scope = req_.hasQuery("scope") ? req_.queryValue("scope") : "global";
  std::string userId = claims["sub"];
  std::string sessionId = claims.value("session_id", "");
  // Both updates below use this condition and the same parameters, so its placeholders must match
  // params in number and order.
  std::string cond;
  std::vector<PgParam> params{userId};
  if (scope == "global") {
    cond = "user_id = $1::uuid";
  } else if (scope == "local") {
    cond = "user_id = $1::uuid AND id = $2::uuid";
    params.push_back(sessionId);
  } else if (scope == "others") {
    cond = "user_id = $1::uuid AND id <> $2::uuid";
    params.push_back(sessionId);
  } else {
    return error(400, "validation_failed", "Unsupported logout scope");
  }
  PgError perr;
  // Tokens are revoked for all matching sessions, but ended_at is set only where still empty,
  // which keeps the time a session first ended.
  if (!conn_->exec("BEGIN", &perr) ||
      !q("UPDATE auth.refresh_tokens SET revoked = true WHERE session_id IN (SELECT id FROM auth.sessions WHERE " +
             cond + ")",
         params, nullptr, &perr) ||
      !q("UPDATE auth.sessions SET ended_at = now() WHERE ended_at IS NULL AND " + cond, params, nullptr, &perr) ||
      !conn_->exec("COMMIT", &perr)) {
    conn_->exec("ROLLBACK");
    return dbError(perr);
  }
  return HttpResponse::empty(204);
}

HttpResponse AuthCall::user() {
  Json claims;
  HttpResponse err;
  if (!bearerClaims(&claims, &err)) return err;
  PgResult u;
  PgError perr;
  if (!q(kUserJsonSql, {claims["sub"].get<std::string>()}, &u, &perr)) return dbError(perr);
  if (u.rows() == 0) return error(403, "user_not_found", "User from sub claim in JWT does not exist");
  // The database already returned JSON text, so it is sent without being parsed.
  return HttpResponse::jsonText(200, u.text(0, 0));
}

HttpResponse AuthCall::updateUser() {
  Json claims;
  HttpResponse err;
  if (!bearerClaims(&claims, &err)) return err;
  std::string userId = claims["sub"];
  PgError perr;
  // Only "data" is taken from the body; other fields have no effect. Without it the call just
  // returns the current user.
  if (body_.contains("data")) {
    if (!body_["data"].is_object()) return error(400, "validation_failed", "data must be an object");
    // The || operator merges top-level keys only: {"a":1,"b":{"x":1}} updated with {"b":{"y":2}}
    // becomes {"a":1,"b":{"y":2}}, as the nested object is replaced whole. A null value is stored
    // as null and does not remove the key.
    if (!q("UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() WHERE id = "
           "$1::uuid",
           {userId, body_["data"].dump()}, nullptr, &perr))
      return dbError(perr);
  }
  PgResult u;
  // Read again after the update, so the answer shows the merged data.
  if (!q(kUserJsonSql, {userId}, &u, &perr) || u.rows() == 0) return dbError(perr);
  return HttpResponse::jsonText(200, u.text(0, 0));
}

}  // namespace

HttpResponse handleAuth(Gateway& gw, const HttpRequest& req) {
  AuthCall call(gw, req);
  return call.run();
}

}  // namespace kestrio::gateway
