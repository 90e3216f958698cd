// The demo store's seed on a throwaway cluster: it loads, loads again without changes,
// keeps what a user edited until a reset, and a station reads every document of it
// through the program's own sync and readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRectF>
#include <QUuid>
#include <set>

#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/setting_envelope.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/settings_test_support.h"
#include "backend/gateway/seed.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// One backend serves all the tests here, so they keep apart by using a store of their own.
BackendHarness& harness() { return BackendHarness::shared(); }

const QString kSeedDir = QStringLiteral(KESTRIO_TEST_SEED_DIR);

// Takes the sync service's handler and never calls it, so a station in these tests pulls only when
// the test asks for it.
class NoEvents final : public SettingsEventSource {
 public:
  int addSettingsHandler(Handler) override { return 1; }
  void removeSettingsHandler(int) override {}
};

// "<label>: <name> <pin>, <name> <pin>" lines of the seed's PIN sheet, name -> pin.
std::map<std::string, std::string> pinSheet(const QString& label) {
  // Gives an empty map when the sheet cannot be opened or has no line with the label.
  QFile file(kSeedDir + "/pins.txt");
  std::map<std::string, std::string> pins;
  if (!file.open(QIODevice::ReadOnly)) return pins;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (!line.startsWith(label + ": ")) continue;
    // The label's length plus 2 skips the colon and the blank after it.
    for (const QString& part : line.mid(label.size() + 2).split(", ")) {
      // Split at the last blank, since a name may hold blanks itself: in "Counter 1 <pin>" the
      // name is "Counter 1". Trimming the rest drops a carriage return at the end of the line.
      const qsizetype blank = part.lastIndexOf(' ');
      pins[part.left(blank).toStdString()] = part.mid(blank + 1).trimmed().toStdString();
    }
  }
  return pins;
}

// A document's key is its file name without the suffix, so menu.json is "menu". Tests compare with
// this set, and a new seed file is then covered without being listed here.
std::set<std::string> seedKeys() {
  std::set<std::string> keys;
  for (const QFileInfo& info : QDir(kSeedDir).entryInfoList({"*.json"}, QDir::Files))
    keys.insert(info.completeBaseName().toStdString());
  return keys;
}

class DemoSeedBackendTest : public ::testing::Test {
 protected:
  // Builds a new user, organization and store for each test, in that order because each row refers
  // to the ones before it.
  void SetUp() override {
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    // The backend is shared, so the random part keeps the address from colliding with that of
    // another test.
    email_ = "seed-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
    const QString user = harness().createUser(email_);
    const Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Seed Org') RETURNING id::text");
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    // The membership ties the user to the store's organization; the last test signs in as this
    // user to pull the documents.
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')", {orgId, user});
    const Json store =
        harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Demo Store') RETURNING id::text", {orgId});
    storeId_ = QString::fromStdString(store[0]["id"].get<std::string>());
  }

  // Loads the real seed folder into this test's store. Without reset it stands for an ordinary
  // start, with reset for restoring the demo.
  gateway::SeedResult seed(bool reset = false) {
    return gateway::seedDocuments(harness().dbUrl().toStdString(), kSeedDir, storeId_.toStdString(), reset);
  }
  // id -> (cloud_rev, payload) of every row of the store.
  std::map<std::string, Json> rows() {
    // Whole rows are kept, revision included, so comparing two of these maps also notices a row
    // rewritten with the same content.
    std::map<std::string, Json> out;
    for (const Json& row : harness().query(
             "SELECT id, cloud_rev, payload FROM app_public.store_settings WHERE store_id = $1", {storeId_}))
      out[row["id"].get<std::string>()] = row;
    return out;
  }

  QString email_;
  QString storeId_;
};

