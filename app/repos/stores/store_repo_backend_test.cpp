// The stores home's backend through the real gateway: store lists by role, store
// membership, transfers between two organisations, and what one organisation's users
// may read of another's.
#include "app/repos/stores/store_repo.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <set>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Writes the organisation and its memberships straight into the tables, so a test can start from a
// given set of roles without calling the code under test. An empty member list gives an
// organisation nobody belongs to. The Member pointers are read only during the call.
QString storeRepoTestOrg(const char* name, const std::vector<std::pair<const Member*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text",
                             {QString::fromLatin1(name)});
  // An EXPECT, because the fatal ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->userId, QString::fromLatin1(role)});
  return id;
}

// createStore answers no id, so tests look it up by the slug they chose. An unknown slug gives an
// empty text.
QString storeIdBySlug(const QString& slug) {
  Json row = harness().query("SELECT id::text FROM app_public.stores WHERE slug = $1", {slug});
  return row.is_array() && !row.empty() ? QString::fromStdString(row[0].value("id", std::string())) : QString();
}

// Joins the base, the process id and a counter: process 4711 gets "east-4711-1", then
// "west-4711-2". The id keeps runs apart and the counter keeps calls apart. The base must itself
// be a valid slug, or the result is not one either.
QString uniqueSlug(const char* base) {
  static int n = 0;
  return QStringLiteral("%1-%2-%3").arg(QLatin1String(base)).arg(QCoreApplication::applicationPid()).arg(++n);
}

// A set, so comparisons ignore the order of the rows. A row without an id shows up as an empty
// string instead of vanishing.
std::set<std::string> idsOf(const std::vector<JsonRow>& rows) {
  std::set<std::string> ids;
  for (const JsonRow& row : rows) ids.insert(row.s("id").value_or(""));
  return ids;
}

// Reads a table as the given user without StoreRepo in between, to show what the backend itself
// lets that user see. A failed request comes back as a JSON string with the error, so a comparison
// with an empty array fails and prints the reason.
Json restRows(Member& user, const char* table, const char* column, const QString& value) {
  supabase::PostgrestQuery query = user.client->from(QString::fromLatin1(table));
  query.select().eq(QString::fromLatin1(column), value.toStdString());
  auto result = QCoro::waitFor(query.execute());
  if (!result.ok()) return Json(result.error().toString().toStdString());
  return result->data;
}

class StoreRepoBackend : public events_test::BackendTest {};

