/*
 * Runs the access rules against one small users document that mixes groups, employees and
 * malformed records. Tables of named cases cover the right to use a key and the lookup by code and
 * card; SCOPED_TRACE puts the case name into a failure message. Further tests join lookup and
 * right, swap in another matcher, feed data that is no map and read back the log. The expectations
 * depend on details of users(), such as blanks around a card or a code given twice, so a change
 * there has to be checked against each table.
 */
#include "app/domain/access/auth_utils.h"

#include <gtest/gtest.h>

#include "app/utils/log.h"

namespace kestrio {
namespace {

using namespace auth_utils;

// Two groups, an administrator, a cashier in one group and a server in both.
Json users() {
  // e_both and e_dup share code 3333, and e_both comes first both as written and by key, so the
  // first match is the same whichever of these orders the map keeps. g_nobody has no subs,
  // e_numeric stores numbers, and g_fake_emp carries a code on a GROUP.
  return Json::parse(R"({
    "g_cash": {"kind": "GROUP", "subs": ["e_cash", "e_both"], "apps": ["pay", "cash"]},
    "g_void": {"kind": "GROUP", "subs": ["e_both"], "apps": ["order_void"]},
    "g_nobody": {"kind": "GROUP", "apps": ["admin"]},
    "g_lists_admin": {"kind": "GROUP", "subs": ["e_other"], "apps": ["report"]},
    "station1": {"caller_id": true},
    "broken": "not a map",
    "e_admin": {"kind": "EMPLOYEE", "type": "ADMIN", "code": "1111", "card": "  900100  "},
    "e_cash": {"kind": "EMPLOYEE", "code": "2222", "card": "900200"},
    "e_both": {"kind": "EMPLOYEE", "code": "3333"},
    "e_dup": {"kind": "EMPLOYEE", "code": "3333"},
    "e_numeric": {"kind": "EMPLOYEE", "code": 4444, "card": 900400},
    "g_fake_emp": {"kind": "GROUP", "code": "5555"}
  })");
}

TEST(AuthUtils, AuthorisationTable) {
  struct Case {
    const char* name;
    const char* user;
    const char* key;
    bool authorised;
  };
  // Among the cases: "broken" is a text where a record belongs, and "PAY" differs from the listed
  // "pay" only in case; both are refused.
  const Case cases[] = {
      {"admin without groups may use any key", "e_admin", "order_void", true},
      {"admin and a key nobody lists", "e_admin", "instagram", true},
      {"member of the granting group", "e_cash", "pay", true},
      {"member of another group only", "e_cash", "order_void", false},
      {"either of two groups", "e_both", "order_void", true},
      {"either of two groups, other one", "e_both", "cash", true},
      {"group lists key but not the user", "e_cash", "admin", false},
      {"unknown user", "nobody", "pay", false},
      {"record that is not a map", "broken", "pay", false},
      {"keys match exactly", "e_cash", "PAY", false},
  };
  const Json data = users();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isAuthorizedEmployee(data, c.user, c.key), c.authorised);
  }
  EXPECT_TRUE(isAdmin(data, "e_admin"));
  EXPECT_FALSE(isAdmin(data, "e_cash"));
}

TEST(AuthUtils, LookupByCodeAndCard) {
  struct Case {
    const char* name;
    bool byCard;
    const char* given;
    const char* expectedId;  // nullptr: nobody
  };
  const Case cases[] = {
      {"code", false, "2222", "e_cash"},
      {"duplicate code gives the first in document order", false, "3333", "e_both"},
      {"a code stored as a number never matches", false, "4444", nullptr},
      {"a GROUP with a code is not an employee", false, "5555", nullptr},
      {"unknown code", false, "0000", nullptr},
      {"card", true, "900200", "e_cash"},
      {"stored card with blanks matches the bare digits", true, "900100", "e_admin"},
      {"swiped card with blanks", true, " 900200 ", "e_cash"},
      {"card stored as a number compares as text", true, "900400", "e_numeric"},
      {"blank card finds nobody", true, "   ", nullptr},
      {"empty card finds nobody", true, "", nullptr},
  };
  const Json data = users();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = c.byCard ? findEmployeeByCard(data, c.given) : findEmployeeByCode(data, c.given);
    if (c.expectedId == nullptr) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      // The records in users() carry no id of their own, so the id compared here was put there by
      // the lookup.
      EXPECT_EQ((*found)["id"], c.expectedId);
      EXPECT_EQ((*found)["kind"], "EMPLOYEE");
    }
  }
}

