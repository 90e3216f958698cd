/*
 * Builds the data for access tests: a store full of recognisable rows, and then a set of users who
 * stand in different relations to that store. seedVictimStore runs first and creates the owner,
 * two organisations, the store, its documents, an order and a batch of direct table inserts.
 * seedInsiders takes that result and adds a second store plus org members with differing store
 * grants, reusing the owner's token. Both work partly through the gateway's RPC routes and partly
 * by SQL through the shared harness. Neither reports a failed step by throwing: they fill the
 * result's error field and return what was built so far, so callers check error before using the
 * other fields.
 */
#include "backend/gateway/test/victim_store.h"

#include <QUuid>
#include <tuple>

#include "backend/gateway/seed.h"
#include "backend/gateway/test/fixtures.h"

namespace kestrio::backend::testing {

namespace {

// Rows the program writes through paths this fixture does not drive (guest pages,
// stations' devices, the platform's procedures), one per table. "{store}" and the like
// are the seed's own generated ids and tags, never outside input.
const char* kRowsSql = R"SQL(
INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key, payload)
VALUES ({store}, 'insert', 'msg', '{t}-event', {store}::text, '{"note": "zq-victim"}');
INSERT INTO app_public.msg_tb (id, store_id, from_station, to_station, type, payload)
VALUES ('{t}-msg', {store}, 'Counter 1', 'Kitchen', 'note', '{"text": "zq-victim"}');
INSERT INTO app_public.kds_jobs (id, store_id, order_id, station_id, job_type, status, guest_name)
VALUES ('{t}-job', {store}, {order}, 'Kitchen', 'print', 'pending', 'zq-victim');
INSERT INTO app_public.timecard_day (store_id, employee_id, y_m_d, data)
VALUES ({store}, '{t}-emp', {day}, '{"name": "zq-victim"}');
INSERT INTO app_public.waitlist_tb (id, store_id, y_m_d, name, phone, party_size)
VALUES ('{t}-wait', {store}, {day}, 'zq-victim guest', '5550001', 2);
INSERT INTO app_public.customer_tb (store_id, phone, name, email)
VALUES ({store}, '5550001', 'zq-victim customer', '{t}@guest.test');
INSERT INTO app_public.customer_checkin_tb (store_id, phone, y_m_d) VALUES ({store}, '5550001', {day});
WITH g AS (INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance, customer_name)
           VALUES ({org}, {store}, '{t}-card', 25, 'zq-victim') RETURNING id)
INSERT INTO app_public.giftcard_tx_tb (giftcard_id, org_id, store_id, tx_type, amount, balance_before, balance_after)
SELECT id, {org}, {store}, 'ACTIVATE', 25, 0, 25 FROM g;
WITH g AS (INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance, customer_name, org_wide)
           VALUES ({org}, {store}, '{t}-wide-card', 80, 'zq-victim', true) RETURNING id)
INSERT INTO app_public.giftcard_tx_tb (giftcard_id, org_id, store_id, tx_type, amount, balance_before, balance_after)
SELECT id, {org}, {store}, 'ACTIVATE', 80, 0, 80 FROM g;
WITH c AS (INSERT INTO app_public.coupon_tb (org_id, store_id, code, name)
           VALUES ({org}, {store}, upper('{t}-coupon'), 'zq-victim')
           RETURNING id)
INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone)
SELECT {org}, id, {store}, '{t}-redeem', '5550001' FROM c;
INSERT INTO app_public.batch_results (store_id, station_id, y_m_d, batch_date, data)
VALUES ({store}, 'Counter 1', {day}, {day}, '{"note": "zq-victim"}');
INSERT INTO app_public.email_log (store_id, status, recipient) VALUES ({store}, 'sent', '{t}@guest.test');
INSERT INTO app_public.hosted_checkouts (session, store_id, order_uuid, payment_id, amount, status)
VALUES ('{t}-session', {store}, {online}, '{t}-pay', 10, 'PENDING');
INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, last4) VALUES ({store}, '{t}-charge', 10, '4242');
INSERT INTO app_public.guest_charge_notices (payment_id, store_id, order_uuid, amount, reason)
VALUES ('{t}-charge', {store}, {online}, 10, 'zq-victim');
INSERT INTO app_public.instagram_accounts (store_id, username, user_id, access_token, connected_by)
VALUES ({store}, 'zq-victim', '{t}-ig', '{t}-ig-token', {owner});
INSERT INTO app_public.instagram_connect_states (token, store_id, user_id, expires_at)
VALUES ('{t}-ig-state', {store}, {owner}, now() + interval '1 hour');
INSERT INTO app_public.instagram_post_log (store_id, status, caption) VALUES ({store}, 'ok', 'zq-victim');
INSERT INTO app_public.kh_store_map (kh_store_id, store_id, station_id) VALUES ('{t}-kh', {store}, 'Counter 1');
INSERT INTO app_public.kh_orders (order_id, store_id, kestrio_store_id, status, raw_payload)
VALUES ('{t}-kh-order', '{t}-kh', {store}, 'received', '{"note": "zq-victim"}');
INSERT INTO app_public.zelmora_store_map (zelmora_store_id, store_id, station_id) VALUES ('{t}-z', {store}, 'Counter 1');
INSERT INTO app_public.online_settings (store_id, settings, menu, order_template)
VALUES ({store}::text, '{"store_name": "zq-victim", "payment_key": "zq-victim-secret"}', '{}', '{}')
ON CONFLICT (store_id) DO UPDATE SET settings = coalesce(online_settings.settings, '{}') || EXCLUDED.settings;
INSERT INTO app_public.online_order_tb (uuid, store_id, table_id, status, data, customer_phone, customer_name,
                                       submitted_at)
VALUES ({online}, {store}, 'T1', 'submitted', '{"note": "zq-victim"}', '5550001', 'zq-victim guest', now());
INSERT INTO app_public.org_invites (org_id, identifier, role, invited_by) VALUES ({org}, '{t}-invitee@x.test', 'member', {owner});
INSERT INTO app_public.org_store_settings (store_id, id, label, value)
VALUES ({store}, '{t}-setting', 'zq-victim', 'zq-victim');
INSERT INTO app_public.store_gallery_assets (object_path, store_id, title)
VALUES ('stores/' || {store} || '/zq-victim.jpg', {store}, 'zq-victim');
INSERT INTO app_public.store_members (store_id, user_id, role) VALUES ({store}, {owner}, 'admin');
INSERT INTO app_public.store_requests (user_id, org_id, store_name, store_slug, store_id)
VALUES ({owner}, {org}, 'zq-victim', '{t}-request', {store});
INSERT INTO app_public.store_share_attempts (caller, source_store_id) VALUES ({owner}, {store});
INSERT INTO app_public.store_shares (source_store_id, name, passcode, payload, shared_by)
VALUES ({store}, 'zq-victim share', '{t}-pass', '{"note": "zq-victim"}', {owner});
INSERT INTO app_public.store_transfers (store_id, from_org_id, to_org_id, notes, requested_by)
VALUES ({store}, {org}, {other}, 'zq-victim', {owner});
INSERT INTO app_public.store_wallets (store_id, wallet_type, balance) VALUES ({store}, 'POINTS', 100);
INSERT INTO app_public.wallet_transactions (store_id, wallet_type, tx_type, category, amount, balance_before,
                                            balance_after, description)
VALUES ({store}, 'POINTS', 'CREDIT', 'purchase', 100, 0, 100, 'zq-victim');
INSERT INTO app_public.wallet_payments (payment_id, store_id, amount_usd, points, created_by)
VALUES ({hex}, {store}, 1, 100, {owner});
INSERT INTO app_public.tip_payments (id, store_id, order_id, tip_amount, status) VALUES ('{t}-tip', {store}, {order}, 2, 'PENDING');
)SQL";

}  // namespace

