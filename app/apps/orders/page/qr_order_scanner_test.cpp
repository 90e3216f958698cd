/*
 * Tests the scan path from raw text to navigation, and the listener widget on its own. The fixture
 * runs a real OrderSession over a temporary box file, with a fake backend that records the reads
 * it answers. Its context() wires navigation and messages into vectors, so a test scans a code and
 * then inspects visits, snacks and backend.matches. Coroutines are driven to completion with
 * awaitTask.
 */
#include "app/apps/orders/page/qr_order_scanner.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// Answers the two reads of a scan: the newest facts row for a number, then the order row.
class FakeBackend final : public OrderBackend {
 public:
  // Left null, a reachable backend answers successfully but without a row, which the lookup treats
  // as not found.
  Json facts = nullptr;
  Json orderRow = nullptr;
  bool reachable = true;
  // Holds the match of each answered read in order; an empty list shows that no read was answered.
  std::vector<Json> matches;
  QCoro::Task<OrderBackendResult> rpc(std::string, Json) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string, Json match, std::string) override {
    // Returns before recording, so unreachable reads leave no trace in matches.
    if (!reachable) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
    matches.push_back(match);
    // The table name tells the two reads apart; whatever isn't "order_facts" gets the order row.
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, table == "order_facts" ? facts : orderRow);
  }
};

TEST(OrderQr, Parse) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // Covers trimming, the split suffix, and both ways to fail: text that isn't a number and numbers
  // below 1.
  for (const Case& c : std::vector<Case>{{"number", "42", 42},
                                         {"split index ignored", " 42|1 ", 42},
                                         {"empty", "  ", std::nullopt},
                                         {"not a number", "A42", std::nullopt},
                                         {"nothing before the bar", "|3", std::nullopt},
                                         {"not numbered yet", "-1", std::nullopt},
                                         {"zero", "0|1", std::nullopt}})
    EXPECT_EQ(parseOrderQr(QString::fromUtf8(c.text)), c.expected) << c.name;
}

class OrderQrScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto box = LocalBox::openFile(dir.filePath("box.sqlite"), "box");
    OrderSession::Deps deps{
        backend, [](const std::string&) { return Json(nullptr); }, [] { return std::string(); }, nullptr, nullptr, {},
        {}};
    session = std::make_unique<OrderSession>(box, "store-1", std::move(deps));
    (void)awaitTask(session->load());
    // A bare QObject is enough, since the scan code just checks that the pointer is still set.
    screen = std::make_unique<QObject>();
  }

  // The callbacks capture the fixture and the pointers refer to its members, so a context must not
  // outlive the test.
  QrScanContext context() {
    QrScanContext c;
    c.session = session.get();
    c.backend = &backend;
    c.storeId = "store-1";
    c.screen = screen.get();
    c.go = [this](const QString& route, const Json& extra) { visits.emplace_back(route.toStdString(), extra); };
    c.snack = [this](const QString& message) { snacks.push_back(message.toStdString()); };
    return c;
  }

  // Creates an order in the session and then writes the daily number into it by an edit, returning
  // its uuid for comparison with the opened route.
  std::string orderWithSeq(std::int64_t seq) {
    const std::string id = awaitTask(session->createOrder("store-1"))["uuid"];
    // The closure is a temporary that lives until the full expression ends, so its reference
    // captures stay valid while awaitTask runs the coroutine.
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session->editOrder(id, [seq](Json& o) { o["daily_seq"] = seq; });
      co_return 0;
    }());
    return id;
  }

  // Members are destroyed in reverse order: the session goes before the backend it was given, and
  // the directory holding its box file goes last.
  QTemporaryDir dir;
  FakeBackend backend;
  std::unique_ptr<OrderSession> session;
  std::unique_ptr<QObject> screen;
  std::vector<std::pair<std::string, Json>> visits;
  std::vector<std::string> snacks;
};

// Two orders share number 42, one synced and one created and edited here. The edited one must
// open, and the empty matches list shows the session answered without a backend read.
TEST_F(OrderQrScanTest, OpensTheDirtyOrderAtPayment) {
  Json synced{{"uuid", "synced-42"}, {"daily_seq", 42}, {"y_m_d", "2026-01-01"}};
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session->addToSynced("synced-42", synced);
    co_return 0;
  }());
  const std::string dirty = orderWithSeq(42);
  awaitTask([&]() -> QCoro::Task<int> {
    co_await handleOrderQrScan(context(), QStringLiteral("42|1"));
    co_return 0;
  }());
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].first, "/s/store-1/orders/" + dirty);
  EXPECT_EQ(visits[0].second, (Json{{"initialEvent", {{"op", "pay"}, {"order_id", dirty}, {"from", "recall"}}}}));
  EXPECT_TRUE(backend.matches.empty());
}

