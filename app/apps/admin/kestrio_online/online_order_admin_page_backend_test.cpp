// The channel switches over the real gateway, and the staff's writes into the published
// record: who may write, what a publish keeps, and what a guest reads back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Key order aside: the comparisons are of content.
nlohmann::json onlineRecordSorted(const Json& value) { return nlohmann::json::parse(value.dump()); }

using events_test::harness;

// Holds two signed-in users: member, who belongs to the store under test, and outsider, who
// belongs only to another one. Tests drive the page built by open(), or go to the backend directly
// through call(), and then compare the result with record(), which reads the database row without
// passing through the page.
class OnlineRecord : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("online-rec"));
    storeId = events_test::createStore({member.get()});
    // The outsider is given a store too, whose id is dropped. A refusal on storeId therefore comes
    // from not belonging to that store, not from being a user without any store.
    outsider = std::make_unique<events_test::Member>(events_test::signIn("online-out"));
    (void)events_test::createStore({outsider.get()});
  }

  // The procedure's error text, empty when it succeeded.
  QString call(supabase::SupabaseClient& client, const char* function, Json args) {
    // Turning the reply into text lets a test compare with "" and have the backend's error printed
    // when the comparison fails. A refusal test checks that the text is not empty.
    auto reply = awaitTask(client.rpc(QString::fromLatin1(function), std::move(args)).execute());
    return reply.ok() ? QString() : reply.error().toString();
  }
  // Returns a null Json when the store has no row, which is how tests prove that nothing was
  // written. The fields s, m and t tell whether the settings, menu and order template have a sync
  // stamp, not when it was set.
  Json record() {
    const Json rows = harness().query(
        "SELECT settings, menu, order_template, settings_last_synced_at IS NOT NULL AS s, "
        "menu_last_synced_at IS NOT NULL AS m, order_template_last_synced_at IS NOT NULL AS t "
        "FROM app_public.online_settings WHERE store_id = $1",
        {storeId});
    return rows.empty() ? Json() : rows.at(0);
  }
  // Reads the settings as an anonymous guest: a fresh client with the anon key and an empty
  // in-memory session, so no member's sign-in reaches the call. A failed read marks the test
  // failed and gives a null Json.
  Json guestRead() {
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    supabase::SupabaseClient guest(options);
    auto reply = awaitTask(guest.rpc("get_online_settings", Json{{"p_store_id", storeId.toStdString()}}).execute());
    EXPECT_TRUE(reply.ok()) << reply.error().toString().toStdString();
    return reply.ok() ? reply->data : Json();
  }

  OnlineOrderAdminPage& open(supabase::SupabaseClient& client) {
    // One page lives at a time, so a test may call open() repeatedly, with another client or after
    // changing the row. On the first call page is null and the delete does nothing.
    delete page;
    OnlineOrderAdminPageDeps deps;
    deps.page = f.deps(f.context->documents().scanAndOrderAdmin());
    deps.client = &client;
    deps.storeId = storeId;
    // The lambda reads answer when the page asks, not when the page is built, so a test can change
    // the reply between two clicks on the same page.
    deps.confirm = [this](QWidget*, const QString&, const QString&, const QString&) { return answer; };
    page = new OnlineOrderAdminPage(std::move(deps));
    f.host(page, QSize(1000, 700));
    // Returns once the channel read has ended, whether it succeeded or failed. Callers can then
    // look at the switches or the last message without waiting themselves.
    waitUntil([&] { return !page->loadingToggles(); });
    return *page;
  }
  // Polls up to 500 times with a 10 ms wait, about five seconds, and runs the event loop in
  // between so that replies can arrive. On a timeout the assertion fails the test but returns only
  // from this helper, so the caller's next lines still run.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    // The condition is evaluated once more after the loop, so it must be a plain check that can be
    // repeated without changing anything.
    ASSERT_TRUE(done());
  }

  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  std::unique_ptr<events_test::Member> outsider;
  QString storeId;
  OnlineOrderAdminPage* page = nullptr;
  // The reply given to the page's confirmation: true goes on with the switch or the new link,
  // false cancels it.
  bool answer = true;
};

