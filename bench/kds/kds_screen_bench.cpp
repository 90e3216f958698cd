// The kitchen display's update for one change among 200 open orders: one item of one
// order marked done, then the screen brought up to the session's jobs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/apps/kds/kds_screen.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/store_events_service.h"
#include "app/services/kds/kds_session.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/state/settings_documents.h"

namespace {

// 200 orders, each one preparing job of four items a minute apart.
Json openJobs() {
  // Keyed by job id, the same id each job carries inside.
  Json jobs = Json::object();
  for (int i = 0; i < 200; ++i) {
    const std::string id = "job" + std::to_string(i);
    Json items = Json::array();
    for (int n = 0; n < 4; ++n)
      items.push_back(Json{{"name", "Item " + std::to_string(n)},
                           {"kind", "ITEM"},
                           {"count", 1 + n % 2},
                           {"subs", Json::array({Json{{"name", "Extra"}, {"unit_price", "1.50"}}})}});
    char at[32];
    // The hour carries over every 60 jobs: job 100 gets 09:40 and job 199 gets 11:19, all before
    // the noon the screen's clock is fixed at.
    std::snprintf(at, sizeof at, "2026-03-04T%02d:%02d:00Z", 8 + i / 60, i % 60);
    jobs[id] = Json{{"id", id},
                    {"order_id", "order" + std::to_string(i)},
                    {"daily_seq", i + 1},
                    {"status", "preparing"},
                    {"created_at", at},
                    {"order_type", "dinein"},
                    {"items", std::move(items)},
                    {"table_no", nullptr}};
  }
  return jobs;
}

void BM_KdsScreenUpdateForOneChange(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the objects that use the box file inside
  // it.
  QTemporaryDir dir;
  auto box = kestrio::LocalBox::openFile(dir.filePath("store.db"), "store");
  // The jobs go in as one JSON text under the grill station's key, before the manager for that
  // station is built.
  box->putSync("kds_jobs_grill", Json(openJobs().dump()));
  kestrio::SettingsDocuments documents(box);
  (void)kestrio::awaitTask(
      documents.kds().load(Json{{"data", {{"stations", {{"grill", {{"enabled", true}}}}}}}}, false));
  kestrio::supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  // The sign-in session is kept in memory, so nothing from an earlier run is picked up.
  options.sessionStore = std::make_shared<kestrio::supabase::MemorySessionStore>();
  kestrio::supabase::SupabaseClient client(options);
  kestrio::StoreEventsService events(QStringLiteral("s1"), client);
  kestrio::KdsSessionManager manager(QStringLiteral("grill"), QStringLiteral("s1"),
                                     kestrio::KdsSession::Deps{events, client, box, documents, {}});
  kestrio::KdsScreen::Deps deps;
  deps.manager = &manager;
  deps.stationId = [] { return QStringLiteral("grill"); };
  // A fixed clock gives every run the same ages: the first job is 4 hours old, the last 41
  // minutes.
  deps.now = [] { return QDateTime::fromString("2026-03-04T12:00:00Z", Qt::ISODate); };
  kestrio::KdsScreen screen(QStringLiteral("s1"), std::move(deps));
  screen.resize(1366, 768);
  screen.show();
  // Lets the events queued by show() run now, so they do not fall into the first timed rebuild.
  QApplication::processEvents();
  // The change is made with the screen deaf to it, so only the screen's update is timed.
  QObject::disconnect(&manager, nullptr, &screen, nullptr);
  kestrio::KdsSession* session = manager.session();
  bool done = false;
  for (auto _ : state) {
    state.PauseTiming();
    // Flips on each pass, so the item is marked, then unmarked, and every rebuild has a real
    // change to show.
    done = !done;
    session->markItemDone(QStringLiteral("job100"), 1, done);
    state.ResumeTiming();
    screen.rebuild();
  }
}
BENCHMARK(BM_KdsScreenUpdateForOneChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform. It
  // replaces any value already in the environment, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The benchmark creates widgets, which need a living QApplication, hence a main of its own here.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