TEST_F(StoreRepoBackend, FetchStoresByRole) {
  Member owner = signIn("owner");
  Member shouting = signIn("shouting");
  Member member = signIn("member");
  Member platform = signIn("platform");
  Member outsider = signIn("outsider");
  // The second owner is entered in lower case here because the table's check takes no other
  // spelling; the capitals come further down. The platform and outsider users are left out of the
  // organisation on purpose.
  const QString org = storeRepoTestOrg("Role Org", {{&owner, "owner"}, {&shouting, "owner"}, {&member, "member"}});
  // This row is all that sets the platform user apart from the outsider, who is in no organisation
  // either.
  harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {platform.userId});

  StoreRepo ownerRepo(*owner.client);
  const QString east = uniqueSlug("east");
  const QString west = uniqueSlug("west");
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.createStore(org, east, "East")).ok());
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.createStore(org, west, "West")).ok());
  const QString eastId = storeIdBySlug(east);
  const QString westId = storeIdBySlug(west);
  // The id is cast to uuid in later statements and names the store in later calls, so the test
  // stops here if the lookup found nothing.
  ASSERT_FALSE(eastId.isEmpty());
  // The member belongs to one store of the two.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.addStoreMember(org, eastId, member.userId)).ok());
  // Read from the table because addStoreMember reports only success, while the role it sends is
  // fixed in the repo.
  EXPECT_EQ(harness().query("SELECT role FROM app_public.store_members WHERE store_id = $1::uuid AND user_id = $2::uuid",
                            {eastId, member.userId})[0]["role"],
            "member");

  // A role written in capitals still counts as owner.
  harness().query("ALTER TABLE app_public.org_members DROP CONSTRAINT org_members_role_check");
  // Possible only once the check is dropped, since it admits 'owner', 'admin' and 'member' in
  // exactly that spelling.
  harness().query("UPDATE app_public.org_members SET role = 'OWNER' WHERE org_id = $1::uuid AND user_id = $2::uuid",
                  {org, shouting.userId});

  // One user with the stores and the can_manage value that fetchStores must give for them.
  struct Case {
    const char* name;
    Member* user;
    std::set<std::string> stores;
    bool canManage;
  };
  const std::set<std::string> both{eastId.toStdString(), westId.toStdString()};
  const std::vector<Case> cases = {
      {"owner", &owner, both, true},
      {"owner in capitals", &shouting, both, true},
      {"super administrator outside the organisation", &platform, both, true},
      {"plain member: own store memberships only", &member, {eastId.toStdString()}, false},
      {"no role at all", &outsider, {}, false},
  };
  for (const Case& c : cases) {
    StoreRepo repo(*c.user->client);
    auto stores = QCoro::waitFor(repo.fetchStores(org));
    // What follows << is evaluated only when the assertion fails, so error() is not asked of a
    // good result.
    ASSERT_TRUE(stores.ok()) << c.name << ": " << stores.error().toString().toStdString();
    EXPECT_EQ(idsOf(*stores), c.stores) << c.name;
    // The outsider's list is empty, so this loop does not run for them; the comparison of ids
    // above is their whole check.
    for (const JsonRow& row : *stores) {
      EXPECT_EQ(row.b("can_manage"), c.canManage) << c.name;
      EXPECT_EQ(row.s("org_id").value_or(""), org.toStdString()) << c.name;
    }
  }
  // The rows go back to lower case before the check is added again, because PostgreSQL tests
  // existing rows when a constraint is added and would refuse it over one 'OWNER'.
  harness().query("UPDATE app_public.org_members SET role = 'owner' WHERE role = 'OWNER'");
  harness().query(
      "ALTER TABLE app_public.org_members ADD CONSTRAINT org_members_role_check CHECK (role IN ('owner', 'admin', "
      "'member'))");

  // Rename and delete name the store by its id, creation by its slug; a bad or taken slug is refused.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.renameStore(org, eastId, "East Side")).ok());
  EXPECT_EQ(harness().query("SELECT name FROM app_public.stores WHERE id = $1::uuid", {eastId})[0]["name"], "East Side");
  EXPECT_FALSE(QCoro::waitFor(ownerRepo.createStore(org, east, "Again")).ok());
  // StoreRepo does not test the slug itself, so this refusal for the capital letter comes from the
  // backend.
  EXPECT_FALSE(QCoro::waitFor(ownerRepo.createStore(org, "East-1", "Caps")).ok());
  StoreRepo memberRepo(*member.client);
  // The slug is fresh and well formed, which leaves the caller's role as the reason for the
  // refusal.
  EXPECT_FALSE(QCoro::waitFor(memberRepo.createStore(org, uniqueSlug("sneaky"), "Sneaky")).ok());
  // Tried before the owner's own delete, while the store still exists, so the refusal is not about
  // a missing store.
  EXPECT_FALSE(QCoro::waitFor(memberRepo.deleteStore(org, westId)).ok());
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.deleteStore(org, westId)).ok());
  // The list is read as the owner, who sees every store of the organisation, so one id left means
  // the other store is really gone.
  EXPECT_EQ(idsOf(*QCoro::waitFor(ownerRepo.fetchStores(org))), std::set<std::string>{eastId.toStdString()});
}

