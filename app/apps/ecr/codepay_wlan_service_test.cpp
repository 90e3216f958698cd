// The CodePay network client against a scripted terminal on 127.0.0.1: the exact
// requests, the reading of replies, and what the connection does on the way.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <set>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/test/ecr_station.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

using testing::EcrStation;
using testing::PeerAnswer;
using testing::ScriptedCodePayPeer;

// Keeps the order of iteration, so comparing with an expected list checks the order of the keys as
// well as their presence.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

// Runs the event loop between checks, which lets socket events arrive while waiting. The condition
// is tested once more at the end, so a change during the last pause still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

// Runs every operation through the same service against one scripted terminal, and checks topic,
// exact key order, values and the settings echoed in the result.
TEST(CodePayWlanService, SendsEachOperationAsOneRequestWithItsKeysInOrder) {
  EcrStation s;
  s.useCodePayPeer();
  CodePayWlanService service(s.context.get());
  const WlanConnectionSettings none;
  using Run = std::function<QCoro::Task<EcrTransactionResult>()>;
  struct Case {
    const char* name;
    // A function rather than a task, so that a request does not start while the table is being
    // built but only when its turn comes in the loop.
    Run run;
    const char* topic;
    // The full list of keys in order, so an extra key fails the case as surely as a missing one.
    std::vector<std::string> bizKeys;
    Json expected;  // biz_data values, merchant_order_no aside
  };
  const std::vector<Case> cases{
      {"sale", [&] { return service.processSale("1234"); }, "ecrhub.pay.order",
       {"trans_type", "merchant_order_no", "order_amount", "pay_scenario"},
       Json{{"trans_type", "1"}, {"order_amount", "12.34"}, {"pay_scenario", "SWIPE_CARD"}}},
      {"sale without amount", [&] { return service.processSale(""); }, "ecrhub.pay.order",
       {"trans_type", "merchant_order_no", "pay_scenario"}, Json{{"trans_type", "1"}}},
      {"auth", [&] { return service.processAuth("5"); }, "ecrhub.pay.order",
       {"trans_type", "merchant_order_no", "order_amount", "pay_scenario"},
       Json{{"trans_type", "4"}, {"order_amount", "0.05"}}},
      {"refund", [&] { return service.processRefund("2500", "WL100"); }, "ecrhub.pay.order",
       {"trans_type", "merchant_order_no", "order_amount", "orig_merchant_order_no", "pay_scenario"},
       Json{{"trans_type", "3"}, {"order_amount", "25.00"}, {"orig_merchant_order_no", "WL100"}}},
      {"void", [&] { return service.processVoid("WL100", std::nullopt); }, "ecrhub.pay.order",
       {"trans_type", "merchant_order_no", "orig_merchant_order_no", "pay_scenario", "confirm_on_terminal"},
       Json{{"trans_type", "2"}, {"orig_merchant_order_no", "WL100"}, {"confirm_on_terminal", false}}},
      {"tip adjust", [&] { return service.processAdjust("WL100", "1250", std::nullopt); },
       "ecrhub.pay.tip.adjustment", {"trans_type", "merchant_order_no", "tip_adjustment_amount"},
       Json{{"trans_type", "24"}, {"merchant_order_no", "WL100"}, {"tip_adjustment_amount", "12.50"}}},
      {"batch close", [&] { return service.processBatch(); }, "ecrhub.pay.batch.close",
       {"trans_type", "merchant_order_no"}, Json{{"trans_type", "23"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer keeps the requests of earlier cases, so each case checks that the count grew by
    // exactly one.
    const std::size_t before = s.peer.requests().size();
    const EcrTransactionResult result = awaitTask(c.run());
    ASSERT_EQ(s.peer.requests().size(), before + 1);
    const Json& request = s.peer.requests().back();
    EXPECT_EQ(keysOf(request), (std::vector<std::string>{"topic", "request_id", "timestamp", "biz_data", "app_id"}));
    EXPECT_EQ(request["topic"], c.topic);
    EXPECT_EQ(request["app_id"], "app-7");
    // The id is a clock reading in milliseconds, with thirteen digits; one taken in seconds would
    // have ten and fail here.
    EXPECT_GT(std::stoll(request["request_id"].get<std::string>()), 1600000000000LL);
    const Json& biz = request["biz_data"];
    EXPECT_EQ(keysOf(biz), c.bizKeys);
    // Only the listed values are compared; keys a case leaves out of its table are still covered
    // by the key list above.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(biz[key], value) << key;
    // The tip adjustment lists its number, "WL100", because it reuses the sale's. The other
    // numbers are made during the run, so just their prefix can be checked.
    if (!c.expected.contains("merchant_order_no"))
      EXPECT_EQ(biz["merchant_order_no"].get<std::string>().rfind("WL", 0), 0u);
    EXPECT_TRUE(result.success) << result.message;
    ASSERT_TRUE(result.wlanSettings);
    // The timeout of 2000 differs from the default of 60000, which shows that the stored entry was
    // really read.
    EXPECT_EQ(*result.wlanSettings,
              (WlanConnectionSettings{"127.0.0.1", s.peer.port(), std::string("app-7"), 2000}));
  }
  // The peer learns of the close through the event loop, after the result is already back, so this
  // has to wait.
  EXPECT_TRUE(waitUntil([&] { return s.peer.allClosed(); })) << "every request closes its connection";
  EXPECT_EQ(s.peer.connections(), static_cast<int>(cases.size()));
}

// Sends the same 25.00 sale with a different scripted answer each time, then looks at broken JSON,
// the card number fallback and a tip reply one by one.
TEST(CodePayWlanService, ReadsTheTerminalsReply) {
  EcrStation s;
  s.useCodePayPeer();
  struct Case {
    const char* name;
    // Receives the request, so that an answer can repeat its order number and amount.
    std::function<PeerAnswer(const Json&)> script;
    bool success;
    std::string message;
    std::optional<std::string> approvedAmount;
    std::optional<std::string> cardType;
    bool referenceIsRequestNumber = true;
  };
  const std::vector<Case> cases{
      {"approved in full",
       [](const Json& r) {
         return ScriptedCodePayPeer::approve(
             r, Json{{"pay_method_id", "Visa"}, {"card_type", "2"}, {"card_no", "****1234"}, {"entry_mode", "3"},
                     {"auth_code", "OK9"}});
       },
       true, "Approved", "2500", "Visa (Credit)"},
      {"partial approval",
       [](const Json& r) { return ScriptedCodePayPeer::approve(r, Json{{"approved_amount", "12.34"}}); }, true,
       "Approved", "1234", std::nullopt},
      {"code 0 without business data",
       [](const Json&) { return ScriptedCodePayPeer::text(R"({"response_code":0})"); }, true, "Approved",
       std::nullopt, std::nullopt},
      {"code 000 with status 3 takes the terminal's message",
       [](const Json& r) {
         // The code alone would mean success; the status has to override it, and the terminal's
         // own message is then kept.
         auto a = ScriptedCodePayPeer::reply(r, "000", "Card declined", Json{{"trans_status", "3"}});
         return a;
       },
       false, "Card declined", "2500", std::nullopt},
      {"113 without a message",
       [](const Json& r) { return ScriptedCodePayPeer::reply(r, "113", "", Json::object()); }, false,
       "Duplicate merchant order number", "2500", std::nullopt},
      {"unknown code", [](const Json& r) { return ScriptedCodePayPeer::reply(r, "42", "", Json::object()); },
       false, "Error: 42", "2500", std::nullopt},
      {"business data as text with status 3",
       [](const Json&) {
         // The business data is a JSON object written inside a text. If it were not unpacked, the
         // status would be missed and code "000" would make this decline an approval.
         return ScriptedCodePayPeer::text(
             R"({"response_code":"000","response_msg":"Declined","biz_data":"{\"trans_status\":\"3\",\"card_no\":\"****9\"}"})");
       },
       false, "Declined", std::nullopt, std::nullopt},
      {"not an object", [](const Json&) { return ScriptedCodePayPeer::text("[1,2]"); }, false,
       "Invalid response format", std::nullopt, std::nullopt},
      {"second message ignored",
       [](const Json& r) {
         // The second message carries a failing code, so the case breaks if a later message can
         // replace the first result.
         auto a = ScriptedCodePayPeer::approve(r);
         a.second = ScriptedCodePayPeer::reply(r, "106", "late", Json::object()).text;
         return a;
       },
       true, "Approved", "2500", std::nullopt},
      {"closed without a reply", [](const Json&) { return ScriptedCodePayPeer::closeWithoutReply(); }, false,
       "Connection closed unexpectedly", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.peer.script = c.script;
    // The temporary service lives until the end of the statement, which keeps it alive while the
    // task runs on its members.
    const EcrTransactionResult r = awaitTask(CodePayWlanService(s.context.get()).processSale("2500"));
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.approvedAmount, c.approvedAmount);
    EXPECT_EQ(r.cardType, c.cardType);
    // Holds for the failures too: once the request is out, a failed wait returns the number it was
    // sent with.
    if (c.referenceIsRequestNumber && !s.peer.requests().empty() && r.referenceNumber)
      EXPECT_EQ(*r.referenceNumber, s.peer.requests().back()["biz_data"]["merchant_order_no"]);
    QTest::qWait(20);  // a late second message must find the request finished
  }

  s.peer.script = [](const Json&) { return ScriptedCodePayPeer::text("not json"); };
  const auto broken = awaitTask(CodePayWlanService(s.context.get()).processSale("100"));
  EXPECT_FALSE(broken.success);
  // Only the start is compared, since the rest is the JSON parser's own wording.
  EXPECT_EQ(broken.message.rfind("Failed to parse response: ", 0), 0u) << broken.message;

  s.peer.script = [](const Json& r) {
    return ScriptedCodePayPeer::approve(r, Json{{"pay_method_id", "Visa"}, {"card_no", ""},
                                                {"masked_account", "****5678"}});
  };
  const auto card = awaitTask(CodePayWlanService(s.context.get()).processSale("100"));
  EXPECT_EQ(card.maskedAccount, "****5678") << "an empty card_no falls back to masked_account";
  // The scripted reply names no entry mode, which reads as an empty text.
  EXPECT_EQ(card.entryMode, "");

  s.peer.script = [](const Json& r) {
    return ScriptedCodePayPeer::approve(r, Json{{"tip_adjustment_amount", "1250"}});
  };
  // The reply's 1250 is read as cents and shown as $12.50, unlike the amounts of a sale, which
  // arrive in dollars.
  const auto tip = awaitTask(CodePayWlanService(s.context.get()).processAdjust("WL5", "1250", std::nullopt));
  EXPECT_TRUE(tip.success);
  EXPECT_EQ(tip.message, "Tip Adjusted: $12.50");
  EXPECT_EQ(tip.referenceNumber, "WL5");
  EXPECT_FALSE(tip.approvedAmount) << "a tip adjust carries no card values";
}

// The terminal accepts the connection and never answers. The message must be the one for a
// transaction and not the one for connecting, which shows that the limit ran out in the second
// phase.
TEST(CodePayWlanService, ASilentTerminalTimesOutAndTheConnectionIsClosed) {
  EcrStation s;
  s.useCodePayPeer(300);
  s.peer.script = [](const Json&) { return ScriptedCodePayPeer::silence(); };
  const auto r = awaitTask(CodePayWlanService(s.context.get()).processSale("100"));
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "Transaction timed out");
  EXPECT_TRUE(waitUntil([&] { return s.peer.allClosed(); }));
}

// Goes step by step from no entry, to an entry without an address, to settings passed in with the
// call, and last to a complete entry. One service is used throughout, so each change must be
// picked up from the store at the next call.
TEST(CodePayWlanService, MissingSettingsMakeNoConnectionAndStoredSettingsWinWhenValid) {
  EcrStation s;
  CodePayWlanService service(s.context.get());
  EXPECT_EQ(awaitTask(service.processSale("100")).message,
            "CodePay WLAN not configured. Please configure IP address in settings.");
  s.setDocument("thirdparty", {"data", "codepay_wlan"}, Json{{"ip", ""}, {"port", s.peer.port()}});
  EXPECT_EQ(awaitTask(service.processSale("100")).message, "CodePay WLAN IP address not configured");
  EXPECT_FALSE(awaitTask(service.testConnection()));
  // Has a port but no address, so it is not valid and the call falls back to the store's entry.
  // The error that comes back is the one for that entry.
  const WlanConnectionSettings emptyIp{"", 1, std::nullopt, 100};
  EXPECT_EQ(awaitTask(service.processVoid("WL1", emptyIp)).message, "CodePay WLAN IP address not configured")
      << "stored settings without an ip are ignored";
  // Covers everything so far: each of the calls above must give up before a socket is opened.
  EXPECT_EQ(s.peer.connections(), 0);

  // The terminal that took the payment, though the store's entry names none.
  const WlanConnectionSettings stored{"127.0.0.1", s.peer.port(), "", 2000};
  // Valid settings passed in are enough on their own, since the store's entry still has an empty
  // address at this point.
  const auto voided = awaitTask(service.processVoid("WL1", stored));
  EXPECT_TRUE(voided.success) << voided.message;
  ASSERT_EQ(s.peer.requests().size(), 1u);
  EXPECT_FALSE(s.peer.requests()[0].contains("app_id")) << "an empty app id is not sent";
  // The empty app id is also dropped from the settings in the result, not just from the request.
  EXPECT_FALSE(voided.wlanSettings->appId);

  s.useCodePayPeer();
  EXPECT_TRUE(awaitTask(service.testConnection()));
  // The one request is still that of the void, so the connection test added none.
  EXPECT_TRUE(s.peer.requests().size() == 1u) << "the connection test sends nothing";
}

TEST(CodePayWlanService, ARefusedConnectionIsAWebSocketError) {
  EcrStation s;
  // Filled from a peer that is destroyed at the end of the block, which leaves a port where
  // nothing listens any more.
  quint16 closedPort = 0;
  {
    ScriptedCodePayPeer gone;
    closedPort = gone.port();
  }
  s.setDocument("thirdparty", {"data", "codepay_wlan"}, Json{{"ip", "127.0.0.1"}, {"port", closedPort}});
  const auto r = awaitTask(CodePayWlanService(s.context.get()).processSale("100"));
  EXPECT_FALSE(r.success);
  // The rest of the message is the socket's own error text, so only the prefix is fixed.
  EXPECT_EQ(r.message.rfind("WebSocket error: ", 0), 0u) << r.message;
  EXPECT_FALSE(awaitTask(CodePayWlanService(s.context.get()).testConnection()));
}

// The loop runs far faster than one number per millisecond, so many calls see the same clock value
// and only the counter keeps them apart.
TEST(CodePayWlanService, MerchantOrderNumbersAreNeverHandedOutTwice) {
  std::set<std::string> seen;
  // insert() reports false in second when the number is already in the set, which makes a repeat
  // fail at once.
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(seen.insert(CodePayWlanService::_generateMerchantOrderNo()).second);
}

}  // namespace
}  // namespace kestrio
