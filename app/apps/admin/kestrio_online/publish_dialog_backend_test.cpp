// The publish dialog over the real gateway: what it loads from the published record and
// the settings of the platform and the organisation, and what its publishes store.
#include "app/apps/admin/kestrio_online/publish_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using events_test::harness;

// Parses the dumped text into nlohmann::json, whose objects keep their keys sorted, so two
// documents that differ only in key order compare equal. Array order still counts.
nlohmann::json publishDialogSorted(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Runs the dialog against the test backend with a signed-in member and a store created for each
// test. The station's documents come from f, the published record from the backend, so a test can
// set each side on its own.
class PublishOnline : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("publish-dlg"));
    storeId = events_test::createStore({member.get()});
  }
  // The dialog holds raw pointers to the context in f and to the member's client, so it is deleted
  // here, before those members are destroyed. A null dialog is fine, as deleting null does
  // nothing.
  void TearDown() override {
    delete dialog;
    settleAdminPage();
  }

  // Replaces the dialog left by an earlier call, so a second call within a test loads everything
  // from the backend again. Documents and records must be set up before it.
  PublishDialog& open() {
    delete dialog;
    PublishDialogDeps deps;
    deps.context = f.context.get();
    deps.client = member->client.get();
    deps.storeId = storeId;
    deps.siteUrl = QStringLiteral("https://order.example.com");
    deps.snack = [this](const QString& message, std::optional<QColor>, int) { snacks << message; };
    // The answer stays in picked, so every pick gets the same one until the test changes it. An
    // empty optional stands for a dismissed picker.
    deps.pick = [this](QWidget*, bool) -> QCoro::Task<std::optional<QStringList>> {
      std::optional<QStringList> answer = picked;
      co_return answer;
    };
    dialog = new PublishDialog(std::move(deps));
    dialog->show();
    // The record and the gateway settings report their ends through separate flags, so both are
    // awaited before a test reads the body.
    waitUntil([&] { return dialog->gatewayDone() && dialog->loaded(); });
    settleAdminPage();
    return *dialog;
  }
  // Polls up to 500 times with 10 ms between, about five seconds. qWait keeps the event loop
  // running, which lets replies arrive. Running out of time is not reported here, so the caller's
  // own expectations have to catch it.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  }
  // Looks the labels up afresh on each call, because a rebuild draws the body again. A name that
  // is not drawn gives an empty list.
  QStringList texts(const char* name) {
    QStringList out;
    for (QLabel* label : dialog->body()->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
  }
  // Reads through the harness rather than the member's client, so it still answers when signed-in
  // users have lost their SELECT right. Null means that the store has no record.
  Json row() {
    const Json rows = harness().query("SELECT settings, menu, order_template FROM app_public.online_settings WHERE store_id = $1",
                                      {storeId});
    return rows.empty() ? Json() : rows.at(0);
  }
  // The click only starts the publish; the caller waits for publishing() to turn false. The menu
  // and template rows both name their button publishButton, so the row is found first.
  void publish(const char* name) {
    if (std::string_view(name) == "settings") {
      dialog->body()->findChild<QPushButton*>("publishSettings")->click();
    } else {
      dialog->body()->findChild<QWidget*>(QStringLiteral("partRow_") + name)->findChild<QPushButton*>("publishButton")->click();
    }
  }

  AdminPageFixture f;
  std::unique_ptr<events_test::Member> member;
  QString storeId;
  // Owned by the fixture. A test that deletes it must set it to null, or open() and TearDown would
  // delete it again.
  PublishDialog* dialog = nullptr;
  QStringList snacks;
  std::optional<QStringList> picked;
};

TEST_F(PublishOnline, WithoutARecordTheDefaultsShow) {
  open();
  EXPECT_FALSE(dialog->stamp("menu").has_value());
  EXPECT_TRUE(texts("lastStamp").isEmpty());
  EXPECT_TRUE(texts("settingsStamp").isEmpty());
  EXPECT_EQ(texts("noFees"), QStringList{"No fees configured"});
  EXPECT_EQ(texts("gatewayNotice"), QStringList{"ⓘ  No Magensa credentials configured. Add credentials in Store Settings."});
  EXPECT_EQ(texts("storeInfoMissing").size(), 1) << "an empty store document";
}

