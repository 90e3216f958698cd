/*
 * Drives the fees page through its real widgets and compares what lands in the "fees" document.
 * Each test opens a page over chosen data, types or clicks, and saves through the button when it
 * needs to; the document, the sync status and the pushed copies are then read back from the
 * fixture. The cases cover defaults, conversions, refused rates, change markers, search, and
 * leaving or closing the page.
 */
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/settings_row_list.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/tax_and_fee/fees_keys.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Holds one page at a time over one fixture; a test may call open repeatedly, and each call
// replaces both the data and the page.
class FeesPage : public ::testing::Test {
 protected:
  FeesSettingsSession& doc() { return f.context->documents().fees(); }
  FeesSettingsPage& open(Json data, std::function<void()> close = {}) {
    // The data has to be in place before the page is built, because the page takes its first
    // values from the document.
    f.setData(doc(), std::move(data));
    AdminPageDeps deps = f.deps(doc());
    // An empty close stands for a page that cannot close itself; it then stays open after a save.
    deps.close = std::move(close);
    page = std::make_unique<FeesSettingsPage>(std::move(deps));
    return *page;
  }
  Json saved() { return doc().curr({"data"}); }
  admin::SettingsRowList& rows() { return *page->rows(); }
  void save() {
    page->saveButton()->click();
    // The click only starts the save coroutine; the document is read after the pending work has
    // run.
    settleAdminPage();
  }

  // Declared before page, so it is destroyed after it: the page still has its document and shell
  // while it goes.
  AdminPageFixture f;
  std::unique_ptr<FeesSettingsPage> page;
};

TEST_F(FeesPage, EmptyDocumentShowsTheDefaultsAndSaveWritesThemAll) {
  open(Json::object());
  const admin::SettingsTable& table = admin::feesSettingsTable();
  QStringList shown;
  for (const admin::SettingRow& row : table.rows) {
    if (row.control == admin::RowControl::text) shown << rows().field(row.key)->text();
    if (row.control == admin::RowControl::check) EXPECT_FALSE(rows().checkBox(row.key)->isChecked()) << row.key;
  }
  // Text rows only, in display order. Defaults take the number's own form, so the quick_disc
  // default shows 0.2 where its hint reads 0.20.
  EXPECT_EQ(shown, (QStringList{"0.10", "0.00", "0.00", "0.00", "0.00", "Pay Cash & Save", "CD Fee", "Cash Price",
                                "Credit Price", "0.0", "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0", "0.15, 0.18, 0.2",
                                "0.15, 0.18, 0.2", "0.0", "0", "0.0", "", "1, 2, 3, 4, 5", "2.0, 2.5, 3.0, 5.0, 10.0",
                                "2, 4", "", "8"}));
  EXPECT_TRUE(rows().option("delivery_default", "delivery")->isChecked());
  EXPECT_FALSE(rows().option("delivery_default", "pickup")->isChecked());

  save();
  const Json data = saved();
  ASSERT_EQ(data.size(), 34u);
  std::size_t i = 0;
  // Object iteration gives the order in which the save wrote the keys, checked here against the
  // table; the whole-value comparison below is about contents.
  for (auto it = data.begin(); it != data.end(); ++it, ++i) EXPECT_EQ(it.key(), table.saveOrder[i]);
  const Json expected = Json::parse(R"({"tax":"0.10","liquor_tax":"0.00","state_tax":"0.00","tax_style_1":false,
      "tax_style_2":false,"tax_included":false,"dinein_tax_only":false,"cash_tax_included":false,
      "tax_after_disc":false,"price_roundup":false,"enable_cd":false,"cd":"0.00","cd_effective":"0.00","cd2":false,
      "cd_roundup":false,"cd_text":"Pay Cash & Save","cd_fee_text":"CD Fee","cd_cash_text":"Cash Price",
      "cd_cc_text":"Credit Price","tip_out":0.0,"bar_tip_out":[0.0,0.0,0.0,0.0,0.0,0.0,0.0],"liquor_only":false,
      "delivery_default":"delivery","delivery_fee":[2.0,2.5,3.0,5.0,10.0],"by_distance":[2.0,4.0],
      "quick_disc":[0.15,0.18,0.2],"gratuity":[0.15,0.18,0.2],"auto_grat":0.0,"auto_grat_guest_num":0,
      "dinein_grat":0.0,"extra_dollar":"","quick_num":[1,2,3,4,5],"order_hold":"","store_radius":"8"})");
  EXPECT_EQ(data, expected);
  // JSON numbers compare equal across kinds, 2 == 2.0, so the comparison above would not notice an
  // integer; the kind is checked apart.
  for (const Json& item : data["by_distance"]) EXPECT_TRUE(item.is_number_float());
  EXPECT_TRUE(data["tip_out"].is_number_float());
  EXPECT_TRUE(data["auto_grat_guest_num"].is_number_integer());
  EXPECT_EQ(f.sync->getStatus("fees"), SyncStatus::dirty);
}

