#pragma once
// Signed-in members of one fresh store on the test backend, for the realtime cases: the
// set-up steps of backend_setup.h, each failing the running case when it fails.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/test/backend_setup.h"

namespace kestrio::events_test {

// Signs a new user in by e-mail code.
Member signIn(const char* who);

// A store whose organisation the given users belong to; returns its id.
QString createStore(const std::vector<const Member*>& members);

Json rows(const supabase::PostgrestQuery& query);

// Queues one row of kds_jobs as the client's user; returns the row written.
Json insertKdsJob(supabase::SupabaseClient& client, const Json& job);

// Fails each case at once when the test backend did not come up.
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness().ok()) << harness().error().toStdString(); }
};

}  // namespace kestrio::events_test
