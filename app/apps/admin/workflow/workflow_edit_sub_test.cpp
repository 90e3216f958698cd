/*
 * Drives the workflow page through its real rows and reads back what reaches the document. Each
 * test fills the document, opens a page over it, clicks or types, lets the pending work settle and
 * then compares the saved data, the marks for changed rows and the sync state. The settling
 * matters because a save runs detached from the click that caused it. Many cases start from an
 * empty object, where the defaults are shown but not yet stored.
 */
#include "app/apps/admin/workflow/workflow_edit_sub.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/mixins/settings_sync_button.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/settings_row_list.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/workflow/workflow_keys.h"
#include "app/l10n/app_localizations.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"

namespace kestrio {
namespace {

class WorkflowPage : public ::testing::Test {
 protected:
  WorkflowSettingsSession& doc() { return f.context->documents().workflow(); }
  // The data goes in before the page is built, so the page loads it as its starting state. A
  // second call replaces the page, and pointers to the old page's widgets must not be used after
  // it.
  WorkflowSettingsPage& open(Json data) {
    f.setData(doc(), std::move(data));
    page = std::make_unique<WorkflowSettingsPage>(f.deps(doc()));
    return *page;
  }
  // Returns a copy, so a result kept in a variable does not follow later saves.
  Json saved() { return doc().curr({"data"}); }
  admin::SettingsRowList& rows() { return *page->rows(); }
  // Settles after the click so that the detached save has run before saved() is read. A missing
  // box ends only this helper; the test itself goes on.
  void click(const char* key) {
    ASSERT_NE(rows().checkBox(key), nullptr) << key;
    rows().checkBox(key)->click();
    settleAdminPage();
  }

