#pragma once
// Signed-in members of one fresh store on the test backend, without a test framework:
// the backend tests check these steps through backend_fixture.h, benchmarks use them as
// they are.
#include <QString>
#include <memory>
#include <vector>

#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/store_events_service.h"
#include "backend/harness/backend_harness.h"

namespace kestrio::events_test {

backend::BackendHarness& harness();

struct Member {
  std::unique_ptr<supabase::SupabaseClient> client;
  QString userId;
};

// Signs a new user in by e-mail code. When a step fails the member has no user id and
// `error` says which step.
Member trySignIn(const char* who, QString& error);

// A store whose organisation the given users belong to; its id, or an empty id with
// `error` holding the backend's answer.
QString tryCreateStore(const std::vector<const Member*>& members, QString& error);

// A member signed in with a store of their own on a started harness, as the
// benchmarks set up; false, with the failing step on stderr, when one fails.
bool tryMemberWithStore(const char* who, Member& member, QString& storeId);

bool connected(const StoreEventsService& events);

}  // namespace kestrio::events_test
