// Timing program: a primary-key select of one store through the backend client, and
// the same request (same URL and headers) sent with a bare QNetworkAccessManager, on
// loopback against kestrio-backend over a throwaway cluster. Rounds alternate
// between the two so drift hits both; prints requests per second, p50 and the
// client's overhead.
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "backend/harness/backend_harness.h"

using namespace kestrio::supabase;
using kestrio::backend::BackendHarness;

namespace {

constexpr int kRounds = 6;
constexpr int kPerRound = 300;

struct Series {
  std::vector<double> micros;
  double seconds = 0;
  int errors = 0;
  double perSecond() const { return seconds > 0 ? micros.size() / seconds : 0; }
  double p50() {
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
  }
};

QCoro::Task<bool> plainGet(QNetworkAccessManager& network, QNetworkRequest request) {
  QNetworkReply* reply = network.get(request);
  co_await qCoro(reply).waitForFinished();
  bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !reply->readAll().isEmpty();
  reply->deleteLater();
  co_return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BackendHarness& harness = BackendHarness::shared();
  if (!harness.ok()) {
    std::fprintf(stderr, "backend harness failed: %s\n", qPrintable(harness.error()));
    return 1;
  }
  SupabaseOptions options;
  options.url = harness.url();
  options.anonKey = harness.anonKey();
  options.sessionStore = std::make_shared<MemorySessionStore>();
  SupabaseClient client(options);
  QCoro::waitFor(client.auth().initialize());
  const QString email = QStringLiteral("bench@example.com");
  if (!QCoro::waitFor(client.auth().signInWithOtpEmail(email)).ok() ||
      !QCoro::waitFor(client.auth().verifyOtp("email", email, harness.latestCode(email))).ok()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  // The organisation is made as the database owner (its select policy needs the membership
  // that only exists after the insert); the store goes through the client.
  const QString userId = client.auth().session()->userId();
  const Json org = harness.query(
      "INSERT INTO app_public.organizations (name, created_by) VALUES ('Bench', $1::uuid) RETURNING id::text",
      {userId});
  if (!org.is_array() || org.size() != 1) {
    std::fprintf(stderr, "fixture failed: %s\n", org.dump().c_str());
    return 1;
  }
  const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
  harness.query(
      "INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner') "
      "ON CONFLICT DO NOTHING",
      {orgId, userId});
  auto store = QCoro::waitFor(client.from("stores")
                                  .insert(Json{{"org_id", orgId.toStdString()}, {"name", "Main"}})
                                  .select("id")
                                  .single()
                                  .execute());
  if (!store.ok()) {
    std::fprintf(stderr, "fixture failed: %s\n", qPrintable(store.error().toString()));
    return 1;
  }
  const Json storeId = store->data["id"];

  // The plain request is the client's own plan, so both send the same bytes.
  PostgrestPlan plan = client.from("stores").select().eq("id", storeId).plan();
  QNetworkRequest plainRequest(QUrl::fromEncoded(plan.request.url));
  plainRequest.setRawHeader("apikey", harness.anonKey().toUtf8());
  plainRequest.setRawHeader("Authorization", "Bearer " + client.auth().session()->accessToken.toUtf8());
  for (const auto& [name, value] : plan.request.headers) plainRequest.setRawHeader(name, value);
  QNetworkAccessManager network;

  Series viaClient, plain;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kPerRound; ++i) {
      QElapsedTimer one;
      one.start();
      auto result = QCoro::waitFor(client.from("stores").select().eq("id", storeId).execute());
      viaClient.micros.push_back(one.nsecsElapsed() / 1000.0);
      if (!result.ok() || result->data.size() != 1) ++viaClient.errors;
    }
    viaClient.seconds += total.nsecsElapsed() / 1e9;

    total.restart();
    for (int i = 0; i < kPerRound; ++i) {
      QElapsedTimer one;
      one.start();
      bool ok = QCoro::waitFor(plainGet(network, plainRequest));
      plain.micros.push_back(one.nsecsElapsed() / 1000.0);
      if (!ok) ++plain.errors;
    }
    plain.seconds += total.nsecsElapsed() / 1e9;
  }

  double clientRate = viaClient.perSecond(), plainRate = plain.perSecond();
  double clientP50 = viaClient.p50(), plainP50 = plain.p50();
  std::printf("pk select via client: %.0f req/s, p50 %.0f us, errors %d\n", clientRate, clientP50, viaClient.errors);
  std::printf("pk select plain QNAM: %.0f req/s, p50 %.0f us, errors %d\n", plainRate, plainP50, plain.errors);
  std::printf("client overhead: throughput %.1f %%, p50 %.1f %% (target < 10 %%)\n",
              plainRate > 0 ? (plainRate - clientRate) / plainRate * 100 : 0,
              plainP50 > 0 ? (clientP50 - plainP50) / plainP50 * 100 : 0);
  return viaClient.errors + plain.errors == 0 ? 0 : 1;
}