TEST_F(OnlineRecord, TheChannelsReadOpenUnlessTheRecordSaysFalse) {
  struct Case {
    const char* name;
    const char* settings;  // null: no record
    bool online;
    bool scan;
  };
  // Only a JSON false closes a channel. A missing row, a missing key, null and the string "no" all
  // read as open; in the third case online_open is null and scan_order_open is "no", and both
  // switches stay on.
  const Case cases[] = {
      {"no record", nullptr, true, true},
      {"neither key", R"({"store_name":"X"})", true, true},
      {"null", R"({"online_open":null,"scan_order_open":"no"})", true, true},
      {"false", R"({"online_open":false,"scan_order_open":true})", false, true},
      {"both false", R"({"online_open":false,"scan_order_open":false})", false, false},
  };
  for (const Case& c : cases) {
    // The row of the previous case has to go first: the insert below is a plain one for the same
    // store, and the "no record" case needs the row to be absent.
    harness().query("DELETE FROM app_public.online_settings WHERE store_id = $1", {storeId});
    if (c.settings)
      harness().query("INSERT INTO app_public.online_settings (store_id, settings) VALUES ($1, $2::jsonb)",
                      {storeId, QString::fromUtf8(c.settings)});
    // A new page is built for each case, so that its start-up read meets the row just prepared.
    open(*member->client);
    EXPECT_EQ(page->onlineOpen(), c.online) << c.name;
    EXPECT_EQ(page->scanOrderOpen(), c.scan) << c.name;
    EXPECT_EQ(page->onlineSwitch()->isChecked(), c.online) << c.name;
  }
}

// A channel read that fails leaves the switches at their start; the page says it could
// not read them, so an open switch is not taken for the store's state.
TEST_F(OnlineRecord, AFailedChannelReadIsTold) {
  // Taking the right away from signed-in users makes the read fail in the database while the
  // member's session stays valid.
  harness().query("REVOKE EXECUTE ON FUNCTION app_public.get_online_settings(text) FROM authenticated");
  struct Regrant {
    // The grant lives in the database, beyond this test's objects. Giving it back in a destructor
    // restores it on every way out of the test, so later tests can read the channels again.
    ~Regrant() { harness().query("GRANT EXECUTE ON FUNCTION app_public.get_online_settings(text) TO authenticated"); }
  } regrant;
  open(*member->client);
  EXPECT_TRUE(page->lastSnack().startsWith("Failed to fetch online toggles: ")) << page->lastSnack().toStdString();
}

TEST_F(OnlineRecord, AConfirmedSwitchPatchesOneKeyAndAFailedOneGoesBack) {
  open(*member->client);
  answer = false;
  page->scanSwitch()->click();
  // That no call is made cannot be waited for as a condition, so the test gives a wrongly sent
  // request a fixed 200 ms to reach the database before looking at the row.
  QTest::qWait(200);
  EXPECT_TRUE(record().is_null()) << "a cancelled switch calls nothing";
  EXPECT_TRUE(page->scanOrderOpen());
  answer = true;
  page->scanSwitch()->click();
  // The row can appear before the page has handled the reply, so the test waits for the database
  // first and then lets the page settle before it reads the switch.
  waitUntil([&] { return !record().is_null(); });
  settleAdminPage();
  EXPECT_FALSE(page->scanOrderOpen());
  EXPECT_FALSE(page->scanSwitch()->isChecked());
  // The new row holds just the key that was switched. The online channel shows open on the page,
  // yet online_open is not written along with it.
  EXPECT_EQ(onlineRecordSorted(record()["settings"]), onlineRecordSorted(Json{{"scan_order_open", false}})) << "the row is made by the first write";
  EXPECT_TRUE(page->lastSnack().isEmpty()) << "success is silent";

  // The outsider's page is opened over the member's storeId, with answer still true, so the click
  // passes the confirmation and it is the backend that refuses it.
  open(*outsider->client);
  ASSERT_TRUE(page->onlineOpen()) << "an outsider reads the guests' view";
  page->onlineSwitch()->click();
  // A refused write leaves no trace in the row, so the error message is the sign that the attempt
  // has ended. The switch and the record are compared after it.
  waitUntil([&] { return page->lastSnack().startsWith("Failed to update: "); });
  EXPECT_TRUE(page->onlineOpen());
  EXPECT_TRUE(page->onlineSwitch()->isChecked()) << "put back";
  EXPECT_TRUE(page->lastSnackColour().has_value());
  EXPECT_EQ(onlineRecordSorted(record()["settings"]), onlineRecordSorted(Json{{"scan_order_open", false}})) << "nothing written";
}

