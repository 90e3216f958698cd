// The kitchen display over the real gateway: jobs move through their states, print jobs
// are left alone, the business-day reset and the shared filter key.
#include <algorithm>
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/kitchen/kds_job_service.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/settings_documents.h"
#include "app/utils/biz_date.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::rows;
using events_test::signIn;
using supabase::testing::waitUntil;
using testing::LoopbackPrinter;

// The date comes from an empty document, and no station in these tests loads a workflow document,
// so rows stamped with it count as the current business day for the display.
std::string today() { return y_m_d(Json::object()); }

// A kitchen-display station: its sign-in, box, documents, events channel and manager.
struct KdsStation {
  // Members are destroyed in reverse order, so the manager and its session go before the events,
  // documents and client they hold by reference. Keep new members in dependency order.
  Member member;
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<SettingsDocuments> documents;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<KdsSessionManager> manager;

  // The documents exist from construction on, so a test can load settings before open() builds the
  // manager that reads them. The temporary directory gives each station a box of its own.
  explicit KdsStation(const char* who) : member(signIn(who)) {
    box = LocalBox::openFile(dir.filePath("store.db"), "store");
    documents = std::make_unique<SettingsDocuments>(box);
  }
  void load(const char* key, Json document) {
    ASSERT_TRUE(awaitTask(documents->session(key)->load(std::move(document), false)).ok()) << key;
  }
  // Call this after loading the "kds" document when a session is expected at once, because the
  // manager decides in its constructor. The empty printer callback selects the pool printer of the
  // printers document. The events channel is not started here; a test does that itself when it
  // wants live events.
  void open(const QString& storeId, const QString& station) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    manager = std::make_unique<KdsSessionManager>(station, storeId,
                                                  KdsSession::Deps{*events, *member.client, box, *documents, {}});
  }
  // Valid only while the station is enabled: the manager's pointer is null otherwise, and this
  // dereferences it unchecked.
  KdsSession& session() const { return *manager->session(); }
  bool connected() const { return events_test::connected(*events); }
  // An empty string means the job is not in the display's list, which is how the tests see that a
  // served job has left it.
  std::string localStatus(const std::string& id) const {
    for (const Json& job : session().jobs())
      if (job.value("id", std::string()) == id) return job.value("status", std::string());
    return {};
  }
};

// Writes a pending row with the fixed daily_seq 12, which the ticket check below looks for as
// "#12". Kitchen jobs pass items as an array, print jobs pass an object with print_type and order.
// The returned row supplies the id the tests follow.
Json queueJob(supabase::SupabaseClient& client, const QString& storeId, const char* station, const char* jobType,
              const std::string& ymd, Json items = Json::array()) {
  Json job{{"store_id", storeId.toStdString()},
           {"station_id", station},
           {"job_type", jobType},
           {"y_m_d", ymd},
           {"daily_seq", 12},
           {"status", "pending"},
           {"items", std::move(items)}};
  return events_test::insertKdsJob(client, job);
}

// Reads the table itself rather than the display's list. Any result other than exactly one row
// gives "gone", so a deleted job compares as a plain string.
std::string remoteStatus(supabase::SupabaseClient& client, const Json& job) {
  Json found = rows(client.from("kds_jobs").select("status").eq("id", job["id"]));
  return found.is_array() && found.size() == 1 ? found.at(0).value("status", std::string()) : std::string("gone");
}

class KdsSessionBackend : public events_test::BackendTest {};