// Strings by which this store's data can be recognised in text: the four generated ids plus the
// marker. Call it only on a store that was seeded without error, since an id that was never set
// yields an empty needle, and an empty string is found in any text.
std::vector<std::string> VictimStore::needles() const {
  return {store.toStdString(), org.toStdString(), owner.toStdString(), otherOrg.toStdString(), kVictimMarker};
}

// Steps run in dependency order: the store needs its organisation, and the SQL batch at the end
// needs the ids of the owner, both organisations, the store and the order. The tag is pasted
// unchanged into e-mail addresses, ids and quoted SQL text, so keep it to plain letters, digits
// and hyphens, and use a different one for each store in the same database.
VictimStore seedVictimStore(const QString& tag) {
  VictimStore v;
  BackendHarness& h = harness();
  // Common prefix for ids in this fixture: tag "a" gives "zq-victim-a", from which come
  // "zq-victim-a-order" and "zq-victim-a-online".
  const QString t = QString("zq-victim-%1").arg(tag);
  v.owner = h.createUser(t + "-owner@rights.test");
  v.ownerToken = h.accessToken(v.owner);
  const Headers owner = userHeaders(v.ownerToken);
  // Records the step, status and body, then returns a copy of v, so a caller can write "return
  // fail(...)" and keep the fields set before the failure.
  auto fail = [&](const std::string& step, const Reply& r) {
    v.error = step + ": " + std::to_string(r.status) + " " + r.body.toStdString();
    return v;
  };
  // The status must be exactly 200 because the body is read next, as a bare JSON string holding
  // the new id.
  Reply org = post("/rest/v1/rpc/create_org", Json{{"p_name", "zq-org " + tag.toStdString()}}, owner);
  if (org.status != 200) return fail("create_org", org);
  v.org = QString::fromStdString(org.json().get<std::string>());
  // A second organisation with the same owner. The SQL batch names it as the receiving side of a
  // store transfer, which needs two different organisations.
  Reply other = post("/rest/v1/rpc/create_org", Json{{"p_name", "zq-org other " + tag.toStdString()}}, owner);
  if (other.status != 200) return fail("create_org (other)", other);
  v.otherOrg = QString::fromStdString(other.json().get<std::string>());
  Reply store =
      post("/rest/v1/rpc/create_store",
           Json{{"p_org_id", v.org.toStdString()}, {"p_store_id", t.toStdString()}, {"p_name", "zq-victim"}}, owner);
  if (store.status != 200) return fail("create_store", store);
  // The store has two identifiers. The reply carries the generated id, which the SQL below casts
  // to uuid, while the slug is the readable name sent as p_store_id.
  v.store = QString::fromStdString(store.json().get<std::string>());
  v.slug = t;

  gateway::SeedResult seeded = gateway::seedDocuments(h.dbUrl().toStdString(), QStringLiteral(KESTRIO_TEST_SEED_DIR),
                                                      v.store.toStdString(), false);
  // Zero documents written counts as a failure even when the seeder reports ok, because tests
  // would otherwise run against a store with nothing in those tables. The fixed prefix keeps error
  // non-empty even if the seeder gave no text.
  if (!seeded.ok || seeded.written == 0) {
    v.error = "seed-demo: " + seeded.error;
    return v;
  }

  // One fixed day is shared by the order, the daily sequence call and the dated rows, so they all
  // fall on the same date whenever the tests run.
  v.day = "2026-03-14";
  v.orderId = t + "-order";
  v.onlineOrderUuid = t + "-online";
  // The amounts agree with each other: one dish, count 1, at 12.50 gives a sub_total and
  // grand_total of 12.50. Money is held as strings, while daily_seq, count and hour are numbers.
  // Json::array makes details a list of one item explicitly, instead of leaving nested braces to
  // be interpreted.
  Json order = {{"id", v.orderId.toStdString()},
                {"store_id", v.store.toStdString()},
                {"y_m_d", v.day.toStdString()},
                {"kind", "dine_in"},
                {"source", "pos"},
                {"status", "PENDING"},
                {"daily_seq", 1},
                {"data",
                 {{"customer", {{"name", "zq-victim"}}},
                  {"data",
                   {{"details", Json::array({{{"cat_id", "c1"},
                                              {"item_id", "i1"},
                                              {"name", "zq-victim dish"},
                                              {"count", 1},
                                              {"sub_total", "12.50"}}})}}},
                  {"facts", {{"grand_total", "12.50"}, {"hour", 12}, {"sub_total", "12.50"}}}}}};
  // Saved through the RPC before the SQL batch, whose kitchen job and tip rows refer to this order
  // id. The expected version is null because the order is being created here and has no earlier
  // version to name.
  Reply saved =
      post("/rest/v1/rpc/upsert_order_if_version", Json{{"p_row", order}, {"p_expected_version", nullptr}}, owner);
  // A 200 alone is not enough, since the body carries its own ok flag. A missing flag counts as
  // false, and the body is parsed only once the status has passed.
  if (saved.status != 200 || !saved.json().value("ok", false)) return fail("upsert_order_if_version", saved);
  // Only the status matters here; the number returned is not kept.
  Reply seq =
      post("/rest/v1/rpc/next_daily_seq",
           Json{{"p_store_id", v.store.toStdString()}, {"p_y_m_d", v.day.toStdString()}, {"p_start", 1}}, owner);
  if (seq.status != 200) return fail("next_daily_seq", seq);

  // Values are spliced in as text because PostgreSQL does not accept bound parameters for a string
  // that holds several statements.
  QString sql = QString::fromUtf8(kRowsSql);
  // Most values bring their own quotes, and ids of uuid type a cast too, so the template uses
  // those placeholders bare. {t} has no quotes because it sits inside literals: '{t}-msg' becomes
  // 'zq-victim-a-msg', whereas {order} becomes 'zq-victim-a-order' with its quotes. {hex} is a
  // fresh UUID written as 32 hex digits without hyphens, so it differs on each run.
  const std::vector<std::pair<QString, QString>> values = {
      {"{online}", "'" + v.onlineOrderUuid + "'"},
      {"{store}", "'" + v.store + "'::uuid"},
      {"{owner}", "'" + v.owner + "'::uuid"},
      {"{other}", "'" + v.otherOrg + "'::uuid"},
      {"{order}", "'" + v.orderId + "'"},
      {"{org}", "'" + v.org + "'::uuid"},
      {"{day}", "'" + v.day + "'"},
      {"{hex}", "'" + QString(QUuid::createUuid().toRfc4122().toHex()) + "'"},
      {"{t}", t},
  };
  // Closing braces are part of each name, so {t} cannot match inside a longer placeholder, and
  // JSON such as {"note": ...} is left alone. A new placeholder in the template needs an entry in
  // this list, or it reaches the database unreplaced.
  for (const auto& [name, value] : values) sql.replace(name, value);
  // An online_settings row may already exist by now; in that case the insert merges its keys into
  // the stored settings and leaves menu and order_template as they were.
  Json rows = h.query(sql);
  // The harness reports an SQL failure as an object with an error key. Other results are taken as
  // success and their contents ignored.
  if (rows.is_object() && rows.contains("error")) v.error = "rows: " + rows["error"].get<std::string>();
  return v;
}

}  // namespace kestrio::backend::testing