TEST_F(DemoSeedBackendTest, LoadsOnceKeepsUserEditsAndResetRestores) {
  const std::set<std::string> keys = seedKeys();
  // Guards against a wrong folder: with no files at all, the comparisons of counts below would
  // hold trivially.
  ASSERT_GE(keys.size(), 20u);
  EXPECT_TRUE(keys.count("payment") && keys.count("pax")) << "the counter takes cards on the simulated terminal";

  const gateway::SeedResult first = seed();
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.written, int(keys.size()));
  const std::map<std::string, Json> loaded = rows();
  ASSERT_EQ(loaded.size(), keys.size());
  for (const auto& [key, row] : loaded) {
    EXPECT_EQ(row["cloud_rev"], 1) << key;
    // The loader wraps each file in an envelope: the store's id sits at the top of the payload,
    // the document's key at data.id and the file's own values at data.data. That is why the edit
    // below addresses {data,data,tax}.
    EXPECT_EQ(row["payload"]["store_id"], storeId_.toStdString()) << key;
    EXPECT_EQ(row["payload"]["data"]["id"], key);
  }

  const gateway::SeedResult again = seed();
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.written, 0);
  EXPECT_EQ(again.unchanged, int(keys.size()));
  // Equal maps mean equal revisions too, so the stations have nothing to pull after a mere
  // restart.
  EXPECT_EQ(rows(), loaded) << "a second load changes nothing";

  // A user's edit survives the next start, and a reset brings back only what differs.
  harness().query(
      "UPDATE app_public.store_settings SET payload = jsonb_set(payload, '{data,data,tax}', '\"0.07\"') "
      "WHERE store_id = $1 AND id = 'fees'",
      {storeId_});
  // The fees row now differs from its file, and a load without reset has to leave it that way.
  ASSERT_TRUE(seed().ok);
  EXPECT_EQ(rows()["fees"]["payload"]["data"]["data"]["tax"], "0.07");

  const gateway::SeedResult reset = seed(true);
  ASSERT_TRUE(reset.ok) << reset.error;
  // Only the edited document is written back; all the others still equal their files.
  EXPECT_EQ(reset.written, 1);
  const std::map<std::string, Json> restored = rows();
  EXPECT_EQ(restored.at("fees")["payload"]["data"]["data"], loaded.at("fees")["payload"]["data"]["data"]);
  // Loaded as 1, raised to 2 by the user's edit and to 3 by the reset. It must not return to 1,
  // because a station holding 2 would then take the restored document for an old one.
  EXPECT_EQ(restored.at("fees")["cloud_rev"], 3) << "a new revision, so stations pull it";
  // The untouched menu keeps its first revision, so a reset costs no needless pulls.
  EXPECT_EQ(restored.at("menu")["cloud_rev"], 1);
}

// The guest pages read one published record, which the same load builds next to the settings
// documents.
TEST_F(DemoSeedBackendTest, PublishesTheDemoStoresRecordForTheGuestPages) {
  ASSERT_TRUE(seed().ok);
  const Json published = harness().query(
      "SELECT app_public.get_online_settings($1) AS r", {storeId_});
  ASSERT_EQ(published.size(), 1u) << published.dump();
  const Json& record = published[0]["r"];
  EXPECT_EQ(record["settings"]["store_name"], "Demo Store");
  EXPECT_EQ(record["settings"]["scan_order_open"], true);
  EXPECT_TRUE(record["menu"]["data"]["menu"].contains("POS")) << "the menu document as the stations have it";
  EXPECT_TRUE(record["order_template"]["data"].is_object());

  // A later load keeps an edited record; a reset restores it.
  harness().query("UPDATE app_public.online_settings SET settings = '{}' WHERE store_id = $1", {storeId_});
  ASSERT_TRUE(seed().ok);
  // The emptied settings are still there after a plain load, so the record follows the same rule
  // as the documents.
  EXPECT_EQ(harness().query("SELECT settings FROM app_public.online_settings WHERE store_id = $1", {storeId_})[0]
                ["settings"],
            Json::object());
  ASSERT_TRUE(seed(true).ok);
  EXPECT_EQ(harness().query("SELECT settings->>'store_name' AS n FROM app_public.online_settings WHERE store_id = $1",
                            {storeId_})[0]["n"],
            "Demo Store");
}