// Follows one job through preparing, ready and served, comparing the local list with the table at
// each step, while a print job for the same station has to stay pending throughout.
TEST_F(KdsSessionBackend, JobsMoveFromPendingThroughPreparingAndReadyToServed) {
  LoopbackPrinter printer;
  KdsStation grill("kds-grill");
  Member sender = signIn("kds-sender");
  QString storeId = createStore({&grill.member, &sender});
  grill.load(
      "kds",
      Json{{"data",
            {{"stations",
              {{"grill", {{"enabled", true}, {"auto_print", true}, {"printer_id", "p1"}, {"name", "Grill"}}}}}}}});
  // The pool printer p1, named by the station's printer_id, points at the loopback printer's port,
  // so the automatic print can be read back as text.
  grill.load("printers", Json{{"data",
                               {{"pool",
                                 {{"printers", Json::array({Json{{"id", "p1"},
                                                                 {"type", "network"},
                                                                 {"station", "grill"},
                                                                 {"ip", "127.0.0.1"},
                                                                 {"port", printer.port()}}})}}}}}});
  grill.open(storeId, QStringLiteral("grill"));
  ASSERT_NE(grill.manager->session(), nullptr);

  // Written before the channel is up: found by the read that follows the subscription.
  Json early = queueJob(*sender.client, storeId, "grill", "kds", today());
  QCoro::waitFor(grill.events->start());
  ASSERT_TRUE(waitUntil([&] { return grill.connected(); }, 15000));
  ASSERT_TRUE(waitUntil([&] { return grill.localStatus(early["id"]) == "preparing"; }, 15000));
  EXPECT_EQ(remoteStatus(*sender.client, early), "preparing");

  // A remote print job for the same station, then a kitchen job announced by its event.
  Json print = queueJob(*sender.client, storeId, "grill", "receipt", today(),
                        Json{{"print_type", "receipt"}, {"order", Json::object()}});
  // Index 0 is Burger, 1 the separator and 2 Fries; the marks below use these positions, so the
  // order matters.
  Json items =
      Json::array({Json{{"name", "Burger"}}, Json{{"name", "--"}, {"kind", "SEPARATOR"}}, Json{{"name", "Fries"}}});
  Json job = queueJob(*sender.client, storeId, "grill", "kds", today(), items);
  const std::string id = job["id"];
  ASSERT_TRUE(waitUntil([&] { return grill.localStatus(id) == "preparing"; }, 15000));
  EXPECT_EQ(remoteStatus(*sender.client, job), "preparing");

  // Ticking off the items: the separator does not count, the last real item completes it.
  KdsSession& session = grill.session();
  // Fries is still open, so the job is not complete yet.
  EXPECT_FALSE(session.markItemDone(QString::fromStdString(id), 0, true));
  // Index 5 lies beyond the three items and completes nothing.
  EXPECT_FALSE(session.markItemDone(QString::fromStdString(id), 5, true));
  // Items 0 and 2 are now done and the separator at 1 is skipped, so this mark reports completion.
  // The session leaves the move to ready to its caller, which is the next step.
  EXPECT_TRUE(session.markItemDone(QString::fromStdString(id), 2, true));
  EXPECT_TRUE(QCoro::waitFor(session.markAsReady(QString::fromStdString(id))));
  EXPECT_EQ(remoteStatus(*sender.client, job), "ready");
  // The ticket is awaited separately, since a true result from markAsReady is not taken as proof
  // that printing has finished.
  ASSERT_TRUE(waitUntil([&] { return printer.prints().size() == 1; }, 10000));
  // The kitchen-display ticket: order line, the time line with the station, the items.
  EXPECT_TRUE(printer.prints().front().contains(" #12\n")) << printer.prints().front().toStdString();
  EXPECT_TRUE(printer.prints().front().contains("  Grill\n"));
  EXPECT_TRUE(printer.prints().front().contains("1   Burger"));
  // The update event of "ready" keeps the done marks of this display.
  ASSERT_TRUE(waitUntil([&] { return grill.localStatus(id) == "ready"; }, 10000));
  // The early job is still listed beside this one, so the loop picks the job by id.
  for (const Json& local : session.jobs()) {
    if (local["id"] != id) continue;
    EXPECT_EQ(local["items"][0].value("done", false), true);
    EXPECT_EQ(local["items"][1].value("done", false), false);
    EXPECT_EQ(local["items"][2].value("done", false), true);
  }
  // All counted items are done already, but the job is ready rather than preparing, so a further
  // mark reports no completion.
  EXPECT_FALSE(session.markItemDone(QString::fromStdString(id), 1, true));

  // Serving keeps the row in the table and drops the job from the display's list.
  EXPECT_TRUE(QCoro::waitFor(session.updateJobStatus(QString::fromStdString(id), QStringLiteral("served"))));
  EXPECT_EQ(remoteStatus(*sender.client, job), "served");
  EXPECT_EQ(grill.localStatus(id), "");
  // The box holds the list as JSON text, so a plain search for the id shows that the served job
  // would not come back after a restart.
  EXPECT_EQ(grill.box->get(session.storageKey().toStdString())->get<std::string>().find(id), std::string::npos);

  // A status the table refuses leaves the local job as it was.
  EXPECT_FALSE(QCoro::waitFor(session.updateJobStatus(QString::fromStdString(early["id"]), QStringLiteral("lost"))));
  EXPECT_EQ(grill.localStatus(early["id"]), "preparing");
  // Cancelling deletes the row, unlike serving, which only changes its status.
  EXPECT_TRUE(QCoro::waitFor(session.cancelJob(QString::fromStdString(early["id"]))));
  EXPECT_EQ(remoteStatus(*sender.client, early), "gone");
  EXPECT_TRUE(session.jobs().empty());

  // The print job was never listed nor touched.
  EXPECT_EQ(remoteStatus(*sender.client, print), "pending");
}

