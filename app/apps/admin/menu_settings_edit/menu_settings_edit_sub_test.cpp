/*
 * Runs the settings page inside a store fixture and checks what its widgets show against the
 * session's working copy and its saved document. show() opens the fixture's data with a given
 * settings map and builds the page with scripted file choosers, a scripted answer to the import
 * question and a fixed clock. The tests then type, click or start an export or import, let pending
 * work settle, and compare through working() and saved(). Several of them loop over a table of
 * cases and call show() again for each one.
 */
#include "app/apps/admin/menu_settings_edit/menu_settings_edit_sub.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/apps/admin/menu_settings_edit/excel_menu_parser.h"
#include "app/platform/file_dialogs.h"
#include "app/state/menu_session.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_page_scaffold.h"
#include <QCheckBox>
#include <QDir>

namespace kestrio {
namespace {

// The choosers as a test answers them: the files to open, the path to save to.
class MenuSettingsFakeDialogs final : public FileDialogs {
 public:
  // Records how the page asked and answers at once with toOpen, so no real window is opened.
  std::vector<PickedFile> openFiles(QWidget*, const QString& title, const QStringList& extensions, bool multiple) override {
    asked << title;
    openExtensions = extensions;
    openMultiple = multiple;
    return toOpen;
  }
  // An empty saveTo stands for a cancelled chooser.
  std::optional<QString> savePath(QWidget*, const QString& title, const QString& suggestedName,
                                  const QStringList&) override {
    asked << title;
    suggested = suggestedName;
    return saveTo;
  }
  std::vector<PickedFile> toOpen;
  std::optional<QString> saveTo;
  QStringList asked;
  QStringList openExtensions;
  // Starts as true so that finding it false shows the page really asked for a single file.
  bool openMultiple = true;
  QString suggested;
};

class MenuSettingsEditSubTest : public ::testing::Test {
 protected:
  // May be called repeatedly in one test; page then points at the newest one, and references to
  // earlier pages should not be used.
  MenuSettingsEditSub& show(Json settings = Json::object()) {
    Json data = testing::menuEditFixtureData();
    // The settings sit one level down, at settings.data, which is the path the page reads.
    data["settings"] = Json{{"data", std::move(settings)}};
    m.open(std::move(data));
    MenuSettingsEditSub::Deps deps;
    deps.files = &dialogs;
    // Notes each title, so a test can tell both whether the question was asked and how often.
    deps.confirm = [this](QWidget*, QString title, QString) -> QCoro::Task<bool> {
      confirmations << title;
      co_return answer;
    };
    // A fixed time makes the suggested export name predictable.
    deps.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 1)); };
    page = new MenuSettingsEditSub(m.pageContext(), m.menu(), deps);
    m.f.host(page, QSize(1280, 800));
    settleAdminPage();
    return *page;
  }
  // The working copy, which edits change at once; saved() below changes only when a save has gone
  // through.
  Json working() { return m.menu().getDraft("settings", "data"); }
  Json saved() { return m.menu().node("settings", "data"); }
  bool saveEnabled() { return page->scaffold()->footer()->saveButton()->isEnabled(); }
  // Returns void because the fatal gtest checks need it. A failure here ends only this helper, not
  // the test that called it.
  static void revert(QWidget* row) {
    ASSERT_NE(row, nullptr);
    for (auto* b : row->findChildren<QToolButton*>())
      if (b->toolTip().startsWith("Revert")) {
        b->click();
        return;
      }
    FAIL() << "no revert button";
  }

  testing::MenuEditFixture m;
  MenuSettingsFakeDialogs dialogs;
  QStringList confirmations;
  bool answer = true;
  MenuSettingsEditSub* page = nullptr;  // owned by the store frame
};

