// The gift-card service's reading of the backend's replies, over a loopback HTTP server
// that answers as the test says.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/payments/gift_card_service.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using supabase::testing::FakeHttpServer;
using supabase::testing::FakeResponse;
using supabase::testing::RecordedRequest;

const QByteArray kTransactPath = "/rest/v1/rpc/giftcard_transact";
const QByteArray kCardsPath = "/rest/v1/giftcard_tb";

// Error lines the services log, as "message" texts.
struct ErrorLog {
  std::vector<std::string> lines;
  ErrorLog() {
    // The sink captures this object, so it must stay in place while it listens; the destructor
    // takes the sink away before lines is gone.
    setLogSink([this](LogLevel level, const QString&, const QString& message, const QString&) {
      // Warnings count as well as errors, because the number lookups log their failures as
      // warnings.
      if (level == LogLevel::error || level == LogLevel::warn) lines.push_back(message.toStdString());
    });
  }
  ~ErrorLog() { setLogSink(nullptr); }
  // rfind with position 0 can match only at the start of a line, which makes it a prefix test; the
  // rest of the message is free to vary.
  bool has(const std::string& prefix) const {
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// A real client and service talking to the loopback server. Member order matters: the replies come
// before the server whose handler reads them, and the client before the service that keeps a
// reference to it, so destruction in reverse order takes the service down first.
struct ServiceFixture {
  FakeResponse transactReply;
  // The stray 7 is deliberate: it is not a map, so a load of this reply must end with one card,
  // not two.
  FakeResponse cardsReply{200, R"([{"id":"g1","card_number":"1001","balance":5}, 7])"};
  // The replies are read at each request, so a test can change them between calls without a new
  // server.
  FakeHttpServer server{[this](const RecordedRequest& r) {
    if (r.path() == kTransactPath) return transactReply;
    if (r.path() == kCardsPath) return cardsReply;
    return FakeResponse{404, R"({"message":"no such path"})"};
  }};
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<GiftCardService> service;
  int notifications = 0;

  ServiceFixture() {
    supabase::SupabaseOptions options;
    options.url = server.url();
    options.anonKey = "anon.jwt.key";
    client = std::make_unique<supabase::SupabaseClient>(options);
    service = std::make_unique<GiftCardService>(QStringLiteral("org-1"), QStringLiteral("store-1"), *client);
    // Counts each changed() signal, which lets a test check how often a load notifies.
    QObject::connect(service.get(), &GiftCardService::changed, [this] { ++notifications; });
  }
};

// One reply row and the result expected from it; alreadyDone has a default, so only the repeat
// case spells it out.
struct RowCase {
  const char* name;
  Json row;
  bool success;
  std::string message;
  Json giftcardId;
  Json txId;
  Json newBalance;
  bool alreadyDone = false;
};

// Runs rows from full to empty through fromRow. A null field must read just like an absent one,
// and a refusal must still carry its message and balance.
TEST(GiftCardTxResult, FromRowReadsEachFieldOrItsDefault) {
  const RowCase cases[] = {
      {"full row",
       {{"success", true}, {"message", "ok"}, {"giftcard_id", "g1"}, {"tx_id", "t1"}, {"new_balance", 12.5}},
       true,
       "ok",
       "g1",
       "t1",
       12.5},
      {"integer balance is a double", {{"success", true}, {"new_balance", 40}}, true, "", nullptr, nullptr, 40.0},
      // A row without success is a failed result; a missing message is empty.
      {"no success", {{"message", "declined"}, {"tx_id", "t2"}}, false, "declined", nullptr, "t2", nullptr},
      {"empty row", Json::object(), false, "", nullptr, nullptr, nullptr},
      {"nulls",
       {{"success", nullptr}, {"message", nullptr}, {"tx_id", nullptr}, {"new_balance", nullptr}},
       false,
       "",
       nullptr,
       nullptr,
       nullptr},
      {"refused",
       {{"success", false}, {"message", "Insufficient balance"}, {"new_balance", 3}},
       false,
       "Insufficient balance",
       nullptr,
       nullptr,
       3.0},
      {"repeat of a done movement",
       {{"success", true}, {"message", "Already done"}, {"tx_id", "t0"}, {"new_balance", 20}, {"already_done", true}},
       true,
       "Already done",
       nullptr,
       "t0",
       20.0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = GiftCardTxResult::fromRow(c.row);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.giftcardId, c.giftcardId);
    EXPECT_EQ(result.txId, c.txId);
    EXPECT_EQ(result.newBalance, c.newBalance);
    EXPECT_EQ(result.alreadyDone, c.alreadyDone);
    EXPECT_TRUE(result.answered) << "a row is an answer";
    // The JSON comparison above treats 40 and 40.0 as equal, so it can't show that the integer was
    // widened; the stored type is checked on its own.
    if (c.newBalance.is_number()) {
      EXPECT_TRUE(result.newBalance.is_number_float());
    }
  }
}

// Nothing is converted: the text "true", the number 1 and the text "12.50" must each throw, as
// must a row that is an array.
TEST(GiftCardTxResult, FromRowRefusesValuesOfTheWrongType) {
  const std::pair<const char*, Json> cases[] = {
      {"success as text", {{"success", "true"}}},
      {"success as number", {{"success", 1}}},
      {"balance as text", {{"success", true}, {"new_balance", "12.50"}}},
      {"tx id as number", {{"success", true}, {"tx_id", 7}}},
      {"row not a map", Json::array({true})},
  };
  for (const auto& [name, row] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(GiftCardTxResult::fromRow(row), std::invalid_argument);
  }
}

// The number loses its outer spaces and tab but keeps the inner space, giving "4000 1234". The
// reply is a refusal, so no reload follows the one POST.
TEST(GiftCardService, TransactSendsTheNamedParametersInOrder) {
  ServiceFixture f;
  f.transactReply = FakeResponse{200, R"([{"success":false,"message":"Gift card not found"}])"};
  const auto result = awaitTask(
      f.service->transact("  4000 1234 \t", GiftCardTxType::REDEEM, 12.5, {.orderId = "o-1", .refNumber = "o-1"}));
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Gift card not found");
  // An assertion that stops the test, since reading the first request below needs one to exist.
  ASSERT_EQ(f.server.countPath(kTransactPath), 1);
  const auto& request = f.server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  // The bodies are compared as parsed JSON: parameters with no value must be sent as explicit
  // nulls, and an extra or missing one fails the test.
  const Json expected{{"p_org_id", "org-1"},      {"p_store_id", "store-1"}, {"p_card_number", "4000 1234"},
                      {"p_tx_type", "REDEEM"},    {"p_amount", 12.5},        {"p_order_id", "o-1"},
                      {"p_employee_id", nullptr}, {"p_ref_number", "o-1"},   {"p_auth_code", nullptr},
                      {"p_note", nullptr}};
  EXPECT_EQ(Json::parse(request.body.toStdString()), expected);
}

// One HTTP reply to the procedure, the result it must give and whether it must be logged as a
// failed transaction.
struct ReplyCase {
  const char* name;
  FakeResponse reply;
  bool success;
  std::string message;  // empty: only checked to be non-empty
  bool logsFailure;
};

// Separates three kinds of reply: nothing at all gives a fixed message, a readable row gives the
// backend's own message, and an unreadable or failed reply gives a logged problem. None of them
// may throw.
TEST(GiftCardService, TransactTurnsEveryReplyIntoAResult) {
  const ReplyCase cases[] = {
      {"empty list", {200, "[]"}, false, "No response from transaction", false},
      {"null body", {200, "null"}, false, "No response from transaction", false},
      {"refused",
       {200, R"([{"success":false,"message":"Insufficient balance"}])"},
       false,
       "Insufficient balance",
       false},
      {"row without success", {200, R"([{"message":"odd"}])"}, false, "odd", false},
      {"not a list", {200, R"({"success":true})"}, false, "the reply is not a list of rows", true},
      {"success of the wrong type", {200, R"([{"success":"true"}])"}, false, "success is not a boolean", true},
      {"balance of the wrong type",
       {200, R"([{"success":true,"new_balance":"5"}])"},
       false,
       "new_balance is not a number",
       true},
      {"backend error", {500, R"({"code":"XX000","message":"boom"})"}, false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case, so the request counts and the card list start from nothing.
    ServiceFixture f;
    f.transactReply = c.reply;
    ErrorLog log;
    const auto result = awaitTask(f.service->transact("1001", GiftCardTxType::RELOAD, 5));
    EXPECT_EQ(result.success, c.success);
    if (c.message.empty()) {
      // The wording for a backend error is left open; it only has to say something.
      EXPECT_FALSE(result.message.empty());
    } else {
      EXPECT_EQ(result.message, c.message);
    }
    // With no expected message only the fixed start of the log line is compared; otherwise the
    // reason must follow it. The check works both ways, so a plain refusal that was logged as a
    // failure would also fail here.
    EXPECT_EQ(log.has("Gift card transaction failed: " + (c.message.empty() ? std::string() : c.message)),
              c.logsFailure);
    // A transaction that did not succeed leaves the list alone.
    EXPECT_EQ(f.server.countPath(kCardsPath), 0);
    EXPECT_TRUE(f.service->cards().empty());
  }
}

// Success must cause exactly one request for the list, and the cards must already be in place when
// transact returns, because it waits for the reload.
TEST(GiftCardService, SuccessfulTransactReloadsTheList) {
  ServiceFixture f;
  f.transactReply = FakeResponse{200, R"([{"success":true,"message":"ok","giftcard_id":"g1","tx_id":"t1",
                                          "new_balance":5}])"};
  const auto result = awaitTask(f.service->transact("1001", GiftCardTxType::RELOAD, 5));
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.txId, "t1");
  EXPECT_EQ(result.giftcardId, "g1");
  EXPECT_EQ(f.server.countPath(kCardsPath), 1);
  // Rows that are not maps are dropped.
  ASSERT_EQ(f.service->cards().size(), 1u);
  EXPECT_EQ(f.service->cards().front()["id"], "g1");
}