TEST_F(PublishOnline, TheRecordAndTheStoreDocumentsShow) {
  // The ages are shown in one whole unit: 5 minutes gives 5m, and 30 hours gives 1d. The template
  // has no stamp, so lastStamp finds a single label, the menu's.
  harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, settings_last_synced_at, menu_last_synced_at) "
      "VALUES ($1, '{\"online_fee\":\"2.50\",\"credit_pay\":false}'::jsonb, now() - interval '5 minutes', "
      "now() - interval '30 hours')",
      {storeId});
  // Only the days present in the document get a line: Monday joins its two slots with a comma,
  // Tuesday is disabled and reads Closed. The empty latitude alone is enough for the missing
  // location notice.
  f.setData(f.context->documents().store(),
            Json{{"name", "Noodle Bar"}, {"addr1", "1 Main"}, {"lat", ""}, {"long", "-122.6"},
                 {"hours", {{"monday", {{"enabled", true}, {"slots", {{{"open", "11:00"}, {"close", "14:00"}},
                                                                      {{"open", "17:00"}, {"close", "21:00"}}}}}},
                            {"tuesday", {{"enabled", false}}}}}});
  // One distance separates two fees: 3 applies up to 2 miles and 5 beyond it.
  f.setData(f.context->documents().fees(), Json{{"delivery_fee", {3, 5}}, {"by_distance", {2}}, {"store_radius", "8"}});
  open();
  EXPECT_EQ(texts("settingsStamp"), QStringList{"Last published: 5m ago"});
  EXPECT_EQ(texts("lastStamp"), QStringList{"Last: 1d ago"});
  EXPECT_EQ(texts("hoursText"), (QStringList{"11:00-14:00, 17:00-21:00", "Closed"}));
  EXPECT_EQ(texts("storeGeoMissing").size(), 1);
  EXPECT_EQ(texts("tiersText"), QStringList{"$3.00 within 2 mi  ·  $5.00 beyond"});
  EXPECT_EQ(texts("radiusText"), QStringList{"Max delivery radius: 8 mi"});
  // The tiers shown are the Tax & Fee page's; the published settings do not hold them yet.
  EXPECT_EQ(texts("tiersState"), QStringList{"Not in the published settings yet: the backend charges them from Tax & "
                                             "Fee; Publish sends them with the settings"});
  // The record holds a single online_fee and no list of fees, yet it appears as one editable row
  // with the name filled in.
  const auto names = dialog->body()->findChildren<QLineEdit*>("feeName");
  ASSERT_EQ(names.size(), 1);
  EXPECT_EQ(names[0]->text(), "Online Fee");
  EXPECT_EQ(dialog->body()->findChildren<QLineEdit*>("feeValue")[0]->text(), "2.50");
  EXPECT_EQ(dialog->body()->findChild<QCheckBox*>("pay_before_order"), nullptr) << "hidden with card payment off";
  publish("settings");
  waitUntil([&] { return !dialog->publishing("settings"); });
  settleAdminPage();
  EXPECT_EQ(texts("tiersState"), QStringList{"Published: guests' deliveries are charged these fees"});
  EXPECT_EQ(row()["settings"]["delivery_fees"], Json::parse("[3, 5]"));
}

