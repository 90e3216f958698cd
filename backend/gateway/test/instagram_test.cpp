// Instagram on the real cluster: Connect through the local login page and the callback
// with its single-use state, who may read the account and post, and that no answer
// carries the access token.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "backend/gateway/instagram.h"
#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// The name is appended to the path unescaped, and the keys of args must be the function's
// parameter names, such as p_store_id. The token alone decides who is calling, which is how the
// tests switch between a member and an outsider.
bt::Reply instagramRpc(const char* name, const Json& args, const QString& token) {
  return bt::post(QStringLiteral("/rest/v1/rpc/") + name, args, bt::userHeaders(token));
}

// A browser's visit: no project key, no sign-in.
bt::Reply instagramBrowse(const QString& pathAndQuery) { return bt::send("GET", pathAndQuery, {}, {}); }

// Any failure becomes an empty string, so a caller can test a refusal with empty() alone. The type
// is checked before get, since an error body is not a JSON string.
std::string instagramBeginConnect(const QString& store, const QString& token) {
  bt::Reply r = instagramRpc("instagram_begin_connect", Json{{"p_store_id", store.toStdString()}}, token);
  return r.status == 200 && r.json().is_string() ? r.json().get<std::string>() : std::string();
}

// The query is percent-encoded in full, so a state or code with reserved characters arrives
// unchanged. An empty state still sends the parameter, as "code=code-1&state=", which is what the
// "none" case below relies on.
QString instagramCallback(const std::string& state, const std::string& code = "code-1") {
  QUrlQuery q;
  q.addQueryItem("code", QString::fromStdString(code));
  q.addQueryItem("state", QString::fromStdString(state));
  return "/functions/v1/instagram-auth-callback?" + q.toString(QUrl::FullyEncoded);
}

// Reads the row directly from the database, past the gateway, because the tests need the real
// token to show that no reply contains it. Empty means the store has no account row.
std::string instagramStoredToken(const QString& store) {
  Json r = bt::harness().query("SELECT access_token FROM app_public.instagram_accounts WHERE store_id = $1::uuid",
                               {store});
  return r.empty() ? std::string() : r[0]["access_token"].get<std::string>();
}