TEST_F(MenuSettingsEditSubTest, MissingIntegersShowTheirDefaultsAndMarkThePage) {
  MenuSettingsEditSub& p = show(Json{{"cat_col", 6}, {"show_cat_code", true}});
  for (const auto& [key, fallback] : MenuSettingsEditSub::integerDefaults()) {
    // cat_col is the one number given in the stored map, so it must keep its 6 while the others
    // take their defaults.
    const long long want = std::string(key) == "cat_col" ? 6 : fallback;
    ASSERT_NE(p.field(key), nullptr) << key;
    EXPECT_EQ(p.field(key)->text(), QString::number(want)) << key;
    EXPECT_EQ(working()[key], want) << key;
  }
  // The defaults are only in the working copy so far, which is why Save is enabled before anything
  // has been typed.
  EXPECT_FALSE(saved().contains("group_col"));
  EXPECT_EQ(working()["show_cat_code"], true);
  EXPECT_TRUE(saveEnabled());
  p.scaffold()->footer()->saveButton()->click();
  settleAdminPage();
  EXPECT_EQ(saved()["price_font_size"], 12);
  EXPECT_FALSE(saveEnabled());
}

TEST_F(MenuSettingsEditSubTest, AllIntegersPresentLeaveThePageUnchanged) {
  Json settings = Json::object();
  // One above the default, so a stored value overwritten by its default would show: group_col is 4
  // here, not 3.
  for (const auto& [key, fallback] : MenuSettingsEditSub::integerDefaults()) settings[key] = fallback + 1;
  show(settings);
  EXPECT_EQ(working(), settings);
  EXPECT_FALSE(saveEnabled());
}

TEST_F(MenuSettingsEditSubTest, NumberTextRulesAndRevert) {
  Json settings = Json::object();
  // With every integer present no defaults are added, and the page starts clean. The final check
  // of Save then depends on the revert alone.
  for (const auto& [key, fallback] : MenuSettingsEditSub::integerDefaults()) settings[key] = fallback;
  // Differs from the default of 10, so getting 7 back shows that revert returns to the saved value
  // and not to the default.
  settings["item_row"] = 7;
  MenuSettingsEditSub& p = show(settings);
  struct Case {
    const char* typed;
    long long stored;
  };
  // A leading sign is accepted, while an empty text, a fraction or a trailing letter is stored as
  // 0.
  for (const Case c : {Case{"", 0}, Case{"12", 12}, Case{"-3", -3}, Case{"+4", 4}, Case{"2.5", 0}, Case{"9x", 0}}) {
    adminPageType(p.field("item_row"), QString::fromLatin1(c.typed));
    EXPECT_EQ(working()["item_row"], c.stored) << c.typed;
    // The box keeps what was typed even where 0 was stored.
    EXPECT_EQ(p.field("item_row")->text(), QString::fromLatin1(c.typed));
  }
  revert(p.row("item_row"));
  settleAdminPage();
  EXPECT_EQ(working()["item_row"], 7);
  EXPECT_EQ(p.field("item_row")->text(), "7");
  EXPECT_FALSE(saveEnabled());
}

TEST_F(MenuSettingsEditSubTest, OutsideChangesReloadOnlyAPageWithoutEdits) {
  Json settings = Json::object();
  for (const auto& [key, fallback] : MenuSettingsEditSub::integerDefaults()) settings[key] = fallback;
  struct Case {
    bool edited;
    const char* shown;  // cat_col after the outside change
  };
  // The clean page takes over the 9. The edited page keeps its 4, the default both columns start
  // from.
  for (const Case c : {Case{false, "9"}, Case{true, "4"}}) {
    MenuSettingsEditSub& p = show(settings);
    // The edit is in another field than the outside change, so the test shows that one edit
    // anywhere holds back the whole reload.
    if (c.edited) adminPageType(p.field("item_col"), "8");
    p.field("item_col")->clearFocus();
    Json next = settings;
    next["cat_col"] = 9;
    m.menu().set_curr({"data", "settings", "data"}, next);
    settleAdminPage();
    EXPECT_EQ(p.field("cat_col")->text(), c.shown) << c.edited;
    // The outside map still has 4 for item_col, so an 8 here is the user's edit having survived.
    EXPECT_EQ(p.field("item_col")->text(), c.edited ? "8" : "4");
  }
}

