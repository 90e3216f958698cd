// A store's people over the real gateway: the organisation's owner and admins and the
// members given the store reach it; a member taken off it, a member of the
// organisation's other store and a member given no store reach nothing of it, whether
// they read, write, call a procedure or listen to realtime. Also who may search
// organisations, and how long a signed storage link lives.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <functional>

#include "backend/gateway/jwt.h"
#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/victim_store.h"

using namespace kestrio::backend::testing;

namespace {

struct Person {
  const char* name;
  QString token;
  bool reaches;  // whether the store is theirs
};

struct People {
  VictimStore v;
  StoreInsiders in;
  std::vector<Person> all;
};

const People& people() {
  static People p = [] {
    People x;
    x.v = seedVictimStore("people");
    if (!x.v.error.empty()) return x;
    x.in = seedInsiders(x.v, "people");
    QString nobody = harness().createUser("zq-people-nobody@rights.test");
    x.all = {{"owner", x.v.ownerToken, true},
             {"admin", x.in.adminToken, true},
             {"store member", x.in.memberToken, true},
             {"member removed from the store", x.in.removedToken, false},
             {"member of the other store", x.in.otherStoreToken, false},
             {"member of the organisation without a store", x.in.storelessToken, false},
             {"member of the organisation who owns a store elsewhere", x.in.elsewhereToken, false},
             {"member of nothing", harness().accessToken(nobody), false}};
    return x;
  }();
  return p;
}

// The store-only card, coupon and claim the seed made, by the codes the procedures read.
struct Codes {
  std::string card, coupon, redemption, wideCard;
};
Codes codesOf(const VictimStore& v) {
  const std::string t = v.slug.toStdString();
  return {t + "-card", QString::fromStdString(t + "-coupon").toUpper().toStdString(), t + "-redeem",
          t + "-wide-card"};
}

// The first row of a procedure's answer, or null when it failed or answered none.
Json firstRow(const Reply& r) {
  if (r.status != 200) return nullptr;
  const Json j = r.json();
  return j.is_array() && !j.empty() && j[0].is_object() ? j[0] : Json(nullptr);
}

std::string cell(const Json& rows, const char* column) {
  if (!rows.is_array() || rows.empty() || !rows[0].contains(column)) return {};
  const Json& v = rows[0][column];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// A card's balance as the database keeps it.
std::string cardBalance(const VictimStore& v, const std::string& number) {
  return cell(harness().query("SELECT balance::text AS b FROM app_public.giftcard_tb WHERE org_id = $1::uuid "
                              "AND card_number = $2",
                              {v.org, QString::fromStdString(number)}),
              "b");
}

QString realtimeUrl() {
  QString base = harness().url();
  base.replace("http://", "ws://");
  return base + "/realtime/v1/websocket?apikey=" + harness().anonKey() + "&vsn=1.0.0";
}

}  // namespace

TEST(StorePeople, OnlyManagersAndTheStoresMembersReachIt) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty()) << p.v.error;
  ASSERT_TRUE(p.in.error.empty()) << p.in.error;
  const std::string store = p.v.store.toStdString();
  ASSERT_FALSE(
      cell(harness().query("SELECT count(*)::text AS n FROM app_public.hourly_rollup WHERE store_id = $1::uuid",
                           {p.v.store}),
           "n") == "0")
      << "the seeded order made no rollup row";

  int order = 0;
  const std::string org = p.v.org.toStdString();
  const Codes codes = codesOf(p.v);
  const std::vector<std::pair<const char*, std::function<bool(const Headers&)>>> actions = {
      // What a station reads to open the store: a store outside the member's list has no row.
      {"read the store row",
       [&](const Headers& h) {
         Reply r = get("/rest/v1/stores?" + formQuery({{"id", "eq." + store}, {"select", "id,name,org_id"}}), h);
         return r.status == 200 && r.json().is_array() && !r.json().empty();
       }},
      {"read the store's settings",
       [&](const Headers& h) {
         Reply r = get("/rest/v1/store_settings?" + formQuery({{"store_id", "eq." + store}, {"select", "id"}}), h);
         return r.status == 200 && r.json().is_array() && !r.json().empty();
       }},
      {"push_store_setting",
       [&](const Headers& h) {
         const std::string rev = cell(
             harness().query("SELECT cloud_rev::text AS r FROM app_public.store_settings WHERE store_id = $1::uuid "
                             "AND id = 'store'",
                             {p.v.store}),
             "r");
         Reply r = post("/rest/v1/rpc/push_store_setting",
                        Json{{"p_store_id", store},
                             {"p_id", "store"},
                             {"p_payload", {{"data", {{"name", "pushed"}}}}},
                             {"p_base_rev", rev.empty() ? 0 : std::stoll(rev)}},
                        h);
         return r.status == 200 && r.json().value("applied", false);
       }},
      {"upsert_order_if_version",
       [&](const Headers& h) {
         Json row = {{"id", "zq-people-order-" + std::to_string(++order)},
                     {"store_id", store},
                     {"y_m_d", p.v.day.toStdString()},
                     {"status", "PENDING"},
                     {"data", {{"note", "zq-people"}}}};
         Reply r =
             post("/rest/v1/rpc/upsert_order_if_version", Json{{"p_row", row}, {"p_expected_version", nullptr}}, h);
         return r.status == 200 && r.json().value("ok", false);
       }},
      {"hourly_rollup",
       [&](const Headers& h) {
         Reply r = get("/rest/v1/hourly_rollup?" + formQuery({{"store_id", "eq." + store}}), h);
         return r.status == 200 && r.json().is_array() && !r.json().empty();
       }},
      // The pay panel's card and coupon steps, on what the store issued for itself alone.
      {"a store-only card's balance",
       [&](const Headers& h) {
         const Json row = firstRow(post("/rest/v1/rpc/giftcard_check_balance",
                                        Json{{"p_org_id", org}, {"p_store_id", store}, {"p_card_number", codes.card}}, h));
         return row.is_object() && row.value("found", false) && row.value("balance", Json()) == Json(25);
       }},
      {"redeem a store-only coupon",
       [&](const Headers& h) {
         const Json row = firstRow(post("/rest/v1/rpc/coupon_redeem",
                                        Json{{"p_org_id", org},
                                             {"p_store_id", store},
                                             {"p_coupon_code", codes.coupon},
                                             {"p_order_amount", 10},
                                             {"p_order_id", "zq-people-coupon-order"},
                                             {"p_phone", "5550002"},
                                             {"p_employee_id", nullptr}},
                                        h));
         return row.is_object() && row.value("success", false);
       }},
      {"look up a redemption",
       [&](const Headers& h) {
         const Json row = firstRow(post("/rest/v1/rpc/coupon_lookup_redemption",
                                        Json{{"p_org_id", org}, {"p_store_id", store}, {"p_code", codes.redemption}}, h));
         return row.is_object() && row["redemption_id"].is_string() && row.value("phone", "") == "5550001";
       }},
      {"look up a redemption by organisation and code",
       [&](const Headers& h) {
         const Json row = firstRow(
             post("/rest/v1/rpc/coupon_lookup_redemption", Json{{"p_org_id", org}, {"p_code", codes.redemption}}, h));
         return row.is_object() && row["redemption_id"].is_string() && row.value("phone", "") == "5550001";
       }},
      // Money on the organisation's card moves at the store for its people only: each takes
      // a dollar off and puts it back, so the balance ends where it began.
      {"move money on an org-wide card",
       [&](const Headers& h) {
         bool moved = true;
         for (const auto& [type, amount] : {std::pair{"REDEEM", 1}, std::pair{"ADJUST", 1}}) {
           const Json row = firstRow(post("/rest/v1/rpc/giftcard_transact",
                                          Json{{"p_org_id", org},
                                               {"p_store_id", store},
                                               {"p_card_number", codes.wideCard},
                                               {"p_tx_type", type},
                                               {"p_amount", amount},
                                               {"p_order_id", nullptr},
                                               {"p_employee_id", nullptr},
                                               {"p_ref_number", nullptr},
                                               {"p_auth_code", nullptr},
                                               {"p_note", "zq-people"}},
                                          h));
           moved = moved && row.is_object() && row.value("success", false);
         }
         return moved;
       }},
      // Every reaching caller marks the same claim used for the same order: the first
      // marks it, the others are told it already is.
      {"use a redemption",
       [&](const Headers& h) {
         const Json row = firstRow(post("/rest/v1/rpc/coupon_use_redemption",
                                        Json{{"p_org_id", org},
                                             {"p_code", codes.redemption},
                                             {"p_order_id", "zq-people-coupon-order"},
                                             {"p_store_id", store}},
                                        h));
         return row.is_object() && row.value("success", false);
       }},
  };
  for (const auto& [action, reach] : actions)
    for (const Person& who : p.all) EXPECT_EQ(reach(userHeaders(who.token)), who.reaches) << who.name << ": " << action;
  EXPECT_EQ(cardBalance(p.v, codes.wideCard), "80.00") << "the org-wide card's balance moved for someone refused";

  // A realtime insert of the store's events reaches its people only. The owner is one of
  // them, and deliveries go out in the order of the changes: once every allowed listener
  // has had it, what the others got is in the inbox.
  WsClient ws(realtimeUrl());
  ASSERT_TRUE(ws.connected());
  for (size_t i = 0; i < p.all.size(); ++i) {
    const std::string topic = "realtime:person-" + std::to_string(i);
    Json spec = {
        {"event", "INSERT"}, {"schema", "app_public"}, {"table", "store_events"}, {"filter", "filter_key=eq." + store}};
    ws.send(
        {{"topic", topic},
         {"event", "phx_join"},
         {"payload",
          {{"config", {{"postgres_changes", Json::array({spec})}}}, {"access_token", p.all[i].token.toStdString()}}},
         {"ref", "1"},
         {"join_ref", "1"}});
    Json sys =
        ws.waitFor([&](const Json& m) { return m.value("event", "") == "system" && m.value("topic", "") == topic; });
    ASSERT_TRUE(sys.is_object() && sys["payload"].value("status", "") == "ok") << p.all[i].name << " could not join";
  }
  Json inserted = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
      "VALUES ($1::uuid, 'insert', 'msg', 'zq-people-event', $1::text) RETURNING id::text AS id",
      {p.v.store});
  ASSERT_FALSE(cell(inserted, "id").empty()) << inserted.dump();
  auto isEvent = [](const Json& m, const std::string& topic) {
    return m.value("event", "") == "postgres_changes" && m.value("topic", "") == topic &&
           m["payload"]["data"]["record"].value("entity_id", "") == "zq-people-event";
  };
  for (size_t i = 0; i < p.all.size(); ++i) {
    if (!p.all[i].reaches) continue;
    const std::string topic = "realtime:person-" + std::to_string(i);
    EXPECT_TRUE(ws.waitFor([&](const Json& m) { return isEvent(m, topic); }).is_object())
        << p.all[i].name << ": a realtime insert";
  }
  for (const Json& m : ws.drain(300))
    for (size_t i = 0; i < p.all.size(); ++i)
      EXPECT_FALSE(isEvent(m, "realtime:person-" + std::to_string(i))) << p.all[i].name << ": a realtime insert";
}

