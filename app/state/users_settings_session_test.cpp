/*
 * Checks the users session from plain lookups to the hashing of passcodes and cards when it is
 * saved. The fixture loads literal entries into a session over a temporary store, and the tests
 * compare the live document with what reached the box. The later tests also count the hashes made,
 * which shows that no value is hashed twice and that a search shares its work between entries.
 */
#include "app/state/users_settings_session.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <QFile>

#include "app/state/code_hash.h"
#include "app/state/settings_test_support.h"

namespace kestrio {
namespace {

// The store is declared before the session, so the session is destroyed first and its box outlives
// it.
class UsersSettingsTest : public ::testing::Test {
 protected:
  // Starts over with a new session on the same box. A failed ASSERT in here leaves this helper and
  // not the test that called it.
  void load(Json data) {
    users_ = std::make_unique<UsersSettingsSession>(store_.box());
    ASSERT_TRUE(awaitTask(users_->load(Json{{"data", std::move(data)}}, false)).ok());
  }
  TempStore store_;
  std::unique_ptr<UsersSettingsSession> users_;
};

TEST_F(UsersSettingsTest, NamesAdminsAndGroups) {
  // The entries differ in the case of the type, in blanks around names and in the case of station
  // ids, each of which one of the expectations below depends on.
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
  // Two blanks are expected: the one after "Bo" in the stored name and the one that joins the
  // parts. Only the outer ends are trimmed.
  EXPECT_EQ(users_->getUserName("a1"), "Bo  Li");
  EXPECT_EQ(users_->getUserName("nobody"), "nobody");
  EXPECT_TRUE(users_->isAdmin("e2"));
  // Just a1 is listed, although isAdmin also accepts e2, because this list wants the type in
  // capitals.
  EXPECT_EQ(users_->adminIds(), std::vector<std::string>{"a1"});
  // The order ignores case; comparing bytes would put A1 before a0.
  EXPECT_EQ(users_->station_ids(), (std::vector<std::string>{"a0", "A1", "b2"}));
  const Json groups = users_->getGroupsForUser("a1");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["id"], "g1");
  const Json employees = users_->employees();
  ASSERT_EQ(employees.size(), 3u);
  EXPECT_EQ(employees[0]["id"], "a1");
  // The id has to be the first key of the row, so this looks at the order of the keys and not just
  // at the value.
  EXPECT_EQ(employees[0].begin().key(), "id");

