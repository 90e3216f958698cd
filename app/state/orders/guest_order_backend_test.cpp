/*
 * Runs submit of the Supabase backend against a fake HTTP server, once for each kind of answer,
 * and checks whether the reply counts as a placed order. The calls go through the real client, so
 * the address, the parsing of the body and the uuid check are tested together.
 */
#include "app/state/orders/guest_order_backend.h"

#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"

namespace kestrio {
namespace {

using supabase::testing::FakeHttpServer;
using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// A submit counts as placed only when the guest order service answers the order it
// stored; anything else a server may answer at that address is a failed send.
TEST(SupabaseGuestOrderBackend, OnlyAnAnsweredOrderIsPlaced) {
  struct Case {
    const char* name;
    FakeResponse answer;
    bool placed;
  };
  const QList<QPair<QByteArray, QByteArray>> html = {{"Content-Type", "text/html; charset=utf-8"}};
  const std::vector<Case> cases = {
      {"the stored order", {200, R"({"uuid":"o-1","status":"submitted","amount_due":"0.00"})"}, true},
      {"a site's page (every path answers index.html)", {200, "<!doctype html><html></html>", html}, false},
      {"an empty answer", {200, ""}, false},
      {"an object without the order", {200, R"({"ok":true})"}, false},
      {"a list", {200, R"([{"uuid":"o-1"}])"}, false},
      {"a refusal", {403, R"({"error":"a payment record is not accepted from a guest"})"}, false},
  };
  for (const Case& c : cases) {
    // A server of its own for each case, so the request count below starts at zero.
    FakeHttpServer server([&](const RecordedRequest&) { return c.answer; });
    supabase::SupabaseOptions options;
    options.url = server.url();
    options.anonKey = QStringLiteral("anon.jwt.key");
    supabase::SupabaseClient client(options);
    auto backend = makeSupabaseGuestOrderBackend(client);
    const auto reply = awaitTask(backend->submit(Json{{"p_uuid", "o-1"}}));
    EXPECT_EQ(reply.ok(), c.placed) << c.name;
    if (c.placed) EXPECT_EQ(reply->at("uuid"), "o-1") << c.name;
    // One request must have reached the function's address; otherwise a case that expects a
    // failure would pass just because nothing was sent there.
    ASSERT_EQ(server.countPath("/functions/v1/guest-order"), 1) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