// A member of the organisation's other store, at that store: the store-only card, coupon
// and claims of this store are not theirs to take there either, and a claim left unused
// stays so.
TEST(StorePeople, AnotherStoresCodesAreNotTakenAtTheirOwnStore) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty() && p.in.error.empty()) << p.v.error << p.in.error;
  const std::string org = p.v.org.toStdString(), own = p.in.otherStore.toStdString();
  const Codes codes = codesOf(p.v);
  const Json claim = firstRow(post("/rest/v1/rpc/coupon_redeem",
                                   Json{{"p_org_id", org},
                                        {"p_store_id", p.v.store.toStdString()},
                                        {"p_coupon_code", codes.coupon},
                                        {"p_order_amount", 10},
                                        {"p_order_id", nullptr},
                                        {"p_phone", "5550003"},
                                        {"p_employee_id", nullptr}},
                                   userHeaders(p.v.ownerToken)));
  ASSERT_TRUE(claim.is_object() && claim.value("success", false)) << claim.dump();
  const std::string code = claim.value("redemption_code", "");
  const Headers member = userHeaders(p.in.otherStoreToken);
  struct Case {
    const char* what;
    const char* procedure;
    Json args;
    const char* flag;  // the answer's column that must be false
  };
  const Case cases[] = {
      {"the card's balance", "giftcard_check_balance",
       Json{{"p_org_id", org}, {"p_store_id", own}, {"p_card_number", codes.card}}, "found"},
      {"a claim of the coupon", "coupon_redeem",
       Json{{"p_org_id", org},
            {"p_store_id", own},
            {"p_coupon_code", codes.coupon},
            {"p_order_amount", 10},
            {"p_order_id", "zq-other-order"},
            {"p_phone", "5550003"},
            {"p_employee_id", nullptr}},
       "success"},
      {"the claim's look-up", "coupon_lookup_redemption",
       Json{{"p_org_id", org}, {"p_store_id", own}, {"p_code", code}}, "success"},
      {"the claim's use", "coupon_use_redemption",
       Json{{"p_org_id", org}, {"p_code", code}, {"p_order_id", "zq-other-order"}, {"p_store_id", own}}, "success"},
  };
  for (const Case& c : cases) {
    Reply r = post(QStringLiteral("/rest/v1/rpc/") + c.procedure, c.args, member);
    const Json row = firstRow(r);
    ASSERT_TRUE(row.is_object()) << c.what << ": " << r.status << " " << r.body.toStdString();
    EXPECT_FALSE(row.value(c.flag, true)) << c.what << ": " << row.dump();
    EXPECT_FALSE(r.body.contains("5550003")) << c.what << ": the claim's phone";
  }
  EXPECT_EQ(cell(harness().query("SELECT status FROM app_public.coupon_redemption_tb WHERE redemption_code = $1",
                                 {QString::fromStdString(code)}),
                 "status"),
            "ACTIVE");
}