TEST(AuthUtils, AuthorisedIdNeedsBothMatchAndRight) {
  const Json data = users();
  EXPECT_EQ(getAuthorizedEmployeeId(data, "2222", "pay"), QString("e_cash"));
  // The code is right, but e_cash is only in g_cash, which lists pay and cash.
  EXPECT_FALSE(getAuthorizedEmployeeId(data, "2222", "order_void"));
  EXPECT_FALSE(getAuthorizedEmployeeId(data, "9999", "pay"));
  EXPECT_EQ(getAuthorizedEmployeeIdByCard(data, "900100", "anything"), QString("e_admin"));
  EXPECT_FALSE(getAuthorizedEmployeeIdByCard(data, "900200", "order_void"));
}

TEST(AuthUtils, MatcherDecidesWhatEqualMeans) {
  // A hashed store: the matcher sees the stored value and the typed PIN.
  Json data = Json::parse(R"({"e1": {"kind": "EMPLOYEE", "code": "h:2222"}})");
  auto hashed = [](const Json& stored, const QString& given) { return stored == ("h:" + given).toStdString(); };
  // The record is an ADMIN because this document has no group that could grant "pay".
  EXPECT_EQ(getAuthorizedEmployeeId(Json::parse(R"({"e1": {"kind": "EMPLOYEE", "type": "ADMIN", "code": "h:2222"}})"),
                                    "2222", "pay", hashed),
            QString("e1"));
  // Typing the stored form must not work: the matcher turns it into "h:h:2222".
  EXPECT_FALSE(findEmployeeByCode(data, "h:2222", hashed));
}

TEST(AuthUtils, MissingDataFindsNobody) {
  EXPECT_FALSE(findEmployeeByCode(Json(), "1111"));
  EXPECT_FALSE(findEmployeeByCard(Json::array(), "900100"));
  EXPECT_FALSE(isAuthorizedEmployee(Json(), "e_admin", "pay"));
}

TEST(AuthUtils, CardLookupNeverLogsTheCard) {
  QStringList lines;
  // Joins tag, message and detail, so a card number in any of the three would be caught.
  setLogSink([&](LogLevel, const QString& tag, const QString& message, const QString& detail) {
    lines << tag + " " + message + " " + detail;
  });
  const Json data = users();
  (void)getAuthorizedEmployeeIdByCard(data, "900200", "pay");
  (void)getAuthorizedEmployeeIdByCard(data, "900200", "order_void");
  (void)getAuthorizedEmployeeIdByCard(data, "777123", "pay");
  // Replaces the lambda before the test ends, since it holds a reference to the local list.
  setLogSink({});
  // With no lines captured the loop below would pass without checking a thing.
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains("900200")) << line.toStdString();
    EXPECT_FALSE(line.contains("777123")) << line.toStdString();
    // The last four digits of 900200 count as a leak too.
    EXPECT_FALSE(line.contains("0200")) << line.toStdString();
  }
}

TEST(AuthUtils, AuthUsePositionIsExactlyTrue) {
  const Json yes = Json::parse(R"({"auth_use_position": true})");
  const Json text = Json::parse(R"({"auth_use_position": "true"})");
  const Json none = Json::object();
  EXPECT_TRUE(isAuthUsePosition(&yes));
  EXPECT_FALSE(isAuthUsePosition(&text));
  EXPECT_FALSE(isAuthUsePosition(&none));
  EXPECT_FALSE(isAuthUsePosition(nullptr));
}

}  // namespace
}  // namespace kestrio