namespace kestrio::backend::testing {

// Needs a VictimStore whose seeding succeeded, as it uses that store's id, organisation and owner
// token. The users differ in organisation role and store grants, so a test can choose a token by
// the access its holder should or should not have.
StoreInsiders seedInsiders(const VictimStore& v, const QString& tag) {
  StoreInsiders in;
  BackendHarness& h = harness();
  const Headers owner = userHeaders(v.ownerToken);
  auto fail = [&](const std::string& step, const Reply& r) {
    in.error = step + ": " + std::to_string(r.status) + " " + r.body.toStdString();
    return in;
  };
  // A sibling store in the same organisation, so that one user can belong to the organisation and
  // to a store, yet not to the victim store.
  Reply other = post("/rest/v1/rpc/create_store",
                     Json{{"p_org_id", v.org.toStdString()},
                          {"p_store_id", ("zq-other-" + tag).toStdString()},
                          {"p_name", "zq-other store"}},
                     owner);
  if (other.status != 200) return fail("create_store (other)", other);
  in.otherStore = QString::fromStdString(other.json().get<std::string>());
  const QString t = "zq-insider-" + tag;
  // Creates a user, puts them in the victim's organisation with the given role and hands back a
  // token through the pointer. This gives organisation membership only; store grants come later
  // through member(). The returned user id is needed just for those later grants, so some callers
  // drop it.
  auto join = [&](const char* who, const char* role, QString* token) {
    const QString user = h.createUser(t + "-" + who + "@rights.test");
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
            {v.org, user, QString::fromLatin1(role)});
    *token = h.accessToken(user);
    return user;
  };
  // Sends a store membership change as the owner.
  auto member = [&](const QString& store, const QString& user, const char* procedure) {
    Json args = {
        {"p_org_id", v.org.toStdString()}, {"p_store_id", store.toStdString()}, {"p_user_id", user.toStdString()}};
    // Only the add call carries a role. Wrapping the name in QByteArray compares the text;
    // comparing two char pointers with == would compare addresses.
    if (QByteArray(procedure) == "add_store_member") args["p_role"] = "member";
    return post("/rest/v1/rpc/" + QString::fromLatin1(procedure), args, owner);
  };
  join("admin", "admin", &in.adminToken);
  in.member = join("member", "member", &in.memberToken);
  in.removed = join("removed", "member", &in.removedToken);
  const QString otherMember = join("other-store", "member", &in.otherStoreToken);
  // Never passed to member(), so this user stays in the organisation without a store grant from
  // this function.
  join("storeless", "member", &in.storelessToken);
  // A plain member with no store here who has made an organisation and a store of their own.
  join("elsewhere", "member", &in.elsewhereToken);
  // Sent with the user's own token, not the owner's, so the new organisation and store are created
  // by that user, who also remains a plain member of the victim's organisation.
  Reply ownOrg = post("/rest/v1/rpc/create_org", Json{{"p_name", ("zq-elsewhere " + tag).toStdString()}},
                      userHeaders(in.elsewhereToken));
  if (ownOrg.status != 200) return fail("create_org (elsewhere)", ownOrg);
  in.elsewhereOrg = QString::fromStdString(ownOrg.json().get<std::string>());
  Reply ownStore = post("/rest/v1/rpc/create_store",
                        Json{{"p_org_id", in.elsewhereOrg.toStdString()},
                             {"p_store_id", ("zq-elsewhere-" + tag).toStdString()},
                             {"p_name", "zq-elsewhere store"}},
                        userHeaders(in.elsewhereToken));
  if (ownStore.status != 200) return fail("create_store (elsewhere)", ownStore);
  in.elsewhereStore = QString::fromStdString(ownStore.json().get<std::string>());
  // Order matters: the removed user must be added before the last entry takes them out, which
  // leaves someone who once had access and still holds a token. At the end, member has the victim
  // store, otherMember has only the sibling store, and removed has neither.
  for (const auto& [store, user, procedure] :
       std::vector<std::tuple<QString, QString, const char*>>{{v.store, in.member, "add_store_member"},
                                                              {v.store, in.removed, "add_store_member"},
                                                              {in.otherStore, otherMember, "add_store_member"},
                                                              {v.store, in.removed, "remove_store_member"}}) {
    Reply r = member(store, user, procedure);
    // No body is read here, so any status below 300 will do, such as a 204 with no content. The
    // first failure stops the loop, leaving later entries unapplied.
    if (r.status >= 300) return fail(procedure, r);
  }
  return in;
}

}  // namespace kestrio::backend::testing