TEST_F(MenuSettingsEditSubTest, CheckBoxesAndListsPatchTheirKeys) {
  // "Gone" is stored as a printer but is not among the fixture's choices.
  MenuSettingsEditSub& p = show(Json{{"open_bar", {"Gone"}}});
  auto* flag = qobject_cast<CheckboxRow*>(p.row("mod_show_all"));
  ASSERT_NE(flag, nullptr);
  flag->checkBox()->click();
  EXPECT_EQ(working()["mod_show_all"], true);
  // A printer no longer among the choices is still listed.
  QStringList listed;
  for (auto* combo : p.row("open_bar")->findChildren<QComboBox*>())
    for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
  EXPECT_TRUE(listed.join(",").contains("Gone")) << listed.join(",").toStdString();
  // The field is looked up inside the row, since row() gives the holder around it.
  auto* list = p.row("open_bar_kds")->findChild<ComboListField*>();
  ASSERT_NE(list, nullptr);
  // The list starts empty, so the new row has index 0.
  list->addRow();
  list->setValue(0, "grill");
  EXPECT_EQ(working()["open_bar_kds"], Json{"grill"});
  // Editing one list must leave the other one's stored value alone.
  EXPECT_EQ(working()["open_bar"], Json{"Gone"});
}

TEST_F(MenuSettingsEditSubTest, ExportWritesTheWorkingTreesWhereChosen) {
  QTemporaryDir dir;
  struct Case {
    const char* chosen;
    const char* written;
  };
  // An ending in capitals is kept as chosen, and a name without one gets .xlsx.
  for (const Case c : {Case{"menu.XLSX", "menu.XLSX"}, Case{"menu", "menu.xlsx"}, Case{"a.xlsx", "a.xlsx"}}) {
    MenuSettingsEditSub& p = show();
    // Changed in the working copy and not saved, so finding this name in the workbook proves that
    // the export does not read the saved trees.
    m.menu().patchNode("menu", "g1", Json{{"name", "Unsaved drinks"}});
    dialogs.saveTo = dir.filePath(c.chosen);
    p._onExport();
    settleAdminPage();
    EXPECT_EQ(dialogs.suggested, "menu_2025_03_07_09_05_01.xlsx");
    QFile file(dir.filePath(c.written));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written;
    const Json parsed = ExcelMenuParser::parse(file.readAll());
    // The group is reached through the first entry of POS, so the check does not rely on its id
    // surviving the trip through the workbook.
    const std::string g = parsed["menu"]["POS"]["subs"][0];
    EXPECT_EQ(parsed["menu"][g]["name"], "Unsaved drinks");
    EXPECT_EQ(p.message(), "Menu exported to Excel");
    file.remove();
    // With the expected file removed the folder must be empty; for "menu" this rules out a second
    // file under the name without its ending.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "written once";
  }
  EXPECT_EQ(dialogs.asked.first(), "Export Menu");
}

TEST_F(MenuSettingsEditSubTest, CancelledExportWritesNothingAndSaysNothing) {
  MenuSettingsEditSub& p = show();
  dialogs.saveTo.reset();
  p._onExport();
  settleAdminPage();
  // Cancelling is no failure, so no message of either kind appears.
  EXPECT_EQ(p.message(), "");
}

