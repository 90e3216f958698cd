/*
 * Looks up employees by PIN and by card in a users document that mixes hashed and clear entries,
 * using the matchers built from that document. One employee has both credentials hashed and the
 * other has both in clear, so each comparison path is exercised for each kind of credential.
 */
#include "app/services/access/store_access.h"

#include <gtest/gtest.h>

#include "app/state/code_hash.h"

namespace kestrio {
namespace {

TEST(StoreAccess, HashedAndClearEntriesBothMatch) {
  // A new salt on each run, so expected hashes are computed with it and never written out.
  const std::string salt = newCodeSalt();
  Json users = {
      {"code_salt", salt},
      {"data",
       {{"e_hashed", {{"kind", "EMPLOYEE"}, {"code", hashCode("2468", salt)}, {"card", hashCode("900100", salt)}}},
        {"e_clear", {{"kind", "EMPLOYEE"}, {"code", "1357"}, {"card", "900200"}}}}}};
  const Json& data = users["data"];
  struct Case {
    const char* name;
    bool card;
    const char* given;
    const char* expected;  // nullptr: nobody
  };
  const Case cases[] = {
      {"hashed PIN", false, "2468", "e_hashed"},
      {"clear PIN not yet re-saved", false, "1357", "e_clear"},
      {"the stored hash typed as a PIN", false, nullptr, nullptr},
      {"wrong PIN", false, "0000", nullptr},
      {"hashed card with blanks swiped", true, " 900100 ", "e_hashed"},
      {"clear card", true, "900200", "e_clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row without a value types the stored hash of "2468" itself. It must find nobody: a
    // hashed entry is matched by hashing the input, so knowing the stored text is not enough.
    const QString given = c.given ? QString(c.given) : QString::fromStdString(hashCode("2468", salt));
    // The same value goes to the lookup and to the matcher, because hashed entries are compared
    // with the one the matcher was built from.
    auto found = c.card ? auth_utils::findEmployeeByCard(data, given, storeCardMatcher(users, given))
                        : auth_utils::findEmployeeByCode(data, given, storeCodeMatcher(users, given));
    if (c.expected) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ((*found)["id"], c.expected);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
  // Without a salt no hashed entry can match.
  Json unsalted = users;
  // Only the copy loses its salt, while `data` still holds the hashed entry. "2468" found that
  // employee above, so the missing salt alone explains why it finds nobody now.
  unsalted.erase("code_salt");
  EXPECT_FALSE(auth_utils::findEmployeeByCode(data, "2468", storeCodeMatcher(unsalted, "2468")));
}

}  // namespace
}  // namespace kestrio