// The session has no order 7, so the lookup reads the facts row for the id "old-7" and then the
// order row. Afterwards the session itself must hold the order, because the fetched data is added
// to it.
TEST_F(OrderQrScanTest, FetchesAnOrderOnlyTheBackendKnows) {
  backend.facts = Json{{"order_id", "old-7"}};
  backend.orderRow = Json{{"data", {{"uuid", "old-7"}, {"daily_seq", 7}}}};
  const auto found = awaitTask(findOrderByDailySeq(context(), 7));
  EXPECT_EQ(found, std::optional<std::string>("old-7"));
  ASSERT_EQ(backend.matches.size(), 2u);
  EXPECT_EQ(backend.matches[0], (Json{{"store_id", "store-1"}, {"daily_seq", 7}}));
  // An ASSERT, because the next line dereferences the result.
  ASSERT_NE(session->getById("old-7"), nullptr);
  EXPECT_EQ(session->getById("old-7")->at("daily_seq"), 7);
}

TEST_F(OrderQrScanTest, AStationsLocalNumberOpensItsOrder) {
  // One order sent under a station's local number, another with the shared number 3:
  // the local "L3" is not the daily 3.
  const std::string shared = orderWithSeq(3);
  const std::string local = awaitTask(session->createOrder("store-1"))["uuid"];
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session->editOrder(local, [](Json& o) { o["local_seq"] = "L3-Kiosk 1"; });
    co_return 0;
  }());
  struct Case {
    const char* name;
    const char* code;
    std::string opened;  // "": none
    std::vector<std::string> snacks;
  };
  for (const Case& c :
       std::vector<Case>{{"the local number", "L3-Kiosk 1", local, {}},
                         {"with a split index", " L3-Kiosk 1|0 ", local, {}},
                         {"the shared number", "3", shared, {}},
                         {"a local number nobody has", "L4-Kiosk 1", "", {"Order #L4-Kiosk 1 not found"}}}) {
    // Both recordings are reset per case, as the session and its two orders are shared by the
    // whole loop.
    visits.clear();
    snacks.clear();
    awaitTask([&]() -> QCoro::Task<int> {
      co_await handleOrderQrScan(context(), QString::fromUtf8(c.code));
      co_return 0;
    }());
    EXPECT_EQ(snacks, c.snacks) << c.name;
    // Checks the count first so that visits[0] is read only when a visit exists.
    ASSERT_EQ(visits.size(), c.opened.empty() ? 0u : 1u) << c.name;
    if (!c.opened.empty()) EXPECT_EQ(visits[0].first, "/s/store-1/orders/" + c.opened) << c.name;
  }
  EXPECT_TRUE(backend.matches.empty()) << "the backend knows no local numbers";
}

// The session starts empty and facts stays null, so number 9 can't be found by either route. The
// cases differ in whether the user is told: yes for a missing row or an unreachable backend, no
// once the screen is gone.
TEST_F(OrderQrScanTest, NotFoundAndLeftScreens) {
  struct Case {
    const char* name;
    bool reachable;
    bool leaveScreen;
    std::vector<std::string> snacks;
  };
  for (const Case& c :
       std::vector<Case>{{"unknown number", true, false, {"Order #9 not found"}},
                         {"backend unreachable counts as not found", false, false, {"Order #9 not found"}},
                         {"screen left before the answer", true, true, {}}}) {
    snacks.clear();
    backend.reachable = c.reachable;
    auto ctx = context();
    // A null QPointer looks the same to the code as one whose screen was deleted. The read is
    // still made, and the check after it ends the scan.
    if (c.leaveScreen) ctx.screen = nullptr;
    awaitTask([&]() -> QCoro::Task<int> {
      co_await handleOrderQrScan(ctx, QStringLiteral("9"));
      co_return 0;
    }());
    EXPECT_EQ(snacks, c.snacks) << c.name;
    // Visits are never cleared in this loop, so a navigation in an earlier case would also fail
    // the later ones.
    EXPECT_TRUE(visits.empty()) << c.name;
  }
}

// Exercises both endings a scanner may send, through the two separate signal handlers.
TEST(QrScannerListener, DeliversEachCodeOnceAndClearsTheField) {
  std::vector<QString> codes;
  QrScannerListener listener([&](const QString& code) { codes.push_back(code); }, new QWidget);
  listener.resize(300, 200);
  listener.show();
  QLineEdit* field = listener.field();
  // A scanner that sends a line feed inside the text.
  field->insert(QStringLiteral(" 42|1\n"));
  EXPECT_TRUE(field->text().isEmpty());
  // One that ends with Enter.
  QTest::keyClicks(field, QStringLiteral("17"));
  // The typed digits contain no line break, so the text handler ignores them and Return delivers
  // "17".
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(field->text().isEmpty());
  // The bar and split index arrive untouched; the listener trims the code but leaves its parsing
  // to the scan handler. Two entries show that neither ending delivers twice.
  EXPECT_EQ(codes, (std::vector<QString>{QStringLiteral("42|1"), QStringLiteral("17")}));
}

}  // namespace
}  // namespace kestrio
