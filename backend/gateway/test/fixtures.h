#pragma once
// Shared fixtures of the gateway tests: the shared harness, request helpers and a
// seeded pair of organisations with one store each.
#include <QString>
#include <string>
#include <vector>

#include "backend/gateway/test/http_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio::backend::testing {

BackendHarness& harness();
Headers anonHeaders();
Headers userHeaders(const QString& accessToken);
Headers serviceHeaders();
Reply get(const QString& path, const Headers& h);
Reply post(const QString& path, const Json& body, const Headers& h);
// A post from another client address on loopback ("127.0.0.2"; see requestFrom).
Reply postFrom(const QString& source, const QString& path, const Json& body, const Headers& h);
Reply send(const QByteArray& method, const QString& path, const QByteArray& body, const Headers& h);
Headers with(Headers h, const QByteArray& name, const QByteArray& value);

// Two organisations, A and B, each with one store, one member and one settings row.
struct Tenants {
  QString orgA, orgB, storeA, storeB, userA, userB, tokenA, tokenB;
};
const Tenants& tenants();

// Stores whose names hold what a query string must carry intact: blanks, "," "(" ")"
// "'" "\"" "%" "\\" "&" "+" and non-ASCII letters. They belong to an organisation of
// their own (an awkward name too) whose one member is Carol.
struct NamedStores {
  QString org, user, email, token;
  std::string orgName;
  std::vector<std::string> names;
};
const NamedStores& namedStores();

// A query string as browsers and the standard JavaScript client write it
// (URLSearchParams): blanks as "+", all but letters, digits and "*-._" escaped.
QString formQuery(const std::vector<std::pair<std::string, std::string>>& params);
// An in-list item or tree value in double quotes, with \ and \" escapes.
std::string quoted(const std::string& text);

// An access token obtained through the real one-time-code flow for an e-mail address.
Json signInByEmail(const QString& email);

}  // namespace kestrio::backend::testing