// Calls the check directly with plain strings, so the host in base is only compared and never
// contacted. The refused rows differ from an accepted URL in one respect each: no file name, a
// leading dot, a deeper folder, an encoded slash, a query, another folder, another store or
// another host.
TEST(InstagramGalleryUrl, OnlyAPictureOfTheStoresOwnGalleryFolder) {
  const std::string base = "http://127.0.0.1:5000";
  const std::string store = "11111111-2222-3333-4444-555555555555";
  const std::string folder = base + "/storage/v1/object/public/store_gallery/stores/" + store + "/gallery/";
  const std::pair<std::string, bool> cases[] = {
      {folder + "a.jpg", true},
      {folder + "caf%C3%A9%20night.jpg", true},
      {folder, false},
      {folder + ".hidden.jpg", false},
      {folder + "sub/a.jpg", false},
      {folder + "..%2Fmenu.jpg", false},
      {folder + "a.jpg?x=1", false},
      {base + "/storage/v1/object/public/store_gallery/stores/" + store + "/items/a.jpg", false},
      {base + "/storage/v1/object/public/store_gallery/stores/99999999-2222-3333-4444-555555555555/gallery/a.jpg",
       false},
      {"https://evil.example/storage/v1/object/public/store_gallery/stores/" + store + "/gallery/a.jpg", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(kestrio::gateway::isStoreGalleryUrl(url, base, store), ok) << url;
  // This URL was accepted above; here only the store argument has changed, to text that is not a
  // UUID.
  EXPECT_FALSE(kestrio::gateway::isStoreGalleryUrl(folder + "a.jpg", base, "not-a-store"));
}

// The steps depend on each other: the state from the first call feeds the login page and then the
// callback, and the credentials exist only between the callback and the disconnect. Disconnecting
// last also leaves store A without an account for other tests.
TEST(InstagramConnect, TheLoginPageAndTheCallbackConnectTheStoreOfALiveState) {
  const bt::Tenants& t = bt::tenants();
  const std::string state = instagramBeginConnect(t.storeA, t.tokenA);
  ASSERT_EQ(state.size(), 64u);

  const QString callback = bt::harness().url() + "/functions/v1/instagram-auth-callback";
  QUrlQuery login;
  login.addQueryItem("client_id", "app-1");
  login.addQueryItem("redirect_uri", callback);
  login.addQueryItem("state", QString::fromStdString(state));
  bt::Reply page = instagramBrowse("/v21.0/dialog/oauth?" + login.toString(QUrl::FullyEncoded));
  ASSERT_EQ(page.status, 200) << page.body.toStdString();
  EXPECT_TRUE(page.body.contains(callback.toUtf8())) << page.body.toStdString();
  EXPECT_TRUE(page.body.contains(QByteArray::fromStdString(state)));
  // The page sends the browser nowhere but to this gateway's callback.
  QUrlQuery elsewhere = login;
  // QUrlQuery's addQueryItem appends and does not replace, so without this removal the request
  // would carry two redirect_uri values, the good one first.
  elsewhere.removeAllQueryItems("redirect_uri");
  elsewhere.addQueryItem("redirect_uri", "https://evil.example/cb");
  EXPECT_EQ(instagramBrowse("/v21.0/dialog/oauth?" + elsewhere.toString(QUrl::FullyEncoded)).status, 400);

  // The browser sends neither key nor token, so the state is the only thing that ties this visit
  // to a store and to the user who began it.
  bt::Reply done = instagramBrowse(instagramCallback(state));
  ASSERT_EQ(done.status, 200) << done.body.toStdString();
  const std::string token = instagramStoredToken(t.storeA);
  // An empty token must stop the test here: every byte array contains the empty one, so the leak
  // checks below would fail for a reason that has nothing to do with a leak.
  ASSERT_FALSE(token.empty());
  EXPECT_FALSE(done.body.contains(QByteArray::fromStdString(token)));

  bt::Reply creds = instagramRpc("get_instagram_credentials", Json{{"p_store_id", t.storeA.toStdString()}}, t.tokenA);
  ASSERT_EQ(creds.status, 200);
  EXPECT_FALSE(creds.json().value("username", "").empty());
  EXPECT_FALSE(creds.json().value("user_id", "").empty());
  EXPECT_TRUE(creds.json()["expires_at"].is_string());
  // Searching the raw body finds the token under whatever key it might appear; the next check
  // covers the usual key by name.
  EXPECT_FALSE(creds.body.contains(QByteArray::fromStdString(token)));
  EXPECT_FALSE(creds.json().contains("access_token"));
  // Nor can a member read the account's row.
  bt::Reply rows = bt::get("/rest/v1/instagram_accounts?select=*", bt::userHeaders(t.tokenA));
  EXPECT_FALSE(rows.body.contains(QByteArray::fromStdString(token))) << rows.body.toStdString();

  EXPECT_EQ(bt::post("/functions/v1/instagram-disconnect", Json{{"store_id", t.storeA.toStdString()}},
                     bt::userHeaders(t.tokenA))
                .status,
            200);
  EXPECT_TRUE(instagramStoredToken(t.storeA).empty());
}

TEST(InstagramConnect, UsedExpiredForeignAndMadeUpStatesAreRefused) {
  const bt::Tenants& t = bt::tenants();
  const std::string used = instagramBeginConnect(t.storeB, t.tokenB);
  // This first use has to succeed. Otherwise the "used" case would show no more than the "made up"
  // one, that an unknown state is refused.
  ASSERT_EQ(instagramBrowse(instagramCallback(used)).status, 200);
  // The successful visit stored a token for store B. Unless it is deleted, the emptiness check in
  // the loop would fail for each case.
  bt::harness().query("DELETE FROM app_public.instagram_accounts WHERE store_id = $1::uuid", {t.storeB});

  const std::string expired = instagramBeginConnect(t.storeB, t.tokenB);
  bt::harness().query("UPDATE app_public.instagram_connect_states SET expires_at = now() - interval '1 minute' "
                      "WHERE token = $1",
                      {QString::fromStdString(expired)});
  // A state that names store B for a user outside its organisation.
  const std::string foreign(64, 'f');
  // Written straight to the table because instagram_begin_connect refuses this pairing, as the
  // last check of the test shows. The state is fresh and unused, so the callback can refuse it
  // only by looking at the user's membership.
  bt::harness().query("INSERT INTO app_public.instagram_connect_states (token, store_id, user_id, expires_at) "
                      "VALUES ($1, $2::uuid, $3::uuid, now() + interval '10 minutes')",
                      {QString::fromStdString(foreign), t.storeB, t.userA});
  const std::pair<const char*, std::string> cases[] = {
      {"used", used}, {"expired", expired}, {"foreign", foreign}, {"made up", std::string(64, 'a')},
      {"the store id", t.storeB.toStdString()}, {"none", ""}};
  for (const auto& [name, state] : cases) {
    // Any error status counts as a refusal. The check after it matters as much: a callback could
    // answer with an error and still have stored the account.
    EXPECT_GE(instagramBrowse(instagramCallback(state)).status, 400) << name;
    EXPECT_TRUE(instagramStoredToken(t.storeB).empty()) << name;
  }
  // Nobody may begin a login for a store they do not belong to.
  EXPECT_TRUE(instagramBeginConnect(t.storeB, t.tokenA).empty());
}

TEST(InstagramPublish, MembersPostPicturesOfTheirGalleryAndOthersNothing) {
  const bt::Tenants& t = bt::tenants();
  const std::string state = instagramBeginConnect(t.storeA, t.tokenA);
  ASSERT_EQ(instagramBrowse(instagramCallback(state, "code-2")).status, 200);
  const std::string token = instagramStoredToken(t.storeA);
  const QString name = "stores/" + t.storeA + "/gallery/brunch.jpg";
  // Only the object's row is created and no bytes are uploaded, which is enough for the publish
  // below to succeed. The conflict clause allows the row to be there already.
  bt::harness().query("INSERT INTO storage.objects (bucket_id, name) VALUES ('store_gallery', $1) ON CONFLICT DO NOTHING",
                      {name});
  const std::string url = bt::harness().url().toStdString() + "/storage/v1/object/public/store_gallery/" + name.toStdString();
  const Json post{{"store_id", t.storeA.toStdString()}, {"image_url", url}, {"caption", "Sunday brunch"}};

  // Another organisation can neither read the account nor post for the store.
  EXPECT_EQ(instagramRpc("get_instagram_credentials", Json{{"p_store_id", t.storeA.toStdString()}}, t.tokenB).status,
            403);
  EXPECT_EQ(bt::post("/functions/v1/instagram-publish", post, bt::userHeaders(t.tokenB)).status, 403);
  EXPECT_EQ(bt::post("/functions/v1/instagram-publish", post, bt::anonHeaders()).status, 401);
  EXPECT_EQ(bt::post("/functions/v1/instagram-disconnect", Json{{"store_id", t.storeA.toStdString()}},
                     bt::userHeaders(t.tokenB))
                .status,
            403);

  bt::Reply ok = bt::post("/functions/v1/instagram-publish", post, bt::userHeaders(t.tokenA));
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  EXPECT_EQ(ok.json()["success"], true);
  EXPECT_FALSE(ok.body.contains(QByteArray::fromStdString(token)));

  Json elsewhere = post;
  elsewhere["image_url"] = "https://evil.example/a.jpg";
  bt::Reply refused = bt::post("/functions/v1/instagram-publish", elsewhere, bt::userHeaders(t.tokenA));
  // A refused picture is reported by the success flag in the body, unlike a caller without rights,
  // who gets a 403 or 401 status above.
  EXPECT_EQ(refused.json()["success"], false);
  Json missing = post;
  // The URL has the right host, store and folder, but no object has this name, so it gets past the
  // form of the URL and fails on the lookup.
  missing["image_url"] = bt::harness().url().toStdString() + "/storage/v1/object/public/store_gallery/stores/" +
                         t.storeA.toStdString() + "/gallery/gone.jpg";
  EXPECT_EQ(bt::post("/functions/v1/instagram-publish", missing, bt::userHeaders(t.tokenA)).json()["success"], false);

  bt::Reply log = bt::get("/rest/v1/instagram_post_log?select=status,caption,error&order=id.desc&limit=3",
                          bt::userHeaders(t.tokenA));
  // Newest first, so the rows run against the order of posting: [0] is the missing picture, [1]
  // the one on another host and [2] the published one. Another publish by a member in between
  // would shift these indexes.
  ASSERT_EQ(log.json().size(), 3u) << log.body.toStdString();
  EXPECT_EQ(log.json()[0]["status"], "failed");
  EXPECT_EQ(log.json()[1]["status"], "failed");
  EXPECT_EQ(log.json()[1]["error"], "the picture must be a public picture of the store's gallery");
  EXPECT_EQ(log.json()[2], (Json{{"status", "published"}, {"caption", "Sunday brunch"}, {"error", nullptr}}));
  EXPECT_TRUE(bt::get("/rest/v1/instagram_post_log?select=id", bt::userHeaders(t.tokenB)).json().empty())
      << "another organisation reads none of the log";
  bt::harness().query("DELETE FROM app_public.instagram_accounts WHERE store_id = $1::uuid", {t.storeA});
}

}  // namespace
