// The gateway's pure parts: tokens, the query grammar, object paths and realtime filters.
#include <gtest/gtest.h>

#include "backend/gateway/jwt.h"
#include "backend/gateway/realtime.h"
#include "backend/gateway/rest_query.h"
#include "backend/gateway/storage_handler.h"

using namespace kestrio::gateway;

TEST(Jwt, SignedTokenVerifiesAndTamperingFails) {
  QByteArray secret = "0123456789abcdef0123456789abcdef";
  QByteArray token = signJwt(Json{{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, secret);
  JwtError e;
  Json claims = verifyJwt(token, secret, 1000, &e);
  ASSERT_EQ(e, JwtError::None);
  EXPECT_EQ(claims["sub"], "u1");
  verifyJwt(token, "another secret that is long enough!!", 1000, &e);
  EXPECT_EQ(e, JwtError::BadSignature);
  verifyJwt(token, secret, 3000, &e);
  EXPECT_EQ(e, JwtError::Expired);
  // alg "none" is refused whatever the payload says.
  QByteArray none = base64Url(R"({"alg":"none","typ":"JWT"})") + "." + token.split('.')[1] + ".";
  verifyJwt(none, secret, 1000, &e);
  EXPECT_EQ(e, JwtError::BadAlgorithm);
  verifyJwt("not-a-token", secret, 1000, &e);
  EXPECT_EQ(e, JwtError::Malformed);
}

TEST(RestQuery, SelectWithAliasCastPathAndEmbeds) {
  std::vector<SelectItem> items;
  QueryError err;
  ASSERT_TRUE(
      parseSelect("id,label:name,total::text,data->a->>b,org:organizations!inner(name,stores(*))", &items, &err));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1].alias, "label");
  EXPECT_EQ(items[2].cast, "text");
  ASSERT_EQ(items[3].field.path.size(), 2u);
  EXPECT_TRUE(items[3].field.path[1].asText);
  EXPECT_EQ(items[4].kind, SelectItem::Kind::Embed);
  EXPECT_EQ(items[4].embedName, "organizations");
  EXPECT_EQ(items[4].hints, std::vector<std::string>{"inner"});
  EXPECT_EQ(items[4].children[1].children[0].kind, SelectItem::Kind::Star);
  EXPECT_FALSE(parseSelect("id::text; drop table x", &items, &err));
}

TEST(RestQuery, FiltersAndLogicTrees) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    bool ok;
  };
  const Case cases[] = {
      {"eq", "id", "eq.5", true},
      {"not in with quoted items", "name", "not.in.(\"a,b\",c,\"d\\\"e\")", true},
      {"is null", "x", "is.null", true},
      {"any modifier", "name", "like(any).{a*,b*}", true},
      {"or tree", "or", "(a.eq.1,and(b.gt.2,c.lt.3),not.or(d.is.true))", true},
      {"missing operator", "id", "5", false},
      {"bad in list", "id", "in.1,2", false},
      {"bad modifier", "id", "eq(some).1", false},
  };
  for (const Case& c : cases) {
    FilterNode n;
    QueryError err;
    EXPECT_EQ(parseFilter(c.key, c.value, &n, &err), c.ok) << c.name;
  }
  FilterNode n;
  QueryError err;
  ASSERT_TRUE(parseFilter("name", "in.(\"a,b\",c,\"d\\\"e\")", &n, &err));
  EXPECT_EQ(n.list, (std::vector<std::string>{"a,b", "c", "d\"e"}));
  EXPECT_EQ(pgArrayLiteral(n.list), "{\"a,b\",\"c\",\"d\\\"e\"}");
}

TEST(RestQuery, ScopesSplitEmbedFiltersAndPaging) {
  std::map<std::string, Scope> scopes;
  QueryError err;
  ASSERT_TRUE(parseScopes({{"select", "*"},
                           {"id", "eq.1"},
                           {"order", "name.desc.nullslast"},
                           {"limit", "5"},
                           {"stores.name", "eq.x"},
                           {"stores.limit", "2"},
                           {"not.or", "(a.eq.1)"}},
                          &scopes, &err));
  EXPECT_EQ(scopes[""].filters.size(), 2u);
  EXPECT_EQ(scopes[""].limit, 5);
  EXPECT_TRUE(scopes[""].order[0].desc);
  EXPECT_EQ(scopes[""].order[0].nulls, 2);
  EXPECT_EQ(scopes["stores"].filters.size(), 1u);
  EXPECT_EQ(scopes["stores"].limit, 2);
  EXPECT_FALSE(parseScopes({{"limit", "1; select"}}, &scopes, &err));
}

TEST(StoragePath, RefusesEscapesAndCollapsesSlashes) {
  EXPECT_EQ(normalizeObjectPath("a/b.png"), "a/b.png");
  EXPECT_EQ(normalizeObjectPath("a//b.png"), "a/b.png");
  EXPECT_EQ(normalizeObjectPath("../x"), "");
  EXPECT_EQ(normalizeObjectPath("a/../../x"), "");
  EXPECT_EQ(normalizeObjectPath("/etc/passwd"), "");
  EXPECT_EQ(normalizeObjectPath("a\\b"), "");
  EXPECT_EQ(normalizeObjectPath(std::string("a\0b", 3)), "");
}

TEST(RealtimeFilter, InAndComparisons) {
  std::vector<ChangeFilter> f;
  ASSERT_TRUE(parseChangeFilter("filter_key=in.(s1,s1:bar)", &f));
  EXPECT_TRUE(changeFilterMatches(f, Json{{"filter_key", "s1:bar"}}));
  EXPECT_FALSE(changeFilterMatches(f, Json{{"filter_key", "s2"}}));
  ASSERT_TRUE(parseChangeFilter("qty=gt.10,qty=lt.100", &f));
  EXPECT_TRUE(changeFilterMatches(f, Json{{"qty", 50}}));
  EXPECT_FALSE(changeFilterMatches(f, Json{{"qty", 5}}));
  EXPECT_FALSE(parseChangeFilter("qty=like.x", &f));
}
