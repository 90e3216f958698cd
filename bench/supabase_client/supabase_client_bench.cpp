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

#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_setup.h"
#include "backend/harness/backend_harness.h"

using namespace kestrio::supabase;
using kestrio::backend::BackendHarness;

namespace {

// Six rounds of 300 requests give 1,800 samples for each of the two ways.
constexpr int kRounds = 6;
constexpr int kPerRound = 300;

// The samples of one way of sending, gathered over all rounds. Failed requests are also counted in
// micros, so a run with errors has no meaningful speed.
struct Series {
  std::vector<double> micros;
  double seconds = 0;
  int errors = 0;
  double perSecond() const { return seconds > 0 ? micros.size() / seconds : 0; }
  // Sorts micros in place, so the order in which the requests ran is lost. For 1,800 samples it
  // returns index 900.
  double p50() {
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
  }
};

// The request is taken by value so that the coroutine has its own copy while it is suspended;
// network is a reference and must outlive the task.
QCoro::Task<bool> plainGet(QNetworkAccessManager& network, QNetworkRequest request) {
  QNetworkReply* reply = network.get(request);
  co_await qCoro(reply).waitForFinished();
  // Reading the body makes the plain way fetch the whole answer too. An empty body counts as an
  // error even with status 200.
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
  QString error;
  kestrio::events_test::Member member = kestrio::events_test::trySignIn("bench", error);
  // Without a signed-in user no store is created, so error still holds the reason the sign-in
  // failed.
  const QString store = member.userId.isEmpty() ? QString() : kestrio::events_test::tryCreateStore({&member}, error);
  if (store.isEmpty()) {
    std::fprintf(stderr, "fixture failed: %s\n", qPrintable(error));
    return 1;
  }
  SupabaseClient& client = *member.client;
  const std::string storeId = store.toStdString();

  // The plain request is the client's own plan, so both send the same bytes.
  PostgrestPlan plan = client.from("stores").select().eq("id", storeId).plan();
  // The plan's URL is already percent-encoded and is parsed as such.
  QNetworkRequest plainRequest(QUrl::fromEncoded(plan.request.url));
  plainRequest.setRawHeader("apikey", harness.anonKey().toUtf8());
  plainRequest.setRawHeader("Authorization", "Bearer " + client.auth().session()->accessToken.toUtf8());
  for (const auto& [name, value] : plan.request.headers) plainRequest.setRawHeader(name, value);
  // One manager serves all plain requests, so they can reuse a kept-alive connection.
  QNetworkAccessManager network;

  Series viaClient, plain;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kPerRound; ++i) {
      QElapsedTimer one;
      one.start();
      // waitFor runs the event loop until the answer is in, so there is one request at a time.
      // Building the query is part of the client's time, while the plain request was prepared
      // before the loop.
      auto result = QCoro::waitFor(client.from("stores").select().eq("id", storeId).execute());
      viaClient.micros.push_back(one.nsecsElapsed() / 1000.0);
      // A select by primary key must give exactly one row.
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
  // Positive means the client is slower in both figures: 1,900 against 2,000 requests per second
  // is 5 %, and 525 against 500 us is 5 % as well. The operands are swapped because a higher rate
  // is better but a higher p50 is worse.
  std::printf("client overhead: throughput %.1f %%, p50 %.1f %% (target < 10 %%)\n",
              plainRate > 0 ? (plainRate - clientRate) / plainRate * 100 : 0,
              plainP50 > 0 ? (clientP50 - plainP50) / plainP50 * 100 : 0);
  // Only failed requests make the exit code 1; missing the target does not.
  return viaClient.errors + plain.errors == 0 ? 0 : 1;
}