TEST_F(FeesPage, FieldsSaveTheirConversions) {
  struct Case {
    const char* key;
    const char* typed;
    const char* saved;  // JSON
  };
  // Empty list items are dropped, but an item that is no integer keeps its place as 0: "1, 2.5, 3"
  // becomes [1,0,3]. An emptied list saves as [], not as the default. Text rows are trimmed and
  // otherwise unchecked, so "ten" is stored.
  const Case cases[] = {
      {"quick_disc", "0.15,, 0.18,", "[0.15,0.18]"},
      {"quick_num", "1, 2.5, 3", "[1,0,3]"},
      {"auto_grat_guest_num", "abc", "0"},
      {"tip_out", " 1 ", "1.0"},
      {"delivery_fee", "", "[]"},
      {"tax", " 0.0825 ", "\"0.0825\""},
      {"store_radius", "ten", "\"ten\""},
  };
  for (const Case& c : cases) {
    open(Json::object());
    adminPageType(rows().field(c.key), c.typed);
    EXPECT_EQ(saved().size(), 0u) << c.key << ": typing alone saves nothing";
    save();
    const Json expected = Json::parse(c.saved);
    EXPECT_EQ(saved()[c.key], expected) << c.key;
    // Needed beside the equality above, which would accept 1 for 1.0.
    EXPECT_TRUE(adminPageSameKind(saved()[c.key], expected)) << c.key;
  }
}

// Rates are fractions: a percent typed as such would charge a hundred times the rate.
TEST_F(FeesPage, ARateAboveAHundredPercentIsRefusedWithHowToEnterIt) {
  // Covers rates stored as text and, with auto_grat, one stored as a number.
  const struct {
    const char* key;
    const char* typed;
  } refused[] = {{"tax", "8.25"}, {"liquor_tax", "10"}, {"cd", "3.5"}, {"auto_grat", "18"}};
  for (const auto& c : refused) {
    open(Json::object());
    adminPageType(rows().field(c.key), c.typed);
    save();
    // A single bad rate blocks the whole save, so not even the untouched defaults are written.
    EXPECT_EQ(saved().size(), 0u) << c.key << ": nothing is saved";
    EXPECT_TRUE(page->lastSnack().contains(QStringLiteral("8.25 % is 0.0825"))) << c.key << ": "
                                                                                << page->lastSnack().toStdString();
  }
  open(Json::object());
  adminPageType(rows().field("tax"), "0.0825");
  // Exactly 1 is the upper limit and has to pass.
  adminPageType(rows().field("auto_grat"), "1");
  save();
  EXPECT_EQ(saved()["tax"], "0.0825") << "a fraction, and 100 % itself, are taken";
  EXPECT_EQ(saved()["auto_grat"], 1.0);
}

TEST_F(FeesPage, StoredNumbersAndTextsShowInTheirTextForms) {
  // Each value is stored in a kind other than its row's: tip_out as text, tax as a number,
  // by_distance as integers. Saving brings them to the row's kind, so "1.5" becomes 1.5 and 0.1
  // becomes "0.1".
  open(Json{{"tip_out", "1.5"}, {"tax", 0.1}, {"by_distance", {2, 4}}});
  EXPECT_EQ(rows().field("tip_out")->text(), "1.5");
  EXPECT_EQ(rows().field("tax")->text(), "0.1");
  EXPECT_EQ(rows().field("by_distance")->text(), "2, 4");
  save();
  EXPECT_EQ(saved()["tip_out"], 1.5);
  EXPECT_TRUE(saved()["tip_out"].is_number_float());
  EXPECT_EQ(saved()["tax"], "0.1");
  EXPECT_EQ(saved()["by_distance"], Json::parse("[2.0,4.0]"));
  EXPECT_EQ(rows().field("by_distance")->text(), "2, 4");  // the page keeps what it showed until it closes
}

