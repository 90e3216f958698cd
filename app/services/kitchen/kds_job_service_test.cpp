/*
 * Runs the kitchen job service against in-memory tables and checks which rows it sends and what
 * becomes of those that fail. FakeTable answers with running job numbers and can refuse one
 * station, while KdsBackendTable is keyed by row id and can fail a set number of times, with or
 * without storing the row. The last test adds a backlog in a file and opens it again; the others
 * run without one. The fixed moment kNow keeps the expected times and dates stable.
 */
#include "app/services/kitchen/kds_job_service.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"

namespace kestrio {
namespace {

struct FakeTable {
  std::vector<Json> rows;
  QString failStation;  // this station's insert fails
  KdsJobService::RowInserter inserter() {
    // The inserter points at this table, so the table must outlive it. A throw in the coroutine
    // reaches the service where it awaits the task, just as a failed backend insert does.
    return [this](Json row) -> QCoro::Task<std::optional<QString>> {
      if (QString::fromStdString(row["station_id"].get<std::string>()) == failStation)
        throw std::runtime_error("insert refused");
      rows.push_back(row);
      // Counted after the push, so the first stored row answers job1 even when an earlier station
      // was refused.
      co_return QStringLiteral("job%1").arg(rows.size());
    };
  }
};

Json orderWith(Json details, Json dailySeq = 12) {
  Json order = {{"uuid", "o1"}, {"kind", "togo"}, {"data", {{"details", std::move(details)}, {"table_no", 5}}}};
  // Null leaves the field out altogether, which lets a case stand for an order without a number.
  if (!dailySeq.is_null()) order["daily_seq"] = std::move(dailySeq);
  return order;
}

const QDateTime kNow(QDate(2026, 3, 4), QTime(18, 30, 0), Qt::UTC);

TEST(KdsJobService, OneRowPerStationWithOneCreationTime) {
  FakeTable table;
  // Pho names two stations and gives two rows. Tea names a station too but is already PLACED, and
  // the expected count stays at two, so it must not be routed again.
  const Json details = {Json{{"uuid", "a"}, {"name", "Pho"}, {"status", "PENDING"}, {"kds", {"line", "expo"}}},
                        Json{{"uuid", "b"}, {"name", "Tea"}, {"status", "PLACED"}, {"kds", {"bar"}}}};
  const auto ids =
      awaitTask(KdsJobService::createJobsAt(orderWith(details, "12"), {"s1", Json::object(), table.inserter()}, kNow))
          .ids;
  ASSERT_EQ(ids, (std::vector<QString>{"job1", "job2"}));
  ASSERT_EQ(table.rows.size(), 2u);
  const Json& line = table.rows[0];
  EXPECT_EQ(line["station_id"], "line");
  EXPECT_EQ(table.rows[1]["station_id"], "expo");
  EXPECT_EQ(line["store_id"], "s1");
  EXPECT_EQ(line["order_id"], "o1");
  EXPECT_EQ(line["daily_seq"], 12);
  EXPECT_EQ(line["job_type"], "kds");
  EXPECT_EQ(line["status"], "pending");
  EXPECT_EQ(line["order_type"], "togo");
  EXPECT_EQ(line["table_no"], "5");
  EXPECT_TRUE(line["guest_name"].is_null());
  EXPECT_EQ(line["y_m_d"], "2026-03-04");
  const std::string at = line["created_at"].get<std::string>();
  EXPECT_EQ(at.back(), 'Z') << at;
  // Both rows carry the one moment passed in, so the texts match exactly.
  EXPECT_EQ(table.rows[1]["created_at"], at);
  EXPECT_EQ(line["updated_at"], at);
  ASSERT_EQ(line["items"].size(), 1u);
  EXPECT_EQ(line["items"][0]["name"], "Pho");
}

TEST(KdsJobService, DailyNumberIsAnInteger) {
  const Json details = {Json{{"uuid", "a"}, {"kds", {"line"}}}};
  // The number 9.7 is cut to 9, not rounded to 10, and text that is no number falls back to 0.
  const std::vector<std::pair<Json, int>> cases = {{Json(7), 7}, {Json("8"), 8}, {Json(9.7), 9}, {Json("x"), 0}, {Json(), 0}};
  for (const auto& [seq, expected] : cases) {
    FakeTable table;
    (void)awaitTask(KdsJobService::createJobsAt(orderWith(details, seq), {"s1", Json::object(), table.inserter()}, kNow));
    ASSERT_EQ(table.rows.size(), 1u) << seq.dump();
    EXPECT_EQ(table.rows[0]["daily_seq"], expected) << seq.dump();
  }
}

TEST(KdsJobService, AnOrderSentUnderItsLocalNumberCarriesItToTheDisplay) {
  const Json details = {Json{{"uuid", "a"}, {"kds", {"line"}}}};
  struct Case {
    const char* name;
    Json dailySeq;
    Json local;  // the row's local_seq; null: none
  };
  const std::vector<Case> cases = {{"not numbered yet", -1, "L2-Kiosk 1"}, {"numbered since", 14, nullptr}};
  for (const Case& c : cases) {
    FakeTable table;
    Json order = orderWith(details, c.dailySeq);
    order["local_seq"] = "L2-Kiosk 1";
    (void)awaitTask(KdsJobService::createJobsAt(order, {"s1", Json::object(), table.inserter()}, kNow));
    ASSERT_EQ(table.rows.size(), 1u) << c.name;
    // value() gives null for an absent field, so the numbered case passes when the row has no
    // local_seq.
    EXPECT_EQ(table.rows[0].value("local_seq", Json()), c.local) << c.name;
  }
}

TEST(KdsJobService, AFailedRowLeavesTheOthers) {
  FakeTable table;
  table.failStation = "line";
  const Json details = {Json{{"uuid", "a"}, {"kds", {"line", "expo"}}}};
  const KdsJobReport report =
      awaitTask(KdsJobService::createJobsAt(orderWith(details), {"s1", Json::object(), table.inserter()}, kNow));
  EXPECT_EQ(report.ids, (std::vector<QString>{"job1"}));
  EXPECT_EQ(report.unreached, (std::vector<QString>{"line"}));
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0]["station_id"], "expo");
}

