// The event feed, the station messages and the job table against the real gateway.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::rows;
using events_test::signIn;
using supabase::testing::waitUntil;

// One station: its own sign-in, its own events service listening on "<store>:<station>".
struct Station {
  Member member;
  QString name;
  std::unique_ptr<StoreEventsService> events;
  std::vector<StoreEvent> received;

  Station(const char* who, QString station) : member(signIn(who)), name(std::move(station)) {}

  void listen(const QString& storeId) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    events->addFilterKey(storeId + ":" + name);
    for (StoreEntityType type : {StoreEntityType::msg, StoreEntityType::kdsJob, StoreEntityType::settings}) {
      events->registerHandler(type, [this](const StoreEvent& event) { received.push_back(event); });
    }
    QCoro::waitFor(events->start());
  }
  bool connected() const { return events_test::connected(*events); }
  int count(StoreEntityType type, const std::string& entityId = {}) const {
    int n = 0;
    for (const StoreEvent& event : received) {
      if (event.entityType == type && (entityId.empty() || event.entityId.toStdString() == entityId)) ++n;
    }
    return n;
  }
};

Json insertJob(supabase::SupabaseClient& client, const QString& storeId, const QString& station, const char* jobType) {
  Json job{{"store_id", storeId.toStdString()},
           {"station_id", station.toStdString()},
           {"job_type", jobType},
           {"status", "pending"},
           {"items", Json{{"print_type", jobType}, {"order", Json::object()}}}};
  return events_test::insertKdsJob(client, job);
}

// A message to the bar written past the client, as another station's would be.
void pingBar(const QString& storeId) {
  harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) VALUES ($1::uuid, 'x', 'bar', 'ping')",
      {storeId});
}

// Lets events still on their way arrive, to check that no more came.
void storeEventsBackendSettle() {
  (void)waitUntil([] { return false; }, 500);
}

class StoreEventsBackend : public events_test::BackendTest {};

TEST_F(StoreEventsBackend, EventsReachOnlyTheStationsTheyAreAddressedTo) {
  Station bar("bar", "bar"), kitchen("kitchen", "kitchen");
  QString storeId = createStore({&bar.member, &kitchen.member});
  bar.listen(storeId);
  kitchen.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected() && kitchen.connected(); }, 15000));

  Json msg = rows(kitchen.member.client->from("msg_tb")
                      .insert(Json{{"store_id", storeId.toStdString()},
                                   {"from_station", "kitchen"},
                                   {"to_station", "bar"},
                                   {"type", "cust_disp"},
                                   {"header", Json{{"status", "idle"}}},
                                   {"status", "idle"}})
                      .select("id,seq"));
  ASSERT_TRUE(msg.is_array() && msg.size() == 1) << msg.dump();
  Json job = insertJob(*bar.member.client, storeId, "kitchen", "kds");
  // A store-wide event last: once both have it, the addressed ones have had their chance.
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'menu', '{}')",
                  {storeId});
  ASSERT_TRUE(waitUntil(
      [&] { return bar.count(StoreEntityType::settings) == 1 && kitchen.count(StoreEntityType::settings) == 1; },
      15000));

  std::string msgId = msg.at(0).value("id", std::string());
  EXPECT_EQ(bar.count(StoreEntityType::msg, msgId), 1);
  EXPECT_EQ(kitchen.count(StoreEntityType::msg), 0);
  EXPECT_EQ(kitchen.count(StoreEntityType::kdsJob, job.value("id", std::string())), 1);
  EXPECT_EQ(bar.count(StoreEntityType::kdsJob), 0);
  for (const StoreEvent& event : bar.received) {
    if (event.entityType != StoreEntityType::msg) continue;
    EXPECT_EQ(event.payload.value("type", std::string()), "cust_disp");
    EXPECT_EQ(event.payload.value("id", std::string()), msgId);
    EXPECT_EQ(event.payload["header"].value("status", std::string()), "idle");
  }
}

// The filter quotes a station name holding separators and brackets, and the gateway
// reads it back whole, so that station still gets its own messages and jobs.
TEST_F(StoreEventsBackend, AStationNamedWithCommasAndBracketsGetsItsEvents) {
  Station upstairs("upstairs", "Bar (2), upstairs");
  QString storeId = createStore({&upstairs.member});
  upstairs.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return upstairs.connected(); }, 15000));

  harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) "
      "VALUES ($1::uuid, 'x', 'Bar (2), upstairs', 'ping'), ($1::uuid, 'x', 'Bar (2)', 'ping')",
      {storeId});
  Json job = insertJob(*upstairs.member.client, storeId, "Bar (2), upstairs", "kds");
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'menu', '{}')",
                  {storeId});
  ASSERT_TRUE(waitUntil([&] { return upstairs.count(StoreEntityType::settings) == 1; }, 15000));
  EXPECT_EQ(upstairs.count(StoreEntityType::msg), 1);
  EXPECT_EQ(upstairs.count(StoreEntityType::kdsJob, job.value("id", std::string())), 1);
}