// Money on the organisation's card never moves at a store of another organisation, even
// one the caller owns: neither the member who owns a store elsewhere at that store nor
// the owner at a store of its other organisation takes money off or puts money on. The
// procedure refuses it by itself (tried with the tables' own check set aside), and the
// tables refuse such a row whoever writes it.
TEST(StorePeople, MoneyNeverMovesAtAStoreOfAnotherOrganisation) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty() && p.in.error.empty()) << p.v.error << p.in.error;
  const std::string org = p.v.org.toStdString();
  const Codes codes = codesOf(p.v);
  Reply ownersOther = post("/rest/v1/rpc/create_store",
                           Json{{"p_org_id", p.v.otherOrg.toStdString()},
                                {"p_store_id", "zq-people-owners-other"},
                                {"p_name", "zq-other org store"}},
                           userHeaders(p.v.ownerToken));
  ASSERT_EQ(ownersOther.status, 200) << ownersOther.body.toStdString();
  struct Caller {
    const char* who;
    QString token, store;
  };
  const Caller callers[] = {
      {"the member who owns a store elsewhere, there", p.in.elsewhereToken, p.in.elsewhereStore},
      {"the owner, at a store of its other organisation", p.v.ownerToken,
       QString::fromStdString(ownersOther.json().get<std::string>())},
  };
  const char* triggers[] = {"giftcard_tx_tb_store_of_org"};
  for (bool tablesCheck : {true, false}) {
    for (const char* t : triggers)
      ASSERT_FALSE(harness()
                       .query(QString("ALTER TABLE app_public.giftcard_tx_tb %1 TRIGGER %2")
                                  .arg(tablesCheck ? "ENABLE" : "DISABLE", t))
                       .contains("error"));
    for (const Caller& c : callers)
      for (const auto& [type, amount] : {std::pair{"REDEEM", 10}, std::pair{"ADJUST", 270}}) {
        Reply r = post("/rest/v1/rpc/giftcard_transact",
                       Json{{"p_org_id", org},
                            {"p_store_id", c.store.toStdString()},
                            {"p_card_number", codes.wideCard},
                            {"p_tx_type", type},
                            {"p_amount", amount},
                            {"p_order_id", nullptr},
                            {"p_employee_id", nullptr},
                            {"p_ref_number", nullptr},
                            {"p_auth_code", nullptr},
                            {"p_note", "zq-people"}},
                       userHeaders(c.token));
        const Json row = firstRow(r);
        EXPECT_FALSE(row.is_object() && row.value("success", false))
            << c.who << " " << type << (tablesCheck ? "" : " (the procedure alone)") << ": " << r.body.toStdString();
        EXPECT_EQ(cardBalance(p.v, codes.wideCard), "80.00") << c.who << " " << type;
      }
  }
  for (const char* t : triggers)
    harness().query(QString("ALTER TABLE app_public.giftcard_tx_tb ENABLE TRIGGER %1").arg(t));

  // Written straight into the tables, as the database's owner: a movement, a claim and a
  // claim's use at a store of another organisation are each refused.
  const QString foreign = p.in.elsewhereStore;
  const std::pair<const char*, QString> writes[] = {
      {"a movement at a foreign store",
       "INSERT INTO app_public.giftcard_tx_tb (giftcard_id, org_id, store_id, tx_type, amount, balance_before, "
       "balance_after) SELECT g.id, g.org_id, $2::uuid, 'ADJUST', 1, g.balance, g.balance FROM app_public.giftcard_tb g "
       "WHERE g.org_id = $1::uuid AND g.org_wide"},
      {"a claim at a foreign store",
       "INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code) "
       "SELECT c.org_id, c.id, $2::uuid, 'zq-foreign-claim' FROM app_public.coupon_tb c WHERE c.org_id = $1::uuid "
       "LIMIT 1"},
      {"a claim used at a foreign store",
       "UPDATE app_public.coupon_redemption_tb SET used_store_id = $2::uuid WHERE org_id = $1::uuid"},
      {"a movement moved to a foreign store",
       "UPDATE app_public.giftcard_tx_tb SET store_id = $2::uuid WHERE org_id = $1::uuid"},
  };
  for (const auto& [what, sql] : writes) {
    const Json r = harness().query(sql, {p.v.org, foreign});
    EXPECT_TRUE(r.is_object() && r.contains("error")) << what << ": " << r.dump();
    if (r.is_object() && r.contains("error")) {
      EXPECT_NE(r["error"].get<std::string>().find("is not of this organisation"), std::string::npos) << r.dump();
    }
  }
  // The same rows at a store of the organisation are taken.
  const Json own = harness().query(
      "INSERT INTO app_public.giftcard_tx_tb (giftcard_id, org_id, store_id, tx_type, amount, balance_before, "
      "balance_after) SELECT g.id, g.org_id, $2::uuid, 'BALANCE', 0, g.balance, g.balance FROM app_public.giftcard_tb g "
      "WHERE g.org_id = $1::uuid AND g.org_wide RETURNING id::text AS id",
      {p.v.org, p.in.otherStore});
  EXPECT_FALSE(cell(own, "id").empty()) << own.dump();
}

