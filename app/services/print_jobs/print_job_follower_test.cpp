#include "app/services/print_jobs/print_job_follower.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrio {
namespace {

StoreEvent followerEvent(StoreEventType type, const char* id, Json payload) {
  StoreEvent event;
  event.eventType = type;
  event.entityType = StoreEntityType::kdsJob;
  event.entityId = QString::fromLatin1(id);
  event.payload = std::move(payload);
  return event;
}

QueuedPrintJob followedReceipt(const char* id) {
  return QueuedPrintJob{QString::fromLatin1(id), QStringLiteral("receipt"), QStringLiteral("bar"),
                        Json{{"uuid", "o-1"}}};
}

TEST(PrintJobFollower, OnlyAFollowedJobTurningFailedIsAnnounced) {
  const Json failed{{"job_type", "receipt"}, {"status", "failed"}, {"station_id", "bar"}, {"last_error", "paper out"}};
  struct Case {
    const char* name;
    StoreEvent event;
    bool announced;
  };
  StoreEvent otherType = followerEvent(StoreEventType::update, "j-1", failed);
  otherType.entityType = StoreEntityType::msg;
  const Case cases[] = {
      {"failed", followerEvent(StoreEventType::update, "j-1", failed), true},
      {"another station's job", followerEvent(StoreEventType::update, "j-2", failed), false},
      {"served", followerEvent(StoreEventType::update, "j-1", Json{{"status", "served"}}), false},
      {"back to pending", followerEvent(StoreEventType::update, "j-1", Json{{"status", "pending"}}), false},
      {"an insert", followerEvent(StoreEventType::insert, "j-1", failed), false},
      {"a removal", followerEvent(StoreEventType::remove, "j-1", failed), false},
      {"no payload", followerEvent(StoreEventType::update, "j-1", Json()), false},
      {"not a job", otherType, false},
  };
  for (const Case& c : cases) {
    PrintJobFollower follower;
    follower.follow(followedReceipt("j-1"));
    std::vector<FailedPrintJob> heard;
    QObject::connect(&follower, &PrintJobFollower::jobFailed, [&](const FailedPrintJob& f) { heard.push_back(f); });
    follower.handle(c.event);
    ASSERT_EQ(heard.size(), c.announced ? 1u : 0u) << c.name;
    EXPECT_EQ(follower.following("j-1"), !c.announced) << c.name;
    if (!c.announced) continue;
    EXPECT_EQ(heard[0].station, "bar");
    EXPECT_EQ(heard[0].error, "paper out");
    EXPECT_EQ(heard[0].job.printType, "receipt");
    EXPECT_EQ(heard[0].job.order, (Json{{"uuid", "o-1"}}));
    // Announced once: the same row failing again (a repeated event) says nothing more.
    follower.handle(c.event);
    EXPECT_EQ(heard.size(), 1u);
  }
}

TEST(PrintJobFollower, ANamelessFailureNamesTheStationTheJobWasSentToAndOldJobsAreForgotten) {
  PrintJobFollower follower;
  std::vector<FailedPrintJob> heard;
  QObject::connect(&follower, &PrintJobFollower::jobFailed, [&](const FailedPrintJob& f) { heard.push_back(f); });
  follower.follow(followedReceipt("first"));
  for (std::size_t i = 0; i < PrintJobFollower::kFollowedJobs; ++i)
    follower.follow(followedReceipt(QStringLiteral("j-%1").arg(i).toLatin1().constData()));
  EXPECT_FALSE(follower.following("first"));
  EXPECT_TRUE(follower.following("j-0"));
  follower.handle(followerEvent(StoreEventType::update, "j-0", Json{{"status", "failed"}}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].station, "bar");
  EXPECT_EQ(heard[0].error, "");
}

}  // namespace
}  // namespace kestrio
