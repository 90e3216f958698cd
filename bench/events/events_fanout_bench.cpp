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

#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_setup.h"
#include "backend/harness/backend_harness.h"

namespace {

using kestrio::StoreEntityType;
using kestrio::StoreEvent;
using kestrio::StoreEventsService;
using kestrio::backend::BackendHarness;
using kestrio::events_test::Member;
using SteadyClock = std::chrono::steady_clock;

constexpr int kStations = 10;

// Stations are held by unique_ptr because the event handler and the members list keep raw pointers
// into them; growing the vector moves the owners, not the stations. waitingFor and got are reset
// for each write.
struct Station {
  Member member;
  std::unique_ptr<StoreEventsService> events;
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

// Deliveries arrive through this thread's event loop, so waiting has to run that loop.
// processEvents returns once nothing is pending, so this spins instead of sleeping and adds little
// delay to the samples. A condition that already holds returns true without handling any event.
bool spinUntil(const std::function<bool()>& done, int deadlineMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Set up once, on the first call, and reused afterwards. An early return leaves ok false, and the
// benchmark then skips itself with an error.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture out;
    BackendHarness& harness = BackendHarness::shared();
    if (!harness.ok()) {
      std::fprintf(stderr, "backend harness failed: %s\n", qPrintable(harness.error()));
      return out;
    }
    std::vector<const Member*> members;
    for (int i = 0; i < kStations; ++i) {
      auto station = std::make_unique<Station>();
      QString error;
      station->member = kestrio::events_test::trySignIn("fanout", error);
      if (!error.isEmpty()) {
        std::fprintf(stderr, "sign-in %d failed: %s\n", i, qPrintable(error));
        return out;
      }
      members.push_back(&station->member);
      out.stations.push_back(std::move(station));
    }
    QString error;
    out.storeId = kestrio::events_test::tryCreateStore(members, error);
    if (out.storeId.isEmpty()) {
      std::fprintf(stderr, "store set-up failed: %s\n", qPrintable(error));
      return out;
    }
    for (int i = 0; i < kStations; ++i) {
      Station* station = out.stations[static_cast<size_t>(i)].get();
      station->events = std::make_unique<StoreEventsService>(out.storeId, *station->member.client);
      station->events->addFilterKey(out.storeId + QStringLiteral(":station-%1").arg(i));
      station->events->registerHandler(StoreEntityType::settings, [station](const StoreEvent& event) {
        // Takes one sample per station and write: a repeated delivery is stopped by got, and an
        // event of an earlier write by the id.
        if (station->got || event.entityId != station->waitingFor) return;
        station->got = true;
        // Goes through fixture() because the local out no longer exists when the timed events
        // arrive.
        fixture().micros.push_back(
            std::chrono::duration<double, std::micro>(SteadyClock::now() - fixture().sentAt).count());
      });
      QCoro::waitFor(station->events->start());
    }
    out.ok = spinUntil(
        [&] {
          return std::all_of(out.stations.begin(), out.stations.end(),
                             [](const auto& s) { return kestrio::events_test::connected(*s->events); });
        },
        30000);
    if (!out.ok) std::fprintf(stderr, "stations did not subscribe\n");
    return out;
  }();
  return f;
}

// Takes a copy, so sorting leaves the caller's samples in order of arrival. With 3000 samples (300
// writes, 10 stations) and p = 0.5 the index is 1500; the cap keeps p = 1 on the last element.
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
    // All stations must expect the new id before the row is written, or a quick delivery would be
    // ignored.
    for (auto& station : f.stations) {
      station->waitingFor = id;
      station->got = false;
    }
    // Stamped before the insert, so each sample includes the time the insert itself takes.
    f.sentAt = SteadyClock::now();
    harness.query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, '{}')",
                  {f.storeId, id});
    const bool all = spinUntil(
        [&] { return std::all_of(f.stations.begin(), f.stations.end(), [](const auto& s) { return s->got; }); }, 10000);
    // Counts writes that at least one station had not received after 10 seconds, not single
    // deliveries.
    if (!all) ++lost;
    // The reported iteration time ends with the slowest station; the counters below describe the
    // single deliveries.
    state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - f.sentAt).count());
  }
  state.counters["p50_us"] = percentile(f.micros, 0.50);
  state.counters["p99_us"] = percentile(f.micros, 0.99);
  state.counters["samples"] = static_cast<double>(f.micros.size());
  state.counters["lost"] = lost;
}
BENCHMARK(BM_EventFanOutToTenStations)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
