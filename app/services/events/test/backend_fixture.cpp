#include "app/services/events/test/backend_fixture.h"

#include <qcoro/qcorotask.h>
#include <QUuid>
#include <chrono>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"

namespace kestrio::events_test {
namespace {

std::unique_ptr<supabase::SupabaseClient> makeClient() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  options.realtime.joinTimeout = std::chrono::milliseconds(10000);
  return std::make_unique<supabase::SupabaseClient>(options);
}

}  // namespace

backend::BackendHarness& harness() { return backend::BackendHarness::shared(); }

Member signIn(const char* who) {
  Member out;
  QString email =
      QStringLiteral("%1-%2@example.com").arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(10));
  out.client = makeClient();
  QCoro::waitFor(out.client->auth().initialize());
  EXPECT_TRUE(QCoro::waitFor(out.client->auth().signInWithOtpEmail(email)).ok());
  auto session = QCoro::waitFor(out.client->auth().verifyOtp("email", email, harness().latestCode(email)));
  EXPECT_TRUE(session.ok());
  if (session.ok()) out.userId = session->userId();
  return out;
}

QString createStore(const std::vector<const Member*>& members) {
  Json org = harness().query(
      "INSERT INTO app_public.organizations (name, created_by) VALUES ('Org', $1::uuid) RETURNING id::text",
      {members.front()->userId});
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  QString orgId = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const Member* member : members) {
    harness().query(
        "INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner') ON CONFLICT "
        "DO NOTHING",
        {orgId, member->userId});
  }
  Json store = harness().query(
      "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Store') RETURNING id::text", {orgId});
  EXPECT_TRUE(store.is_array() && store.size() == 1) << store.dump();
  return QString::fromStdString(store.at(0).value("id", std::string()));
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

bool connected(const StoreEventsService& events) {
  return events.connectionStatus() == RealtimeConnectionStatus::connected;
}

}  // namespace kestrio::events_test
