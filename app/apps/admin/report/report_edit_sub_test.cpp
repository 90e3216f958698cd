/*
 * Drives the report settings page through its switch and its Save and Revert buttons, against a
 * document session that the fixture supplies. The tests compare what the switch shows, whether the
 * key counts as changed and what the session holds, since these may differ between a tap and a
 * save. Clicks are followed by settleAdminPage before anything is checked, so that work started by
 * the click can finish.
 */
#include "app/apps/admin/report/report_edit_sub.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/shell/app_bar.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"

namespace kestrio {
namespace {

class ReportPage : public ::testing::Test {
 protected:
  ReportSettingsSession& doc() { return f.context->documents().report(); }
  // The data must be in the session before the page is built, because the page reads the document
  // once. Assigning page destroys an earlier one, so a test may call this repeatedly.
  ReportSettingsPage& open(Json data) {
    f.setData(doc(), std::move(data));
    page = std::make_unique<ReportSettingsPage>(f.pageContext(), doc(), f.sync.get());
    f.host(page.get(), QSize(900, 600));
    return *page;
  }
  void tap() {
    page->excludeTipSwitch()->click();
    settleAdminPage();
  }
  // isVisible is true only while the ancestors are shown too, so these checks need a page that was
  // hosted by open.
  bool buttonsShown() const { return page->saveButton()->isVisible() || page->revertButton()->isVisible(); }
  void expectClean(bool on, const char* when) {
    EXPECT_EQ(page->excludeTipSwitch()->isChecked(), on) << when;
    EXPECT_FALSE(page->isDirty("exclude_tip")) << when;
    EXPECT_FALSE(page->saveButton()->isVisible()) << when;
    EXPECT_FALSE(page->revertButton()->isVisible()) << when;
  }

  // Declared before page, so it is destroyed after it: the page holds a reference to a session
  // reached through the fixture.
  AdminPageFixture f;
  std::unique_ptr<ReportSettingsPage> page;
};

TEST_F(ReportPage, OnlyABooleanExcludeTipLoadsOn) {
  struct Case {
    const char* name;
    const char* data;
    bool on;
  };
  const Case cases[] = {
      {"missing", R"({"other":1})", false},
      {"text true", R"({"exclude_tip":"true"})", false},
      {"number one", R"({"exclude_tip":1})", false},
      {"boolean true", R"({"exclude_tip":true})", true},
      {"boolean false", R"({"exclude_tip":false})", false},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    expectClean(c.on, c.name);
  }
}

TEST_F(ReportPage, DataThatIsNotAMapLoadsOff) {
  f.setData(doc(), Json::array({1, 2}));
  page = std::make_unique<ReportSettingsPage>(f.pageContext(), doc(), f.sync.get());
  f.host(page.get(), QSize(900, 600));
  expectClean(false, "list data");
}

// A change is judged against the stored value, not by whether a tap happened: off, on, off ends at
// the stored false again.
TEST_F(ReportPage, OnThenOffAgainIsClean) {
  open(Json::object());
  tap();
  EXPECT_TRUE(page->isDirty("exclude_tip"));
  EXPECT_TRUE(page->saveButton()->isVisible());
  EXPECT_TRUE(page->revertButton()->isVisible());
  tap();
  expectClean(false, "after on and off");
}

TEST_F(ReportPage, SaveWritesTheKeyKeepsTheOthersAndBecomesTheRevertTarget) {
  open(Json{{"exclude_tip", false}, {"kept", "x"}});
  tap();
  page->saveButton()->click();
  settleAdminPage();
  expectClean(true, "after save");
  EXPECT_EQ(doc().curr({"data", "exclude_tip"}), true);
  EXPECT_EQ(doc().curr({"data", "kept"}), "x");
  EXPECT_TRUE(doc().syncDirty());
  EXPECT_EQ(f.sync->getStatus("report"), SyncStatus::dirty);

  tap();  // off, unsaved
  EXPECT_TRUE(buttonsShown());
  page->revertButton()->click();
  settleAdminPage();
  expectClean(true, "revert after save");
  EXPECT_EQ(doc().curr({"data", "exclude_tip"}), true);
}

TEST_F(ReportPage, ARefusedWriteSaysSoAndStaysDirty) {
  open(Json::object());
  // JSON has no infinity, so this value makes the save fail. It is planted after the page has
  // opened, and under another key than the one the page edits.
  doc().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  tap();
  page->saveButton()->click();
  settleAdminPage();
  auto* snacks = page->findChild<SnackBarHost*>();
  ASSERT_NE(snacks, nullptr);
  EXPECT_TRUE(snacks->current().startsWith("Save failed: ")) << snacks->current().toStdString();
  EXPECT_TRUE(page->isDirty("exclude_tip"));
  EXPECT_TRUE(page->excludeTipSwitch()->isChecked());
  EXPECT_TRUE(page->saveButton()->isVisible());
  // The button must be usable again after the failure, so that the user can retry with the choice
  // still in place.
  EXPECT_TRUE(page->saveButton()->isEnabled());
  EXPECT_FALSE(page->saving());
}

TEST_F(ReportPage, RevertShowsTheStoredValueAndSavesNothing) {
  open(Json{{"exclude_tip", true}});
  tap();
  EXPECT_FALSE(page->excludeTipSwitch()->isChecked());
  page->revertButton()->click();
  settleAdminPage();
  expectClean(true, "after revert");
  EXPECT_EQ(doc().curr({"data", "exclude_tip"}), true);
  // Off again from the reverted state is a change once more.
  tap();
  EXPECT_TRUE(page->isDirty("exclude_tip"));
}

TEST_F(ReportPage, BackLeadsToTheAdminHome) {
  open(Json::object());
  emit page->findChild<AppBar*>()->backRequested();
  ASSERT_FALSE(f.locations.isEmpty());
  EXPECT_EQ(f.locations.last(), "/s/s1/admin");
}

}  // namespace
}  // namespace kestrio