// Reads the record under the key "demo" as a visitor would, then tries to order from it.
TEST_F(DemoSeedBackendTest, TheDemoKeyIsABrowseOnlyCopyOfTheStoresRecord) {
  ASSERT_TRUE(seed().ok);
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  supabase::SupabaseClient guest(options);
  // Only the anonymous key is in use at this point: the client has no signed-in user until the
  // code is verified further down.
  QCoro::waitFor(guest.auth().initialize());
  // Runs one database function by name and blocks until it has answered.
  auto call = [&guest](const char* function, Json args) {
    auto query = guest.rpc(QString::fromLatin1(function), std::move(args));
    return QCoro::waitFor(query.execute());
  };

  // Anyone reads it, as the landing page's "Try Demo" does.
  const auto read = call("get_online_settings", Json{{"p_store_id", "demo"}});
  ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
  const Json record = read->data;
  EXPECT_EQ(record["store_id"], "demo");
  EXPECT_EQ(record["settings"]["store_name"], "Demo Store");
  EXPECT_EQ(record["settings"]["store_addr1"], "1 Market Street");
  EXPECT_EQ(record["settings"]["store_hours"]["monday"]["enabled"], true) << "the store's hours are published";
  // Fetched past the client by the store's real id. Settings and menu must match it, while the
  // store_id of the demo record stays "demo".
  const Json own = harness().query("SELECT app_public.get_online_settings($1) AS r", {storeId_})[0]["r"];
  EXPECT_EQ(record["settings"], own["settings"]);
  EXPECT_EQ(record["menu"], own["menu"]);

  // It names no store: no order is taken for it, signed in or not.
  const Json order{{"p_uuid", QUuid::createUuid().toString(QUuid::Id128).toStdString()},
                   {"p_store_id", "demo"},
                   {"p_table_id", ""},
                   {"p_status", "submitted"},
                   {"p_data", {{"data", {{"order", Json::object()}, {"details", Json::array()}}}}},
                   {"p_customer_phone", ""},
                   {"p_customer_name", ""},
                   {"p_submitted_at", "2026-12-18 10:00:00"}};
  const auto anonymous = call("submit_online_order", order);
  ASSERT_FALSE(anonymous.ok());
  // The message is checked as well, since a misspelt parameter would also fail the call.
  EXPECT_TRUE(anonymous.error().message.contains("does not take guest orders")) << anonymous.error().toString().toStdString();
  const QString guestEmail = "seed-guest-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
  // The sign-in request makes the backend issue a code, which the harness then looks up for this
  // address, so the two steps cannot be swapped.
  ASSERT_TRUE(QCoro::waitFor(guest.auth().signInWithOtpEmail(guestEmail)).ok());
  ASSERT_TRUE(QCoro::waitFor(guest.auth().verifyOtp("email", guestEmail, harness().latestCode(guestEmail))).ok());
  const auto signedIn = call("submit_online_order", order);
  ASSERT_FALSE(signedIn.ok());
  EXPECT_TRUE(signedIn.error().message.contains("does not take guest orders")) << signedIn.error().toString().toStdString();
  // Looks in the table itself, once for both attempts: neither refusal may leave a row behind.
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.online_order_tb WHERE uuid = $1",
                            {QString::fromStdString(order["p_uuid"].get<std::string>())})[0]["n"],
            0);
}