TEST_F(PublishOnline, PublishesStoreTheirPartsAndKeepTheChannels) {
  // Writes the channel switch before any publish, so the record already holds a key that the
  // dialog's own payload lacks.
  ASSERT_TRUE(awaitTask(member->client->rpc("patch_online_settings",
                                            Json{{"p_store_id", storeId.toStdString()}, {"p_patch", {{"online_open", false}}}})
                            .execute())
                  .ok());
  // The fraction is cut off, not rounded: 12.9 is stored as 12.
  f.setData(f.context->documents().scanAndOrderAdmin(), Json{{"prep_time", 12.9}});
  f.setData(f.context->documents().menu(), Json{{"menu", {{"POS", {{"subs", Json::array()}}}}}});
  open();
  // Covers repeats within one pick and across two: the first leaves 1 and 2, the second adds
  // nothing.
  picked = QStringList{"https://g/1.jpg", "https://g/1.jpg", "https://g/2.jpg"};
  QCoro::waitFor(dialog->_pickGallery());
  picked = QStringList{"https://g/1.jpg"};
  QCoro::waitFor(dialog->_pickGallery());
  EXPECT_EQ(dialog->values().gallery, (std::vector<QString>{"https://g/1.jpg", "https://g/2.jpg"})) << "no duplicates";
  // The new index counts positions before the tile is taken out, so moving tile 0 to 2 in a list
  // of two puts it last.
  dialog->_moveGalleryTile(0, 2);
  EXPECT_EQ(dialog->values().gallery, (std::vector<QString>{"https://g/2.jpg", "https://g/1.jpg"}));

  // The menu and the settings at once: both finish on their own.
  publish("menu");
  publish("settings");
  // No event loop has run since the clicks, so neither publish can have finished yet.
  EXPECT_TRUE(dialog->publishing("menu")) << "both under way before either answer is read";
  EXPECT_TRUE(dialog->publishing("settings"));
  waitUntil([&] { return !dialog->publishing("menu") && !dialog->publishing("settings"); });
  EXPECT_TRUE(snacks.contains("Menu published!")) << snacks.join(" | ").toStdString();
  EXPECT_TRUE(snacks.contains("Settings published!"));
  settleAdminPage();
  EXPECT_EQ(texts("settingsStamp"), QStringList{"Last published: Just now"});
  const Json stored = row();
  EXPECT_EQ(stored["settings"]["online_open"], false) << "a publish keeps the channel switch";
  EXPECT_EQ(stored["settings"]["prep_time"], 12);
  EXPECT_EQ(stored["settings"]["day_start"], "04:00");
  EXPECT_EQ(stored["settings"]["store_gallery"], (Json{"https://g/2.jpg", "https://g/1.jpg"}));
  // With no icon chosen the key is left out, not stored empty.
  EXPECT_FALSE(stored["settings"].contains("store_icon"));
  EXPECT_EQ(publishDialogSorted(stored["menu"]), publishDialogSorted(f.context->documents().menu().curr({"data"})));

  publish("order_template");
  waitUntil([&] { return !dialog->publishing("order_template"); });
  EXPECT_TRUE(snacks.contains("Order template published!"));
  EXPECT_EQ(row()["order_template"]["status"], "PENDING");

  // A guest reads back exactly what was published, with the channel switch.
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  // A client with its own empty session store and the anonymous key, so the read is made without
  // the member's sign-in.
  supabase::SupabaseClient guest(options);
  auto read = awaitTask(guest.rpc("get_online_settings", Json{{"p_store_id", storeId.toStdString()}}).execute());
  ASSERT_TRUE(read.ok());
  Json expected = dialog->settingsPayload();
  expected["online_open"] = false;
  EXPECT_EQ(publishDialogSorted(read->data["settings"]), publishDialogSorted(expected));
}

TEST_F(PublishOnline, APublishOutlivesTheDialogWithoutASnack) {
  open();
  publish("settings");
  // Deleted before the event loop runs again, so the backend's answer arrives when the dialog is
  // gone.
  delete dialog;
  dialog = nullptr;
  for (int i = 0; i < 300 && row().is_null(); ++i) QTest::qWait(10);
  // Leaves time for a late snack to show up before the list is checked.
  QTest::qWait(100);
  EXPECT_FALSE(row().is_null()) << "completed at the backend";
  EXPECT_TRUE(snacks.isEmpty()) << snacks.join(" | ").toStdString();
  open();
  EXPECT_EQ(texts("settingsStamp"), QStringList{"Last published: Just now"}) << "the backend's stamp";
}