TEST_F(FeesPage, TheDeliveryChoiceIsMarkedOnlyWhileItDiffers) {
  // With no stored key the default, delivery, is what the choice is compared with, so both
  // documents have to behave alike.
  for (const Json& data : {Json::object(), Json{{"delivery_default", "delivery"}}}) {
    open(data);
    rows().option("delivery_default", "pickup")->click();
    EXPECT_TRUE(page->form().changed("delivery_default")) << data.dump();
    rows().option("delivery_default", "delivery")->click();
    EXPECT_FALSE(page->form().changed("delivery_default")) << data.dump();
  }
  open(Json{{"delivery_default", "pickup"}});
  EXPECT_TRUE(rows().option("delivery_default", "pickup")->isChecked());
  rows().option("delivery_default", "delivery")->click();
  EXPECT_TRUE(page->form().changed("delivery_default"));
  // Undo returns to the stored pickup, not to the table's default.
  rows().undoButton("delivery_default")->click();
  EXPECT_TRUE(rows().option("delivery_default", "pickup")->isChecked());
  EXPECT_FALSE(page->form().changed("delivery_default"));
}

TEST_F(FeesPage, AnEditedListRowStaysMarked) {
  open(Json{{"quick_disc", {0.1, 0.2}}});
  QLineEdit* field = rows().field("quick_disc");
  EXPECT_EQ(field->text(), "0.1, 0.2");
  adminPageType(field, "0.3");
  EXPECT_TRUE(page->form().changed("quick_disc"));
  // Typing the original text back does not clear the marker, unlike the choice row, which compares
  // values.
  adminPageType(field, "0.1, 0.2");
  EXPECT_TRUE(page->form().changed("quick_disc"));
  EXPECT_FALSE(rows().undoButton("quick_disc")->isHidden());
}

TEST_F(FeesPage, SearchKeepsTheChoiceRowWithItsSection) {
  struct Case {
    const char* query;
    QStringList sections;
    QStringList rows;
  };
  // "pickup" matches only an option, yet it finds the row that holds it. "delivery" leaves out
  // by_distance although its section id contains the word, so a section does not pull in all its
  // rows.
  const Case cases[] = {
      {"liquor", {"fees_sales_tax", "fees_tips_grat"}, {"liquor_tax", "liquor_only"}},
      {"delivery", {"fees_delivery_radius"}, {"delivery_default", "delivery_fee"}},
      {"pickup", {"fees_delivery_radius"}, {"delivery_default"}},
      {"nothing like it", {}, {}},
  };
  open(Json::object());
  for (const Case& c : cases) {
    page->searchBox()->setText(c.query);
    EXPECT_EQ(rows().shownSections(), c.sections) << c.query;
    EXPECT_EQ(rows().shownRows(), c.rows) << c.query;
  }
  // An empty query brings back all 34 rows.
  page->searchBox()->clear();
  EXPECT_EQ(rows().shownRows().size(), 34);
}

TEST_F(FeesPage, LeavingWithoutSaveChangesNothingAndSyncPushesTheStoredValues) {
  open(Json{{"tax", "0.0825"}});
  adminPageType(rows().field("tax"), "0.5");
  rows().checkBox("enable_cd")->click();
  // Syncs while two edits are unsaved: the pushed data has to be the stored 0.0825, not the typed
  // 0.5, and must not contain enable_cd.
  qobject_cast<QAbstractButton*>(page->syncButton())->click();
  settleAdminPage();
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["data"], Json({{"tax", "0.0825"}}));
  // Destroying the page stands for leaving it; the edits go with it.
  page.reset();
  EXPECT_EQ(saved(), Json({{"tax", "0.0825"}}));
  EXPECT_TRUE(f.locations.isEmpty());
}

TEST_F(FeesPage, SaveClosesThePageWhenItCanAndKeepsTheMarkersOtherwise) {
  int closed = 0;
  open(Json::object(), [&] { ++closed; });
  save();
  EXPECT_EQ(closed, 1);
  // No close callback this time, so the page remains and its state after the save can be read.
  open(Json::object());
  rows().checkBox("cd2")->click();
  save();
  EXPECT_EQ(saved()["cd2"], true);
  // Still marked although the document now holds true: the save does not reset what the row is
  // compared with.
  EXPECT_TRUE(page->form().changed("cd2"));
  EXPECT_FALSE(rows().undoButton("cd2")->isHidden());
}

}  // namespace
}  // namespace kestrio