// One good file and one bad file: the load has to be all or nothing.
TEST_F(DemoSeedBackendTest, ABrokenFileWritesNothing) {
  QTemporaryDir dir;
  QFile good(dir.filePath("workflow.json"));
  // Closing writes out the buffered text, which must be in the file before the loader opens it by
  // its path.
  ASSERT_TRUE(good.open(QIODevice::WriteOnly));
  good.write(R"({"data": {"no_auth": false}})");
  good.close();
  QFile bad(dir.filePath("zz.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Valid JSON, but data is an array where a document needs an object, so the file fails on its
  // shape and not on its syntax.
  bad.write(R"({"data": [1, 2]})");
  bad.close();
  const gateway::SeedResult result =
      gateway::seedDocuments(harness().dbUrl().toStdString(), dir.path(), storeId_.toStdString(), false);
  EXPECT_FALSE(result.ok);
  // The error has to name the file, as a folder holds many.
  EXPECT_NE(result.error.find("zz.json"), std::string::npos) << result.error;
  // The good workflow.json must not have been stored either.
  EXPECT_TRUE(rows().empty());
}

TEST_F(DemoSeedBackendTest, AStationReadsEveryDocumentThroughTheProgramsReaders) {
  ASSERT_TRUE(seed().ok);
  for (const auto& [key, row] : rows()) {
    // Parses every stored payload with the reader the stations use, ahead of any sync, so a
    // malformed envelope is reported under its key.
    const auto envelope = SettingEnvelope::fromJson(row["payload"]);
    EXPECT_TRUE(envelope.ok()) << key << ": " << envelope.message();
  }

  // A new station of the store: the first-run defaults, then the stale check pulls the seed.
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  supabase::SupabaseClient client(options);
  QCoro::waitFor(client.auth().initialize());
  // Signs in as the owner made in SetUp, so the pull runs with a real member's rights.
  ASSERT_TRUE(QCoro::waitFor(client.auth().signInWithOtpEmail(email_)).ok());
  ASSERT_TRUE(QCoro::waitFor(client.auth().verifyOtp("email", email_, harness().latestCode(email_))).ok());
  TempStore store;
  SettingsDocuments docs(store.box("store_" + storeId_));
  // The local documents must exist before the check, which compares their revisions with those of
  // the store.
  ASSERT_TRUE(awaitTask(docs.load(SettingsDocuments::demoSeed())).ok());
  NoEvents events;
  auto sync = SettingsSyncService::create(&events, storeId_, docs, &client);
  docs.setSyncService(sync.get());
  const auto pulled = awaitTask(sync->checkAndPullStale());
  for (const std::string& key : seedKeys()) {
    // A key missing from the result counts as an error, so a document that was never pulled fails
    // here by name instead of throwing.
    EXPECT_EQ(pulled.count(key) ? pulled.at(key) : SyncStatus::error, SyncStatus::clean) << key;
    // Revision 1 is that of the stored row, which shows that the document came from the store and
    // is not the local default.
    EXPECT_EQ(docs.session(key)->cloudRev(), 1) << key;
  }

  // Staff and stations: every PIN of the sheet finds its own employee, hashed under the salt.
  UsersSettingsSession& users = docs.users();
  EXPECT_EQ(users.station_ids(), (std::vector<std::string>{"Counter 1", "Kitchen"}));
  const auto staff = pinSheet("Demo PINs");
  ASSERT_EQ(staff.size(), 3u);
  std::set<std::string> groups;
  for (const auto& [id, pin] : staff) {
    // The lookup takes the PIN as typed, so it succeeds only if the stored hash and the synced
    // salt belong together.
    EXPECT_EQ(users.findEntryByCode(pin, "EMPLOYEE"), std::optional<std::string>(id)) << id;
    EXPECT_FALSE(users.getUser(id)["code"].get<std::string>().find(pin) != std::string::npos) << "stored hashed";
    const Json memberOf = users.getGroupsForUser(id);
    ASSERT_EQ(memberOf.size(), 1u) << id;
    groups.insert(memberOf[0]["id"].get<std::string>());
  }
  // Each employee is in exactly one group, so three distinct groups mean that no two share one.
  EXPECT_EQ(groups.size(), 3u) << "each one in a group of their own";
  EXPECT_TRUE(users.isAdmin("owner"));
  EXPECT_FALSE(users.isAdmin("server"));
  for (const auto& [station, code] : pinSheet("Station passcodes")) EXPECT_TRUE(users.codeMatches(station, code)) << station;
  EXPECT_TRUE(users.isStationCashDrawerEnabled("Counter 1"));
  EXPECT_TRUE(docs.payment().isPaxEnabled("Counter 1"));
  EXPECT_FALSE(docs.payment().isPaxEnabled("Kitchen"));
  // The terminal's port is text in its document, while the printers' ports below are numbers.
  EXPECT_EQ(docs.pax().curr({"data", "Counter 1", "port"}), "10009");
  EXPECT_EQ(docs.store().curr({"data", "first_open_station"}), "Counter 1");
  EXPECT_FALSE(docs.store().get_store_init_page().empty());

  // Printers: the receipt and kitchen printers on loopback.
  const Json receipt = docs.printers().receiptPrinterForStation("Counter 1");
  ASSERT_TRUE(receipt.is_object());
  EXPECT_EQ(receipt["ip"], "127.0.0.1");
  EXPECT_EQ(receipt["port"], 9100);
  const Json kitchen = docs.printers().lookupKitchenPrinter("Kitchen");
  ASSERT_TRUE(kitchen.is_object());
  EXPECT_EQ(kitchen["port"], 9101);
  EXPECT_EQ(kitchen["entry"]["enable"], true);
  const auto kdsStations = docs.kds().kds_station_dropdown_items();
  ASSERT_EQ(kdsStations.size(), 1u);
  EXPECT_EQ(kdsStations[0].value, "Kitchen");

  // Menu: every node the tree lists exists, with a price in cents and routes that resolve.
  MenuSession& menu = docs.menu();
  // Walks group, category, item, modifier group and modifier. Each id a level lists must resolve
  // to a node of the right kind, and the counters keep an empty tree from passing.
  int categories = 0, items = 0, liquor = 0, withModifiers = 0;
  for (const std::string& group : menu.groupIds("menu")) {
    ASSERT_TRUE(menu.node("menu", group).is_object()) << group;
    for (const std::string& cat : menu.catIds(group)) {
      const Json category = menu.node("menu", cat);
      ASSERT_EQ(category.value("kind", ""), "CATEGORY") << cat;
      ++categories;
      // Adds 1 for a category with the flag set and 0 otherwise.
      liquor += category.value("liquor", false);
      // A category may name several kitchen printers, and each name has to lead to a configured
      // one.
      for (const Json& printer : category["printer"]["kitchen"])
        EXPECT_TRUE(docs.printers().lookupKitchenPrinter(printer.get<std::string>()).is_object()) << cat;
      for (const std::string& id : menu.subsOf("menu", cat)) {
        const Json item = menu.node("menu", id);
        ASSERT_EQ(item.value("kind", ""), "ITEM") << id;
        ++items;
        const std::string price = item["prices"]["unit_price"]["price"].get<std::string>();
        EXPECT_EQ(price.size() - price.find('.'), 3u) << id << " " << price;
        if (!item.contains("modifier")) continue;
        ++withModifiers;
        // Gathered over all the modifier groups of the item: one group may supply the required
        // choice and another the choice of up to three.
        bool required = false, upToThree = false, priced = false;
        for (const Json& groupId : item["modifier"]["popup"]["data"]) {
          const Json modGroup = menu.node("modifier", groupId.get<std::string>());
          ASSERT_EQ(modGroup.value("kind", ""), "GROUP") << groupId;
          // Choosing one with a minimum of 1 cannot be skipped by the guest, which makes the group
          // a required one.
          required = required || (modGroup.value("choose_one", false) && modGroup.value("min", 0) == 1);
          // The default of true means that a group without the key does not count as multiple
          // choice.
          upToThree = upToThree || (!modGroup.value("choose_one", true) && modGroup.value("max", 0) == 3);
          for (const std::string& modId : menu.subsOf("modifier", groupId.get<std::string>())) {
            const Json mod = menu.node("modifier", modId);
            ASSERT_TRUE(mod.is_object()) << modId;
            // One modifier with a price above zero is enough. Prices are text, so they are parsed
            // before comparing.
            priced = priced || std::stod(mod["prices"]["unit_price"]["price"].get<std::string>()) > 0;
          }
        }
        EXPECT_TRUE(required && upToThree && priced) << id;
      }
    }
  }
  // These figures describe the seed files as they are, so adding a group, a category or an item
  // with modifiers means changing them here as well.
  EXPECT_EQ(menu.groupIds("menu").size(), 3u);
  EXPECT_EQ(categories, 8);
  EXPECT_GE(items, 38);
  EXPECT_GE(liquor, 1);
  EXPECT_EQ(withModifiers, 1);

  // Floor, fees and workflow.
  const auto tables = docs.house().table_ids();
  EXPECT_GE(tables.size(), 8u);
  // Every table has to belong to a room.
  for (const std::string& table : tables) EXPECT_TRUE(docs.house().getRoomIdForTable(table)) << table;
  // Dine In asks for the table, and the rooms of the floor and the tables of each room
  // have places of their own on the plan (fractions of it).
  EXPECT_EQ(docs.workflow().curr({"data", "use_table"}), true);
  const Json house = docs.house().curr({"data"});
  // "POS" is the root, whose subs are the rooms, and each room's subs are its tables. One loop can
  // thus check the rooms on the floor and the tables in each room alike.
  std::vector<std::string> floors = {"POS"};
  for (const Json& room : house["POS"]["subs"]) floors.push_back(room.get<std::string>());
  for (const std::string& floor : floors) {
    // Starts empty for each floor, so tables in different rooms may have the same coordinates.
    std::vector<std::pair<std::string, QRectF>> placed;
    for (const Json& id : house[floor]["subs"]) {
      const Json& node = house[id.get<std::string>()];
      ASSERT_TRUE(node["x"].is_number() && node["y"].is_number() && node["w"].is_number() && node["h"].is_number())
          << id;
      const QRectF place(node["x"].get<double>(), node["y"].get<double>(), node["w"].get<double>(),
                         node["h"].get<double>());
      // The plan runs from 0 to 1 both ways, and a place may reach its edge. Emptiness is tested
      // as well because an empty rectangle intersects nothing and would slip through the overlap
      // check.
      EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(place) && !place.isEmpty()) << id;
      // Touching edges do not count as an overlap: places spanning 0 to 0.5 and 0.5 to 1 pass side
      // by side.
      for (const auto& [other, taken] : placed) EXPECT_FALSE(place.intersects(taken)) << id << " covers " << other;
      placed.emplace_back(id.get<std::string>(), place);
    }
  }
  const Json fees = docs.fees().curr({"data"});
  // The tax rates are stored as text and must parse to something above zero, unlike auto_grat,
  // which is a number.
  EXPECT_GT(std::stod(fees["tax"].get<std::string>()), 0);
  EXPECT_GT(std::stod(fees["liquor_tax"].get<std::string>()), 0);
  EXPECT_EQ(fees["enable_cd"], false);
  EXPECT_FALSE(fees["delivery_fee"].empty());
  EXPECT_GT(fees["auto_grat"].get<double>(), 0) << "the service fee of large parties";
  // Either value will do; the seed only has to state it as a real boolean.
  EXPECT_TRUE(docs.workflow().curr({"data", "no_auth"}).is_boolean());
}

}  // namespace
}  // namespace kestrio