TEST_F(OnlineRecord, OnlyMembersWriteAndPatchesTakeOneChannelKey) {
  const std::string store = storeId.toStdString();
  const Json object{{"a", 1}};
  struct Case {
    const char* function;
    const char* argument;
  };
  const Case writes[] = {{"update_online_settings", "p_settings"},
                         {"update_online_order_template", "p_order_template"},
                         {"update_online_menu", "p_menu"},
                         {"patch_online_settings", "p_patch"}};
  for (const Case& c : writes) {
    // The patch function takes channel keys alone, so {"a": 1} would be refused for its content.
    // Sending it a valid patch leaves membership as the reason for the outsider's refusal.
    const Json value = std::string(c.function) == "patch_online_settings" ? Json{{"online_open", true}} : object;
    EXPECT_FALSE(call(*outsider->client, c.function, Json{{"p_store_id", store}, {c.argument, value}}).isEmpty())
        << c.function << " refused to another organisation";
    // Here the caller is a member and the value is an array, so the refusal comes from the
    // argument's type.
    EXPECT_FALSE(call(*member->client, c.function, Json{{"p_store_id", store}, {c.argument, Json::array()}}).isEmpty())
        << c.function << " takes an object only";
  }
  EXPECT_TRUE(record().is_null()) << "no refused call made the row";

  // Each patch breaks one rule while a member sends it: no key at all, two channels at once, a
  // string in place of a boolean, a key that is no channel, and null.
  const char* refusedPatches[] = {R"({})", R"({"online_open":true,"scan_order_open":true})",
                                  R"({"online_open":"false"})", R"({"store_name":"X"})", R"({"online_open":null})"};
  for (const char* patch : refusedPatches)
    EXPECT_FALSE(call(*member->client, "patch_online_settings", Json{{"p_store_id", store}, {"p_patch", Json::parse(patch)}})
                     .isEmpty())
        << patch;
  EXPECT_TRUE(record().is_null());
}

