// One station message's insert, with the prune its trigger runs, as the database owner on
// the harness's cluster: into a station and type with no messages, and into one holding
// 10,000 messages of the day. The two should be within a small factor of each other; the
// prune visits only the messages past the day.
#include <benchmark/benchmark.h>

#include <QString>

#include "backend/harness/backend_harness.h"

namespace {

using kestrio::backend::BackendHarness;

QString benchStore() {
  static const QString id = [] {
    BackendHarness& h = BackendHarness::shared();
    const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Bench Org') RETURNING id::text");
    const Json store = h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Bench') RETURNING id::text",
                               {QString::fromStdString(org[0]["id"].get<std::string>())});
    return QString::fromStdString(store[0]["id"].get<std::string>());
  }();
  return id;
}

// state.range(0): messages of the day the station and type already hold.
void BM_StationMessageInsert(benchmark::State& state) {
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) {
    state.SkipWithError(h.error().toUtf8().constData());
    return;
  }
  const QString store = benchStore();
  const QString type = QStringLiteral("bench_%1").arg(state.range(0));
  h.query("DELETE FROM app_public.msg_tb WHERE store_id = $1::uuid AND type = $2", {store, type});
  h.query("INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type, created_at) "
          "SELECT $1::uuid, 'pos', 'disp', $2, now() - make_interval(secs => n + 5) FROM generate_series(1, $3::int) n",
          {store, type, QString::number(state.range(0))});
  h.query("ANALYZE app_public.msg_tb");
  for (auto _ : state) {
    const Json r = h.query("INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) "
                           "VALUES ($1::uuid, 'pos', 'disp', $2)",
                           {store, type});
    if (r.is_object()) state.SkipWithError("insert failed");
    // The station holds as many as it started with.
    state.PauseTiming();
    h.query("DELETE FROM app_public.msg_tb WHERE store_id = $1::uuid AND type = $2 AND created_at > now() - interval '1 second'",
            {store, type});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StationMessageInsert)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
