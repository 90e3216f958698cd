#include "app/services/events/test/backend_fixture.h"

#include <qcoro/qcorotask.h>

namespace kestrio::events_test {

Member signIn(const char* who) {
  QString error;
  Member out = trySignIn(who, error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  return out;
}

QString createStore(const std::vector<const Member*>& members) {
  QString error;
  QString storeId = tryCreateStore(members, error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  return storeId;
}

Json rows(const supabase::PostgrestQuery& query) {
  auto result = QCoro::waitFor(query.execute());
  EXPECT_TRUE(result.ok()) << result.error().toString().toStdString();
  return result.ok() ? result->data : Json();
}

Json insertKdsJob(supabase::SupabaseClient& client, const Json& job) {
  Json inserted = rows(client.from("kds_jobs").insert(job).select("*"));
  EXPECT_TRUE(inserted.is_array() && inserted.size() == 1) << inserted.dump();
  return inserted.is_array() && !inserted.empty() ? inserted.at(0) : Json::object();
}

}  // namespace kestrio::events_test
