#include "app/state/users_settings_session.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/state/code_hash.h"
#include "app/state/settings_test_support.h"

namespace kestrio {
namespace {

class UsersSettingsTest : public ::testing::Test {
 protected:
  void load(Json data) {
    users_ = std::make_unique<UsersSettingsSession>(store_.box());
    ASSERT_TRUE(awaitTask(users_->load(Json{{"data", std::move(data)}}, false)).ok());
  }
  TempStore store_;
  std::unique_ptr<UsersSettingsSession> users_;
};

TEST_F(UsersSettingsTest, NamesAdminsAndGroups) {
  load({{"e1", {{"kind", "EMPLOYEE"}, {"first_name", "Ana"}, {"last_name", ""}}},
        {"e2", {{"kind", "EMPLOYEE"}, {"first_name", ""}, {"last_name", ""}, {"type", "admin"}}},
        {"a1", {{"kind", "EMPLOYEE"}, {"type", "ADMIN"}, {"first_name", " Bo "}, {"last_name", "Li"}}},
        {"g1", {{"kind", "GROUP"}, {"subs", {"e1", "a1"}}}},
        {"g2", {{"kind", "GROUP"}, {"subs", {"e2"}}}},
        {"b2", {{"kind", "STATION"}}},
        {"A1", {{"kind", "STATION"}}},
        {"a0", {{"kind", "STATION"}}}});
  EXPECT_EQ(users_->getUserName("e1"), "Ana");
  EXPECT_EQ(users_->getUserName("e2"), "e2");
  EXPECT_EQ(users_->getUserName("a1"), "Bo  Li");
  EXPECT_EQ(users_->getUserName("nobody"), "nobody");
  EXPECT_TRUE(users_->isAdmin("e2"));
  EXPECT_EQ(users_->adminIds(), std::vector<std::string>{"a1"});
  EXPECT_EQ(users_->station_ids(), (std::vector<std::string>{"a0", "A1", "b2"}));
  const Json groups = users_->getGroupsForUser("a1");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["id"], "g1");
  const Json employees = users_->employees();
  ASSERT_EQ(employees.size(), 3u);
  EXPECT_EQ(employees[0]["id"], "a1");
  EXPECT_EQ(employees[0].begin().key(), "id");

  users_->deleteGroup("g2");
  EXPECT_EQ(users_->getGroup("g2"), nullptr);
  EXPECT_EQ(users_->groupIds(), std::vector<std::string>{"g1"});
  EXPECT_TRUE(users_->groupIdExists("g2"));
}

TEST_F(UsersSettingsTest, StationOverridesAndCashDrawer) {
  load({{"s1", {{"kind", "STATION"}, {"batch", true}, {"store_init_page", {"dinein", 3}}}}});
  EXPECT_EQ(users_->get_station_init_page("s1"), (std::vector<std::string>{"dinein", "3"}));
  EXPECT_TRUE(users_->isStationCashDrawerEnabled("s1"));
  ASSERT_TRUE(awaitTask(users_->set_station_init_page("s1", std::nullopt)).ok());
  EXPECT_FALSE(users_->get_station_init_page("s1").has_value());
  EXPECT_TRUE(users_->curr({"data", "s1"}).contains("store_init_page"));
}

TEST_F(UsersSettingsTest, PasscodesAndCardsAreStoredHashedAndStillMatch) {
  load({{"e1", {{"kind", "EMPLOYEE"}, {"code", " 1234 "}, {"card", "9999"}, {"ssn", "123-45-6789"}}},
        {"e2", {{"kind", "EMPLOYEE"}, {"code", "5678"}}},
        {"s1", {{"kind", "STATION"}, {"code", "0000"}}}});
  // Clear values as an older station stored them still count.
  EXPECT_TRUE(users_->isCodeUsed("1234", "e2"));
  EXPECT_FALSE(users_->isCodeUsed("1234", "e1"));
  EXPECT_FALSE(users_->isCodeUsed("   ", "x"));
  EXPECT_TRUE(users_->isCodeUsed("0000", "e1"));  // stations share the id space

  ASSERT_TRUE(awaitTask(users_->save()).ok());
  const std::string stored = users_->curr({"data", "e1", "code"}).get<std::string>();
  EXPECT_TRUE(isHashedCode(stored));
  EXPECT_TRUE(isHashedCode(users_->curr({"data", "e1", "card"}).get<std::string>()));
  EXPECT_FALSE(users_->dirty());
  const Json boxed = *store_.box()->get("users");
  EXPECT_EQ(boxed["data"]["e1"]["code"], stored);
  EXPECT_EQ(boxed["data"]["e1"]["ssn"], "123-45-6789");
  EXPECT_EQ(boxed.dump().find("1234"), std::string::npos);

  EXPECT_TRUE(users_->isCodeUsed(" 1234", "e2"));
  EXPECT_FALSE(users_->isCodeUsed("1234", "e1"));
  EXPECT_FALSE(users_->isCodeUsed("123", "e2"));
  EXPECT_TRUE(users_->isCardUsed("9999", "e2"));
  EXPECT_TRUE(users_->codeMatches("e2", "5678"));
  EXPECT_EQ(users_->findEntryByCode("0000", "STATION"), std::optional<std::string>("s1"));
  EXPECT_FALSE(users_->findEntryByCode("0000", "EMPLOYEE").has_value());

  // A later edit in clear is hashed with the same store salt.
  const Json salt = users_->curr({"code_salt"});
  users_->set_curr({"data", "e3"}, Json{{"kind", "EMPLOYEE"}, {"code", "4321"}});
  ASSERT_TRUE(awaitTask(users_->save()).ok());
  EXPECT_EQ(users_->curr({"code_salt"}), salt);
  EXPECT_TRUE(users_->isCodeUsed("4321", "e1"));
  EXPECT_EQ(users_->curr({"data", "e1", "code"}), stored);
}

}  // namespace
}  // namespace kestrio