// One order line naming two stations must give one row per station, and the grill's display must
// list only its own.
TEST_F(KdsSessionBackend, ASendsJobsReachEachOfTheLinesStations) {
  KdsStation grill("kds-grill2");
  Member sender = signIn("kds-sender2");
  QString storeId = createStore({&grill.member, &sender});
  grill.load("kds", Json{{"data", {{"stations", {{"grill", {{"enabled", true}}}}}}}});
  grill.open(storeId, QStringLiteral("grill"));
  QCoro::waitFor(grill.events->start());
  ASSERT_TRUE(waitUntil([&] { return grill.connected(); }, 15000));

  // The order carries daily_seq as the string "77", while the rows are expected to hold the number
  // 77. The two names under kds become a JSON array, because they are plain strings and not key
  // and value pairs.
  const Json order = {{"uuid", "o-77"}, {"kind", "togo"}, {"daily_seq", "77"},
                      {"data", {{"details", {Json{{"uuid", "l1"}, {"name", "Pho"}, {"status", "PENDING"},
                                                  {"kds", {"grill", "expo"}}}}}}}};
  const KdsJobReport report = awaitTask(KdsJobService::createJobs(
      order, KdsJobService::Context{storeId, Json::object(), KdsJobService::backendInserter(*sender.client)}));
  EXPECT_TRUE(report.unreached.empty());
  const std::vector<QString>& ids = report.ids;
  ASSERT_EQ(ids.size(), 2u);
  Json written = rows(sender.client->from("kds_jobs").select("id,station_id,order_id,daily_seq,created_at,job_type").eq("order_id", "o-77"));
  ASSERT_EQ(written.size(), 2u) << written.dump();
  EXPECT_EQ(written[0]["daily_seq"], 77);
  EXPECT_EQ(written[0]["job_type"], "kds");
  // Both rows of one send share a single timestamp, so sorting by created_at cannot set one
  // station's copy ahead of the other.
  EXPECT_EQ(written[0]["created_at"], written[1]["created_at"]);
  // The grill display takes its own row and acknowledges it.
  // The rows come back in no set order: take the grill's by its station.
  const std::string grillId = written[0]["station_id"] == "grill" ? written[0].value("id", std::string())
                                                                  : written[1].value("id", std::string());
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), QString::fromStdString(grillId)) != ids.end()) << grillId;
  ASSERT_TRUE(waitUntil([&] { return grill.localStatus(grillId) == "preparing"; }, 15000));
  // The expo row exists in the table but does not appear here.
  EXPECT_EQ(grill.session().activeJobs().size(), 1u);
}

