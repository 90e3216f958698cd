// Remote print jobs between stations over the real gateway: claims, retries, failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/print_jobs/print_job_printer.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/print_jobs/test/loopback_printer.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::rows;
using events_test::signIn;
using supabase::testing::waitUntil;
using testing::LoopbackPrinter;

// One running copy of a station: its sign-in, events channel and print-job session.
struct PrintStation {
  Member member;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<PrintJobSession> session;
  std::vector<std::pair<QString, QString>> settled;  // job id, status

  explicit PrintStation(const char* who) : member(signIn(who)) {}

  void open(const QString& storeId, const QString& station, quint16 printerPort,
            PrintJobSession::Options options = {}) {
    open(storeId, station, std::make_unique<TcpPrintJobPrinter>([printerPort](const QString&) {
           return PrinterAddress{QStringLiteral("127.0.0.1"), printerPort};
         }),
         options);
  }
  void open(const QString& storeId, const QString& station, std::unique_ptr<PrintJobPrinter> printer,
            PrintJobSession::Options options) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    session = std::make_unique<PrintJobSession>(*events, *member.client, station, storeId, std::move(printer), options);
    QObject::connect(session.get(), &PrintJobSession::jobSettled,
                     [this](const QString& id, const QString& status) { settled.emplace_back(id, status); });
  }
  void start() { QCoro::waitFor(events->start()); }
  bool connected() const { return events_test::connected(*events); }
  bool settledJob(const std::string& id) const {
    return std::any_of(settled.begin(), settled.end(), [&](const auto& s) { return s.first.toStdString() == id; });
  }
  // What each run of the job ended as; announcements that found nothing to claim are left out.
  std::vector<std::string> statusesOf(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& [job, status] : settled)
      if (job.toStdString() == id && !status.isEmpty()) out.push_back(status.toStdString());
    return out;
  }
};

Json queueJob(supabase::SupabaseClient& client, const QString& storeId, const char* station, const char* jobType,
              Json items) {
  Json job{{"store_id", storeId.toStdString()},
           {"station_id", station},
           {"job_type", jobType},
           {"status", "pending"},
           {"items", std::move(items)}};
  return events_test::insertKdsJob(client, job);
}

Json receiptItems(int dailySeq) {
  return Json{{"print_type", "receipt"}, {"order", {{"daily_seq", dailySeq}, {"data", {{"details", Json::array()}}}}}};
}

Json jobRow(supabase::SupabaseClient& client, const Json& job) {
  Json found = rows(client.from("kds_jobs").select("status,attempts,last_error").eq("id", job["id"]));
  return found.is_array() && found.size() == 1 ? found.at(0) : Json::object();
}

int printsWith(const LoopbackPrinter& printer, const QByteArray& marker) {
  return static_cast<int>(std::count_if(printer.prints().begin(), printer.prints().end(),
                                        [&](const QByteArray& p) { return p.contains(marker); }));
}

class PrintJobSessionBackend : public events_test::BackendTest {};

TEST_F(PrintJobSessionBackend, TwoCopiesOfTheStationRacingForJobsPrintEachOnce) {
  LoopbackPrinter printer;
  Member sender = signIn("print-sender");
  PrintStation a("print-a"), b("print-b");
  QString storeId = createStore({&sender, &a.member, &b.member});
  a.open(storeId, QStringLiteral("counter"), printer.port());
  b.open(storeId, QStringLiteral("counter"), printer.port());

  // Queued before either copy subscribes: only the read after subscribing finds it.
  Json early = queueJob(*sender.client, storeId, "counter", "receipt", receiptItems(101));
  Json kds = queueJob(*sender.client, storeId, "counter", "kds", Json::array());
  a.start();
  b.start();
  ASSERT_TRUE(waitUntil([&] { return a.connected() && b.connected(); }, 15000));
  // Announced by its insert event to both copies.
  Json late = queueJob(*sender.client, storeId, "counter", "receipt", receiptItems(102));

  // Both copies hear of the late job; the early one may already be served when the
  // slower copy reads the pending jobs.
  const std::string lateId = late["id"];
  ASSERT_TRUE(waitUntil([&] { return a.settledJob(lateId) && b.settledJob(lateId); }, 20000));
  for (const Json* job : {&early, &late}) {
    const std::string id = (*job)["id"];
    ASSERT_TRUE(waitUntil([&] { return jobRow(*sender.client, *job)["status"] == "served"; }, 10000)) << id;
    EXPECT_EQ(jobRow(*sender.client, *job)["attempts"], 1);
    // The row reads "served" as soon as the claimer's write lands; the claimer records
    // its run only when that write's answer reaches it.
    const auto runs = [&] { return a.statusesOf(id).size() + b.statusesOf(id).size(); };
    ASSERT_TRUE(waitUntil([&] { return runs() >= 1; }, 10000)) << id;
    EXPECT_EQ(runs(), 1u) << id;
  }
  ASSERT_TRUE(waitUntil([&] { return printer.prints().size() >= 2; }, 5000));
  EXPECT_EQ(printsWith(printer, "#101"), 1);
  EXPECT_EQ(printsWith(printer, "#102"), 1);
  EXPECT_EQ(printer.prints().size(), 2u);
  // The kitchen-display job is not a print job.
  EXPECT_EQ(jobRow(*sender.client, kds)["status"], "pending");
}

