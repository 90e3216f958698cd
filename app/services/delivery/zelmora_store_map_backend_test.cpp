// The Zelmora store map on the real gateway: members map their own store, and a Zelmora
// restaurant already mapped stays with its organisation.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/services/delivery/zelmora_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::rows;
using events_test::signIn;

class ZelmoraStoreMapBackend : public events_test::BackendTest {};

Json zelmoraMapRows(supabase::SupabaseClient& client) {
  return rows(client.from("zelmora_store_map").select("zelmora_store_id,store_id,station_id,is_active"));
}

TEST_F(ZelmoraStoreMapBackend, MembersMapTheirStoreAndAnotherOrganisationIsRefused) {
  Member ann = signIn("zelmora-map-ann");
  Member bob = signIn("zelmora-map-bob");
  const QString annStore = createStore({&ann});
  const QString bobStore = createStore({&bob});
  QStringList errors;
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    if (level == LogLevel::error) errors << message;
  });

  QCoro::waitFor(ZelmoraService::upsertStoreMap(*ann.client, QStringLiteral("zel-r1"), QStringLiteral("1"), annStore));
  // Again without a station: the same row, now for every station.
  QCoro::waitFor(ZelmoraService::upsertStoreMap(*ann.client, QStringLiteral("zel-r1"), std::nullopt, annStore));
  Json mine = zelmoraMapRows(*ann.client);
  ASSERT_EQ(mine.size(), 1u) << mine.dump();
  EXPECT_EQ(mine[0]["store_id"], annStore.toStdString());
  EXPECT_TRUE(mine[0]["station_id"].is_null());
  EXPECT_EQ(mine[0]["is_active"], true);
  EXPECT_TRUE(errors.isEmpty());

  // Bob's organisation cannot take the restaurant over; the failure is only logged.
  QCoro::waitFor(ZelmoraService::upsertStoreMap(*bob.client, QStringLiteral("zel-r1"), QStringLiteral("9"), bobStore));
  EXPECT_EQ(errors, QStringList{"Error upserting zelmora_store_map"});
  EXPECT_TRUE(zelmoraMapRows(*bob.client).empty()) << "another organisation's rows are unreadable";
  mine = zelmoraMapRows(*ann.client);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["store_id"], annStore.toStdString());

  // Nor map another organisation's store under a new id.
  errors.clear();
  QCoro::waitFor(ZelmoraService::upsertStoreMap(*bob.client, QStringLiteral("zel-r2"), std::nullopt, annStore));
  EXPECT_EQ(errors, QStringList{"Error upserting zelmora_store_map"});
  EXPECT_EQ(zelmoraMapRows(*ann.client).size(), 1u);
  setLogSink({});
}

}  // namespace
}  // namespace kestrio