TEST_F(OnlineRecord, APublishKeepsTheChannelsAndEachPartItsStamp) {
  const std::string store = storeId.toStdString();
  ASSERT_EQ(call(*member->client, "patch_online_settings",
                 Json{{"p_store_id", store}, {"p_patch", {{"online_open", false}}}}), "");
  EXPECT_EQ(record()["s"], false) << "a switch is no publish";
  // online_open is sent as true, the opposite of the stored false, so the comparison below shows
  // which of the two wins. The private key is there to check later what guests can read.
  const Json published{{"store_name", "Noodle Bar"}, {"prep_time", 12}, {"online_open", true},
                       {"codepay_private_key", "secret"}};
  ASSERT_EQ(call(*member->client, "update_online_settings", Json{{"p_store_id", store}, {"p_settings", published}}), "");
  Json row = record();
  // The publish replaces the settings but keeps the stored channel: store_name, prep_time and the
  // key come from the call, while online_open stays false although true was sent.
  EXPECT_EQ(onlineRecordSorted(row["settings"]),
            onlineRecordSorted(Json{{"store_name", "Noodle Bar"}, {"prep_time", 12}, {"codepay_private_key", "secret"},
                                    {"online_open", false}}))
      << "the stored switch stays, whatever the publish sends";
  // Publishing the settings stamps that part alone; the menu and the order template stay unstamped
  // until their own calls below.
  EXPECT_EQ(row["s"], true);
  EXPECT_EQ(row["m"], false);
  EXPECT_EQ(row["t"], false);

  const Json menu{{"menu", {{"POS", {{"subs", Json::array({"g1"})}}}}}};
  const Json templ{{"store_id", store}, {"status", "PENDING"}};
  // Both at once, as the publish dialog may send them.
  auto menuCall = member->client->rpc("update_online_menu", Json{{"p_store_id", store}, {"p_menu", menu}});
  auto templCall =
      member->client->rpc("update_online_order_template", Json{{"p_store_id", store}, {"p_order_template", templ}});
  // Both requests are started before either is awaited, so two writes to the same row can overlap.
  // Each must leave the other's part in place, which the comparisons of menu and order_template
  // check. The request objects stay in named variables so that they outlive their tasks.
  auto menuTask = menuCall.execute();
  auto templTask = templCall.execute();
  EXPECT_TRUE(awaitTask(std::move(menuTask)).ok());
  EXPECT_TRUE(awaitTask(std::move(templTask)).ok());
  row = record();
  EXPECT_EQ(onlineRecordSorted(row["menu"]), onlineRecordSorted(menu));
  EXPECT_EQ(onlineRecordSorted(row["order_template"]), onlineRecordSorted(templ));
  EXPECT_EQ(row["m"], true);
  EXPECT_EQ(row["t"], true);
  EXPECT_EQ(row["settings"]["online_open"], false) << "untouched by the other parts";

  // The member's row holds codepay_private_key, but the guest's copy has just store_name,
  // prep_time and online_open.
  const Json guest = guestRead();
  EXPECT_EQ(onlineRecordSorted(guest["settings"]),
            onlineRecordSorted(Json{{"store_name", "Noodle Bar"}, {"prep_time", 12}, {"online_open", false}}))
      << "no key beyond the guests' list leaves the backend";
  EXPECT_EQ(onlineRecordSorted(guest["menu"]), onlineRecordSorted(menu));
}