TEST_F(MenuSettingsEditSubTest, ImportReplacesBothTreesAfterTheQuestion) {
  const Json menu = Json::parse(R"({"POS": {"subs": ["g"]}, "g": {"name": "Imported", "subs": []}})");
  const QByteArray workbook = ExcelMenuParser::exportWorkbook(menu, Json::object());
  struct Case {
    const char* name;
    // No value means a file that was picked but whose content could not be loaded.
    std::optional<QByteArray> bytes;
    bool answer;
    const char* message;
    bool replaced;
    bool asked;
  };
  const QByteArray xls = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(100, '\0');
  // Only a workbook that parses gets as far as the question. The declined case is asked but
  // changes nothing, and the last two stop before asking.
  const Case cases[] = {
      {"confirmed", workbook, true, "Menu imported from Excel", true, true},
      {"declined", workbook, false, "", false, true},
      {"an .xls file", xls, true, "Import failed: ", false, false},
      {"unreadable", std::nullopt, true, "Could not read file", false, false},
  };
  for (const Case& c : cases) {
    MenuSettingsEditSub& p = show(Json{{"cat_col", 2}});
    // Leaves a settings edit pending, to see what the import does with it.
    adminPageType(p.field("cat_col"), "5");
    confirmations.clear();
    answer = c.answer;
    dialogs.toOpen = {PickedFile{"menu.xlsx", "", c.bytes}};
    // Taken after the edit, so the comparison below also catches an import that loses the edit
    // without replacing anything.
    const Json before = m.menu().curr();
    QCoro::waitFor(p._onImport());
    settleAdminPage();
    EXPECT_EQ(dialogs.openExtensions, (QStringList{"xlsx", "xls"}));
    EXPECT_FALSE(dialogs.openMultiple);
    const QString said = p.message();
    // The failure text goes on with the parser's own reason, so only its start is compared. An
    // empty message means nothing may be said.
    EXPECT_TRUE(*c.message ? said.startsWith(c.message) : said.isEmpty()) << c.name << ": " << said.toStdString();
    EXPECT_EQ(confirmations.size(), c.asked ? 1 : 0) << c.name;
    if (c.asked) EXPECT_EQ(confirmations.first(), "Import Menu from Excel");
    if (!c.replaced) {
      EXPECT_EQ(m.menu().curr(), before) << c.name;
      continue;
    }
    const Json savedDoc = m.menu().node("menu", "POS");
    ASSERT_EQ(savedDoc["subs"].size(), 1u);
    EXPECT_EQ(m.menu().node("menu", savedDoc["subs"][0].get<std::string>())["name"], "Imported");
    // The workbook was made from an empty modifier tree, which comes back as a POS node without
    // entries.
    EXPECT_EQ(m.menu().node("modifier", "POS")["subs"], Json::array());
    // The settings edit already stood in the working copy and is saved with it.
    EXPECT_EQ(saved()["cat_col"], 5);
  }
}

TEST_F(MenuSettingsEditSubTest, TheWorkbookIsReadOffTheScreenWithTheIndicatorUp) {
  const Json menu = Json::parse(R"({"POS": {"subs": ["g"]}, "g": {"name": "Imported", "subs": []}})");
  MenuSettingsEditSub& p = show();
  dialogs.toOpen = {PickedFile{"menu.xlsx", "", ExcelMenuParser::exportWorkbook(menu, Json::object())}};
  // The pool's one thread is held until the checks below are done, so a parse that
  // finishes at once on an idle core cannot end the import before they look.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  // With a single thread, the parse has to queue behind the task that holds the gate.
  pool->setMaxThreadCount(1);
  QSemaphore gate;
  pool->start([&gate] { gate.acquire(); });
  // The import runs on this thread up to its wait for the parse, so its state can be checked as
  // soon as the call returns.
  QCoro::Task<> running = p._onImport();
  // The parse runs on another thread: the page is still answering, the indicator is up
  // and a second import waits for this one.
  EXPECT_TRUE(p.importing());
  ASSERT_NE(p.importProgress(), nullptr);
  EXPECT_TRUE(p.importProgress()->isVisible());
  EXPECT_FALSE(p.menuButton()->isEnabled());
  // Finishes while the gate is still closed, so it cannot have been waiting for a parse of its
  // own.
  QCoro::waitFor(p._onImport());
  EXPECT_TRUE(confirmations.isEmpty()) << "the second import did nothing";
  gate.release();
  QCoro::waitFor(std::move(running));
  // The global pool is shared with the other tests in the process, so its size is put back.
  pool->setMaxThreadCount(threads);
  settleAdminPage();
  EXPECT_FALSE(p.importing());
  EXPECT_FALSE(p.importProgress()->isVisible());
  EXPECT_TRUE(p.menuButton()->isEnabled());
  EXPECT_EQ(p.message(), "Menu imported from Excel");
  // One question for two calls: only the first import went on to ask.
  EXPECT_EQ(confirmations.size(), 1);
}

