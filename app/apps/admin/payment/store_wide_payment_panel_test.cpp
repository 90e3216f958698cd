/*
 * Exercises the store-wide payment panel over the fixture's document: a test stores data, opens
 * the panel, clicks or types, saves, and compares what was stored and which messages appeared.
 * Loading happens when the panel is constructed, so the data has to be in place first, and a save
 * is given time on the event loop before its result is checked. The last two tests turn to the
 * page around the panel and to its sync button, once with a push that succeeds and once with a
 * remote that fails.
 */
#include "app/apps/admin/payment/store_wide_payment_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/payment/payment_edit_sub.h"
#include "app/apps/admin/payment/test/payment_panel_fixture.h"
#include "app/state/settings_sync_service.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

constexpr const char* kStoreWideTestTexts[] = {"tender_close", "tip_amount_alert", "tip_percentage_alert"};
constexpr const char* kStoreWideTestBoxes[] = {"show_cd", "one_click", "auth_pay_method", "default_to_credit"};

class StoreWidePanel : public ::testing::Test {
 protected:
  // Replaces a panel opened before; the reference is good until the next call.
  StoreWidePaymentPanel& open(Json data) {
    p.f.setData(p.payment(), std::move(data));
    panel = std::make_unique<StoreWidePaymentPanel>(p.deps());
    return *panel;
  }
  // Goes through the button as a user would. A failed ASSERT leaves this helper but not the
  // calling test.
  void save() {
    ASSERT_TRUE(panel->saveBarShown());
    panel->saveButton()->click();
    settleAdminPage();
  }
  bool anyDirty() {
    for (const char* key : kStoreWideTestTexts) {
      if (panel->form().changed(key)) return true;
    }
    for (const char* key : kStoreWideTestBoxes) {
      if (panel->form().changed(key)) return true;
    }
    return false;
  }

  // Declared before the panel so that it is destroyed after it: the panel holds pointers into this
  // fixture.
  PaymentPanelFixture p;
  std::unique_ptr<StoreWidePaymentPanel> panel;
};

TEST_F(StoreWidePanel, AnEmptyDocumentShowsTheDefaultsAndTheFirstSaveStoresThem) {
  open(Json::object());
  for (const char* key : kStoreWideTestBoxes) EXPECT_FALSE(panel->checkBox(key)->isChecked()) << key;
  EXPECT_EQ(panel->field("tender_close")->text(), "15");
  EXPECT_EQ(panel->field("tip_amount_alert")->text(), "50");
  EXPECT_EQ(panel->field("tip_percentage_alert")->text(), "0.50");
  // Defaults shown for missing keys do not count as edits, though the document holds none of them.
  EXPECT_FALSE(anyDirty());
  EXPECT_FALSE(panel->saveBarShown());

  panel->checkBox("one_click")->click();
  EXPECT_TRUE(panel->form().changed("one_click"));
  EXPECT_FALSE(panel->undoButton("one_click")->isHidden());
  EXPECT_TRUE(p.stored().empty()) << "nothing is written before Save";
  save();
  // One box was clicked, yet the write holds the seven keys: untouched rows store the default they
  // show.
  EXPECT_EQ(p.stored(), Json::parse(R"({"show_cd":false,"one_click":true,"auth_pay_method":false,
      "default_to_credit":false,"tender_close":"15","tip_amount_alert":"50","tip_percentage_alert":"0.50"})"));
  EXPECT_EQ(p.messages, QStringList{"Store-wide payment settings saved"});
  EXPECT_EQ(p.durations, std::vector<int>{4000});
  EXPECT_EQ(p.f.sync->getStatus("payment"), SyncStatus::dirty);
  // Loaded again: the saved values are now what the rows compare with.
  EXPECT_FALSE(anyDirty());
  EXPECT_FALSE(panel->saveBarShown());
  EXPECT_TRUE(panel->checkBox("one_click")->isChecked());
}