// Taking a member off the store ends their reach at once: the same token that read the
// store's settings a moment ago reads nothing, and putting them back restores it.
TEST(StorePeople, RemovalEndsReachAtOnce) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty() && p.in.error.empty()) << p.v.error << p.in.error;
  const Headers member = userHeaders(p.in.memberToken);
  const Headers owner = userHeaders(p.v.ownerToken);
  auto reads = [&] {
    Reply r = get("/rest/v1/store_settings?" + formQuery({{"store_id", "eq." + p.v.store.toStdString()}}), member);
    return r.status == 200 && r.json().is_array() && !r.json().empty();
  };
  const Json who = {{"p_org_id", p.v.org.toStdString()},
                    {"p_store_id", p.v.store.toStdString()},
                    {"p_user_id", p.in.member.toStdString()}};
  ASSERT_TRUE(reads());
  ASSERT_LT(post("/rest/v1/rpc/remove_store_member", who, owner).status, 300);
  EXPECT_FALSE(reads()) << "still reads after removal";
  Json back = who;
  back["p_role"] = "member";
  ASSERT_LT(post("/rest/v1/rpc/add_store_member", back, owner).status, 300);
  EXPECT_TRUE(reads()) << "given the store again";
}

// Searching organisations is a step of a manager whose organisation has a store, for a
// whole name or an id, so many times in a window per caller and per organisation.
TEST(SearchOrganizations, ManagersOnlyForAWholeNameOrAnId) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty() && p.in.error.empty()) << p.v.error << p.in.error;
  struct Case {
    const char* who;
    QString token;
    const char* query;
    bool allowed;
    bool finds;  // the victim's organisation among the rows
  };
  const QString nobody = harness().accessToken(harness().createUser("zq-search-nobody@rights.test"));
  // Any signed-in account may make an organisation of its own: that alone opens nothing.
  const QString founder = harness().accessToken(harness().createUser("zq-search-founder@rights.test"));
  ASSERT_EQ(post("/rest/v1/rpc/create_org", Json{{"p_name", "zq-search founder"}}, userHeaders(founder)).status, 200);
  const std::string id = p.v.org.toStdString(), idPart = id.substr(0, 8);
  const Case cases[] = {
      {"owner, the whole name", p.v.ownerToken, "zq-org people", true, true},
      {"admin, the whole name in capitals with blanks around", p.in.adminToken, "  ZQ-ORG PEOPLE ", true, true},
      {"owner, the id", p.v.ownerToken, id.c_str(), true, true},
      {"owner, a part of the name", p.v.ownerToken, "zq-org peop", true, false},
      {"owner, a part of the id", p.v.ownerToken, idPart.c_str(), true, false},
      {"owner, two characters", p.v.ownerToken, "zq", true, false},
      {"plain member", p.in.memberToken, "zq-org people", false, false},
      {"member of nothing", nobody, "zq-org people", false, false},
      {"a member of nothing after create_org", founder, "zq-org people", false, false},
      {"member of the organisation without a store", p.in.storelessToken, "zq-org people", false, false},
      {"anonymous key", QString(), "zq-org people", false, false},
  };
  for (const Case& c : cases) {
    const Headers h = c.token.isEmpty() ? anonHeaders() : userHeaders(c.token);
    Reply r = post("/rest/v1/rpc/search_organizations", Json{{"p_query", c.query}}, h);
    if (c.allowed)
      EXPECT_EQ(r.status, 200) << c.who << ": " << r.body.toStdString();
    else
      EXPECT_TRUE(r.status == 401 || r.status == 403) << c.who << ": " << r.status << " " << r.body.toStdString();
    EXPECT_EQ(r.body.contains(p.v.org.toUtf8()), c.finds) << c.who << ": " << r.body.toStdString();
  }

  // A manager of its own: the window's searches answer, the next is refused until older
  // ones leave the window, and another manager's searches are counted apart.
  const QString manager = harness().accessToken(harness().createUser("zq-search-window@rights.test"));
  Reply made = post("/rest/v1/rpc/create_org", Json{{"p_name", "zq-search window"}}, userHeaders(manager));
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  ASSERT_EQ(post("/rest/v1/rpc/create_store",
                 Json{{"p_org_id", made.json().get<std::string>()}, {"p_store_id", "zq-search-window"}, {"p_name", "x"}},
                 userHeaders(manager))
                .status,
            200);
  int answered = 0;
  Reply last;
  for (int i = 0; i < 40; ++i) {
    last = post("/rest/v1/rpc/search_organizations", Json{{"p_query", "zq-org people"}}, userHeaders(manager));
    if (last.status != 200) break;
    ++answered;
  }
  EXPECT_EQ(answered, 30);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  EXPECT_FALSE(last.body.contains(p.v.org.toUtf8()));
  // Another account of the same organisation shares its window: fifteen more, then none.
  const QString colleague = harness().createUser("zq-search-colleague@rights.test");
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'admin')",
                  {QString::fromStdString(made.json().get<std::string>()), colleague});
  int more = 0;
  for (int i = 0; i < 40; ++i) {
    last = post("/rest/v1/rpc/search_organizations", Json{{"p_query", "zq-org people"}},
                userHeaders(harness().accessToken(colleague)));
    if (last.status != 200) break;
    ++more;
  }
  EXPECT_EQ(more, 15);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  // A manager of another organisation is served meanwhile.
  EXPECT_EQ(post("/rest/v1/rpc/search_organizations", Json{{"p_query", "zq-org people"}}, userHeaders(p.v.ownerToken))
                .status,
            200);
  harness().query(
      "UPDATE app_public.organization_searches SET searched_at = now() - interval '11 minutes' "
      "WHERE searched_at > now() - interval '1 minute'");
  Reply later = post("/rest/v1/rpc/search_organizations", Json{{"p_query", "zq-org people"}}, userHeaders(manager));
  EXPECT_EQ(later.status, 200) << "the window passed: " << later.body.toStdString();
}