TEST_F(StoreEventsBackend, RacingClaimsTakeAPrintJobOnceAndFailuresEndAfterThreeTries) {
  Member first = signIn("claim-a"), second = signIn("claim-b");
  QString storeId = createStore({&first, &second});
  Json job = insertJob(*first.client, storeId, "counter", "receipt");
  Json args{{"p_job_id", job.value("id", std::string())}, {"p_station", "counter"}};

  // Both requests are in flight before either answers.
  auto a = first.client->rpc("claim_print_job", args).execute();
  auto b = second.client->rpc("claim_print_job", args).execute();
  auto ra = QCoro::waitFor(std::move(a));
  auto rb = QCoro::waitFor(std::move(b));
  ASSERT_TRUE(ra.ok() && rb.ok());
  EXPECT_EQ(ra->data.size() + rb->data.size(), 1u) << ra->data.dump() << rb->data.dump();
  Json claimed = ra->data.empty() ? rb->data.at(0) : ra->data.at(0);
  EXPECT_EQ(claimed["status"], "printing");
  EXPECT_EQ(claimed["attempts"], 1);

  // An unreachable printer: back to pending twice, failed on the third try, with the reason.
  Json fail{{"p_job_id", job["id"]}, {"p_ok", false}, {"p_error", "printer offline"}, {"p_max_attempts", 3}};
  std::vector<std::string> after;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (attempt > 1) {
      ASSERT_EQ(rows(first.client->rpc("claim_print_job", args)).size(), 1u);
    }
    Json finished = rows(first.client->rpc("finish_print_job", fail));
    ASSERT_EQ(finished.size(), 1u);
    after.push_back(finished.at(0)["status"]);
  }
  EXPECT_EQ(after, (std::vector<std::string>{"pending", "pending", "failed"}));
  Json row = rows(second.client->from("kds_jobs").select("status,last_error").eq("id", job["id"]));
  EXPECT_EQ(row.at(0)["last_error"], "printer offline");
  EXPECT_TRUE(rows(first.client->rpc("claim_print_job", args)).empty());

  // A kitchen-display job is never claimed for printing, nor a job of another station.
  Json kds = insertJob(*first.client, storeId, "counter", "kds");
  EXPECT_TRUE(
      rows(first.client->rpc("claim_print_job", Json{{"p_job_id", kds["id"]}, {"p_station", "counter"}})).empty());
  Json other = insertJob(*first.client, storeId, "bar", "receipt");
  EXPECT_TRUE(
      rows(first.client->rpc("claim_print_job", Json{{"p_job_id", other["id"]}, {"p_station", "counter"}})).empty());
}

// The station that queued a print job listens to the store's key, not to the target's:
// a job that finally failed reaches it there with the target and the reason, and a try
// that leaves the job for another does not.
TEST_F(StoreEventsBackend, APrintJobThatFinallyFailedIsAnnouncedToTheWholeStore) {
  Station counter("fail-counter", "counter"), front("fail-front", "front");
  QString storeId = createStore({&counter.member, &front.member});
  counter.listen(storeId);
  front.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return counter.connected() && front.connected(); }, 15000));

  Json job = insertJob(*front.member.client, storeId, "counter", "receipt");
  const std::string id = job.value("id", std::string());
  Json claim{{"p_job_id", id}, {"p_station", "counter"}};
  std::vector<std::string> after;
  for (const char* error : {"paper out", "printer offline"}) {
    ASSERT_EQ(rows(counter.member.client->rpc("claim_print_job", claim)).size(), 1u);
    Json fail{{"p_job_id", id}, {"p_ok", false}, {"p_error", error}, {"p_max_attempts", 2}};
    Json finished = rows(counter.member.client->rpc("finish_print_job", fail));
    ASSERT_EQ(finished.size(), 1u);
    after.push_back(finished.at(0)["status"]);
  }
  ASSERT_EQ(after, (std::vector<std::string>{"pending", "failed"}));
  // A job of the kitchen display never failed as a print does: not announced.
  Json kds = insertJob(*front.member.client, storeId, "counter", "kds");
  harness().query("UPDATE app_public.kds_jobs SET status = 'failed' WHERE id = $1",
                  {QString::fromStdString(kds.value("id", std::string()))});
  ASSERT_TRUE(waitUntil([&] { return front.count(StoreEntityType::kdsJob, id) >= 1; }, 15000));
  // The counter's own updates (claims and finishes) keep coming on its key.
  ASSERT_TRUE(waitUntil([&] { return counter.count(StoreEntityType::kdsJob, id) >= 5; }, 15000));
  storeEventsBackendSettle();
  EXPECT_EQ(front.count(StoreEntityType::kdsJob), 1);
  const StoreEvent* seen = nullptr;
  for (const StoreEvent& event : front.received)
    if (event.entityType == StoreEntityType::kdsJob) seen = &event;
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->filterKey, storeId);
  EXPECT_EQ(seen->eventType, StoreEventType::update);
  for (const auto& [key, value] : {std::pair{"job_type", "receipt"}, std::pair{"status", "failed"},
                                   std::pair{"station_id", "counter"}, std::pair{"last_error", "printer offline"}})
    EXPECT_EQ(seen->payload.value(key, std::string()), value) << key;
}