TEST_F(StoreRepoBackend, StoreMembersAndTheDirectory) {
  Member owner = signIn("owner");
  Member member = signIn("member");
  Member stranger = signIn("stranger");
  const QString org = storeRepoTestOrg("Directory Org", {{&owner, "owner"}, {&member, "member"}});
  // The stranger's organisation serves twice: its owner is someone who may not join the store, and
  // its name and id are what the search looks for below.
  const QString other = storeRepoTestOrg("Stranger Org", {{&stranger, "owner"}});
  StoreRepo repo(*owner.client);
  const QString slug = uniqueSlug("dir");
  ASSERT_TRUE(QCoro::waitFor(repo.createStore(org, slug, "Dir")).ok());
  const QString storeId = storeIdBySlug(slug);

  auto directory = QCoro::waitFor(repo.fetchOrgMembers(org));
  ASSERT_TRUE(directory.ok()) << directory.error().toString().toStdString();
  // The two users entered for this organisation; the stranger belongs to another one and must not
  // be counted.
  EXPECT_EQ(directory->size(), 2u);
  for (const JsonRow& row : *directory) EXPECT_TRUE(row.s("email").has_value()) << row.toJson().dump();

  // Only organisation members join a store.
  EXPECT_FALSE(QCoro::waitFor(repo.addStoreMember(org, storeId, stranger.userId)).ok());
  ASSERT_TRUE(QCoro::waitFor(repo.addStoreMember(org, storeId, member.userId)).ok());
  auto members = QCoro::waitFor(repo.fetchStoreMembers(storeId));
  ASSERT_TRUE(members.ok());
  // One row and not two: creating the store did not make its owner a store member.
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(members->front().s("user_id"), member.userId.toStdString());
  EXPECT_EQ(members->front().s("role"), "member");

  // A member reads but cannot change store membership.
  StoreRepo memberRepo(*member.client);
  // The arrow needs a good result, so this also says that the member's read succeeded.
  EXPECT_EQ(QCoro::waitFor(memberRepo.fetchStoreMembers(storeId))->size(), 1u);
  EXPECT_FALSE(QCoro::waitFor(memberRepo.removeStoreMember(org, storeId, member.userId)).ok());
  ASSERT_TRUE(QCoro::waitFor(repo.removeStoreMember(org, storeId, member.userId)).ok());
  // An empty list after the owner's removal shows that the membership went; the member's own
  // attempt just before had left it in place.
  EXPECT_TRUE(QCoro::waitFor(repo.fetchStoreMembers(storeId))->empty());

  // Search: a whole name (case aside) or an id, answered with id and name only, never
  // more than 20 rows; a part of a name finds nothing.
  for (const QString& query : {QStringLiteral("stranger org"), QStringLiteral(" Stranger Org "), other}) {
    auto found = QCoro::waitFor(repo.searchOrganizations(query));
    ASSERT_TRUE(found.ok()) << query.toStdString();
    // Exactly one match counts on no other organisation of this name being in the database.
    ASSERT_EQ(found->size(), 1u) << query.toStdString();
    EXPECT_EQ(found->front().s("id"), other.toStdString());
    EXPECT_EQ(found->front().s("name"), "Stranger Org");
    // The row carries no created_by, so someone outside the organisation does not learn who made
    // it.
    EXPECT_FALSE(found->front().toJson().contains("created_by"));
  }
  // One letter short of the full name, which is enough to find nothing.
  EXPECT_TRUE(QCoro::waitFor(repo.searchOrganizations("stranger or"))->empty());
  EXPECT_TRUE(QCoro::waitFor(repo.searchOrganizations("s"))->empty());
  // Twenty-two organisations of one name, two above the limit, so a result of 20 is the cut and
  // not the number of matches.
  for (int i = 0; i < 22; ++i) harness().query("INSERT INTO app_public.organizations (name) VALUES ('Crowd Org')");
  EXPECT_EQ(QCoro::waitFor(repo.searchOrganizations("crowd org"))->size(), 20u);
}

