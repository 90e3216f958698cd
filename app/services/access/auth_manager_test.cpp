/*
 * Runs one table of access requests through `AuthManager::requestAccess` with a scripted PIN pad.
 * Each row sets the workflow, the two servers and the key, and states the pad's reply, the outcome
 * and the employee expected. The pad records the keys it is asked for, so a row proves not only
 * the answer but also whether the pad opened.
 */
#include "app/services/access/auth_manager.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// One person for each way to stand: boss is an admin, cashier gets `pay` and `order_void` through
// the group, and waiter has no rights. An id such as "ghost" is absent on purpose.
Json authManagerUsers() {
  return Json::parse(R"({
    "boss": {"kind": "EMPLOYEE", "type": "ADMIN", "code": "1"},
    "cashier": {"kind": "EMPLOYEE", "code": "2"},
    "waiter": {"kind": "EMPLOYEE", "code": "3"},
    "g_pay": {"kind": "GROUP", "subs": ["cashier"], "apps": ["pay", "order_void"]}
  })");
}

// Lets a row say that the pad opens and is closed without an answer, which a null pointer cannot
// say because it already means that the pad must stay shut.
constexpr const char* kClosed = "<closed>";

TEST(AuthManager, RequestAccessRules) {
  struct Case {
    const char* name;
    Json workflow;  // null: no workflow document
    const char* pinned;
    const char* server;
    const char* key;
    const char* padAnswer;  // nullptr: the pad must not open; kClosed: closed
    AccessOutcome outcome;
    // An absent value and an empty string are different expectations: "unknown key, no server"
    // expects "", while a refusal expects no value.
    std::optional<QString> employee;
  };
  const Json authOn = Json::parse(R"({"no_auth": false})");
  const Json authOff = Json::parse(R"({"no_auth": true})");
  // Rows are grouped in the order in which the code decides. Take "pinned refused, current
  // authorised": waiter has no right to `order_void`, cashier has it through the group, so access
  // is granted for cashier and the pad stays shut.
  const Case cases[] = {
      // no_auth
      {"no_auth grants on behalf of nobody", authOff, nullptr, "waiter", "order_void", nullptr, AccessOutcome::granted,
       std::nullopt},
      {"no_auth grants on behalf of the pinned server", authOff, "waiter", nullptr, "pay", nullptr,
       AccessOutcome::granted, QString("waiter")},
      {"no_auth missing fails", Json::object(), "boss", nullptr, "plus", nullptr, AccessOutcome::misconfigured,
       std::nullopt},
      {"no_auth as text fails", Json::parse(R"({"no_auth": "false"})"), "boss", nullptr, "pay", nullptr,
       AccessOutcome::misconfigured, std::nullopt},
      {"no workflow document fails", Json(), nullptr, nullptr, "pay", nullptr, AccessOutcome::misconfigured,
       std::nullopt},
      // keys that need no authorisation
      {"is_app false", authOn, nullptr, "waiter", "save", nullptr, AccessOutcome::granted, QString("waiter")},
      {"no is_app", authOn, nullptr, "waiter", "plus", nullptr, AccessOutcome::granted, QString("waiter")},
      {"unknown key, no server", authOn, nullptr, nullptr, "no_such_key", nullptr, AccessOutcome::granted, QString("")},
      {"empty key", authOn, nullptr, "waiter", "", nullptr, AccessOutcome::granted, QString("waiter")},
      {"registry lookup is case-sensitive", authOn, nullptr, "waiter", "PAY", nullptr, AccessOutcome::granted,
       QString("waiter")},
      // pinned
      {"pinned admin passes every key", authOn, "boss", "waiter", "kiosk_admin", nullptr, AccessOutcome::granted,
       QString("boss")},
      {"pinned in the group", authOn, "cashier", nullptr, "pay", nullptr, AccessOutcome::granted, QString("cashier")},
      // current
      {"pinned refused, current authorised", authOn, "waiter", "cashier", "order_void", nullptr, AccessOutcome::granted,
       QString("cashier")},
      {"current alone", authOn, nullptr, "boss", "admin", nullptr, AccessOutcome::granted, QString("boss")},
      // PIN pad
      {"kiosk_admin now needs a PIN", authOn, nullptr, "waiter", "kiosk_admin", kClosed, AccessOutcome::refused,
       std::nullopt},
      {"same id is not tested twice", authOn, "waiter", "waiter", "pay", "cashier", AccessOutcome::granted,
       QString("cashier")},
      {"unknown pinned id opens the pad", authOn, "ghost", nullptr, "pay", "boss", AccessOutcome::granted,
       QString("boss")},
      {"pad closed", authOn, nullptr, "waiter", "order_void", kClosed, AccessOutcome::refused, std::nullopt},
      {"pad answers empty id", authOn, nullptr, "waiter", "order_void", "", AccessOutcome::refused, std::nullopt},
      // one-time code
      {"one-time code with no server", authOn, nullptr, nullptr, "order_void", "__otp_verified__",
       AccessOutcome::granted, QString("")},
      {"one-time code keeps the current server", authOn, "waiter", "waiter", "pay", "__otp_verified__",
       AccessOutcome::granted, QString("waiter")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccessInputs in;
    // A null pointer leaves the optional empty, so an absent server differs from one with an empty
    // id.
    if (c.pinned) in.pinnedServer = QString(c.pinned);
    if (c.server) in.server = QString(c.server);
    // A null workflow stays absent, while an empty object is passed on; both must end as
    // misconfigured, but by different checks.
    if (!c.workflow.is_null()) in.workflowData = c.workflow;
    in.usersData = authManagerUsers();
    // Made anew for every row, so calls from an earlier row cannot count here.
    QStringList padKeys;
    PinPadPrompt pad = [&](QString key) -> QCoro::Task<std::optional<QString>> {
      padKeys << key;
      // A null reply also returns nothing, so a pad opened by mistake does not break the run; the
      // count of recorded keys reports it afterwards.
      if (c.padAnswer == nullptr || QString(c.padAnswer) == kClosed) co_return std::nullopt;
      co_return QString(c.padAnswer);
    };
    std::optional<Result<AccessOutcome, AccessAnswer>> answer;
    // Runs the coroutine to its end before going on. The lambda and what it captures by reference
    // live until `waitFor` returns, so nothing dangles across a suspension.
    QCoro::waitFor([&]() -> QCoro::Task<> { answer.emplace(co_await AuthManager::requestAccess(in, c.key, pad)); }());
    ASSERT_TRUE(answer.has_value());
    auto& result = *answer;
    EXPECT_EQ(result.outcome(), c.outcome);
    // Exactly one opening is expected when the row has a reply, including `kClosed` and "", and
    // none otherwise.
    EXPECT_EQ(padKeys.size(), c.padAnswer ? 1 : 0);
    if (c.padAnswer) {
      // The pad must be asked about the key of the request, since its title depends on it.
      EXPECT_EQ(padKeys.value(0), QString(c.key));
    }
    if (c.outcome == AccessOutcome::misconfigured) {
      EXPECT_FALSE(result.ok());
      // A failed result carries no answer, so the checks below, which read through it, must not
      // run.
      continue;
    }
    ASSERT_TRUE(result.ok());
    // A refusal is a successful result whose `granted` is false; only a bad workflow setting
    // counts as failure.
    EXPECT_EQ(result->granted, c.outcome == AccessOutcome::granted);
    EXPECT_EQ(result->employeeId, c.employee);
  }
}

}  // namespace
}  // namespace kestrio