// A failed write must leave the panel as it was before Save, with the edit, its mark and the bar
// still there and the button usable again.
TEST_F(StoreWidePanel, ARefusedWriteSaysSoAndKeepsTheEdits) {
  open(Json::object());
  // A number without a JSON form: the box cannot take the document.
  p.payment().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  panel->checkBox("one_click")->click();
  save();
  ASSERT_FALSE(p.messages.isEmpty());
  EXPECT_TRUE(p.messages.last().startsWith("Save failed: ")) << p.messages.last().toStdString();
  EXPECT_FALSE(p.messages.contains("Store-wide payment settings saved"));
  EXPECT_TRUE(panel->form().changed("one_click")) << "the edit stays for another try";
  EXPECT_TRUE(panel->checkBox("one_click")->isChecked());
  EXPECT_TRUE(panel->saveBarShown());
  EXPECT_FALSE(panel->saving());
  EXPECT_TRUE(panel->saveButton()->isEnabled());
}

// The stored number 30 reads as the text 30, and the text "yes" does not tick a box.
TEST_F(StoreWidePanel, StoredValuesShowAsText) {
  open(Json{{"tender_close", 30}, {"tip_amount_alert", "75"}, {"show_cd", true}, {"one_click", "yes"}});
  EXPECT_EQ(panel->field("tender_close")->text(), "30");
  EXPECT_EQ(panel->field("tip_amount_alert")->text(), "75");
  EXPECT_EQ(panel->field("tip_percentage_alert")->text(), "0.50");
  EXPECT_TRUE(panel->checkBox("show_cd")->isChecked());
  EXPECT_FALSE(panel->checkBox("one_click")->isChecked()) << "only a boolean counts";
  // The number's text is what the row compares with.
  adminPageType(panel->field("tender_close"), "30");
  EXPECT_FALSE(panel->form().changed("tender_close"));
}

// An absent key shows the default 50 but has the empty text as its stored value, so undo goes from
// 80 to "" and not to 50. The later save writes that empty text, while tender_close, never
// touched, still writes its default 15.
TEST_F(StoreWidePanel, RevertingAnAbsentTextEmptiesItAndSaveStoresTheEmptyText) {
  open(Json::object());
  adminPageType(panel->field("tip_amount_alert"), "80");
  EXPECT_TRUE(panel->form().changed("tip_amount_alert"));
  panel->undoButton("tip_amount_alert")->click();
  EXPECT_EQ(panel->field("tip_amount_alert")->text(), "");
  EXPECT_FALSE(panel->form().changed("tip_amount_alert"));
  EXPECT_FALSE(panel->saveBarShown());
  // Undo left nothing changed and the bar hidden, so another row is changed to make Save
  // reachable.
  panel->checkBox("show_cd")->click();
  save();
  EXPECT_EQ(p.stored()["tip_amount_alert"], "");
  EXPECT_EQ(p.stored()["tender_close"], "15");
}

// Spaces count while typing: " 30 " differs from the stored "30". Saving trims, and the reload
// puts the trimmed text back in the field.
TEST_F(StoreWidePanel, TextsCompareUntrimmedAndSaveTrimmed) {
  open(Json{{"tender_close", "30"}});
  adminPageType(panel->field("tender_close"), " 30 ");
  EXPECT_TRUE(panel->form().changed("tender_close"));
  EXPECT_TRUE(panel->saveBarShown());
  save();
  EXPECT_EQ(p.stored()["tender_close"], "30");
  EXPECT_EQ(panel->field("tender_close")->text(), "30");
}

// Going back to the stored value by hand clears the mark just as undo does, and the bar stays
// until the last changed row is back.
TEST_F(StoreWidePanel, ABoxToggledTwiceIsCleanAndHidesTheBar) {
  open(Json{{"default_to_credit", true}});
  QCheckBox* box = panel->checkBox("default_to_credit");
  box->click();
  EXPECT_TRUE(panel->saveBarShown());
  adminPageType(panel->field("tip_percentage_alert"), "0.4");
  box->click();
  EXPECT_FALSE(panel->form().changed("default_to_credit"));
  EXPECT_TRUE(panel->saveBarShown()) << "another row is still changed";
  panel->undoButton("tip_percentage_alert")->click();
  EXPECT_FALSE(panel->saveBarShown());
  EXPECT_EQ(panel->field("tip_percentage_alert")->text(), "") << "the document has no such key";
}