TEST(KdsJobService, NothingToCreate) {
  // The first case has a line that names a display and lacks only the uuid. The last has a uuid
  // and a line, but that line names only a kitchen entry.
  const std::vector<std::pair<const char*, Json>> cases = {
      {"no uuid", Json{{"data", {{"details", {Json{{"kds", {"line"}}}}}}}}},
      {"no details", Json{{"uuid", "o1"}}},
      {"empty details", orderWith(Json::array())},
      {"no station", orderWith({Json{{"uuid", "a"}, {"kitchen", {"Grill"}}}})},
  };
  for (const auto& [name, order] : cases) {
    FakeTable table;
    EXPECT_TRUE(
        awaitTask(KdsJobService::createJobsAt(order, {"s1", Json::object(), table.inserter()}, kNow)).ids.empty())
        << name;
    EXPECT_TRUE(table.rows.empty()) << name;
  }
}

// A backend keyed by the row's id, as the table is: an insert of an id it holds is skipped.
struct KdsBackendTable {
  std::map<std::string, Json> rows;
  int failuresLeft = 0;
  bool answerLost = false;  // a failing insert still stored its row
  KdsJobService::RowInserter inserter() {
    return [this](Json row) -> QCoro::Task<std::optional<QString>> {
      const std::string id = row["id"].get<std::string>();
      if (failuresLeft > 0) {
        --failuresLeft;
        // Storing the row before the throw plays an insert that worked while its answer was lost.
        // emplace leaves an id that is already there untouched.
        if (answerLost) rows.emplace(id, row);
        throw std::runtime_error("backend unreachable");
      }
      rows.emplace(id, row);
      co_return QString::fromStdString(id);
    };
  }
  int rowsFor(const char* station) const {
    int n = 0;
    for (const auto& [id, row] : rows) n += row["station_id"] == station ? 1 : 0;
    return n;
  }
};

TEST(KdsJobService, ARowThatFailedIsKeptAndGoesInOnceWhenTheBackendAnswers) {
  struct Case {
    const char* name;
    bool answerLost;
  };
  for (const Case c : {Case{"refused", false}, Case{"stored, but the answer was lost", true}}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.db");
    KdsBackendTable table;
    // Two stations make two inserts, so both fail in the first send and the retry finds the
    // backend answering again.
    table.failuresLeft = 2;
    table.answerLost = c.answerLost;
    auto backlog = std::make_shared<KdsJobBacklog>(LocalBox::openFile(path, "store"));
    KdsJobService::Context context{"s1", Json::object(), table.inserter(), backlog};
    const Json details = {Json{{"uuid", "a"}, {"name", "Pho"}, {"kds", {"line", "expo"}}}};
    const KdsJobReport first = awaitTask(KdsJobService::createJobsAt(orderWith(details), context, kNow));
    EXPECT_TRUE(first.ids.empty()) << c.name;
    EXPECT_EQ(first.unreached, (std::vector<QString>{"line", "expo"})) << c.name;
    // The kept rows outlive the program: a box opened again holds them.
    backlog.reset();
    context.backlog = std::make_shared<KdsJobBacklog>(LocalBox::openFile(path, "store"));
    ASSERT_EQ(context.backlog->rows().size(), 2u) << c.name;
    EXPECT_EQ(awaitTask(KdsJobService::retryKept(context)), 0) << c.name;
    EXPECT_TRUE(context.backlog->rows().empty()) << c.name;
    // In the lost-answer case the first send already stored this row; the retry carries the same
    // id and is skipped, so the count is 1. A new id on the retry would make it 2.
    EXPECT_EQ(table.rowsFor("line"), 1) << c.name;
    EXPECT_EQ(table.rowsFor("expo"), 1) << c.name;
    // Nothing is left to try again, so a later send adds only its own rows.
    (void)awaitTask(KdsJobService::createJobsAt(orderWith(details), context, kNow));
    // The second send draws new ids, so its row is added beside the earlier one: 1 + 1 = 2.
    EXPECT_EQ(table.rowsFor("line"), 2) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