// Follows two stores through the life of a request. The "moving" store is accepted at the end,
// while the "staying" one is rejected, offered again and cancelled. The steps build on each other,
// so their order matters.
TEST_F(StoreRepoBackend, TransfersBetweenTwoOrganisations) {
  Member sourceOwner = signIn("source-owner");
  Member sourceMember = signIn("source-member");
  Member targetOwner = signIn("target-owner");
  Member targetMember = signIn("target-member");
  const QString source = storeRepoTestOrg("Source Org", {{&sourceOwner, "owner"}, {&sourceMember, "member"}});
  const QString target = storeRepoTestOrg("Target Org", {{&targetOwner, "owner"}, {&targetMember, "member"}});
  StoreRepo sourceRepo(*sourceOwner.client);
  StoreRepo targetRepo(*targetOwner.client);
  StoreRepo targetMemberRepo(*targetMember.client);
  const QString firstSlug = uniqueSlug("moving");
  const QString secondSlug = uniqueSlug("staying");
  ASSERT_TRUE(QCoro::waitFor(sourceRepo.createStore(source, firstSlug, "Moving")).ok());
  ASSERT_TRUE(QCoro::waitFor(sourceRepo.createStore(source, secondSlug, "Staying")).ok());
  const QString moving = storeIdBySlug(firstSlug);
  const QString staying = storeIdBySlug(secondSlug);
  ASSERT_TRUE(QCoro::waitFor(sourceRepo.addStoreMember(source, moving, sourceMember.userId)).ok());
  // A row of the store's own data, used at the end to see who can read it after the store has
  // changed hands.
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'probe', '{}')",
                  {moving});

  auto first = QCoro::waitFor(sourceRepo.requestStoreTransfer(moving, source, target, QStringLiteral("new owner")));
  ASSERT_TRUE(first.ok()) << first.error().toString().toStdString();
  // Made after the first request, so it must head the lists below. It also sends no notes, which
  // reach the backend as null.
  auto second = QCoro::waitFor(sourceRepo.requestStoreTransfer(staying, source, target, std::nullopt));
  ASSERT_TRUE(second.ok()) << second.error().toString().toStdString();

  // Refused: a second pending request for the store, one to its own organisation, one
  // from a user who does not manage the source.
  EXPECT_FALSE(QCoro::waitFor(sourceRepo.requestStoreTransfer(moving, source, target, std::nullopt)).ok());
  EXPECT_FALSE(QCoro::waitFor(sourceRepo.requestStoreTransfer(moving, source, source, std::nullopt)).ok());
  StoreRepo sourceMemberRepo(*sourceMember.client);
  EXPECT_FALSE(QCoro::waitFor(sourceMemberRepo.requestStoreTransfer(moving, source, target, std::nullopt)).ok());

  // Both sides list both requests, newest first, with the names embedded.
  auto outgoing = QCoro::waitFor(sourceRepo.fetchOutgoingTransfers(source));
  ASSERT_TRUE(outgoing.ok()) << outgoing.error().toString().toStdString();
  ASSERT_EQ(outgoing->size(), 2u);
  // Newest first: the request for the "staying" store is at 0, the earlier one for "moving" at 1.
  EXPECT_EQ((*outgoing)[0].s("id"), second->toStdString());
  EXPECT_EQ((*outgoing)[1].s("id"), first->toStdString());
  EXPECT_EQ((*outgoing)[1].s("notes"), "new owner");
  EXPECT_EQ((*outgoing)[1].toJson()["to_org"]["name"], "Target Org");
  EXPECT_EQ((*outgoing)[1].toJson()["stores"]["name"], "Moving");
  auto incoming = QCoro::waitFor(targetRepo.fetchIncomingTransfers(target));
  ASSERT_TRUE(incoming.ok()) << incoming.error().toString().toStdString();
  ASSERT_EQ(incoming->size(), 2u);
  EXPECT_EQ((*incoming)[0].s("id"), second->toStdString());
  EXPECT_EQ((*incoming)[1].toJson()["from_org"]["name"], "Source Org");
  EXPECT_EQ((*incoming)[1].toJson()["stores"]["name"], "Moving");
  // A plain member of the target gets an empty list, not an error: the rows are filtered out
  // silently.
  EXPECT_TRUE(QCoro::waitFor(targetMemberRepo.fetchIncomingTransfers(target))->empty());

  // A target member who does not manage it cannot accept; the source cannot accept for the target.
  EXPECT_FALSE(QCoro::waitFor(targetMemberRepo.acceptStoreTransfer(*first)).ok());
  EXPECT_FALSE(QCoro::waitFor(sourceRepo.acceptStoreTransfer(*first)).ok());
  // Cancelling is for the offering side; the target turns a request down by rejecting it, as the
  // next step does.
  EXPECT_FALSE(QCoro::waitFor(targetRepo.cancelStoreTransfer(*first)).ok());

  // Reject and cancel leave the store where it was.
  ASSERT_TRUE(QCoro::waitFor(targetRepo.rejectStoreTransfer(*second)).ok());
  // The rejected request is no longer pending, which leaves the one for the "moving" store.
  EXPECT_EQ(QCoro::waitFor(sourceRepo.fetchOutgoingTransfers(source))->size(), 1u);
  // The limit of one request per store counts pending ones, so a rejected store can be offered
  // again at once.
  auto again = QCoro::waitFor(sourceRepo.requestStoreTransfer(staying, source, target, std::nullopt));
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(QCoro::waitFor(sourceRepo.cancelStoreTransfer(*again)).ok());
  // The target's owner could have accepted this request a moment ago; the cancellation is what
  // closes it.
  EXPECT_FALSE(QCoro::waitFor(targetRepo.acceptStoreTransfer(*again)).ok());
  EXPECT_EQ(harness().query("SELECT org_id::text FROM app_public.stores WHERE id = $1::uuid", {staying})[0]["org_id"],
            source.toStdString());

  // Acceptance moves the store; the source's users lose its membership and its data.
  ASSERT_TRUE(QCoro::waitFor(targetRepo.acceptStoreTransfer(*first)).ok());
  // Both lists show pending requests only, so an accepted one leaves the source's and the target's
  // view alike.
  EXPECT_TRUE(QCoro::waitFor(sourceRepo.fetchOutgoingTransfers(source))->empty());
  EXPECT_TRUE(QCoro::waitFor(targetRepo.fetchIncomingTransfers(target))->empty());
  // Both owners read as managers, so each list holds every store of their organisation: the moved
  // store on one side, the one that stayed on the other.
  EXPECT_EQ(idsOf(*QCoro::waitFor(targetRepo.fetchStores(target))), std::set<std::string>{moving.toStdString()});
  EXPECT_EQ(idsOf(*QCoro::waitFor(sourceRepo.fetchStores(source))), std::set<std::string>{staying.toStdString()});
  EXPECT_TRUE(QCoro::waitFor(sourceRepo.fetchStoreMembers(moving))->empty());
  // The empty list above might only mean that the source may not look any more; the count in the
  // table shows that the membership rows themselves are gone.
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.store_members WHERE store_id = $1::uuid",
                            {moving})[0]["n"],
            0);
  // The settings row still exists, as the last line of this test shows, but the former owner now
  // gets nothing.
  EXPECT_EQ(restRows(sourceOwner, "store_settings", "store_id", moving), Json::array());
  // The target's plain members reach the store once they are given it.
  EXPECT_EQ(restRows(targetMember, "store_settings", "store_id", moving), Json::array());
  // The same read gave this member nothing just before, so the membership added here is what opens
  // the store's data.
  ASSERT_TRUE(QCoro::waitFor(targetRepo.addStoreMember(target, moving, targetMember.userId)).ok());
  EXPECT_EQ(restRows(targetMember, "store_settings", "store_id", moving).size(), 1u);
}

