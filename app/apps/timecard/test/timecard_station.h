#pragma once
// A station of one store for the time clock's screen tests: its store context from the
// demo documents, a clock it can move, and a timecard session over a loopback backend
// that keeps the day's rows in memory and answers the session's reads and writes.
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/state/day/timecard_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "kestrio/json.h"

namespace kestrio::timecard_test {

struct TimecardStation {
  TimecardStation();
  ~TimecardStation();

  // Replaces the stored rows, as another station's writes would, and lets the session read them.
  void store(std::vector<Json> rows);
  // A clock entry; without an end value it has no "end" key.
  static Json entry(const char* start, std::optional<Json> end, const char* group = "Kitchen",
                    const char* user = "Ann");
  Json row(const char* employee, Json entries) const;

  std::vector<Json> rows;     // the backend's rows of the day
  bool refuseWrites = false;  // writes answer 500
  int writes = 0;
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  testing::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  supabase::testing::FakeHttpServer server;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreContext> context;
  std::unique_ptr<TimecardSession> session;
};

}  // namespace kestrio::timecard_test