  users_->deleteGroup("g2");
  EXPECT_EQ(users_->getGroup("g2"), nullptr);
  EXPECT_EQ(users_->groupIds(), std::vector<std::string>{"g1"});
  // Deleting leaves a null under the key, so the id stays taken even though the group can no
  // longer be read.
  EXPECT_TRUE(users_->groupIdExists("g2"));
}

TEST_F(UsersSettingsTest, StationOverridesAndCashDrawer) {
  // The number 3 among the page keys is there to show that it is read as the text "3".
  load({{"s1", {{"kind", "STATION"}, {"batch", true}, {"store_init_page", {"dinein", 3}}}}});
  EXPECT_EQ(users_->get_station_init_page("s1"), (std::vector<std::string>{"dinein", "3"}));
  EXPECT_TRUE(users_->isStationCashDrawerEnabled("s1"));
  ASSERT_TRUE(awaitTask(users_->set_station_init_page("s1", std::nullopt)).ok());
  EXPECT_FALSE(users_->get_station_init_page("s1").has_value());
  // Clearing the override writes a null and does not remove the field, so the key is still there
  // while the reader above reports no value.
  EXPECT_TRUE(users_->curr({"data", "s1"}).contains("store_init_page"));
}

TEST_F(UsersSettingsTest, PasscodesAndCardsAreStoredHashedAndStillMatch) {
  // The code of e1 is stored with blanks around it, so the matches below also show that the stored
  // side is trimmed before comparing and hashing.
  load({{"e1", {{"kind", "EMPLOYEE"}, {"code", " 1234 "}, {"card", "9999"}, {"ssn", "123-45-6789"}}},
        {"e2", {{"kind", "EMPLOYEE"}, {"code", "5678"}}},
        {"s1", {{"kind", "STATION"}, {"code", "0000"}}}});
  // Clear values as an older station stored them still count.
  EXPECT_TRUE(users_->isCodeUsed("1234", "e2"));
  // The record named as the owner is left out of the search, so its own code is no clash.
  EXPECT_FALSE(users_->isCodeUsed("1234", "e1"));
  // Blanks trim down to nothing, which counts as no code and matches no record.
  EXPECT_FALSE(users_->isCodeUsed("   ", "x"));
  EXPECT_TRUE(users_->isCodeUsed("0000", "e1"));  // stations share the id space
  // Among employees only, a station's code is free and another employee's is not.
  EXPECT_FALSE(users_->isCodeUsed("0000", "e1", "EMPLOYEE"));
  EXPECT_TRUE(users_->isCodeUsed("5678", "e1", "EMPLOYEE"));
  EXPECT_FALSE(users_->isCardUsed("9999", "e1", "EMPLOYEE"));
  EXPECT_TRUE(users_->isCardUsed("9999", "e2", "EMPLOYEE"));

  // Up to here the values were compared in clear. From here on the same questions are asked of the
  // hashes and must get the same answers.
  ASSERT_TRUE(awaitTask(users_->save()).ok());
  const std::string stored = users_->curr({"data", "e1", "code"}).get<std::string>();
  EXPECT_TRUE(isHashedCode(stored));
  EXPECT_TRUE(isHashedCode(users_->curr({"data", "e1", "card"}).get<std::string>()));
  // Putting the hashes into the live document must not leave it marked as changed once the save is
  // done.
  EXPECT_FALSE(users_->dirty());
  const Json boxed = *store_.box()->get("users");
  EXPECT_EQ(boxed["data"]["e1"]["code"], stored);
  EXPECT_EQ(boxed["data"]["e1"]["ssn"], "123-45-6789");
  // Searches the whole stored document, so a copy of the code left under another key would be
  // found too. The ssn does not disturb this, as its digits are split by a dash after 123.
  EXPECT_EQ(boxed.dump().find("1234"), std::string::npos);

  // The given value is trimmed before it is hashed, so a leading blank makes no difference.
  EXPECT_TRUE(users_->isCodeUsed(" 1234", "e2"));
  EXPECT_FALSE(users_->isCodeUsed("1234", "e1"));
  // A part of a code must not match, which holds for hashes just as for clear text.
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
  // The earlier hash is unchanged after a second save, since values already hashed are passed
  // over.
  EXPECT_EQ(users_->curr({"data", "e1", "code"}), stored);
}

TEST_F(UsersSettingsTest, SecretsAreHashedOffTheUiThreadAndNeverTwice) {
  load({{"e1", {{"kind", "EMPLOYEE"}, {"code", "1234"}, {"card", "9999"}}},
        {"e2", {{"kind", "EMPLOYEE"}, {"code", "5678"}}}});
  const auto before = codeHashesMade();
  // The task runs at once up to its first wait. By the time it returns, the first round has read
  // its three clear values and is waiting for the worker.
  auto first = users_->save();
  EXPECT_FALSE(first.isReady()) << "the save hashed on the UI thread";
  auto second = users_->save();  // pressed again while the first hashes
  // An edit while the hashing runs is hashed too before anything is written.
  users_->set_curr({"data", "e2", "code"}, "2468");
  ASSERT_TRUE(awaitTask(std::move(first)).ok());
  ASSERT_TRUE(awaitTask(std::move(second)).ok());
  // The four are 1234, 9999, 5678 and 2468. The hash of 5678 is made but dropped, because the edit
  // replaced that value meanwhile. The second save adds none, as it waits and then finds nothing
  // clear.
  EXPECT_EQ(codeHashesMade() - before, 4u) << "three clear values and the edit, each once";

  const Json boxed = *store_.box()->get("users");
  for (const char* clear : {"1234", "9999", "5678", "2468"})
    EXPECT_EQ(boxed.dump().find(clear), std::string::npos) << clear << " was written in clear";
  EXPECT_TRUE(users_->codeMatches("e2", "2468"));
  // If the late hash of 5678 had been put back over the edit, the old code would match here.
  EXPECT_FALSE(users_->codeMatches("e2", "5678"));
  EXPECT_FALSE(users_->dirty());

  // Saved again and in its stored form, nothing is hashed again.
  const auto afterSave = codeHashesMade();
  ASSERT_TRUE(awaitTask(users_->save()).ok());
  (void)users_->storedForm();
  EXPECT_EQ(codeHashesMade() - afterSave, 0u);
}

TEST_F(UsersSettingsTest, HashesOfTheFirstFormStillMatch) {
  // The first form: argon2id at the interactive limits, "argon2id$<base64>".
  const std::string salt = newCodeSalt();
  // The salt is kept as base64 text, while the hash function takes the raw bytes, so it has to be
  // decoded first.
  const QByteArray saltBytes = QByteArray::fromBase64(QByteArray::fromStdString(salt));
  unsigned char out[32];
  // The hash is made directly with libsodium, so that the test does not depend on the session's
  // own code for the older form. The 4 is the length of "1234".
  ASSERT_EQ(crypto_pwhash(out, sizeof out, "1234", 4, reinterpret_cast<const unsigned char*>(saltBytes.constData()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  const std::string first = "argon2id$" + QByteArray(reinterpret_cast<const char*>(out), 32).toBase64().toStdString();
  load({{"e1", {{"kind", "EMPLOYEE"}, {"code", first}}}, {"e2", {{"kind", "EMPLOYEE"}, {"code", "5678"}}}});
  // The salt is put in before the save, which would otherwise make one of its own, and the hash
  // built above would no longer match.
  users_->set_curr({"code_salt"}, salt);
  ASSERT_TRUE(awaitTask(users_->save()).ok());
  EXPECT_EQ(users_->curr({"data", "e1", "code"}), first) << "a hash is never hashed again";
  const std::string current = users_->curr({"data", "e2", "code"}).get<std::string>();
  // The current form names its memory and pass settings in the prefix, which is how the two forms
  // can be told apart.
  EXPECT_EQ(current.rfind("argon2id$m=19456,t=2$", 0), 0u) << current;

  // The counter also covers hashes made for matching. The three searches below cost 1, 2 and 2:
  // the first ends at e1, the second needs the older form for e1 and the current one for e2, and
  // the last tries both without a match.
  const auto before = codeHashesMade();
  EXPECT_EQ(users_->findEntryByCode("1234"), std::optional<std::string>("e1"));
  EXPECT_EQ(users_->findEntryByCode("5678"), std::optional<std::string>("e2"));
  EXPECT_FALSE(users_->findEntryByCode("0000"));
  // One hash for the match on the first entry, then two (one per form) for each check
  // that runs over both.
  EXPECT_EQ(codeHashesMade() - before, 5u);
}

}  // namespace
}  // namespace kestrio
