/*
 * Checks the board functions with literal jobs and a fixed clock, so no session, screen or real
 * time takes part. One test follows a list of jobs through grouping, tile status, counts and
 * filtering; the others feed small tables or single values to the number, time and item helpers.
 * The readable times end in Z, so the elapsed results do not depend on the machine's time zone.
 */
#include "app/apps/kds/kds_board.h"

#include <gtest/gtest.h>

namespace kestrio::kds {
namespace {

// A null order leaves order_id out of the job, while an empty string stores an empty one; the
// grouping test needs both. The job has daily_seq 7 until a test overwrites it.
Json job(const char* id, const char* order, const char* status, const char* createdAt) {
  Json j = {{"id", id}, {"status", status}, {"created_at", createdAt}, {"daily_seq", 7}, {"order_type", "togo"}};
  if (order) j["order_id"] = order;
  return j;
}

TEST(KdsBoard, GroupsJobsByOrderOldestFirst) {
  const QDateTime now = QDateTime::fromString("2026-03-04T12:00:00Z", Qt::ISODate);
  const std::vector<Json> jobs = {
      job("j1", "B", "preparing", "2026-03-04T11:50:00Z"), job("j2", "A", "ready", "2026-03-04T11:40:00Z"),
      job("j3", "B", "ready", "2026-03-04T11:55:00Z"),     job("j4", nullptr, "preparing", "2026-03-04T11:00:00Z"),
      job("j5", "", "preparing", "2026-03-04T11:00:00Z"),  job("j6", "C", "pending", "not a time"),
      job("j7", "C", "ready", "2026-03-04T11:00:00Z"),
  };
  // j4 and j5 have no usable order id, so three groups remain: A at 11:40, B at 11:50 from j1, and
  // C, whose first job j6 has the unreadable time. The 11:00 of j7 does not move C forward.
  const std::vector<OrderGroup> groups = groupJobsByOrder(jobs, now);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].jobs[0]["id"], "j2");
  EXPECT_EQ(groups[1].jobs.size(), 2u);
  EXPECT_EQ(groups[1].createdAt, "2026-03-04T11:50:00Z") << "the tile takes its first job's fields";
  EXPECT_EQ(groups[2].createdAt, "not a time") << "an unreadable time sorts as now, after the others";
  EXPECT_EQ(groups[0].status(), "ready");
  EXPECT_EQ(groups[1].status(), "preparing") << "preparing and ready";
  EXPECT_EQ(groups[2].status(), "preparing") << "pending and ready";
  const FilterCounts counts = countByStatus(groups);
  EXPECT_EQ(counts.all, 3);
  EXPECT_EQ(counts.preparing, 2);
  EXPECT_EQ(counts.ready, 1);
  EXPECT_EQ(filtered(groups, "ready").size(), 1u);
  EXPECT_EQ(filtered(groups, "all").size(), 3u);
  EXPECT_EQ(emptyText("ready"), "No ready orders");
  EXPECT_EQ(emptyText("all"), "No active orders");
}

TEST(KdsBoard, ATileShowsTheStationsNumberUntilTheJobHasADailyOne) {
  const QDateTime now = QDateTime::fromString("2026-03-04T12:00:00Z", Qt::ISODate);
  struct Case {
    const char* name;
    Json dailySeq;
    const char* shown;
  };
  // Both -1 and 0 count as having no daily number, so the tile falls back to local_seq; 9 is shown
  // as it is.
  for (const Case& c : std::vector<Case>{{"sent under its local number", -1, "L2-Kiosk 1"},
                                         {"no number at all", 0, "L2-Kiosk 1"},
                                         {"a daily number", 9, "9"}}) {
    Json j = job("j1", "A", "pending", "2026-03-04T11:50:00Z");
    j["daily_seq"] = c.dailySeq;
    j["local_seq"] = "L2-Kiosk 1";
    const std::vector<OrderGroup> groups = groupJobsByOrder({j}, now);
    ASSERT_EQ(groups.size(), 1u) << c.name;
    EXPECT_EQ(groups[0].dailySeq, c.shown) << c.name;
  }
}

TEST(KdsBoard, ElapsedBadge) {
  struct Case {
    const char* name;
    const char* createdAt;
    const char* elapsed;
    ElapsedLevel level;
  };
  const QDateTime now = QDateTime::fromString("2026-03-04T12:00:00Z", Qt::ISODate);
  // The level changes exactly on 5:00, 10:00 and 15:00. For 75:03, 12:00:00 less 10:44:57 is 1
  // hour, 15 minutes and 3 seconds, and the hour is carried as 60 minutes.
  const std::vector<Case> cases = {
      {"4:59 grey", "2026-03-04T11:55:01Z", "4:59", ElapsedLevel::fresh},
      {"5:00 amber", "2026-03-04T11:55:00Z", "5:00", ElapsedLevel::amber},
      {"10:00 orange", "2026-03-04T11:50:00Z", "10:00", ElapsedLevel::orange},
      {"15:00 red", "2026-03-04T11:45:00Z", "15:00", ElapsedLevel::late},
      {"minutes are not capped", "2026-03-04T10:44:57Z", "75:03", ElapsedLevel::late},
      {"unreadable", "soon", "0:00", ElapsedLevel::fresh},
      {"empty", "", "0:00", ElapsedLevel::fresh},
  };
  for (const Case& c : cases) {
    const QString elapsed = elapsedTime(c.createdAt, now);
    EXPECT_EQ(elapsed, c.elapsed) << c.name;
    EXPECT_EQ(elapsedLevel(elapsed), c.level) << c.name;
  }
  EXPECT_NE(elapsedColor(ElapsedLevel::fresh), elapsedColor(ElapsedLevel::amber));
  EXPECT_EQ(formatTime("x"), "--:--");
}

TEST(KdsBoard, ItemValues) {
  EXPECT_EQ(countText(Json::object()), "1");
  EXPECT_EQ(countText(Json{{"count", "3"}}), "3");
  EXPECT_DOUBLE_EQ(priceOf(Json("2.5")), 2.5);
  EXPECT_DOUBLE_EQ(priceOf(Json("x")), 0);
  EXPECT_DOUBLE_EQ(priceOf(Json(true)), 0);
  // A JSON true marks an item done but the text "true" does not, although count and price are read
  // from text.
  EXPECT_FALSE(isDone(Json{{"done", "true"}}));
  EXPECT_TRUE(isDone(Json{{"done", true}}));
  EXPECT_EQ(itemKey(Json{{"id", "j1"}}, 2), "j1:2");
  EXPECT_EQ(itemKey(Json::object(), 0), ":0");
  EXPECT_EQ(orderTypeLook("DineIn").icon, "restaurant");
  EXPECT_EQ(orderTypeLook("").icon, "receipt");
}

}  // namespace
}  // namespace kestrio::kds