TEST_F(MenuSettingsEditSubTest, FailedWritesOfSaveAndImportAreReported) {
  const QByteArray workbook = ExcelMenuParser::exportWorkbook(Json::object(), Json::object());
  for (const bool importing : {false, true}) {
    MenuSettingsEditSub& p = show();
    // A number without a JSON form: the box cannot take the document.
    m.menu().set_curr({"data", "menu", "broken"}, std::numeric_limits<double>::infinity());
    if (importing) {
      // The import replaces the menu tree and the bad number in it. This second one is in the
      // settings, which the import leaves alone, so the save is still refused.
      m.menu().set_curr({"data", "settings", "data", "broken"}, std::numeric_limits<double>::infinity());
      dialogs.toOpen = {PickedFile{"menu.xlsx", "", workbook}};
      const Json menuBefore = m.menu().curr({"data", "menu"});
      const Json modifierBefore = m.menu().curr({"data", "modifier"});
      // Guards the comparison below, which would prove little if the tree were empty to begin
      // with.
      ASSERT_FALSE(menuBefore.empty());
      QCoro::waitFor(p._onImport());
      settleAdminPage();
      EXPECT_TRUE(p.message().startsWith("Import failed: ")) << p.message().toStdString();
      // The refused import is not left in the working copy for the next save to store.
      EXPECT_EQ(m.menu().curr({"data", "menu"}), menuBefore);
      EXPECT_EQ(m.menu().curr({"data", "modifier"}), modifierBefore);
    } else {
      p.scaffold()->footer()->saveButton()->click();
      settleAdminPage();
      EXPECT_TRUE(p.snackText().startsWith("Save failed: ")) << p.snackText().toStdString();
      // A refused save must leave the edits pending so that they can be saved again.
      EXPECT_TRUE(p.dirty());
    }
    // group_col is a default the page added to its working copy; its absence shows that nothing of
    // the failed save was stored.
    EXPECT_FALSE(saved().contains("group_col")) << importing;
  }
}

TEST_F(MenuSettingsEditSubTest, FileNamesAndPaths) {
  EXPECT_EQ(MenuSettingsEditSub::exportFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
            "menu_2026_12_31_23_59_58.xlsx");
  struct Case {
    const char* chosen;
    const char* written;
  };
  // Only the ending .xlsx counts, in any case, so menu.xls gets a second suffix.
  for (const Case c : {Case{"/t/menu.xlsx", "/t/menu.xlsx"}, Case{"/t/menu.XlSx", "/t/menu.XlSx"},
                       Case{"/t/menu", "/t/menu.xlsx"}, Case{"/t/menu.xls", "/t/menu.xls.xlsx"}}) {
    EXPECT_EQ(MenuSettingsEditSub::exportPathFor(c.chosen), c.written);
  }
}

TEST_F(MenuSettingsEditSubTest, BackPopsToTheEditorItCovers) {
  MenuSettingsEditSub& p = show();
  EXPECT_EQ(p.backButton()->isVisible(), true);
  p.backButton()->click();
  // The whole list is compared, so a single click must lead to exactly one navigation.
  EXPECT_EQ(m.f.locations, QStringList{"/s/s1/admin"});
}

}  // namespace
}  // namespace kestrio