// A session made after the channel is up (a station chosen after the store opened)
// adds its key; the channel subscribes again with it, and dropping it does the same.
TEST_F(StoreEventsBackend, AKeyAddedOrRemovedWhileConnectedChangesWhatArrives) {
  Station bar("late-bar", "first");
  QString storeId = createStore({&bar.member});
  bar.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  const QString barKey = storeId + ":bar";
  bar.events->addFilterKey(barKey);
  ASSERT_TRUE(waitUntil([&] { return bar.events->subscribedKeys().contains(barKey) && bar.connected(); }, 15000));
  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::msg) == 1; }, 15000));

  bar.events->removeFilterKey(barKey);
  ASSERT_TRUE(waitUntil([&] { return !bar.events->subscribedKeys().contains(barKey) && bar.connected(); }, 15000));
  pingBar(storeId);
  harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) VALUES ($1::uuid, 'x', 'first', "
      "'ping')",
      {storeId});
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::msg) == 2; }, 15000));
  storeEventsBackendSettle();
  EXPECT_EQ(bar.count(StoreEntityType::msg), 2);
}

// The new key counts as subscribed once the gateway delivers on it: a message sent in the
// very turn that says so arrives. One written while the channel is rebuilt (the old one
// gone, the new one not yet answered) is back-filled; each arrives once.
TEST_F(StoreEventsBackend, AMessageSentWhenTheNewKeyIsAcknowledgedArrivesAndNoneIsLostMeanwhile) {
  Station bar("ack-bar", "first");
  QString storeId = createStore({&bar.member});
  bar.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  const QString barKey = storeId + ":bar";
  bool sentBetween = false, sentOnAck = false;
  QObject::connect(bar.events.get(), &StoreEventsService::changed, [&] {
    if (!sentBetween && !bar.connected()) {
      harness().query(
          "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) "
          "VALUES ($1::uuid, 'x', 'first', 'ping')",
          {storeId});
      sentBetween = true;
    }
    if (!sentOnAck && bar.events->subscribedKeys().contains(barKey) && bar.connected()) {
      pingBar(storeId);
      sentOnAck = true;
    }
  });
  bar.events->addFilterKey(barKey);
  ASSERT_TRUE(waitUntil([&] { return sentOnAck && bar.count(StoreEntityType::msg) >= 2; }, 15000))
      << "sent while rebuilding: " << sentBetween << ", received: " << bar.count(StoreEntityType::msg);
  storeEventsBackendSettle();
  EXPECT_TRUE(sentBetween);
  EXPECT_EQ(bar.count(StoreEntityType::msg), 2);
}

TEST_F(StoreEventsBackend, KitchenJobMovesFromPendingToServedAndEachStepIsAnnounced) {
  Station grill("grill", "grill");
  Member sender = signIn("sender");
  QString storeId = createStore({&grill.member, &sender});
  grill.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return grill.connected(); }, 15000));

  Json job = insertJob(*sender.client, storeId, "grill", "kds");
  for (const char* status : {"preparing", "ready", "served"}) {
    Json updated = rows(
        grill.member.client->from("kds_jobs").update(Json{{"status", status}}).eq("id", job["id"]).select("status"));
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated.at(0)["status"], status);
  }
  ASSERT_TRUE(waitUntil([&] { return grill.count(StoreEntityType::kdsJob) == 4; }, 15000));
  std::vector<std::string> seen;
  for (const StoreEvent& event : grill.received) {
    if (event.entityType == StoreEntityType::kdsJob)
      seen.push_back(toText(event.eventType).toStdString() + " " + event.payload.value("status", std::string()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"StoreEventType.insert pending", "StoreEventType.update preparing",
                                            "StoreEventType.update ready", "StoreEventType.update served"}));
  // Statuses outside the job states are refused.
  auto bad = QCoro::waitFor(
      grill.member.client->from("kds_jobs").update(Json{{"status", "lost"}}).eq("id", job["id"]).execute());
  EXPECT_FALSE(bad.ok());
}