TEST_F(PrintJobSessionBackend, AClaimInterruptedByAStopIsPrintedWhenTheStationComesBack) {
  LoopbackPrinter printer;
  Member sender = signIn("print-sender");
  PrintStation station("print-back");
  const QString storeId = createStore({&sender, &station.member});
  // One claim left by a run that stopped mid-print long ago, one a running copy holds now.
  Json interrupted = queueJob(*sender.client, storeId, "counter", "receipt", receiptItems(201));
  Json inFlight = queueJob(*sender.client, storeId, "counter", "receipt", receiptItems(202));
  events_test::harness().query(
      "UPDATE app_public.kds_jobs SET status = 'printing', attempts = 1, updated_at = now() - interval '10 minutes' "
      "WHERE id = $1",
      {QString::fromStdString(interrupted["id"].get<std::string>())});
  events_test::harness().query("UPDATE app_public.kds_jobs SET status = 'printing', attempts = 1 WHERE id = $1",
                               {QString::fromStdString(inFlight["id"].get<std::string>())});

  station.open(storeId, QStringLiteral("counter"), printer.port());
  station.start();
  ASSERT_TRUE(waitUntil([&] { return jobRow(*sender.client, interrupted)["status"] == "served"; }, 15000));
  EXPECT_EQ(jobRow(*sender.client, interrupted)["attempts"], 2);
  ASSERT_TRUE(waitUntil([&] { return printsWith(printer, "#201") == 1; }, 5000));
  EXPECT_EQ(jobRow(*sender.client, inFlight)["status"], "printing") << "a claim still being printed was taken";
  EXPECT_EQ(printsWith(printer, "#202"), 0);
}

TEST_F(PrintJobSessionBackend, UnreachablePrinterIsRetriedThenFailedAndUnprintableJobsFailAtOnce) {
  Member sender = signIn("retry-sender");
  PrintStation counter("retry-counter");
  QString storeId = createStore({&sender, &counter.member});
  PrintJobSession::Options options;
  options.maxAttempts = 3;
  options.retryDelay = std::chrono::milliseconds(50);
  counter.open(storeId, QStringLiteral("counter"), LoopbackPrinter::closedPort(), options);
  counter.start();
  ASSERT_TRUE(waitUntil([&] { return counter.connected(); }, 15000));

  Json offline = queueJob(*sender.client, storeId, "counter", "receipt", receiptItems(7));
  const std::string id = offline["id"];
  ASSERT_TRUE(waitUntil([&] { return counter.statusesOf(id).size() == 3; }, 20000));
  EXPECT_EQ(counter.statusesOf(id), (std::vector<std::string>{"pending", "pending", "failed"}));
  Json row = jobRow(*sender.client, offline);
  EXPECT_EQ(row["status"], "failed");
  EXPECT_EQ(row["attempts"], 3);
  EXPECT_NE(row.value("last_error", std::string()).find("unreachable"), std::string::npos) << row.dump();

  struct Case {
    const char* name;
    Json items;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"unknown print type", Json{{"print_type", "label"}, {"order", Json::object()}}, "Unknown print type \"label\""},
      {"no items", Json(), "has no items payload"},
      {"no order", Json{{"print_type", "receipt"}}, "missing order data"},
      {"order not a map", Json{{"print_type", "receipt"}, {"order", "text"}}, "order data is not a map"},
  };
  for (const Case& c : cases) {
    Json job = queueJob(*sender.client, storeId, "counter", "receipt", c.items);
    const std::string jobId = job["id"];
    ASSERT_TRUE(waitUntil([&] { return counter.settledJob(jobId); }, 20000)) << c.name;
    EXPECT_EQ(counter.statusesOf(jobId), (std::vector<std::string>{"failed"})) << c.name;
    Json failed = jobRow(*sender.client, job);
    EXPECT_EQ(failed["attempts"], 1) << c.name;
    EXPECT_NE(failed.value("last_error", std::string()).find(c.error), std::string::npos) << c.name << failed.dump();
  }
}

// A printer whose job of several tickets stopped after some came out.
class PartlyPrintingPrinter final : public PrintJobPrinter {
 public:
  int calls = 0;
  QCoro::Task<PrintResult> print(QString, Json, Json) override {
    ++calls;
    co_return PrintResult::failure(PrintOutcome::partlyPrinted, "printed 2 of 5 labels: refused");
  }
};

TEST_F(PrintJobSessionBackend, AJobThatPrintedPartWayFailsAtOnceForTheSenderToSee) {
  Member sender = signIn("partly-sender");
  PrintStation counter("partly-counter");
  const QString storeId = createStore({&sender, &counter.member});
  PrintJobSession::Options options;
  options.maxAttempts = 3;
  options.retryDelay = std::chrono::milliseconds(50);
  auto printer = std::make_unique<PartlyPrintingPrinter>();
  PartlyPrintingPrinter* calls = printer.get();
  counter.open(storeId, QStringLiteral("counter"), std::move(printer), options);
  counter.start();
  ASSERT_TRUE(waitUntil([&] { return counter.connected(); }, 15000));
  Json job = queueJob(*sender.client, storeId, "counter", "kitchen",
                      Json{{"print_type", "kitchen"}, {"order", {{"daily_seq", 9}}}});
  const std::string id = job["id"];
  // An announcement that found nothing to claim settles too; wait for the run itself.
  ASSERT_TRUE(waitUntil([&] { return !counter.statusesOf(id).empty(); }, 20000));
  EXPECT_EQ(counter.statusesOf(id), (std::vector<std::string>{"failed"}));
  const Json row = jobRow(*sender.client, job);
  EXPECT_EQ(row["attempts"], 1);
  EXPECT_EQ(row.value("last_error", std::string()), "printed 2 of 5 labels: refused");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(calls->calls, 1) << "the labels that came out would print again";
}

}  // namespace
}  // namespace kestrio
