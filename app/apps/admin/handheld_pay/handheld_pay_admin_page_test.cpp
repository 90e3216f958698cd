// The handheld payment app's options as read from the document and saved back over its
// other keys.
#include "app/apps/admin/handheld_pay/handheld_pay_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Key order aside: the comparisons are of content.
nlohmann::json handheldTestSorted(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Holds one page at a time over the fixture's document; the tests reach it through open() and
// save().
class HandheldPayPage : public ::testing::Test {
 protected:
  SettingSession& doc() { return f.context->documents().handheldPayAdmin(); }
  HandheldPayAdminPage& open(Json data) {
    // The old page goes before the data changes, and the new one is built after, because a page
    // reads the document in its constructor.
    delete page;
    f.setData(doc(), std::move(data));
    page = new HandheldPayAdminPage(f.deps(doc()));
    f.host(page, QSize(800, 700));
    return *page;
  }
  void save() {
    page->findChild<QPushButton*>("saveSettings")->click();
    // Saving is a coroutine, so the click alone doesn't mean it is done; the checks wait for this.
    settleAdminPage();
  }
  AdminPageFixture f;
  HandheldPayAdminPage* page = nullptr;
};

TEST_F(HandheldPayPage, StoredValuesAreReadAsBooleansAndSavedOverTheOtherKeys) {
  struct Case {
    const char* name;
    const char* data;
    const char* saved;
  };
  // In the second case "true", "false", 1 and null are not converted: each switch takes its
  // default, so prompt_tip is saved as true although "false" was stored. The unrelated "kept"
  // object must come through unchanged.
  const Case cases[] = {
      {"empty data", R"({})",
       R"({"prompt_tip":true,"prompt_tip_after_pay":true,"email_receipt":true,"text_receipt":true,
           "allow_cash":false,"allow_giftcard":false})"},
      {"booleans as text and numbers are the defaults",
       R"({"allow_cash":"true","prompt_tip":"false","allow_giftcard":1,"email_receipt":null,"kept":{"a":1}})",
       R"({"prompt_tip":true,"prompt_tip_after_pay":true,"email_receipt":true,"text_receipt":true,
           "allow_cash":false,"allow_giftcard":false,"kept":{"a":1}})"},
      {"stored booleans", R"({"allow_cash":true,"allow_giftcard":true,"prompt_tip":false,"text_receipt":false})",
       R"({"prompt_tip":false,"prompt_tip_after_pay":true,"email_receipt":true,"text_receipt":false,
           "allow_cash":true,"allow_giftcard":true})"},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    save();
    // Each case saves without touching a switch, so this shows what reading alone makes of the
    // data.
    EXPECT_EQ(handheldTestSorted(doc().curr({"data"})), handheldTestSorted(Json::parse(c.saved))) << c.name;
    EXPECT_EQ(page->lastSnack(), "Handheld Pay settings saved") << c.name;
    EXPECT_EQ(f.sync->getStatus("handheld_pay_admin"), SyncStatus::dirty) << c.name;
  }
}

// prompt_tip_after_pay is absent and so starts at its default, true; one click makes it false.
// Before the save the document must still hold just allow_cash.
TEST_F(HandheldPayPage, SwitchesReachTheDocumentOnlyOnSave) {
  open(Json{{"allow_cash", false}});
  page->option("allow_cash")->click();
  page->option("prompt_tip_after_pay")->click();
  EXPECT_EQ(doc().curr({"data"}), (Json{{"allow_cash", false}}));
  save();
  EXPECT_EQ(doc().curr({"data", "allow_cash"}), true);
  EXPECT_EQ(doc().curr({"data", "prompt_tip_after_pay"}), false);
}

TEST_F(HandheldPayPage, AFailedWriteIsSaidAndStaysMarked) {
  open(Json::object());
  // JSON has no infinity, so this value makes the write fail while the switches themselves are in
  // order.
  doc().set_curr({"data", "bad"}, std::numeric_limits<double>::infinity());
  save();
  EXPECT_TRUE(page->lastSnack().startsWith("Save failed: ")) << page->lastSnack().toStdString();
  // After the failure the document must still count as changed, or the edit would be lost without
  // another try.
  EXPECT_TRUE(doc().dirty());
  EXPECT_EQ(f.sync->getStatus("handheld_pay_admin"), SyncStatus::dirty) << "still to be written and pushed";
}

}  // namespace
}  // namespace kestrio
