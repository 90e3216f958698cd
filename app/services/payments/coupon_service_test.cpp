// The coupon service's reading of coupon_use_redemption's replies, over a loopback HTTP
// server that answers as the test says.
#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/services/payments/coupon_service.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using supabase::testing::FakeHttpServer;
using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// Each case runs the whole call against its own server, so the count of one request holds per case
// and no reply leaks into the next.
TEST(CouponService, UseRedemptionIsTrueOnlyForAFirstRowWithSuccessTrue) {
  const std::pair<const char*, FakeResponse> cases[] = {
      {"used", {200, R"([{"success":true,"message":"Redemption used"}])"}},
      {"refused", {200, R"([{"success":false,"message":"Redemption not found"}])"}},
      {"no row", {200, "[]"}},
      {"success as text", {200, R"([{"success":"true"}])"}},
      {"only the first row counts", {200, R"([{"success":false},{"success":true}])"}},
      {"backend error", {500, R"({"message":"boom"})"}},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    // The init-capture gives the lambda a name it can capture, as a structured binding cannot be
    // captured directly before C++20; `cases` outlives the server, so the reference stays valid.
    FakeHttpServer server([&reply = reply](const RecordedRequest&) { return reply; });
    supabase::SupabaseOptions options;
    options.url = server.url();
    options.anonKey = "anon.jwt.key";
    supabase::SupabaseClient client(options);
    CouponService service(QStringLiteral("org-1"), QStringLiteral("store-1"), client);
    std::vector<std::string> errors;
    // The sink holds `errors` by reference, so it must be taken off again before this iteration's
    // vector goes away.
    setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
      if (level == LogLevel::error) errors.push_back(message.toStdString());
    });
    // The blanks around the code are deliberate: the body expected below carries "c-77", so the
    // service has to trim before it sends.
    const bool used = awaitTask(service.useRedemption("  c-77 ", "o-9"));
    setLogSink(nullptr);

    EXPECT_EQ(used, std::string(name) == "used");
    // An assert, since the `at(0)` calls below need a recorded request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).path(), "/rest/v1/rpc/coupon_use_redemption");
    EXPECT_EQ(Json::parse(server.requests().at(0).body.toStdString()),
              (Json{{"p_org_id", "org-1"}, {"p_code", "c-77"}, {"p_order_id", "o-9"}, {"p_store_id", "store-1"}}));
    const bool failed = std::string(name) == "backend error";
    // A refusal or an odd row arrives with status 200 and must stay out of the error log; the 500
    // alone logs one.
    EXPECT_EQ(errors.size(), failed ? 1u : 0u);
    if (failed && !errors.empty()) {
      EXPECT_EQ(errors.front().rfind("Failed to use redemption: ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace kestrio