// Three loads in a row: one good, one answered with 503, one good but empty. The first puts a card
// in the list, so the empty list after the second shows it was cleared and not merely never
// filled.
TEST(GiftCardService, AFailedLoadEmptiesTheListUntilTheNextGoodOne) {
  ServiceFixture f;
  QCoro::waitFor(f.service->loadCards());
  ASSERT_EQ(f.service->cards().size(), 1u);
  ErrorLog log;
  f.cardsReply = FakeResponse{503, R"({"message":"down"})"};
  QCoro::waitFor(f.service->loadCards());
  EXPECT_TRUE(f.service->cards().empty());
  ASSERT_TRUE(f.service->error().has_value());
  EXPECT_TRUE(log.has("Failed to load gift cards: "));
  f.cardsReply = FakeResponse{200, "[]"};
  QCoro::waitFor(f.service->loadCards());
  // An empty list is a good answer, so it clears the error left by the failed load.
  EXPECT_FALSE(f.service->error().has_value());
  // Each load notifies as it starts and as it ends.
  EXPECT_EQ(f.notifications, 6);
}

// Load 2 answers first and sets loadShown_ to 2; load 1 then arrives, 1 < 2 holds, and its balance
// of 5 must not replace the 9 already shown.
TEST(GiftCardService, AnOlderLoadAnsweringLastLeavesTheNewerList) {
  ServiceFixture f;
  int loads = 0;
  // The first load's reply (the list before a write) comes back after the second's.
  f.server.setHandler([&loads](const RecordedRequest& r) {
    if (r.path() != kCardsPath) return FakeResponse{404, R"({"message":"no such path"})"};
    // Only the first request gets the held-back reply; the counter also tells the test when that
    // request has arrived.
    return ++loads == 1 ? FakeResponse{200, R"([{"id":"g1","card_number":"1001","balance":5}])",
                                      {{"Content-Type", "application/json"}}, 1000}
                        : FakeResponse{200, R"([{"id":"g1","card_number":"1001","balance":9}])"};
  });
  // The task starts running at the call and is kept unawaited, so both loads are in flight
  // together.
  auto before = f.service->loadCards();
  // The second load starts once the first has reached the server, so they arrive in order.
  ASSERT_TRUE(supabase::testing::waitUntil([&loads] { return loads == 1; }));
  auto after = f.service->loadCards();
  QCoro::waitFor(after);
  // The first reply is still held back: the order this test is about did happen.
  ASSERT_FALSE(before.isReady());
  ASSERT_EQ(f.service->cards().size(), 1u);
  EXPECT_EQ(f.service->cards().front()["balance"], 9);
  // Waiting here lets the late reply be handled before the final checks; without it they could
  // pass before the old rows had arrived.
  QCoro::waitFor(before);
  // The dropped reply must not set off a further load.
  EXPECT_EQ(loads, 2);
  ASSERT_EQ(f.service->cards().size(), 1u);
  EXPECT_EQ(f.service->cards().front()["balance"], 9);
}

}  // namespace
}  // namespace kestrio
