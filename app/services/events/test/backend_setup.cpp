#include "app/services/events/test/backend_setup.h"

#include <qcoro/qcorotask.h>
#include <QUuid>
#include <chrono>
#include <cstdio>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"

namespace kestrio::events_test {
namespace {

std::unique_ptr<supabase::SupabaseClient> makeClient() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.functionsUrl = harness().functionsUrl();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  options.realtime.joinTimeout = std::chrono::milliseconds(10000);
  return std::make_unique<supabase::SupabaseClient>(options);
}

QString idOf(const Json& rows) { return QString::fromStdString(rows.at(0).value("id", std::string())); }

}  // namespace

backend::BackendHarness& harness() { return backend::BackendHarness::shared(); }

Member trySignIn(const char* who, QString& error) {
  Member out;
  QString email =
      QStringLiteral("%1-%2@example.com").arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(10));
  out.client = makeClient();
  QCoro::waitFor(out.client->auth().initialize());
  if (!QCoro::waitFor(out.client->auth().signInWithOtpEmail(email)).ok()) {
    error = QStringLiteral("the code for %1 was not sent").arg(email);
    return out;
  }
  auto session = QCoro::waitFor(out.client->auth().verifyOtp("email", email, harness().latestCode(email)));
  if (!session.ok()) {
    error = QStringLiteral("the code for %1 was not accepted").arg(email);
    return out;
  }
  out.userId = session->userId();
  return out;
}

QString tryCreateStore(const std::vector<const Member*>& members, QString& error) {
  Json org = harness().query(
      "INSERT INTO app_public.organizations (name, created_by) VALUES ('Org', $1::uuid) RETURNING id::text",
      {members.front()->userId});
  if (!org.is_array() || org.size() != 1) {
    error = QString::fromStdString(org.dump());
    return {};
  }
  QString orgId = idOf(org);
  for (const Member* member : members) {
    harness().query(
        "INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner') ON CONFLICT "
        "DO NOTHING",
        {orgId, member->userId});
  }
  Json store = harness().query(
      "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Store') RETURNING id::text", {orgId});
  if (!store.is_array() || store.size() != 1) {
    error = QString::fromStdString(store.dump());
    return {};
  }
  return idOf(store);
}

bool tryMemberWithStore(const char* who, Member& member, QString& storeId) {
  if (!harness().ok()) {
    std::fprintf(stderr, "backend harness failed: %s\n", qPrintable(harness().error()));
    return false;
  }
  QString error;
  member = trySignIn(who, error);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(error));
    return false;
  }
  storeId = tryCreateStore({&member}, error);
  if (storeId.isEmpty()) {
    std::fprintf(stderr, "store set-up failed: %s\n", qPrintable(error));
    return false;
  }
  return true;
}

bool connected(const StoreEventsService& events) {
  return events.connectionStatus() == RealtimeConnectionStatus::connected;
}

}  // namespace kestrio::events_test