// The table cards' links carry each table's token, which the backend makes once and a
// guest's table link then presents.
TEST_F(OnlineRecord, TheTableLinksCarryTheTablesToken) {
  // The house document is filled before the page is built, so that T5 is among its tables from the
  // start.
  f.setData(f.context->documents().house(), Json{{"T5", {{"kind", "TABLE"}}}});
  delete page;
  OnlineOrderAdminPageDeps deps;
  deps.page = f.deps(f.context->documents().scanAndOrderAdmin());
  deps.house = &f.context->documents().house();
  deps.client = member->client.get();
  deps.storeId = storeId;
  deps.webBase = "https://guests.example";
  page = new OnlineOrderAdminPage(std::move(deps));
  f.host(page, QSize(1000, 700));
  waitUntil([&] { return page->tableLink("T5").contains("&token="); });
  const QString link = page->tableLink("T5");
  const QString token = link.section("&token=", 1);
  // The expected link is put together from the token just cut out of it, so this line checks the
  // address, the store and the table. The token itself is compared with the database below.
  EXPECT_EQ(link, "https://guests.example/scanorder/" + storeId + "?table=T5&token=" + token);
  EXPECT_EQ(token.size(), 32);
  const Json stored = harness().query("SELECT table_tokens ->> 'T5' AS t FROM app_public.online_settings WHERE store_id = $1",
                                      {storeId});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["t"], token.toStdString()) << "kept in the store's online record";
  QLabel* qr = nullptr;
  // Cards share one object name and are told apart by their tableId property.
  for (QWidget* card : page->findChildren<QWidget*>("tableCard"))
    if (card->property("tableId").toString() == "T5") qr = card->findChild<QLabel*>("tableQr");
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->property("qrText").toString(), link) << "the card's code is drawn with the token";
  // The whole settings object is searched as text, so the token would be found under any key or
  // nesting depth.
  EXPECT_TRUE(guestRead()["settings"].dump().find(token.toStdString()) == std::string::npos)
      << "guests never read the tokens";
  EXPECT_FALSE(call(*outsider->client, "table_link_token",
                    Json{{"p_store_id", storeId.toStdString()}, {"p_table_id", "T5"}})
                   .isEmpty())
      << "only the store's members get a table's token";

  // The counter's card, once its tab is shown, carries the counter link's own token.
  EXPECT_EQ(page->counterLink(), "https://guests.example/scanorder/" + storeId) << "asked for with its tab";
  // Showing the second tab is what makes the page ask for the counter's token; until then its link
  // ends at the store id.
  page->tabs()->setCurrentIndex(1);
  waitUntil([&] { return page->counterLink().contains("?token="); });
  const QString counter = page->counterLink();
  // The counter's link names no table, so the token is its first parameter and follows "?" where a
  // table's link has "&".
  const QString counterToken = counter.section("?token=", 1);
  EXPECT_EQ(counter, "https://guests.example/scanorder/" + storeId + "?token=" + counterToken);
  EXPECT_EQ(counterToken.size(), 32);
  EXPECT_NE(counterToken, token);
  EXPECT_EQ(harness().query("SELECT app_public.guest_counter_token_ok($1, $2) AS ok", {storeId, counterToken})[0]["ok"],
            true)
      << "the token the backend takes for the counter's orders";
  QWidget* counterCard = page->findChild<QWidget*>("counterCard");
  ASSERT_TRUE(counterCard);
  EXPECT_EQ(counterCard->findChild<QLabel*>("counterQr")->property("qrText").toString(), counter);
  EXPECT_TRUE(guestRead()["settings"].dump().find(counterToken.toStdString()) == std::string::npos);
}

// "New link" withdraws a table's link: the old token is refused at once, the new one is
// taken, and the card shows the new code; staff are asked first.
// A link whose token could not be read is not handed out, for the backend refuses every
// order it brings; once the token can be read, the next tap asks again and copies it.
TEST_F(OnlineRecord, ALinkWithoutItsTokenIsNotHandedOut) {
  f.setData(f.context->documents().house(), Json{{"T5", {{"kind", "TABLE"}}}});
  delete page;
  OnlineOrderAdminPageDeps deps;
  deps.page = f.deps(f.context->documents().scanAndOrderAdmin());
  deps.house = &f.context->documents().house();
  deps.client = outsider->client.get();  // refused the tokens until made a member
  deps.storeId = storeId;
  deps.webBase = "https://guests.example";
  page = new OnlineOrderAdminPage(std::move(deps));
  f.host(page, QSize(1000, 700));
  page->tabs()->setCurrentIndex(1);
  waitUntil([&] { return !page->loadingToggles(); });
  // The refused requests for the tokens have to end first, so that the clicks below meet links
  // that are known to lack one.
  settleAdminPage();
  QWidget* table = page->findChild<QWidget*>("tableCard");
  QWidget* counter = page->findChild<QWidget*>("counterCard");
  ASSERT_TRUE(table && counter);
  for (QWidget* card : {table, counter}) {
    // The marker text shows whether a click copied anything: it must still be on the clipboard
    // afterwards.
    QApplication::clipboard()->setText("untouched");
    card->findChild<QToolButton*>("copyUrl")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched") << card->objectName().toStdString();
    EXPECT_TRUE(page->lastSnack().startsWith("This link is not ready")) << page->lastSnack().toStdString();
  }
  EXPECT_EQ(page->_showQrCodeDialog("T5"), nullptr);
  EXPECT_EQ(page->_showCounterQrDialog(), nullptr);

  // Membership is added in the database while the page and its client stay as they are, so the
  // tokens can arrive only through a new request from the page.
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {storeId, outsider->userId});
  // These first clicks still find no token, so they start a new request and copy nothing. The
  // clicks after the wait find the tokens and copy the links.
  table->findChild<QToolButton*>("copyUrl")->click();
  counter->findChild<QToolButton*>("copyUrl")->click();
  waitUntil([&] { return page->tableLink("T5").contains("&token=") && page->counterLink().contains("?token="); });
  table->findChild<QToolButton*>("copyUrl")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), page->tableLink("T5"));
  counter->findChild<QToolButton*>("copyUrl")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), page->counterLink());
  EXPECT_EQ(page->lastSnack(), "URL copied for Counter");
}

