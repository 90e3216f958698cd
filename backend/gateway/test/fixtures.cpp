/*
 * Gives gateway tests one shared backend, HTTP calls to it, and data seeded straight into its
 * database with SQL. The request helpers ask the shared harness for the base address of their path
 * and send the header list the caller picked: anonymous, user or service. Tenants and named stores
 * are seeded on first use and then handed out unchanged for the rest of the process, so a row that
 * one test alters stays altered for the tests after it.
 */
#include "backend/gateway/test/fixtures.h"

#include <gtest/gtest.h>

namespace kestrio::backend::testing {

// A failed harness is recorded as a non-fatal failure and still returned, so the calling test runs
// on and the error shows up again at each later call.
BackendHarness& harness() {
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) ADD_FAILURE() << "backend harness failed: " << h.error().toStdString();
  return h;
}

Headers anonHeaders() {
  QByteArray key = harness().anonKey().toUtf8();
  return {{"apikey", key},
          {"Authorization", "Bearer " + key},
          {"Accept-Profile", "app_public"},
          {"Content-Profile", "app_public"}};
}

// Only the bearer token is the user's; apikey stays the anonymous key.
Headers userHeaders(const QString& accessToken) {
  QByteArray key = harness().anonKey().toUtf8();
  return {{"apikey", key},
          {"Authorization", "Bearer " + accessToken.toUtf8()},
          {"Accept-Profile", "app_public"},
          {"Content-Profile", "app_public"}};
}

Headers serviceHeaders() {
  QByteArray key = harness().serviceKey().toUtf8();
  return {{"apikey", key},
          {"Authorization", "Bearer " + key},
          {"Accept-Profile", "app_public"},
          {"Content-Profile", "app_public"}};
}

// The list is taken by value, so the caller's own headers stay as they were. Names match without
// regard to case and the first match is overwritten; a name not found is appended.
Headers with(Headers h, const QByteArray& name, const QByteArray& value) {
  for (auto& [k, v] : h)
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return h;
    }
  h.append({name, value});
  return h;
}

Reply get(const QString& path, const Headers& h) { return request(harness().baseFor(path), "GET", path, {}, h); }

Reply post(const QString& path, const Json& body, const Headers& h) {
  return request(harness().baseFor(path), "POST", path, QByteArray::fromStdString(body.dump()), h);
}

Reply postFrom(const QString& source, const QString& path, const Json& body, const Headers& h) {
  return requestFrom(source, harness().baseFor(path), "POST", path, QByteArray::fromStdString(body.dump()), h);
}

// The body goes out byte for byte, so a test can send what post() cannot, such as malformed JSON.
Reply send(const QByteArray& method, const QString& path, const QByteArray& body, const Headers& h) {
  return request(harness().baseFor(path), method, path, body, h);
}

// The static's initializer runs once, at the first call. Inside it the order matters: memberships
// need the user and organisation ids, settings need the store ids.
const Tenants& tenants() {
  static Tenants t = [] {
    Tenants x;
    BackendHarness& h = harness();
    x.userA = h.createUser("alice@tenant-a.test");
    x.userB = h.createUser("bob@tenant-b.test");
    Json a = h.query("INSERT INTO app_public.organizations (name) VALUES ('Org A') RETURNING id::text");
    Json b = h.query("INSERT INTO app_public.organizations (name) VALUES ('Org B') RETURNING id::text");
    x.orgA = QString::fromStdString(a[0]["id"].get<std::string>());
    x.orgB = QString::fromStdString(b[0]["id"].get<std::string>());
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin'), ($3, $4, 'admin')",
            {x.orgA, x.userA, x.orgB, x.userB});
    Json sa =
        h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Store A') RETURNING id::text", {x.orgA});
    Json sb =
        h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Store B') RETURNING id::text", {x.orgB});
    x.storeA = QString::fromStdString(sa[0]["id"].get<std::string>());
    x.storeB = QString::fromStdString(sb[0]["id"].get<std::string>());
    h.query(
        "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1, 'store', "
        "'{\"data\":{\"name\":\"A\"}}'), "
        "($2, 'store', '{\"data\":{\"name\":\"B\"}}')",
        {x.storeA, x.storeB});
    x.tokenA = h.accessToken(x.userA);
    x.tokenB = h.accessToken(x.userB);
    return x;
  }();
  return t;
}

const NamedStores& namedStores() {
  static NamedStores s = [] {
    NamedStores x;
    BackendHarness& h = harness();
    x.email = "carol@tenant-c.test";
    x.user = h.createUser(x.email);
    x.orgName = "Zed \"&\" Co., (Ltd) 100%+";
    // The bytes C3 BC are the UTF-8 form of one non-ASCII letter. "a+b" and "a b" are both here
    // because a query string that confuses plus and blank would mix them up.
    x.names = {
        "store 3, (x) it's 100% \xC3\xBC & co.", "say \"hi\", (ok)", "a+b", "a b", "back\\slash, x", "100% pure"};
    Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text",
                       {QString::fromStdString(x.orgName)});
    x.org = QString::fromStdString(org[0]["id"].get<std::string>());
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {x.org, x.user});
    for (const std::string& name : x.names)
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, $2)", {x.org, QString::fromStdString(name)});
    x.token = h.accessToken(x.user);
    return x;
  }();
  return s;
}

QString formQuery(const std::vector<std::pair<std::string, std::string>>& params) {
  auto encode = [](const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    QString out;
    // Unsigned, so that a byte such as 0xC3 stays positive: a negative value would index outside
    // the hex table below.
    for (unsigned char c : text) {
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += QChar(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        // High half first: 0xC3 gives 'C' (12) and then '3', so the byte is written "%C3".
        out += QChar(hex[c >> 4]);
        out += QChar(hex[c & 15]);
      }
    }
    return out;
  };
  QString out;
  // Even an empty name and value add "=", so the text is empty only before the first pair and the
  // "&" lands between pairs.
  for (const auto& [k, v] : params) out += (out.isEmpty() ? "" : "&") + encode(k) + "=" + encode(v);
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A refused code request returns an object with otp_status and no access_token, which callers can
// test for. The code is read only after the request succeeded.
Json signInByEmail(const QString& email) {
  Reply r = post("/auth/v1/otp", Json{{"email", email.toStdString()}, {"create_user", true}}, anonHeaders());
  if (r.status != 200) return Json{{"otp_status", r.status}, {"body", r.body.toStdString()}};
  QString code = harness().latestCode(email);
  Reply v = post("/auth/v1/verify",
                 Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}}, anonHeaders());
  return v.json();
}

}  // namespace kestrio::backend::testing