// Tries to change a store around the procedures, and then to accept an offer that the store's move
// has made stale.
TEST_F(StoreRepoBackend, AStoreChangesOnlyThroughItsProcedures) {
  Member owner = signIn("proc-owner");
  Member admin = signIn("proc-admin");
  Member targetOwner = signIn("proc-target");
  const QString source = storeRepoTestOrg("Procedures Org", {{&owner, "owner"}, {&admin, "admin"}});
  // The admin manages both sides, so the refusals below cannot be put down to a missing role in
  // either organisation.
  const QString target = storeRepoTestOrg("Receiving Org", {{&targetOwner, "owner"}, {&admin, "admin"}});
  const QString elsewhere = storeRepoTestOrg("Elsewhere Org", {});
  StoreRepo ownerRepo(*owner.client);
  const QString slug = uniqueSlug("guarded");
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.createStore(source, slug, "Guarded")).ok());
  const QString store = storeIdBySlug(slug);
  // Gives a column's present value as text. The column name is put in through %1 because SQL
  // parameters stand for values only; $1 is left alone by arg() and still binds the store's id.
  auto stored = [&](const char* column) {
    return harness().query(QStringLiteral("SELECT %1::text AS v FROM app_public.stores WHERE id = $1::uuid")
                               .arg(QLatin1String(column)),
                           {store})[0]["v"];
  };

  // A manager of both organisations patches the slug or the organisation directly: nothing changes.
  const struct {
    const char* column;
    std::string value;
  } patches[] = {{"slug", uniqueSlug("taken").toStdString()}, {"org_id", target.toStdString()}};
  for (const auto& patch : patches) {
    // Goes to the table through the REST client, as StoreRepo has no call that would patch these
    // columns.
    supabase::PostgrestQuery query = admin.client->from("stores");
    // select("id") asks for the changed rows back, so an update that reached none answers an empty
    // array instead of plain success.
    query.update(Json{{patch.column, patch.value}}).eq("id", store.toStdString()).select("id");
    auto answer = QCoro::waitFor(query.execute());
    // The backend may refuse with an error or match no row; both count. The error test comes first
    // so that the data is read only from a good answer.
    EXPECT_TRUE(!answer.ok() || answer->data.empty()) << patch.column;
  }
  // Whatever the patches answered, the stored values settle it: slug and organisation are as
  // createStore left them.
  EXPECT_EQ(stored("slug"), slug.toStdString());
  EXPECT_EQ(stored("org_id"), source.toStdString());

  // A transfer accepted after the store already left the offering organisation is refused.
  auto offered = QCoro::waitFor(ownerRepo.requestStoreTransfer(store, source, target, std::nullopt));
  ASSERT_TRUE(offered.ok()) << offered.error().toString().toStdString();
  // Moves the store behind the open offer, to an organisation that is neither the offering nor the
  // receiving one.
  harness().query("UPDATE app_public.stores SET org_id = $2::uuid WHERE id = $1::uuid", {store, elsewhere});
  StoreRepo targetRepo(*targetOwner.client);
  auto accepted = QCoro::waitFor(targetRepo.acceptStoreTransfer(*offered));
  ASSERT_FALSE(accepted.ok());
  // The wording is checked so that a refusal for some other reason does not pass for this one.
  EXPECT_TRUE(accepted.error().message.contains("no longer in the organization")) << accepted.error().message.toStdString();
  // The store stays where it was moved by hand; the refused acceptance pulled it neither to the
  // target nor back to the source.
  EXPECT_EQ(stored("org_id"), elsewhere.toStdString());
}