// The document is replaced after the panel has loaded it. The save must build on the later
// version, so station1 holds codepay and not pax, station2 survives, and extra, gone from the
// later version, does not return.
TEST_F(StoreWidePanel, SaveDropsLegacyKeysAndKeepsStationEntriesWrittenMeanwhile) {
  open(Json{{"quicksale", true},
            {"host_capture", false},
            {"scan_pay", true},
            {"tender_close_in", "20"},
            {"tip_alert_dollar", "10"},
            {"tip_alert_percent", "0.3"},
            {"station1", {{"pax", true}}},
            {"extra", 1}});
  // The per-station tab writes while this tab is open.
  p.f.setData(p.payment(), Json{{"quicksale", true}, {"station1", {{"codepay", true}}}, {"station2", {{"pax", true}}}});
  adminPageType(panel->field("tender_close"), "25");
  save();
  const Json stored = p.stored();
  for (const char* legacy : kStoreWidePaymentLegacyKeys) EXPECT_FALSE(stored.contains(legacy)) << legacy;
  EXPECT_EQ(stored["station1"], Json::parse(R"({"codepay":true})"));
  EXPECT_EQ(stored["station2"], Json::parse(R"({"pax":true})"));
  EXPECT_EQ(stored["tender_close"], "25");
  EXPECT_FALSE(stored.contains("extra")) << "the save starts from the document as it is now";
}

// A push sends the document as stored, and the button follows the service's status from dirty back
// to clean.
TEST_F(StoreWidePanel, ThePageOffersBothTabsWithTheSyncButton) {
  p.f.setData(p.payment(), Json{{"show_cd", true}});
  PaymentSettingsPage page(p.deps(), nullptr);
  MasterDetailShell* frame = page.shell();
  EXPECT_EQ(frame->appBar()->title(), "Payment Settings");
  EXPECT_NE(qobject_cast<StoreWidePaymentPanel*>(frame->page()), nullptr);
  frame->select(1);
  settleAdminPage();
  EXPECT_EQ(frame->page()->objectName(), "stationPaymentPanel");
  auto* sync = frame->appBar()->findChild<PaymentSyncButton*>();
  ASSERT_NE(sync, nullptr);
  p.f.sync->markDirty("payment");
  settleAdminPage();
  EXPECT_EQ(sync->status(), SyncStatus::dirty);
  sync->push();
  // The push may need several rounds of the event loop; the bound of 20 lets the test fail instead
  // of hanging.
  for (int i = 0; i < 20 && page.lastSnack().isEmpty(); ++i) settleAdminPage();
  EXPECT_EQ(page.lastSnack(), "Payment settings synced successfully");
  ASSERT_FALSE(p.f.remote->pushed.empty());
  EXPECT_EQ(p.f.remote->pushed.back()["data"]["show_cd"], true);
  EXPECT_EQ(sync->status(), SyncStatus::clean);
}

// Every push fails, as it would offline.
class StoreWideFailingRemote final : public StoreSettingsRemote {
 public:
  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope, std::int64_t) override {
    co_return RemoteResult<PushAnswer>::failure(RemoteOutcome::failed, "offline");
  }
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString, QString) override {
    co_return RemoteResult<std::optional<SettingEnvelope>>::failure(RemoteOutcome::failed, "offline");
  }
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString, QStringList) override {
    co_return RemoteResult<std::vector<SettingEnvelope>>::failure(RemoteOutcome::failed, "offline");
  }
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString) override {
    co_return RemoteResult<std::map<std::string, std::int64_t>>::failure(RemoteOutcome::failed, "offline");
  }
};

TEST_F(StoreWidePanel, AFailedPushSaysWhy) {
  p.f.setData(p.payment(), Json{{"show_cd", true}});
  // A second service over the same documents, so the failing remote does not replace the fixture's
  // own. It is declared before the button that points at it and so outlives it.
  SettingsSyncService failing("s1", p.f.context->documents(), std::make_shared<StoreWideFailingRemote>(), nullptr);
  failing.markDirty("payment");
  PaymentPanelDeps deps = p.deps();
  deps.sync = &failing;
  PaymentSyncButton button(deps);
  button.push();
  for (int i = 0; i < 20 && p.messages.isEmpty(); ++i) settleAdminPage();
  EXPECT_EQ(p.messages, QStringList{"Sync error: Sync failed with status: SyncStatus.error"});
  EXPECT_EQ(button.status(), SyncStatus::error);
  // Without a sync service a press does nothing.
  deps.sync = nullptr;
  PaymentSyncButton idle(deps);
  idle.push();
  settleAdminPage();
  // Still the one message from the failed push: the press without a service added none.
  EXPECT_EQ(p.messages.size(), 1);
}

}  // namespace
}  // namespace kestrio