TEST_F(OnlineRecord, ANewLinkWithdrawsTheOldCodeAtOnce) {
  f.setData(f.context->documents().house(), Json{{"T5", {{"kind", "TABLE"}}}, {"T6", {{"kind", "TABLE"}}}});
  delete page;
  OnlineOrderAdminPageDeps deps;
  deps.page = f.deps(f.context->documents().scanAndOrderAdmin());
  deps.house = &f.context->documents().house();
  deps.client = member->client.get();
  deps.storeId = storeId;
  deps.webBase = "https://guests.example";
  std::vector<QString> asked;
  // Stores the wording of each question before answering, so a test can check the text even when
  // the answer is no.
  deps.confirm = [&](QWidget*, const QString& title, const QString& text, const QString& action) {
    asked.push_back(title + " | " + text + " | " + action);
    return answer;
  };
  page = new OnlineOrderAdminPage(std::move(deps));
  f.host(page, QSize(1000, 900));
  // Both tokens must be there before the old values are taken. With an empty old value, the later
  // waits for a change would end at the first token to load rather than at a renewed one.
  waitUntil([&] { return page->tableLink("T5").contains("&token=") && page->tableLink("T6").contains("&token="); });
  auto tokenOf = [&](const char* table) { return page->tableLink(table).section("&token=", 1); };
  // The card is looked up anew on each call, so no pointer to it is kept across a renewal.
  auto card = [&](const char* table) -> QWidget* {
    for (QWidget* c : page->findChildren<QWidget*>("tableCard"))
      if (c->property("tableId").toString() == table) return c;
    return nullptr;
  };
  auto code = [&](const char* table) { return card(table)->findChild<QLabel*>("tableQr")->pixmap().toImage(); };
  // A guest's open order at T5, found only with the table's token.
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  harness().query("INSERT INTO app_public.online_order_tb (uuid, store_id, table_id, status, data) "
                  "VALUES ($1, $2::uuid, 'T5', 'submitted', '{}'::jsonb)",
                  {uuid, storeId});
  // Asks as a new anonymous guest and is true only when the reply holds the order inserted above.
  // An error, an empty reply and another order all count as not found.
  auto guestFinds = [&](const QString& token) {
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    supabase::SupabaseClient guest(options);
    auto reply = awaitTask(guest.rpc("get_online_order_for_table",
                                     Json{{"p_store_id", storeId.toStdString()}, {"p_table_id", "T5"},
                                          {"p_cutoff", "2000-01-01T00:00:00"}, {"p_table_token", token.toStdString()}})
                               .execute());
    return reply.ok() && reply->data.is_object() && reply->data.value("uuid", "") == uuid.toStdString();
  };
  const QString old5 = tokenOf("T5"), old6 = tokenOf("T6");
  const QImage oldCode = code("T5");
  // Shows that the order can be found with the valid token. Without this, the later checks that an
  // old token finds nothing could pass for an unrelated reason.
  ASSERT_TRUE(guestFinds(old5));

  // Staff who do not confirm keep the link.
  answer = false;
  card("T5")->findChild<QToolButton*>("newLink")->click();
  // The question is asked during the click itself, so it can be checked at once; the backend's
  // answer needs a wait.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "New link for Table T5? | Guests holding the old code will need to scan again. | New link");
  QTest::qWait(50);
  EXPECT_EQ(tokenOf("T5"), old5);
  EXPECT_TRUE(guestFinds(old5));

  answer = true;
  card("T5")->findChild<QToolButton*>("newLink")->click();
  waitUntil([&] { return tokenOf("T5") != old5; });
  const QString new5 = tokenOf("T5");
  EXPECT_EQ(new5.size(), 32);
  EXPECT_FALSE(guestFinds(old5)) << "the old code stops working at once";
  EXPECT_TRUE(guestFinds(new5));
  EXPECT_EQ(tokenOf("T6"), old6) << "another table keeps its link";
  // The text and the image are checked separately: qrText tells which link the card was given, and
  // the pixels tell that the picture was really drawn again.
  EXPECT_EQ(card("T5")->findChild<QLabel*>("tableQr")->property("qrText").toString(), page->tableLink("T5"));
  EXPECT_NE(code("T5"), oldCode) << "the card shows the new code";

  // For all tables at once.
  page->findChild<QPushButton*>("newLinks")->click();
  EXPECT_EQ(asked.back(), "New links for all tables? | Guests holding the old code will need to scan again. | New link");
  // Each table must differ from its own earlier token: T5 from the one made by the single renewal,
  // T6 from its first.
  waitUntil([&] { return tokenOf("T5") != new5 && tokenOf("T6") != old6; });
  EXPECT_FALSE(guestFinds(new5));
  EXPECT_TRUE(guestFinds(tokenOf("T5")));
  const Json stored = harness().query(
      "SELECT table_tokens ->> 'T5' AS t5, table_tokens ->> 'T6' AS t6 FROM app_public.online_settings WHERE store_id = $1",
      {storeId});
  EXPECT_EQ(stored[0]["t5"], tokenOf("T5").toStdString());
  EXPECT_EQ(stored[0]["t6"], tokenOf("T6").toStdString());

  // The counter's link is withdrawn on its own.
  page->tabs()->setCurrentIndex(1);
  waitUntil([&] { return page->counterLink().contains("?token="); });
  const QString oldCounter = page->counterLink().section("?token=", 1);
  // Taken after the renewal for all tables, so the comparison at the end shows whether the
  // counter's renewal touched T5.
  const QString t5 = tokenOf("T5");
  page->findChild<QWidget*>("counterCard")->findChild<QToolButton*>("newLink")->click();
  EXPECT_EQ(asked.back(), "New link for Counter? | Guests holding the old code will need to scan again. | New link");
  waitUntil([&] { return page->counterLink().section("?token=", 1) != oldCounter; });
  const QString newCounter = page->counterLink().section("?token=", 1);
  // Asks the backend's own check of counter tokens, so the result does not depend on what the page
  // shows.
  const auto counterTaken = [&](const QString& token) {
    return harness().query("SELECT app_public.guest_counter_token_ok($1, $2) AS ok", {storeId, token})[0]["ok"] ==
           Json(true);
  };
  EXPECT_FALSE(counterTaken(oldCounter)) << "the counter's old code stops working at once";
  EXPECT_TRUE(counterTaken(newCounter));
  EXPECT_EQ(page->lastSnack(), "New link made for Counter");
  EXPECT_EQ(page->findChild<QWidget*>("counterCard")->findChild<QLabel*>("counterQr")->property("qrText").toString(),
            page->counterLink());
  EXPECT_EQ(tokenOf("T5"), t5) << "the tables keep their links";

  // Only the store's members withdraw its links.
  EXPECT_FALSE(call(*outsider->client, "renew_table_link_tokens",
                    Json{{"p_store_id", storeId.toStdString()}, {"p_table_ids", Json::array({"T5"})}})
                   .isEmpty());
  // The refused call named T5, so its current token must still find the order.
  EXPECT_TRUE(guestFinds(tokenOf("T5"))) << "an outsider changed nothing";
}

}  // namespace
}  // namespace kestrio
