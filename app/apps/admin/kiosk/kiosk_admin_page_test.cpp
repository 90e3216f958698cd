// The kiosk's options as read from the document and saved back over its other keys.
#include "app/apps/admin/kiosk/kiosk_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Key order aside: the comparisons are of content.
nlohmann::json kioskTestSorted(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Each test gets its own f and a null page, so no test sees another's document. open() may be
// called again within one test, as the loop over cases does.
class KioskPage : public ::testing::Test {
 protected:
  SettingSession& doc() { return f.context->documents().kioskAdmin(); }
  KioskAdminPage& open(Json data) {
    // The page of the previous case goes before its document is replaced; on the first call the
    // pointer is null and the delete does nothing. The data is set before the new page is built,
    // so the page's first read already finds it.
    delete page;
    f.setData(doc(), std::move(data));
    page = new KioskAdminPage(f.deps(doc()));
    f.host(page, QSize(900, 900));
    return *page;
  }
  void save() {
    // The button is found by object name, so the test takes the same way as a user. _save() is a
    // coroutine, hence the settling before a caller checks results.
    page->findChild<QPushButton*>("saveSettings")->click();
    settleAdminPage();
  }
  AdminPageFixture f;
  KioskAdminPage* page = nullptr;
};

TEST_F(KioskPage, StoredValuesAreReadIntoRangeAndSavedWithTheirTypes) {
  struct Case {
    const char* name;
    const char* data;
    const char* saved;  // the document's data after a save
  };
  // Minutes are held to 1..30 and columns to 1..4: 0 becomes 1, 45 becomes 30 and 9 columns become
  // 4. Missing numbers become 5 and 2. Numeric text is converted, but "false" for prompt_tip is
  // not a boolean and leaves the default true. The unrelated key "x" must survive the save.
  const Case cases[] = {
      {"empty data", R"({})",
       R"({"auto_exit_minutes":5,"num_of_column":2,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"auto_receipt":false})"},
      {"below and above the ranges", R"({"auto_exit_minutes":0,"num_of_column":9})",
       R"({"auto_exit_minutes":1,"num_of_column":4,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"auto_receipt":false})"},
      {"text and decimals; booleans as text are the defaults",
       R"({"auto_exit_minutes":"10","num_of_column":"3","prompt_tip":"false","auto_receipt":"true","x":[1]})",
       R"({"auto_exit_minutes":10,"num_of_column":3,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"auto_receipt":false,"x":[1]})"},
      {"a decimal is truncated; 45 is held at 30; 0 columns at 1",
       R"({"auto_exit_minutes":45,"num_of_column":0,"email_receipt":true,"prompt_tip_after_pay":true})",
       R"({"auto_exit_minutes":30,"num_of_column":1,"prompt_tip":true,"prompt_tip_after_pay":true,
           "email_receipt":true,"text_receipt":false,"auto_receipt":false})"},
      {"7.9 reads as 7, kept though not offered", R"({"auto_exit_minutes":7.9,"text_receipt":true})",
       R"({"auto_exit_minutes":7,"num_of_column":2,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":true,"auto_receipt":false})"},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    save();
    EXPECT_EQ(kioskTestSorted(doc().curr({"data"})), kioskTestSorted(Json::parse(c.saved))) << c.name;
    EXPECT_EQ(page->lastSnack(), "Kiosk settings saved") << c.name;
    // Saving writes the document locally; the sync status stays dirty because the push is a
    // separate step.
    EXPECT_EQ(f.sync->getStatus("kiosk_admin"), SyncStatus::dirty) << c.name;
  }
}

TEST_F(KioskPage, PicksAndSwitchesReachTheDocumentOnlyOnSave) {
  open(Json{{"auto_exit_minutes", 4}});
  // 4 is missing from kAutoExitOptions, so no entry can be current and the stored value shows as
  // the placeholder instead.
  EXPECT_EQ(page->autoExitBox()->currentIndex(), -1) << "4 is not offered";
  EXPECT_EQ(page->autoExitBox()->placeholderText(), "4");
  const int fifteen = page->autoExitBox()->findData(15);
  page->autoExitBox()->setCurrentIndex(fifteen);
  // setCurrentIndex() does not emit activated(), which Qt keeps for user picks, so the test emits
  // it by hand.
  emit page->autoExitBox()->activated(fifteen);
  page->columnsBox()->setCurrentIndex(2);
  emit page->columnsBox()->activated(2);
  // With neither key stored, the switches start at their defaults: one click takes prompt_tip from
  // true to false and auto_receipt from false to true.
  page->option("prompt_tip")->click();
  page->option("auto_receipt")->click();
  EXPECT_EQ(doc().curr({"data"}), (Json{{"auto_exit_minutes", 4}})) << "nothing written before Save";
  save();
  EXPECT_EQ(doc().curr({"data", "auto_exit_minutes"}), 15);
  EXPECT_EQ(doc().curr({"data", "num_of_column"}), 3);
  EXPECT_EQ(doc().curr({"data", "prompt_tip"}), false);
  EXPECT_EQ(doc().curr({"data", "auto_receipt"}), true);
}

TEST_F(KioskPage, AFailedWriteIsSaidAndStaysMarked) {
  open(Json::object());
  // JSON has no number for infinity, so this value makes the write fail while the rest of the
  // document is ordinary.
  doc().set_curr({"data", "bad"}, std::numeric_limits<double>::infinity());
  save();
  EXPECT_TRUE(page->lastSnack().startsWith("Save failed: ")) << page->lastSnack().toStdString();
  EXPECT_TRUE(doc().dirty());
  EXPECT_EQ(f.sync->getStatus("kiosk_admin"), SyncStatus::dirty) << "still to be written and pushed";
}

TEST_F(KioskPage, WithoutASyncServiceThereIsNoSyncButtonAndSavesStillWrite) {
  f.setData(doc(), Json::object());
  AdminPageDeps deps = f.deps(doc());
  deps.sync = nullptr;
  // Built here rather than through open(), which would pass the fixture's sync service along.
  page = new KioskAdminPage(std::move(deps));
  f.host(page, QSize(900, 900));
  EXPECT_EQ(page->syncButton(), nullptr);
  save();
  EXPECT_FALSE(doc().dirty());
  EXPECT_EQ(doc().curr({"data", "auto_exit_minutes"}), 5);
}

}  // namespace
}  // namespace kestrio