  // Declared before the page, so the page is destroyed first, while the documents it works on
  // still exist.
  AdminPageFixture f;
  std::unique_ptr<WorkflowSettingsPage> page;
};

TEST_F(WorkflowPage, EmptyDocumentShowsTheDefaultsAndTheFirstChangeSavesEveryKey) {
  open(Json::object());
  EXPECT_EQ(rows().field("daily_start_seq")->text(), "1");
  EXPECT_EQ(rows().field("day_start")->text(), "3:0");
  EXPECT_EQ(rows().field("idle_exit")->text(), "10");
  const admin::SettingsTable& table = admin::workflowSettingsTable();
  for (const admin::SettingRow& row : table.rows) {
    if (row.control != admin::RowControl::check) continue;
    // With no_auth missing the access check stays on, and the box says so.
    EXPECT_EQ(rows().checkBox(row.key)->isChecked(), std::string(row.key) == "no_auth") << row.key;
  }

  // A single click writes all the rows, including those still at their defaults.
  click("use_table");
  const Json data = saved();
  ASSERT_EQ(data.size(), 51u);
  std::size_t i = 0;
  // Besides the keys themselves this fixes their order, which must follow the table's saveOrder.
  for (auto it = data.begin(); it != data.end(); ++it, ++i) EXPECT_EQ(it.key(), table.saveOrder[i]);
  // The box is ticked yet false is stored, because this row shows the opposite of its key.
  EXPECT_EQ(data["no_auth"], false);
  EXPECT_EQ(data["daily_start_seq"], 1);
  // The start number is stored as an integer, while idle_exit keeps its digits as text.
  EXPECT_TRUE(data["daily_start_seq"].is_number_integer());
  EXPECT_EQ(data["day_start"], "3:0");
  EXPECT_EQ(data["idle_exit"], "10");
  EXPECT_EQ(data["use_table"], true);
  EXPECT_EQ(data["auto_save"], false);
  EXPECT_EQ(f.sync->getStatus("workflow"), SyncStatus::dirty);
  EXPECT_TRUE(doc().syncDirty());
}

// The box shows the negation: a stored true loads unticked, and one tap ticks it and stores false.
// Anything but a boolean true, whether missing or "yes", loads as ticked, so a tap stores true.
TEST_F(WorkflowPage, AuthRequiredShowsAndStoresTheNegationOfNoAuth) {
  struct Case {
    const char* name;
    const char* data;
    bool ticked;         // at load
    bool savedAfterTap;  // no_auth after one tap
  };
  const Case cases[] = {
      {"stored true", R"({"no_auth":true})", false, false},
      {"stored false", R"({"no_auth":false})", true, true},
      {"missing", "{}", true, true},
      {"not a boolean", R"({"no_auth":"yes"})", true, true},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    QCheckBox* box = rows().checkBox("no_auth");
    EXPECT_EQ(box->isChecked(), c.ticked) << c.name;
    click("no_auth");
    EXPECT_EQ(saved()["no_auth"], c.savedAfterTap) << c.name;
    EXPECT_TRUE(page->form().changed("no_auth")) << c.name;
    EXPECT_FALSE(rows().undoButton("no_auth")->isHidden()) << c.name;
    rows().undoButton("no_auth")->click();
    settleAdminPage();
    EXPECT_EQ(box->isChecked(), c.ticked) << c.name;
    // Undo restores the box and saves its boolean, not the original data: the missing key and the
    // text "yes" both end as false.
    EXPECT_EQ(saved()["no_auth"], !c.ticked) << c.name;
    EXPECT_FALSE(page->form().changed("no_auth")) << c.name;
    EXPECT_TRUE(rows().undoButton("no_auth")->isHidden()) << c.name;
  }
}

// The start number is trimmed and stored as an integer, with 0 for anything unreadable or empty.
// The other two rows are trimmed and stay text, so "soon" is kept as typed.
TEST_F(WorkflowPage, TextFieldsSaveInTheirStoredForms) {
  struct Case {
    const char* key;
    const char* typed;
    const char* saved;  // JSON
  };
  const Case cases[] = {
      {"daily_start_seq", "abc", "0"},       {"daily_start_seq", " 5 ", "5"},
      {"daily_start_seq", "", "0"},          {"day_start", " 4:30 ", "\"4:30\""},
      {"idle_exit", " 15 ", "\"15\""},       {"idle_exit", "soon", "\"soon\""},
  };
  for (const Case& c : cases) {
    open(Json::object());
    adminPageType(rows().field(c.key), c.typed);
    settleAdminPage();
    const Json expected = Json::parse(c.saved);
    EXPECT_EQ(saved()[c.key], expected) << c.key << " <- '" << c.typed << "'";
    // JSON equality takes 5 and 5.0 as equal, so the kind of the value is checked separately.
    EXPECT_TRUE(adminPageSameKind(saved()[c.key], expected)) << c.key << " <- '" << c.typed << "'";
  }
}

// Opening the page leaves the stored text alone; the conversion to an integer comes with the next
// save, even when that save was caused by another row.
TEST_F(WorkflowPage, AStoredTextNumberShowsAsItIsAndSavesAsAnInteger) {
  open(Json{{"daily_start_seq", "100"}});
  EXPECT_EQ(rows().field("daily_start_seq")->text(), "100");
  click("quick_count");
  EXPECT_EQ(saved()["daily_start_seq"], 100);
  EXPECT_TRUE(saved()["daily_start_seq"].is_number_integer());
}

TEST_F(WorkflowPage, ABoxTickedAndClearedAgainIsUnmarkedAndBothAreSaved) {
  open(Json::object());
  click("auto_save");
  EXPECT_EQ(saved()["auto_save"], true);
  EXPECT_TRUE(page->form().changed("auto_save"));
  EXPECT_EQ(rows().undoButton("auto_save")->isHidden(), false);
  // The second click brings the box back to its loaded state, so the mark goes away. The key is
  // still written: it was absent at first and is now false.
  click("auto_save");
  EXPECT_EQ(saved()["auto_save"], false);
  EXPECT_FALSE(page->form().changed("auto_save"));
  EXPECT_TRUE(rows().undoButton("auto_save")->isHidden());
}

// The sync chip follows the language at once, there and back, without leaving the page.
TEST_F(WorkflowPage, TheSyncChipSpeaksThePagesLanguageAtOnce) {
  open(Json::object());
  auto* chip = qobject_cast<QPushButton*>(page->syncButton());
  ASSERT_NE(chip, nullptr) << "the page has its sync chip";
  // English comes twice, so that the way back from Japanese is tested too.
  for (const l10n::AppLanguage language : {l10n::AppLanguage::en, l10n::AppLanguage::ja, l10n::AppLanguage::en}) {
    f.look.setLocale(language == l10n::AppLanguage::ja ? QLocale(QLocale::Japanese) : QLocale(QLocale::English));
    settleAdminPage();
    const l10n::AppLocalizations texts(language);
    // The status is read from the chip itself, so the check concerns the language alone and holds
    // for any state.
    const SyncButtonLook look = syncButtonLook(qobject_cast<SettingsSyncButton*>(chip)->status(), std::nullopt);
    EXPECT_EQ(chip->text(), texts.text(look.labelKey)) << static_cast<int>(language);
  }
}

// The expected rows are worked out from the table by one rule: the trimmed, lower-case query must
// occur in the label of the current language. An empty query occurs in every label and so shows
// all rows.
TEST_F(WorkflowPage, SearchShowsTheSectionsWithMatchingLabelsInTheCurrentLanguage) {
  struct Case {
    const char* name;
    l10n::AppLanguage language;
    QString query;
  };
  const Case cases[] = {
      {"capitalised", l10n::AppLanguage::en, "Receipt"},
      {"upper case", l10n::AppLanguage::en, "RECEIPT"},
      {"spaces around", l10n::AppLanguage::en, "  receipt "},
      {"no label holds it", l10n::AppLanguage::en, "zzzz"},
      {"empty", l10n::AppLanguage::en, ""},
      {"Japanese label", l10n::AppLanguage::ja, l10n::AppLocalizations(l10n::AppLanguage::ja).text("workflow_auto_save")},
      {"English word on a Japanese page", l10n::AppLanguage::ja, "Receipt"},
  };
  const admin::SettingsTable& table = admin::workflowSettingsTable();
  for (const Case& c : cases) {
    open(Json::object());
    // The language changes after the page is open, so the search must use the new labels, not
    // those it was built with.
    f.look.setLocale(c.language == l10n::AppLanguage::ja ? QLocale(QLocale::Japanese) : QLocale(QLocale::English));
    settleAdminPage();
    page->searchBox()->setText(c.query);
    const l10n::AppLocalizations texts(c.language);
    const QString query = c.query.trimmed().toLower();
    QStringList rowsExpected;
    QStringList sectionsExpected;
    for (const admin::SettingRow& row : table.rows) {
      if (!texts.text(row.label).toLower().contains(query)) continue;
      rowsExpected << row.key;
      // A section is listed once, at its first matching row, which gives the order the page must
      // show.
      if (!sectionsExpected.contains(row.section)) sectionsExpected << row.section;
    }
    EXPECT_EQ(rows().shownRows(), rowsExpected) << c.name;
    EXPECT_EQ(rows().shownSections(), sectionsExpected) << c.name;
  }
  // What the table gives for the English word, checked against the page's own count.
  open(Json::object());
  // The last case above leaves the page in Japanese, so English is set again before the English
  // word is searched.
  f.look.setLocale(QLocale(QLocale::English));
  settleAdminPage();
  page->searchBox()->setText("receipt");
  // Fixed numbers back up the computed ones: ten labels hold the word, all in one section, and
  // clearing the box brings back all 51 rows.
  EXPECT_EQ(rows().shownSections(), QStringList{"workflow_auto_section"});
  EXPECT_EQ(rows().shownRows().size(), 10);
  page->searchBox()->setText("");
  EXPECT_EQ(rows().shownRows().size(), 51);
}

TEST_F(WorkflowPage, KeysThePageDoesNotEditSurviveAlsoWhenChangedMeanwhile) {
  open(Json{{"zzz", 1}, {"use_table", true}});
  click("guest_count");
  EXPECT_EQ(saved()["zzz"], 1);
  // The foreign key also keeps its place: it stood first and stays ahead of the keys the page
  // adds.
  EXPECT_EQ(saved().begin().key(), "zzz");
  // Another station's change arrives between two saves.
  doc().set_curr({"data", "zzz"}, 2);
  doc().set_curr({"data", "from_other"}, "x");
  // This save must build on the document as it is now. Writing back the data loaded at opening
  // would return "zzz" to 1 and lose "from_other".
  click("quick_count");
  EXPECT_EQ(saved()["zzz"], 2);
  EXPECT_EQ(saved()["from_other"], "x");
  // The change saved earlier must still be there after the second save.
  EXPECT_EQ(saved()["guest_count"], true);
  EXPECT_EQ(saved()["quick_count"], true);
}

// An absent row shows its default "1" at first, but undo goes back to what was stored, which is
// nothing. The field is therefore emptied instead of showing "1", and an empty start number is
// saved as 0.
TEST_F(WorkflowPage, UndoOfAnAbsentTextRowEmptiesItAndSavesThatForm) {
  open(Json::object());
  adminPageType(rows().field("daily_start_seq"), "7");
  settleAdminPage();
  EXPECT_EQ(saved()["daily_start_seq"], 7);
  EXPECT_TRUE(page->form().changed("daily_start_seq"));
  rows().undoButton("daily_start_seq")->click();
  settleAdminPage();
  EXPECT_EQ(rows().field("daily_start_seq")->text(), "");
  EXPECT_EQ(saved()["daily_start_seq"], 0);
  EXPECT_FALSE(page->form().changed("daily_start_seq"));
}

// The start of day may be stored as a map of hour and minute. A save caused by another row must
// leave the map as it is; only an edit of this row replaces it with text, and _parseDayStart reads
// both forms.
TEST_F(WorkflowPage, ADayStartMapShowsAsHoursAndMinutesAndStaysUntilEdited) {
  const Json map = {{"hour", 4}, {"miniute", 30}};
  open(Json{{"day_start", map}});
  EXPECT_EQ(rows().field("day_start")->text(), "4:30");
  click("use_table");
  EXPECT_EQ(saved()["day_start"], map);
  adminPageType(rows().field("day_start"), "4:45");
  settleAdminPage();
  EXPECT_EQ(saved()["day_start"], "4:45");
  EXPECT_EQ(_parseDayStart(saved()["day_start"]), std::make_pair(4, 45));
  // The text the map showed reads back as the same time.
  EXPECT_EQ(_parseDayStart(Json("4:30")), _parseDayStart(map));
}

TEST_F(WorkflowPage, TheSyncButtonPushesWhatThePageSaved) {
  open(Json::object());
  click("show_tender");
  ASSERT_NE(page->syncButton(), nullptr);
  qobject_cast<QAbstractButton*>(page->syncButton())->click();
  // The push finishes only after settling, so the remote and the status are read after this.
  settleAdminPage();
  // Stops the test when nothing was pushed, because back() on an empty list is undefined.
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["data"]["show_tender"], true);
  EXPECT_EQ(page->lastSnack(), "Successfully synced to cloud");
  EXPECT_EQ(f.sync->getStatus("workflow"), SyncStatus::clean);
}

}  // namespace
}  // namespace kestrio
