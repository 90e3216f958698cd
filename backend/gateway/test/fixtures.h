#pragma once
// Shared fixtures of the gateway tests: the shared harness, request helpers and a
// seeded pair of organisations with one store each.
#include <QString>

#include "backend/gateway/test/http_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio::backend::testing {

BackendHarness& harness();
Headers anonHeaders();
Headers userHeaders(const QString& accessToken);
Headers serviceHeaders();
Reply get(const QString& path, const Headers& h);
Reply post(const QString& path, const Json& body, const Headers& h);
Reply send(const QByteArray& method, const QString& path, const QByteArray& body, const Headers& h);
Headers with(Headers h, const QByteArray& name, const QByteArray& value);

// Two organisations, A and B, each with one store, one member and one settings row.
struct Tenants {
  QString orgA, orgB, storeA, storeB, userA, userB, tokenA, tokenB;
};
const Tenants& tenants();

// An access token obtained through the real one-time-code flow for an e-mail address.
Json signInByEmail(const QString& email);

}  // namespace kestrio::backend::testing
