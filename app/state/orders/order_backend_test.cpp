/*
 * Runs the Supabase order backend against servers on the local machine to pin how trouble is
 * sorted: server faults, silence and dropped connections come out as unreachable, refusals as
 * failed. FakeHttpServer answers with a chosen status, while SilentServer takes the connection and
 * gives no answer. The last test puts an order session on top and counts connections to see that a
 * push gives up after one timeout.
 */
#include "app/state/orders/order_backend.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using supabase::testing::FakeHttpServer;
using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

// A listener that takes connections and then either says nothing (a hung backend) or
// closes them at once (a dropped connection).
class SilentServer : public QObject {
 public:
  explicit SilentServer(bool hangUp) {
    // Port 0 lets the system pick a free port, which url() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this, hangUp] {
      // One signal may stand for several waiting connections, so the queue is drained; a socket
      // that is not aborted stays open and unanswered, which is the hung case.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        if (hangUp) socket->abort();
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  int connections = 0;

 private:
  QTcpServer server_;
};

std::unique_ptr<supabase::SupabaseClient> clientFor(const QString& url) {
  supabase::SupabaseOptions options;
  options.url = url;
  options.anonKey = QStringLiteral("anon.jwt.key");
  // Bounds the wait on a server that stays silent; the hung cases rely on it to end.
  options.requestTimeout = std::chrono::milliseconds(300);
  return std::make_unique<supabase::SupabaseClient>(options);
}

// The servers answer whatever is called alike, so the function name and empty parameters do not
// affect the outcome.
OrderBackendOutcome rpcOutcome(supabase::SupabaseClient& client) {
  auto backend = makeSupabaseOrderBackend(client);
  const OrderBackendResult r = awaitTask(backend->rpc("upsert_order_if_version", Json::object()));
  return r.outcome();
}

TEST(SupabaseOrderBackend, ServerTroubleIsUnreachableAndARefusalIsFailed) {
  struct Case {
    const char* name;
    int status;
    OrderBackendOutcome expected;
  };
  const Case cases[] = {
      // The backend's own trouble: the order waits as dirty and goes again later.
      {"internal error", 500, OrderBackendOutcome::unreachable},
      {"bad gateway", 502, OrderBackendOutcome::unreachable},
      {"unavailable", 503, OrderBackendOutcome::unreachable},
      {"gateway timeout", 504, OrderBackendOutcome::unreachable},
      // A verdict on the request itself.
      {"bad request", 400, OrderBackendOutcome::failed},
      {"forbidden", 403, OrderBackendOutcome::failed},
      {"conflict", 409, OrderBackendOutcome::failed},
  };
  for (const Case& c : cases) {
    FakeHttpServer server([&](const RecordedRequest&) {
      return FakeResponse{c.status, R"({"code":"X","message":"no"})"};
    });
    auto client = clientFor(server.url());
    EXPECT_EQ(rpcOutcome(*client), c.expected) << c.name;
  }

  for (const bool hangUp : {false, true}) {
    SilentServer server(hangUp);
    auto client = clientFor(server.url());
    EXPECT_EQ(rpcOutcome(*client), OrderBackendOutcome::unreachable) << (hangUp ? "dropped" : "no answer");
  }
}

TEST(SupabaseOrderBackend, AHungBackendStopsThePushAtTheFirstOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SilentServer server(false);
  auto client = clientFor(server.url());
  auto backend = makeSupabaseOrderBackend(*client);
  OrderSession::Deps deps{*backend,
                          [](const std::string&) { return Json(nullptr); },
                          [] { return std::string("st1"); },
                          nullptr,
                          nullptr,
                          {},
                          {}};
  OrderSession session(LocalBox::openFile(dir.filePath("box.sqlite"), "box"), "store-1", std::move(deps));
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(awaitTask(session.createOrder("store-1", {}, "togo"))["uuid"]);

  // The save opens the first connection and times out, which leaves the order stored locally. The
  // push opens the second, times out on its first order and stops; going on through all three
  // would make four connections. None of the orders was taken, so all three stay dirty.
  const SaveResult saved = awaitTask(session.forceUpsertOrderRemote(ids[0]));
  EXPECT_EQ(saved.outcome(), SaveOutcome::savedLocally);
  EXPECT_EQ(awaitTask(session.pushDirtyOrders()), 0);
  EXPECT_EQ(server.connections, 2) << "the push went on after a save timed out";
  EXPECT_EQ(session.dirtyCount(), 3u);
}

}  // namespace
}  // namespace kestrio