TEST_F(PublishOnline, AFailedPublishSaysSoAndKeepsTheStamp) {
  open();
  // Membership is removed only after the dialog has loaded, so it is the publish that is refused.
  harness().query("DELETE FROM app_public.org_members WHERE user_id = $1", {member->userId});
  publish("settings");
  waitUntil([&] { return !dialog->publishing("settings"); });
  ASSERT_FALSE(snacks.isEmpty());
  EXPECT_TRUE(snacks.back().startsWith("Error: ")) << snacks.back().toStdString();
  EXPECT_FALSE(dialog->stamp("settings").has_value());
  EXPECT_TRUE(dialog->body()->findChild<QPushButton*>("publishSettings")->isEnabled()) << "can be started again";
}

// A record that could not be read is not published over: the dialog holds only its
// defaults then, and the settings are published whole.
TEST_F(PublishOnline, AnUnreadRecordIsNotPublishedOver) {
  harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings) VALUES ($1, "
      "'{\"pay_before_order\": true, \"store_icon\": \"https://x.example/i.png\"}'::jsonb)",
      {storeId});
  harness().query("REVOKE SELECT ON app_public.online_settings FROM authenticated");
  // The grant covers the whole table, not just this store. The destructor restores it even when an
  // ASSERT leaves the test early.
  struct Regrant {
    ~Regrant() { harness().query("GRANT SELECT ON app_public.online_settings TO authenticated"); }
  } regrant;
  open();
  // loaded() turns true after a failed read as well, so it does not mean that the record is known.
  ASSERT_TRUE(dialog->loaded());
  EXPECT_TRUE(!snacks.isEmpty() && snacks.back().startsWith("Error loading publish data: "))
      << snacks.join(" | ").toStdString();
  EXPECT_FALSE(dialog->body()->findChild<QPushButton*>("publishSettings")->isEnabled());
  // Calls the method directly, past the disabled button, to show that the method itself refuses.
  QCoro::waitFor(dialog->_publishSettings());
  EXPECT_EQ(row()["settings"]["pay_before_order"], true) << row().dump();
  EXPECT_EQ(row()["settings"]["store_icon"], "https://x.example/i.png");
}

TEST_F(PublishOnline, TheGatewayCardShowsThePresenceOfTheKeyOnly) {
  harness().query("INSERT INTO app_public.platform_settings (id, label, value, value_type, is_sensitive) VALUES "
                  "('codepay_app_id', 'App', 'APP123456789', 'text', false), "
                  "('codepay_private_key', 'Key', 'PRIVATE-KEY-TEXT', 'text', true) "
                  "ON CONFLICT (id) DO UPDATE SET value = excluded.value, is_sensitive = excluded.is_sensitive");
  // An empty value and an absent row must read the same: the merchant number is stored empty, the
  // store number has no row, and both show as not configured.
  harness().query("INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES "
                  "($1::uuid, 'payment_gateway', 'Gateway', 'codepay'), ($1::uuid, 'codepay_merchant_no', 'M', '')",
                  {storeId});
  open();
  QStringList values;
  for (QLabel* value : dialog->body()->findChildren<QLabel*>("gatewayValue"))
    values << value->property("label").toString() + "=" + value->text();
  // The app id keeps its last six characters, so APP123456789 ends in 456789. The sensitive key
  // shows none of its text.
  EXPECT_EQ(values, (QStringList{"App ID (Platform)=••••••456789", "Private Key (Platform)=••••••••(configured)",
                                 "Merchant No (Org)=(not configured)", "Store No (Org)=(not configured)",
                                 "Mode=Demo / Sandbox"}));
  // These rows belong to no store, so they would outlast this test's store and break the test that
  // expects no credentials.
  harness().query("DELETE FROM app_public.platform_settings WHERE id IN ('codepay_app_id', 'codepay_private_key')");
}

}  // namespace
}  // namespace kestrio
