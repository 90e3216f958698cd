/*
 * Checks which notices go out, with which bodies, and what happens when sending fails. An Outbox
 * stands in for the backend: its store() gives the services a NoticeStore whose call records the
 * function name and body, or throws. Order notices also write notified_states into the order they
 * are given, so those tests look at both the outbox and the order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/services/notices/operation_notification_service.h"
#include "app/services/notices/order_state_notification_service.h"

namespace kestrio {
namespace {

// Records calls in the order they are made. The function from store() points back at this object,
// so the Outbox must stay alive and in place while a send runs.
struct Outbox {
  std::vector<std::pair<QString, Json>> sent;
  bool fail = false;
  NoticeStore store() {
    return NoticeStore{QStringLiteral("s1"), QStringLiteral("Main Street"),
                       [this](QString function, Json body) -> QCoro::Task<> {
                         // Thrown before anything is recorded, so a failed call leaves sent
                         // unchanged. The flag is read at each call and can be switched between
                         // sends.
                         if (fail) throw std::runtime_error("outbox down");
                         sent.emplace_back(std::move(function), std::move(body));
                         co_return;
                       }};
  }
};

// Two templates are on. order_confirmed holds the text "true" instead of the boolean, which must
// count as off, and order_completed is left out altogether.
const Json kActive = {{"order_ready", {{"is_active", true}}},
                      {"order_preparing", {{"is_active", true}}},
                      {"order_confirmed", {{"is_active", "true"}}}};

// A web order: send treats this source as one whose recipient the backend picks.
Json onlineOrder(Json customer) {
  return Json{{"uuid", "o1"}, {"source", "OnlineOrder"}, {"daily_seq", 57},
              {"facts", {{"customer_name", "Ann"}}}, {"data", {{"customer", std::move(customer)}}}};
}

// The same order from a source whose guest is reached through the contact in the order itself.
Json platformOrder(Json customer) {
  Json order = onlineOrder(std::move(customer));
  order["source"] = "Zelmora";
  return order;
}

// One row for each rule that lets a notice out or stops it. The first row gives its state in lower
// case, to show that send raises it to upper case before looking it up.
TEST(OrderStateNotification, WhoHearsOfWhichState) {
  struct Case {
    const char* name;
    Json order;
    const char* state;
    const char* function;  // nullptr: nothing is sent
  };
  Json scan = onlineOrder(Json{{"phone", "555"}});
  scan["source"] = "scanorder";
  Json already = platformOrder(Json{{"phone", "555"}});
  already["notified_states"] = {"READY"};
  const std::vector<Case> cases = {
      {"a platform guest by text when only a phone", platformOrder(Json{{"phone", "555"}}), "ready", "send-sms"},
      {"a platform guest: e-mail wins over text", platformOrder(Json{{"phone", "555"}, {"email", "ann@example.com"}}),
       "READY", "send-email"},
      {"a platform guest without contact", platformOrder(Json::object()), "READY", nullptr},
      {"a web guest whose device wrote a phone", onlineOrder(Json{{"phone", "555"}}), "READY", "send-email"},
      {"a web guest whose device wrote nothing", onlineOrder(Json::object()), "READY", "send-email"},
      {"scan orders are never told", scan, "READY", nullptr},
      {"is_active as text", platformOrder(Json{{"phone", "555"}}), "CONFIRMED", nullptr},
      {"no template", platformOrder(Json{{"phone", "555"}}), "COMPLETED", nullptr},
      {"already told", already, "READY", nullptr},
      {"unknown state", onlineOrder(Json{{"phone", "555"}}), "LOST", nullptr},
  };
  for (const Case& c : cases) {
    Outbox box;
    // A copy that can be changed: send adds its mark to the order it is given, and the case is
    // const.
    Json order = c.order;
    const bool sent = awaitTask(OrderStateNotificationService::send(kActive, order, c.state, box.store()));
    EXPECT_EQ(sent, c.function != nullptr) << c.name;
    ASSERT_EQ(box.sent.size(), c.function ? 1u : 0u) << c.name;
    if (!c.function) continue;
    EXPECT_EQ(box.sent[0].first, c.function) << c.name;
    // Looking for READY is enough here because the rows that send something all use that state.
    EXPECT_NE(std::find(order["notified_states"].begin(), order["notified_states"].end(), Json("READY")),
              order["notified_states"].end())
        << c.name;
  }
}

TEST(OrderStateNotification, AWebGuestsNoticeCarriesNoContactTheDeviceWrote) {
  Outbox box;
  // Contacts are placed in five of the fields that send reads: both under data.customer, both
  // under data.order, and the e-mail in facts. None may turn up in the body.
  Json order = onlineOrder(Json{{"phone", "+15550109999"}, {"email", "someone.else@victims.example"}});
  order["data"]["order"] = Json{{"cust_email", "another@victims.example"}, {"cust_phone", "+15550108888"}};
  order["facts"]["customer_email"] = "third@victims.example";
  ASSERT_TRUE(awaitTask(OrderStateNotificationService::send(kActive, order, "READY", box.store())));
  ASSERT_EQ(box.sent.size(), 1u);
  // The whole body is compared as text, so an added field, such as a "to", fails the test as well
  // as a wrong value.
  EXPECT_EQ(box.sent[0].second.dump(),
            Json({{"type", "order_state"},
                  {"store_id", "s1"},
                  {"order_id", "o1"},
                  {"order_status", "READY"},
                  {"order_data", {{"customer_name", "Ann"}, {"daily_seq", 57}, {"kind", ""}, {"store_name", "Main Street"}}}})
                .dump());
}

TEST(OrderStateNotification, BodiesAndAFailedSendLeavesTheStateUnmarked) {
  Outbox box;
  Json order = platformOrder(Json{{"phone", "555"}});
  ASSERT_TRUE(awaitTask(OrderStateNotificationService::send(kActive, order, "READY", box.store())));
  // Name, number, wording and store name are joined into one line, and the single phone number
  // goes out as a list.
  EXPECT_EQ(box.sent[0].second.dump(),
            Json({{"store_id", "s1"}, {"to", {"555"}}, {"body", "Hi Ann, Order #57 — your order is ready for pickup! — Main Street"},
                  {"type", "receipt"}, {"order_id", "o1"}})
                .dump());
  // With no name, number or store name, the wording stands alone, without a greeting or dashes
  // left over.
  Json bare = {{"source", "zelmora"}};
  EXPECT_EQ(OrderStateNotificationService::smsBody(bare, "PREPARING", ""), "your order is now being prepared.");

  box.fail = true;
  Json failing = platformOrder(Json{{"email", "ann@example.com"}});
  // The mark is on the map as soon as control first returns, and gone once the send failed.
  auto task = OrderStateNotificationService::send(kActive, failing, "PREPARING", box.store());
  EXPECT_FALSE(awaitTask(std::move(task)));
  // An empty list, not a missing key: the mark was added and then filtered out again.
  EXPECT_EQ(failing["notified_states"], Json::array());
  box.fail = false;
  EXPECT_TRUE(awaitTask(OrderStateNotificationService::send(kActive, failing, "PREPARING", box.store())));
  // The READY text and the repeated PREPARING e-mail; the failed attempt between them recorded
  // nothing.
  ASSERT_EQ(box.sent.size(), 2u);
  EXPECT_EQ(box.sent[1].second["order_data"].dump(),
            Json({{"customer_name", "Ann"}, {"daily_seq", 57}, {"kind", ""}, {"store_name", "Main Street"}}).dump());
  EXPECT_EQ(box.sent[1].second["to"], "ann@example.com");
}

// A guest order is told "received" before the station numbers it: the -1 it carries till
// then is no ticket number for the guest.
TEST(OrderStateNotification, AnOrderNotNumberedYetIsToldWithoutANumber) {
  // Minus one as a number and as text, and zero: each must be taken as "no number yet".
  for (const Json& seq : {Json(-1), Json("-1"), Json(0)}) {
    Outbox box;
    Json byText = platformOrder(Json{{"phone", "555"}});
    byText["daily_seq"] = seq;
    ASSERT_TRUE(awaitTask(OrderStateNotificationService::send(kActive, byText, "READY", box.store())));
    Json web = onlineOrder(Json::object());
    web["daily_seq"] = seq;
    ASSERT_TRUE(awaitTask(OrderStateNotificationService::send(kActive, web, "READY", box.store())));
    ASSERT_EQ(box.sent.size(), 2u);
    EXPECT_EQ(box.sent[0].second["body"], "Hi Ann, your order is ready for pickup! — Main Street") << seq.dump();
    // The key stays in the body with a null value, while the text message leaves the number part
    // out.
    EXPECT_TRUE(box.sent[1].second["order_data"]["daily_seq"].is_null()) << seq.dump();
  }
}

TEST(OperationNotification, EmailAndSmsEachWithItsOwnSwitch) {
  // A fixed time keeps the expected texts stable; it reads 3/7 18:04 in them.
  const QDateTime at(QDate(2026, 3, 7), QTime(18, 4));
  const Json data = {{"daily_seq", "57"}, {"grand_total", "23.40"}, {"order_id", "o1"}};
  // An smsBody of nullptr means the text is not compared in that row.
  struct Case {
    const char* name;
    Json settings;
    QString cashier;
    std::vector<std::string> functions;
    const char* smsBody;
  };
  const std::vector<Case> cases = {
      {"both", Json{{"enabled", true}, {"email", "boss@x"}, {"sms_enabled", true}, {"phone", "555"}}, "Dana",
       {"send-email", "send-sms"}, "VOID #57 $23.40 by Dana 3/7 18:04 — Main Street"},
      {"no cashier", Json{{"sms_enabled", true}, {"phone", "555"}}, "", {"send-sms"}, "VOID #57 $23.40 3/7 18:04 — Main Street"},
      {"e-mail on without address", Json{{"enabled", true}, {"email", ""}, {"sms_enabled", true}, {"phone", "555"}}, "",
       {"send-sms"}, nullptr},
      {"switches as text", Json{{"enabled", "true"}, {"email", "boss@x"}}, "", {}, nullptr},
      {"no settings", Json{{"enabled", false}, {"email", ""}, {"sms_enabled", false}, {"phone", ""}}, "", {}, nullptr},
  };
  for (const Case& c : cases) {
    Outbox box;
    QCoro::waitFor(OperationNotificationService::notify("void", c.settings, data, c.cashier, box.store(), at));
    ASSERT_EQ(box.sent.size(), c.functions.size()) << c.name;
    for (size_t i = 0; i < c.functions.size(); ++i) EXPECT_EQ(box.sent[i].first.toStdString(), c.functions[i]) << c.name;
    // The text message is sent after the e-mail, so it is the last entry whether or not an e-mail
    // went out.
    if (c.smsBody) EXPECT_EQ(box.sent.back().second["body"], c.smsBody) << c.name;
    if (!c.functions.empty() && c.functions[0] == "send-email") {
      EXPECT_EQ(box.sent[0].second["operation"], "VOID");
      // The cashier key is left out when there is no name, not sent empty.
      EXPECT_EQ(box.sent[0].second["order_data"].contains("cashier"), !c.cashier.isEmpty());
    }
  }
  // Without data or cashier those parts drop out. The hour stays 9, while the minute 5 is padded
  // to 05.
  EXPECT_EQ(OperationNotificationService::smsBody("refund", Json::object(), "", QDateTime(QDate(2026, 3, 7), QTime(9, 5)), "Main"),
            "REFUND 3/7 9:05 — Main");
  Outbox failing;
  failing.fail = true;
  // Both channels are on and both calls throw; the test passes only if notify keeps the exceptions
  // to itself.
  QCoro::waitFor(OperationNotificationService::notify(
      "void", Json{{"enabled", true}, {"email", "boss@x"}, {"sms_enabled", true}, {"phone", "555"}}, data, "", failing.store(), at));
  EXPECT_TRUE(failing.sent.empty());
}

}  // namespace
}  // namespace kestrio