TEST_F(KdsSessionBackend, BusinessDayResetKeepsOnlyTheNewDaysPendingJobs) {
  KdsStation line("kds-line");
  Member sender = signIn("kds-line-sender");
  QString storeId = createStore({&line.member, &sender});
  line.load("kds", Json{{"data", {{"stations", {{"line", {{"enabled", true}}}}}}}});
  // Yesterday's list as this station kept it.
  Json cached = Json{{"old", {{"id", "old"}, {"status", "preparing"}, {"created_at", "2026-01-01T10:00:00Z"}}}};
  // The box must be filled before open(), because the session loads its local copy while it is
  // constructed. The value is a string holding the dumped object, keyed by job id.
  ASSERT_TRUE(line.box->putSync("kds_jobs_line", Json(cached.dump())).ok());
  // The channel is left unsubscribed: only the reset reads the table.
  line.open(storeId, QStringLiteral("line"));
  // The cached job is listed without any read of the table.
  ASSERT_EQ(line.session().jobs().size(), 1u);

  // Of these three rows only the first qualifies: the second has another business date and the
  // third is a print job.
  Json fresh = queueJob(*sender.client, storeId, "line", "kds", today());
  Json stale = queueJob(*sender.client, storeId, "line", "kds", "2000-01-01");
  Json print = queueJob(*sender.client, storeId, "line", "pack", today(),
                        Json{{"print_type", "pack"}, {"order", Json::object()}});
  ReloadResult reloaded = awaitTask(line.manager->reloadForBizDay());
  ASSERT_TRUE(reloaded.ok()) << reloaded.message();
  // The cached job is gone and one new job has taken its place, so the count alone would not show
  // the reset; the checks below tell them apart.
  ASSERT_EQ(line.session().jobs().size(), 1u);
  EXPECT_EQ(line.localStatus(fresh["id"]), "preparing");
  EXPECT_EQ(remoteStatus(*sender.client, stale), "pending");
  EXPECT_EQ(remoteStatus(*sender.client, print), "pending");
  const std::string kept = line.box->get("kds_jobs_line")->get<std::string>();
  // The quotes are part of the search, so only the exact JSON string "old" matches, as a key or as
  // a value.
  EXPECT_EQ(kept.find("\"old\""), std::string::npos) << kept;
  EXPECT_NE(kept.find(fresh["id"].get<std::string>()), std::string::npos) << kept;
}

// The display and the print session listen under the same filter key, so dropping one listener
// must not remove the key for the other.
TEST_F(KdsSessionBackend, TurningTheDisplayOffKeepsTheStationsPrintJobsComing) {
  LoopbackPrinter printer;
  KdsStation bar("kds-bar");
  Member sender = signIn("kds-bar-sender");
  QString storeId = createStore({&bar.member, &sender});
  bar.load("kds", Json{{"data", {{"stations", {{"bar", {{"enabled", true}}}}}}}});
  bar.open(storeId, QStringLiteral("bar"));
  // Every printer id resolves to the loopback printer. The lambda holds it by reference, so it is
  // declared first and outlives the print session.
  auto tcp = std::make_unique<TcpPrintJobPrinter>([&](const QString&) {
    return PrinterAddress{QStringLiteral("127.0.0.1"), printer.port()};
  });
  PrintJobSession prints(*bar.events, *bar.member.client, QStringLiteral("bar"), storeId, std::move(tcp));
  const QString key = storeId + QStringLiteral(":bar");
  ASSERT_NE(bar.manager->session(), nullptr);

  // The document's change signal reaches the manager directly, so the session is gone by the next
  // line without waiting.
  bar.documents->kds().set_curr({"data", "stations", "bar", "enabled"}, false);
  EXPECT_EQ(bar.manager->session(), nullptr);
  EXPECT_TRUE(bar.events->filterList().contains(key));

  // The channel starts only after the display is off, so it subscribes with the filter list as the
  // print session alone keeps it.
  QCoro::waitFor(bar.events->start());
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  // The row itself has daily_seq 12 and the order inside it 55; the "#55" on paper shows that the
  // receipt takes its number from the order.
  Json job = queueJob(*sender.client, storeId, "bar", "receipt", today(),
                      Json{{"print_type", "receipt"}, {"order", {{"daily_seq", 55}}}});
  ASSERT_TRUE(waitUntil([&] { return printer.prints().size() == 1; }, 15000));
  EXPECT_TRUE(printer.prints().front().contains("#55"));
  // The print session marks the row served by itself, so this is awaited after the paper arrives.
  ASSERT_TRUE(waitUntil([&] { return remoteStatus(*sender.client, job) == "served"; }, 10000));
}

}  // namespace
}  // namespace kestrio