// The seller's gift cards and coupons issued at the store it sells stay the seller's: the
// buyer's people can neither read, change nor delete them, the seller's kept store finds
// the card with its balance, and a card valid only at the sold store holds the sale back
// while it has a balance. A store moved by hand past the procedure is refused the same.
TEST_F(StoreRepoBackend, AStoresCardsAndCouponsStayWithTheSeller) {
  Member seller = signIn("card-seller");
  Member clerk = signIn("card-clerk");
  Member buyer = signIn("card-buyer");
  // The clerk is a plain member, so what they can read depends on the stores they are given and
  // not on a managing role.
  const QString source = storeRepoTestOrg("Card Seller Org", {{&seller, "owner"}, {&clerk, "member"}});
  const QString target = storeRepoTestOrg("Card Buyer Org", {{&buyer, "owner"}});
  StoreRepo sellerRepo(*seller.client);
  StoreRepo buyerRepo(*buyer.client);
  const QString soldSlug = uniqueSlug("sold"), keptSlug = uniqueSlug("kept");
  ASSERT_TRUE(QCoro::waitFor(sellerRepo.createStore(source, soldSlug, "Sold")).ok());
  ASSERT_TRUE(QCoro::waitFor(sellerRepo.createStore(source, keptSlug, "Kept")).ok());
  const QString sold = storeIdBySlug(soldSlug), kept = storeIdBySlug(keptSlug);
  // The clerk joins only the store that is kept, so their reads at the end show what that store
  // finds after the sale.
  ASSERT_TRUE(QCoro::waitFor(sellerRepo.addStoreMember(source, kept, clerk.userId)).ok());
  // Takes the one row an insert returns and gives the named column as text. Any other answer, an
  // error object included, fails the test with its content printed and gives an empty text.
  auto one = [](const Json& rows, const char* column) {
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
    return rows.is_array() && rows.size() == 1 ? QString::fromStdString(rows[0].value(column, std::string()))
                                               : QString();
  };
  // Issued at the store to be sold but valid across the organisation, with a balance of 80 that
  // has to survive the sale.
  const QString card = one(harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, "
                                           "org_wide, balance, phone, email) VALUES ($1::uuid, $2::uuid, "
                                           "'GC-SELLER-1', true, 80, '+15550107777', 'holder@cards.example') "
                                           "RETURNING id::text",
                                           {source, sold}),
                           "id");
  // The history agrees with the card: activated with 80, from 0 to 80. It is the single entry the
  // clerk must find afterwards.
  harness().query("INSERT INTO app_public.giftcard_tx_tb (giftcard_id, org_id, store_id, tx_type, amount, "
                  "balance_before, balance_after) VALUES ($1::uuid, $2::uuid, $3::uuid, 'ACTIVATE', 80, 0, 80)",
                  {card, source, sold});
  const QString coupon = one(harness().query("INSERT INTO app_public.coupon_tb (org_id, store_id, code, org_wide, "
                                             "type, value) VALUES ($1::uuid, $2::uuid, 'SELLER10', true, 'AMOUNT', "
                                             "10) RETURNING id::text",
                                             {source, sold}),
                             "id");
  // A claim on the coupon with a phone number in it, so there is something personal that the buyer
  // must not be able to read.
  harness().query("INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone) "
                  "VALUES ($1::uuid, $2::uuid, $3::uuid, 'CLAIM-SELLER-1', '+15550107777')",
                  {source, coupon, sold});
  // A card valid only at the sold store, with money on it, holds the sale back.
  const QString bound = one(harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, "
                                            "balance) VALUES ($1::uuid, $2::uuid, 'GC-SELLER-2', 5) "
                                            "RETURNING id::text",
                                            {source, sold}),
                            "id");

  // Moved by hand, the store would leave the rows behind: refused.
  const Json byHand =
      harness().query("UPDATE app_public.stores SET org_id = $2::uuid WHERE id = $1::uuid", {sold, target});
  // The harness gives rows as an array and a failed statement as an object with "error", so this
  // tells a refusal from an update that merely returned no rows.
  EXPECT_TRUE(byHand.is_object() && byHand.contains("error")) << byHand.dump();

  // Offering the store is allowed while the card still has money on it; the balance is looked at
  // when the offer is accepted.
  auto offered = QCoro::waitFor(sellerRepo.requestStoreTransfer(sold, source, target, std::nullopt));
  ASSERT_TRUE(offered.ok()) << offered.error().toString().toStdString();
  auto held = QCoro::waitFor(buyerRepo.acceptStoreTransfer(*offered));
  ASSERT_FALSE(held.ok());
  // The message names the card that stands in the way, so the people involved know which one to
  // settle.
  EXPECT_TRUE(held.error().message.contains("GC-SELLER-2")) << held.error().message.toStdString();
  // With the balance at 0 the very same request goes through, so the earlier refusal did not use
  // it up.
  harness().query("UPDATE app_public.giftcard_tb SET balance = 0 WHERE id = $1::uuid", {bound});
  auto accepted = QCoro::waitFor(buyerRepo.acceptStoreTransfer(*offered));
  ASSERT_TRUE(accepted.ok()) << accepted.error().toString().toStdString();

  // Rows of the seller that still name the sold store (as an earlier transfer or a repair
  // by hand left them) are no more the buyer's than the rest.
  const QString stray = one(harness().query("INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, "
                                            "org_wide, balance) VALUES ($1::uuid, $2::uuid, 'GC-STRAY', true, 3) "
                                            "RETURNING id::text",
                                            {source, sold}),
                            "id");
  // Entered after the sale, with the seller's organisation and the sold store, like the stray card
  // above.
  const QString strayCoupon = one(harness().query("INSERT INTO app_public.coupon_tb (org_id, store_id, code, org_wide) "
                                                  "VALUES ($1::uuid, $2::uuid, 'STRAY5', true) RETURNING id::text",
                                                  {source, sold}),
                                  "id");

  // The buyer manages the sold store now, and reaches none of the seller's rows.
  for (const auto& [table, id] : {std::pair{"giftcard_tb", card}, std::pair{"giftcard_tb", bound},
                                  std::pair{"coupon_tb", coupon}, std::pair{"giftcard_tb", stray},
                                  std::pair{"coupon_tb", strayCoupon}}) {
    // Each row is known to exist, since its id came from the insert, so an empty array means that
    // the buyer is kept from it.
    EXPECT_EQ(restRows(buyer, table, "id", id), Json::array()) << table;
    supabase::PostgrestQuery change = buyer.client->from(QString::fromLatin1(table));
    // As with a read, a row out of the buyer's reach is simply not matched; select("id") makes
    // that visible as an empty answer.
    change.update(Json{{"active", false}}).eq("id", id.toStdString()).select("id");
    auto changed = QCoro::waitFor(change.execute());
    EXPECT_TRUE(!changed.ok() || changed->data.empty()) << table;
    supabase::PostgrestQuery remove = buyer.client->from(QString::fromLatin1(table));
    remove.delete_().eq("id", id.toStdString()).select("id");
    auto removed = QCoro::waitFor(remove.execute());
    EXPECT_TRUE(!removed.ok() || removed->data.empty()) << table;
  }
  // The history and the redemptions are looked up through their card and coupon, so access to
  // these linked tables is tested apart from the rows they belong to.
  EXPECT_EQ(restRows(buyer, "giftcard_tx_tb", "giftcard_id", card), Json::array());
  EXPECT_EQ(restRows(buyer, "coupon_redemption_tb", "coupon_id", coupon), Json::array());
  // Three rows that are both present and active: the delete took none of the cards, and the update
  // to active = false did not stick.
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.giftcard_tb "
                            "WHERE id IN ($1::uuid, $2::uuid, $3::uuid) AND active",
                            {card, bound, stray})[0]["n"],
            3);
  // Both coupons are still there after the buyer's attempts to delete them.
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.coupon_tb WHERE id IN ($1::uuid, $2::uuid)",
                            {coupon, strayCoupon})[0]["n"],
            2);

  // The seller's kept store finds the org-wide card with its balance and history, and the coupon.
  const Json found = restRows(clerk, "giftcard_tb", "id", card);
  ASSERT_EQ(found.size(), 1u) << found.dump();
  // The card was issued at the sold store and now names the kept one, so the sale moved it to a
  // store the seller still has. That is also what brings it within the clerk's reach.
  EXPECT_EQ(found[0]["store_id"], kept.toStdString());
  EXPECT_EQ(found[0]["balance"], 80);
  // The activation entry followed the card, so its history can still be read beside the balance.
  EXPECT_EQ(restRows(clerk, "giftcard_tx_tb", "giftcard_id", card).size(), 1u);
  EXPECT_EQ(restRows(clerk, "coupon_tb", "id", coupon).size(), 1u);
  // The table read above needs the card's id; this procedure takes its number, the organisation
  // and a store, and is called for the kept store.
  auto balance = QCoro::waitFor(clerk.client
                                    ->rpc("giftcard_check_balance", Json{{"p_org_id", source.toStdString()},
                                                                         {"p_store_id", kept.toStdString()},
                                                                         {"p_card_number", "GC-SELLER-1"}})
                                    .execute());
  ASSERT_TRUE(balance.ok()) << balance.error().toString().toStdString();
  ASSERT_TRUE(balance->data.is_array() && balance->data.size() == 1) << balance->data.dump();
  EXPECT_EQ(balance->data[0]["found"], true);
  EXPECT_EQ(balance->data[0]["balance"], 80);
  // The card valid only at the store sold, now empty, is the seller's managers', valid nowhere.
  const Json retired = restRows(seller, "giftcard_tb", "id", bound);
  // Read as the seller's owner, a manager, because the card no longer belongs to a store whose
  // members could find it.
  ASSERT_EQ(retired.size(), 1u) << retired.dump();
  // A card bound to one store is not moved to another one: its store becomes null, unlike the
  // organisation-wide card above.
  EXPECT_TRUE(retired[0]["store_id"].is_null());
}

