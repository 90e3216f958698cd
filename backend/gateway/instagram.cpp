/*
 * Serves the Instagram login, publish and disconnect calls from the local database, with HTML
 * pages for the browser steps and JSON for the other two. The login page sends the browser to this
 * gateway's callback with a fresh code and the state it was given; the callback hands that state
 * to the database, which completes the connection. Publish and disconnect must pass
 * instagramCheckMember first, because their own statements do not run through runAs. Publishing
 * records both successes and broken posting rules in the post log.
 */
#include "backend/gateway/instagram.h"

#include <QUrl>
#include <regex>

#include "backend/gateway/function_kit.h"

namespace kestrio::gateway {

namespace {

constexpr size_t kInstagramCaptionMax = 2200;

// title and text are plain text and are escaped here, so callers must not pass markup. no-store
// keeps a browser from showing an earlier login's result again.
HttpResponse instagramPage(int status, const std::string& title, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.body = QByteArray::fromStdString("<!doctype html><meta charset=utf-8><title>" + htmlEscape(title) + "</title><h1>" +
                                     htmlEscape(title) + "</h1><p>" + htmlEscape(text) + "</p>");
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  return r;
}

// regex_match has to cover the whole string, so an accepted id holds only hex digits and dashes.
bool instagramIsUuid(const std::string& s) {
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(s, uuid);
}

// The caller must belong to the store; answers the refusal otherwise.
std::optional<HttpResponse> instagramCheckMember(Gateway& gw, const HttpRequest& req, const Caller& caller,
                                                 const std::string& storeId) {
  // Comes before the service role's shortcut, so that the ::uuid casts here and in the callers get
  // well-formed text whoever calls.
  if (!instagramIsUuid(storeId)) return functionFailure(400, "\"store_id\" is required");
  if (caller.role == "service_role") return std::nullopt;
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  std::vector<PgResult> results;
  // A failed query or an unexpected row count answers 503, kept apart from the 403 for a caller
  // the database says is no member.
  if (!gw.runAs(*conn, caller, req, true, {{"SELECT app_public.is_store_member($1::uuid)", {storeId}}}, &results, &err,
                true) ||
      results.empty() || results[0].rows() != 1)
    return functionFailure(503, "database unavailable");
  // PostgreSQL writes a true boolean as "t" in text form.
  if (results[0].text(0, 0) != "t") return functionFailure(403, "not a member of this store");
  return std::nullopt;
}

// The login page compares redirect_uri with this text exactly, so whoever builds the login link
// must arrive at the same string.
std::string instagramCallbackUrl(Gateway& gw) {
  return gw.config().publicUrl.toStdString() + "/functions/v1/instagram-auth-callback";
}

}  // namespace

bool isStoreGalleryUrl(const std::string& url, const std::string& publicUrl, const std::string& storeId) {
  const std::string prefix = publicUrl + "/storage/v1/object/public/store_gallery/stores/" + storeId + "/gallery/";
  // rfind from position 0 can match only at the start, which makes it a prefix test.
  if (publicUrl.empty() || !instagramIsUuid(storeId) || url.rfind(prefix, 0) != 0) return false;
  const std::string encoded = url.substr(prefix.size());
  // Separators are looked for before and after decoding: "a%2Fb.png" passes here, decodes to
  // "a/b.png" and is refused below. The test for a leading dot also refuses "..".
  if (encoded.find_first_of("?#/\\") != std::string::npos) return false;
  const std::string name = QUrl::fromPercentEncoding(QByteArray::fromStdString(encoded)).toStdString();
  return !name.empty() && name[0] != '.' && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

HttpResponse instagramAuthCallback(Gateway& gw, const HttpRequest& req) {
  const std::string code = req.queryValue("code");
  const std::string state = req.queryValue("state");
  static const std::regex token("[0-9a-f]{64}");
  if (code.empty() || !std::regex_match(state, token))
    return instagramPage(400, "Instagram not connected", "The login did not come back with its code and state.");
  // The stand-in's account for the code: what Instagram would answer for the login.
  const std::string userId = "17841" + std::to_string(qHash(QByteArray::fromStdString(code)) % 10000000000ull);
  // userId has at least one digit after its five-character beginning, so it is never shorter than
  // the six characters taken here.
  const std::string username = "kestrio_" + userId.substr(userId.size() - 6);
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn) return instagramPage(503, "Instagram not connected", "The backend is unavailable; try again.");
  if (!conn->exec("SELECT app_public.instagram_complete_connect($1, $2, $3, $4, now() + interval '60 days')::text",
                  {state, username, userId, "IGQ" + randomHex(32)}, &r, &err) ||
      r.rows() != 1) {
    // 42501 is PostgreSQL's insufficient_privilege, read here as a refused state: the person must
    // start over. Other failures, a wrong row count included, suggest trying again.
    if (err.sqlstate == "42501")
      return instagramPage(403, "Instagram not connected",
                           "This login link is not valid any more. Start again from the Instagram page.");
    return instagramPage(503, "Instagram not connected", "The backend is unavailable; try again.");
  }
  return instagramPage(200, "Instagram connected", "@" + username + " is connected. You can close this window.");
}

// A broken posting rule does not end the call early: it is logged as failed and answered with
// status 200 and success false. Only a refused caller or a database failure gives an error status.
HttpResponse instagramPublish(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  if (auto refused = instagramCheckMember(gw, req, caller, storeId)) return *refused;
  const std::string imageUrl = bodyText(body, "image_url");
  const std::string caption = bodyText(body, "caption");
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  // Stays empty while the post may go out. The database is asked about the account and the picture
  // only once the address and caption have passed.
  std::string failure;
  if (!isStoreGalleryUrl(imageUrl, gw.config().projectUrl.toStdString(), storeId)) {
    failure = "the picture must be a public picture of the store's gallery";
  } else if (QString::fromStdString(caption).size() > static_cast<qsizetype>(kInstagramCaptionMax)) {
    // QString counts UTF-16 units, so most emoji use up two of the 2200.
    failure = "the caption is longer than 2200 characters";
  } else {
    PgResult r;
    const std::string prefix = gw.config().projectUrl.toStdString() + "/storage/v1/object/public/store_gallery/";
    // This prefix stops at the bucket, so the object name keeps its folders:
    // "stores/ID/gallery/a%20b.png" after it becomes "stores/ID/gallery/a b.png". substr stays in
    // range because isStoreGalleryUrl has matched a longer prefix built from the same projectUrl.
    const std::string object = QUrl::fromPercentEncoding(QByteArray::fromStdString(imageUrl.substr(prefix.size()))).toStdString();
    if (!conn->exec("SELECT (SELECT count(*) FROM app_public.instagram_accounts WHERE store_id = $1::uuid), "
                    "(SELECT count(*) FROM storage.objects WHERE bucket_id = 'store_gallery' AND name = $2)",
                    {storeId, object}, &r, &err) ||
        r.rows() != 1)
      return functionFailure(503, "database unavailable");
    if (r.text(0, 0) == "0") failure = "Instagram is not connected";
    else if (r.text(0, 1) == "0") failure = "no such picture in the store's gallery";
  }
  PgResult logged;
  if (!conn->exec("INSERT INTO app_public.instagram_post_log (store_id, status, caption, error, image_url) "
                  "VALUES ($1::uuid, $2, $3, $4, $5) RETURNING id",
                  {storeId, std::string(failure.empty() ? "published" : "failed"), caption,
                   failure.empty() ? PgParam() : PgParam(failure), imageUrl},
                  &logged, &err))
    return functionFailure(503, "database unavailable");
  if (!failure.empty()) return HttpResponse::json(200, Json{{"success", false}, {"error", failure}});
  return HttpResponse::json(200, Json{{"success", true}, {"post_id", "local_" + logged.text(0, 0)}});
}

// Deleting no row is also a success, so disconnecting twice gives the same answer.
HttpResponse instagramDisconnect(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  if (auto refused = instagramCheckMember(gw, req, caller, storeId)) return *refused;
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn || !conn->exec("DELETE FROM app_public.instagram_accounts WHERE store_id = $1::uuid", {storeId}, &r, &err))
    return functionFailure(503, "database unavailable");
  return HttpResponse::json(200, Json{{"success", true}});
}

HttpResponse handleInstagramLoginPage(Gateway& gw, const HttpRequest& req) {
  const std::string redirect = req.queryValue("redirect_uri");
  const std::string state = req.queryValue("state");
  // Only this gateway's own callback: the page is no open redirect.
  if (redirect != instagramCallbackUrl(gw) || state.empty() || req.queryValue("client_id").empty())
    return instagramPage(400, "Login failed", "This login request is not valid.");
  const std::string code = randomHex(16);
  HttpResponse r;
  r.status = 200;
  // The form uses GET, so the browser puts the hidden code and state into the callback's query,
  // where instagramAuthCallback reads them.
  r.body = QByteArray::fromStdString(
      "<!doctype html><meta charset=utf-8><title>Log in with Facebook</title><h1>Kestrio wants to post to your "
      "Instagram account</h1><p>Permissions: " +
      htmlEscape(req.queryValue("scope")) + "</p><form method=get action=\"" + htmlEscape(redirect) +
      "\"><input type=hidden name=code value=\"" + code + "\"><input type=hidden name=state value=\"" +
      htmlEscape(state) + "\"><button>Allow</button></form>");
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  return r;
}

}  // namespace kestrio::gateway