// Runs last: it restarts the shared gateway.
TEST_F(StoreEventsBackend, ZReconnectBackfillsTheGapOnce) {
  Station bar("gap", "bar");
  QString storeId = createStore({&bar.member});
  bar.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::msg) == 1; }, 15000));

  ASSERT_TRUE(harness().restartGateway()) << harness().error().toStdString();
  // Written while the station is not subscribed: one for it, one for another station.
  Json gap = harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) VALUES "
      "($1::uuid, 'x', 'bar', 'ping'), ($1::uuid, 'x', 'kitchen', 'ping') RETURNING id, to_station",
      {storeId});
  ASSERT_EQ(gap.size(), 2u) << gap.dump();
  ASSERT_TRUE(waitUntil([&] { return bar.connected() && bar.count(StoreEntityType::msg) >= 2; }, 30000));
  QCoreApplication::processEvents();
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'menu', '{}')",
                  {storeId});
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::settings) == 1; }, 15000));
  std::string barGap = gap.at(0)["to_station"] == "bar" ? gap.at(0)["id"] : gap.at(1)["id"];
  std::string kitchenGap = gap.at(0)["to_station"] == "bar" ? gap.at(1)["id"] : gap.at(0)["id"];
  EXPECT_EQ(bar.count(StoreEntityType::msg, barGap), 1);
  EXPECT_EQ(bar.count(StoreEntityType::msg, kitchenGap), 0);
  EXPECT_EQ(bar.count(StoreEntityType::msg), 2);
}

// Runs after the back-fill case; restarts the gateway as well.
TEST_F(StoreEventsBackend, ZOutageLongerThanFiveMinutesIsNotBackfilled) {
  Station bar("long-gap", "bar");
  QString storeId = createStore({&bar.member});
  bar.listen(storeId);
  int gapSignals = 0;
  QObject::connect(bar.events.get(), &StoreEventsService::gapTooLarge, [&] { ++gapSignals; });
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::msg) == 1; }, 15000));

  // The station comes back six minutes after the last event it saw.
  bar.events->setClock([] { return QDateTime::currentDateTimeUtc().addSecs(6 * 60); });
  ASSERT_TRUE(harness().restartGateway()) << harness().error().toStdString();
  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected() && gapSignals == 1; }, 30000));
  QCoreApplication::processEvents();
  // A store-wide event after the reconnect: once it is in, a back-fill would have been too.
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'menu', '{}')",
                  {storeId});
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::settings) == 1; }, 15000));
  EXPECT_EQ(bar.count(StoreEntityType::msg), 1);
}

// Runs last: restarts the gateway and takes the back-fill procedure away for a moment.
TEST_F(StoreEventsBackend, ZFailedBackfillIsLoggedAndTheChannelGoesOn) {
  Station bar("failed-gap", "bar");
  QString storeId = createStore({&bar.member});
  bar.listen(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected(); }, 15000));
  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.count(StoreEntityType::msg) == 1; }, 15000));

  std::vector<QString> errors;
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    if (level == LogLevel::error) errors.push_back(message);
  });
  const QString signature = QStringLiteral("app_public.get_store_events(uuid, timestamptz, int, text)");
  harness().query(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM authenticated").arg(signature));
  ASSERT_TRUE(harness().restartGateway()) << harness().error().toStdString();
  auto logged = [&](const QString& prefix) {
    return std::any_of(errors.begin(), errors.end(), [&](const QString& m) { return m.startsWith(prefix); });
  };
  const bool failed = waitUntil([&] { return logged(QStringLiteral("StoreEventsService: backfill failed: ")); }, 30000);
  harness().query(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO authenticated").arg(signature));
  setLogSink({});
  ASSERT_TRUE(failed);
  EXPECT_TRUE(logged(QStringLiteral("Error fetching recent events: ")));

  pingBar(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected() && bar.count(StoreEntityType::msg) == 2; }, 15000));
}

}  // namespace
}  // namespace kestrio
