// Ten stations subscribed to one store, each with its own sign-in, socket and events
// service. Each iteration writes one store-wide row as the database owner and waits
// until every station's handler has it; the time from the write to each handler is
// one sample. Reports p50 and p99 over all samples.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/store_events_service.h"
#include "backend/harness/backend_harness.h"
#include "kestrio/json.h"

namespace {

using kestrio::RealtimeConnectionStatus;
using kestrio::StoreEntityType;
using kestrio::StoreEvent;
using kestrio::StoreEventsService;
using kestrio::backend::BackendHarness;
using SteadyClock = std::chrono::steady_clock;

constexpr int kStations = 10;

struct Station {
  std::unique_ptr<kestrio::supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  QString userId;
  QString waitingFor;
  bool got = false;
};

struct Fixture {
  QString storeId;
  std::vector<std::unique_ptr<Station>> stations;
  std::vector<double> micros;
  SteadyClock::time_point sentAt;
  bool ok = false;
};

bool spinUntil(const std::function<bool()>& done, int deadlineMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::unique_ptr<Station> signIn(BackendHarness& harness, int n) {
  auto station = std::make_unique<Station>();
  kestrio::supabase::SupabaseOptions options;
  options.url = harness.url();
  options.anonKey = harness.anonKey();
  options.sessionStore = std::make_shared<kestrio::supabase::MemorySessionStore>();
  station->client = std::make_unique<kestrio::supabase::SupabaseClient>(options);
  QCoro::waitFor(station->client->auth().initialize());
  const QString email = QStringLiteral("fanout-%1@example.com").arg(n);
  if (!QCoro::waitFor(station->client->auth().signInWithOtpEmail(email)).ok()) return nullptr;
  auto session = QCoro::waitFor(station->client->auth().verifyOtp("email", email, harness.latestCode(email)));
  if (!session.ok()) return nullptr;
  station->userId = session->userId();
  return station;
}

Fixture& fixture() {
  static Fixture f = [] {
    Fixture out;
    BackendHarness& harness = BackendHarness::shared();
    if (!harness.ok()) {
      std::fprintf(stderr, "backend harness failed: %s\n", qPrintable(harness.error()));
      return out;
    }
    for (int i = 0; i < kStations; ++i) {
      auto station = signIn(harness, i);
      if (!station) {
        std::fprintf(stderr, "sign-in %d failed\n", i);
        return out;
      }
      out.stations.push_back(std::move(station));
    }
    const Json org = harness.query(
        "INSERT INTO app_public.organizations (name, created_by) VALUES ('Fanout', $1::uuid) RETURNING id::text",
        {out.stations.front()->userId});
    if (!org.is_array() || org.size() != 1) return out;
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    for (const auto& station : out.stations) {
      harness.query(
          "INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner') ON CONFLICT "
          "DO NOTHING",
          {orgId, station->userId});
    }
    const Json store = harness.query(
        "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Fanout') RETURNING id::text", {orgId});
    if (!store.is_array() || store.size() != 1) return out;
    out.storeId = QString::fromStdString(store[0]["id"].get<std::string>());
    for (int i = 0; i < kStations; ++i) {
      Station* station = out.stations[static_cast<size_t>(i)].get();
      station->events = std::make_unique<StoreEventsService>(out.storeId, *station->client);
      station->events->addFilterKey(out.storeId + QStringLiteral(":station-%1").arg(i));
      station->events->registerHandler(StoreEntityType::settings, [station](const StoreEvent& event) {
        if (station->got || event.entityId != station->waitingFor) return;
        station->got = true;
        fixture().micros.push_back(
            std::chrono::duration<double, std::micro>(SteadyClock::now() - fixture().sentAt).count());
      });
      QCoro::waitFor(station->events->start());
    }
    out.ok = spinUntil(
        [&] {
          return std::all_of(out.stations.begin(), out.stations.end(), [](const auto& s) {
            return s->events->connectionStatus() == RealtimeConnectionStatus::connected;
          });
        },
        30000);
    if (!out.ok) std::fprintf(stderr, "stations did not subscribe\n");
    return out;
  }();
  return f;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

void BM_EventFanOutToTenStations(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("fixture failed");
    return;
  }
  BackendHarness& harness = BackendHarness::shared();
  f.micros.clear();
  int n = 0;
  int lost = 0;
  for (auto _ : state) {
    const QString id = QStringLiteral("fanout-%1").arg(n++);
    for (auto& station : f.stations) {
      station->waitingFor = id;
      station->got = false;
    }
    f.sentAt = SteadyClock::now();
    harness.query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, '{}')",
                  {f.storeId, id});
    const bool all = spinUntil(
        [&] { return std::all_of(f.stations.begin(), f.stations.end(), [](const auto& s) { return s->got; }); }, 10000);
    if (!all) ++lost;
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - f.sentAt).count());
  }
  state.counters["p50_us"] = percentile(f.micros, 0.50);
  state.counters["p99_us"] = percentile(f.micros, 0.99);
  state.counters["samples"] = static_cast<double>(f.micros.size());
  state.counters["lost"] = lost;
}
BENCHMARK(BM_EventFanOutToTenStations)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