// First fills the other organisation with a row for each relation read below, then looks at all of
// them as an outsider. Without those rows an empty answer would prove nothing.
TEST_F(StoreRepoBackend, NothingCrossesOrganisations) {
  Member ours = signIn("ours");
  Member theirs = signIn("theirs");
  const QString ourOrg = storeRepoTestOrg("Our Org", {{&ours, "owner"}});
  const QString theirOrg = storeRepoTestOrg("Their Org", {{&theirs, "owner"}});
  StoreRepo theirRepo(*theirs.client);
  const QString slug = uniqueSlug("theirs");
  ASSERT_TRUE(QCoro::waitFor(theirRepo.createStore(theirOrg, slug, "Theirs")).ok());
  const QString theirStore = storeIdBySlug(slug);
  // The owner is added to the store by hand because creating a store makes no membership row, and
  // the store_members reads need one to hide.
  ASSERT_TRUE(QCoro::waitFor(theirRepo.addStoreMember(theirOrg, theirStore, theirs.userId)).ok());
  const QString thirdOrg = storeRepoTestOrg("Third Org", {});
  // Gives store_transfers its row. The request goes to a third organisation, so neither end of it
  // is the outsider's.
  ASSERT_TRUE(QCoro::waitFor(theirRepo.requestStoreTransfer(theirStore, theirOrg, thirdOrg, std::nullopt)).ok());
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier) VALUES ($1::uuid, 'x@example.com')",
                  {theirOrg});

  StoreRepo ourRepo(*ours.client);
  // These lists come back good and empty: an organisation the user does not belong to looks like
  // one without content, not like an error.
  EXPECT_TRUE(QCoro::waitFor(ourRepo.fetchStores(theirOrg))->empty());
  EXPECT_TRUE(QCoro::waitFor(ourRepo.fetchStoreMembers(theirStore))->empty());
  EXPECT_TRUE(QCoro::waitFor(ourRepo.fetchOrgMembers(theirOrg))->empty());
  EXPECT_TRUE(QCoro::waitFor(ourRepo.fetchOutgoingTransfers(theirOrg))->empty());
  // Asks for the receiving side, since that is where this request would be listed as incoming.
  EXPECT_TRUE(QCoro::waitFor(ourRepo.fetchIncomingTransfers(thirdOrg))->empty());
  // One direct read: the relation, the column to filter by and the value that is known to match a
  // row.
  struct Read {
    const char* table;
    const char* column;
    QString value;
  };
  // Names the tables as well as the views over them, because a view that filters its rows says
  // nothing about the table behind it.
  for (const Read& r : std::vector<Read>{{"stores", "id", theirStore},
                                         {"my_stores", "org_id", theirOrg},
                                         {"store_members", "store_id", theirStore},
                                         {"store_members_v", "store_id", theirStore},
                                         {"org_members", "org_id", theirOrg},
                                         {"org_members_v", "org_id", theirOrg},
                                         {"org_invites", "org_id", theirOrg},
                                         {"store_transfers", "store_id", theirStore},
                                         {"organizations", "id", theirOrg}})
    EXPECT_EQ(restRows(ours, r.table, r.column, r.value), Json::array()) << r.table;
  EXPECT_FALSE(QCoro::waitFor(ourRepo.renameStore(theirOrg, theirStore, "Mine")).ok());
  // Here the caller does manage the organisation they name, so the refusal has to come from the
  // store not belonging to it. The rename above names the other organisation instead.
  EXPECT_FALSE(QCoro::waitFor(ourRepo.deleteStore(ourOrg, theirStore)).ok());
}

}  // namespace
}  // namespace kestrio