// A signed link to an object of a private bucket lives an hour at most: longer is
// refused, an hour or less works until it expires. A public bucket's links are not capped.
TEST(SignedLinks, PrivateBucketsCapTheLifetime) {
  const People& p = people();
  ASSERT_TRUE(p.v.error.empty()) << p.v.error;
  const QString object = p.v.store + "/St-1/signed.zip";
  ASSERT_EQ(send("POST", "/storage/v1/object/logs/" + object, "zq-victim log",
                 with(serviceHeaders(), "Content-Type", "application/zip"))
                .status,
            200);
  ASSERT_EQ(send("POST", "/storage/v1/object/store_gallery/stores/" + p.v.store + "/signed.jpg", "zq-victim photo",
                 with(serviceHeaders(), "Content-Type", "image/jpeg"))
                .status,
            200);
  const Headers owner = userHeaders(p.v.ownerToken);
  struct Case {
    QString path;
    Json expiresIn;
    int status;
  };
  const QString gallery = "store_gallery/stores/" + p.v.store + "/signed.jpg";
  const Case cases[] = {
      {"logs/" + object, 60, 200},        {"logs/" + object, 3600, 200},   {"logs/" + object, 3601, 400},
      {"logs/" + object, 315360000, 400}, {"logs/" + object, "3600", 400}, {"logs/" + object, 0, 400},
      {gallery, 315360000, 200},
  };
  for (const Case& c : cases) {
    Reply r = post("/storage/v1/object/sign/" + c.path, Json{{"expiresIn", c.expiresIn}}, owner);
    EXPECT_EQ(r.status, c.status) << c.path.toStdString() << " " << c.expiresIn.dump() << ": " << r.body.toStdString();
    if (r.status != 200) continue;
    const QString link = QString::fromStdString(r.json().value("signedURL", std::string()));
    EXPECT_EQ(get("/storage/v1" + link, {}).status, 200) << "a fresh link reads";
  }

  // A link carries its end: the token's exp is its signing time plus expiresIn. Once
  // that has passed (beyond the gateway's half minute of clock skew) the link reads
  // nothing: one made the same way, an hour old and valid for a minute.
  Reply made = post("/storage/v1/object/sign/logs/" + object, Json{{"expiresIn", 120}}, owner);
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const QString link = QString::fromStdString(made.json().value("signedURL", std::string()));
  const QByteArray token = link.mid(link.indexOf("token=") + 6).toUtf8();
  const Json claims = Json::parse(
      QByteArray::fromBase64(token.split('.').value(1), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
          .toStdString(),
      nullptr, false);
  ASSERT_TRUE(claims.is_object() && claims["exp"].is_number() && claims["iat"].is_number()) << token.toStdString();
  EXPECT_EQ(claims["exp"].get<long long>() - claims["iat"].get<long long>(), 120);
  QFile secretFile(harness().secretFile());
  ASSERT_TRUE(secretFile.open(QIODevice::ReadOnly));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  Json old = claims;
  old["iat"] = now - 3600;
  old["exp"] = now - 3540;
  const QString expired = kestrio::gateway::signJwt(old, secretFile.readAll().trimmed());
  Reply late = get("/storage/v1" + link.left(link.indexOf("token=") + 6) + expired, {});
  EXPECT_EQ(late.status, 400) << "an expired link still reads: " << late.body.toStdString();
}
