/*
 * Tests the user section from single values up to the whole page: the new-ID dialog, the record
 * tables and their sorting, the inspectors, group rights, and the shell with its sync button. Most
 * cases load a small users document into a shared fixture, drive a page or panel as a user would,
 * and then compare two sides of the document: curr holds edits at once, orig only what a save has
 * written. Messages from pages built directly land in the fixture's snacks list, while the whole
 * page keeps its own last message. Saving and syncing are asynchronous, so a test must wait or
 * settle before it looks at the result.
 */
#include "app/apps/admin/user_edit/user_edit_sub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QStyle>

#include <QFontMetrics>

#include <QTableView>

#include <QApplication>
#include <QFontInfo>
#include <QVBoxLayout>

#include <cmath>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <limits>
#include <stdexcept>

#include "app/apps/admin/admin_dynamic/admin_dynamic.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/user_edit/admin_inspector_panel.h"
#include "app/apps/admin/user_edit/admin_manage_page.h"
#include "app/apps/admin/user_edit/employee_inspector_panel.h"
#include "app/apps/admin/user_edit/employee_page.h"
#include "app/apps/admin/user_edit/group_auth_page.h"
#include "app/apps/admin/user_edit/group_inspector_panel.h"
#include "app/apps/admin/user_edit/group_page.h"
#include "app/apps/admin/user_edit/station_inspector_panel.h"
#include "app/apps/admin/user_edit/station_page.h"
#include "app/data/app_utils.h"
#include "app/mixins/settings_sync_button.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/access/auth_manager.h"
#include "app/services/access/store_access.h"
#include "app/shell/store_shell.h"
#include "app/state/code_hash.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/pinpad_auth.h"
#include "app/widgets/ui_style.h"

// Inside the page's own namespace, so no using reaches other files of a batch.
namespace kestrio::user_edit {
namespace {

// Replaces the text in one edit, as a paste or a card reader's burst would.
void userEditSubPaste(QLineEdit* field, const QString& text) {
  // With everything selected, insert replaces the old text in a single step, so the field never
  // passes through an empty or half-typed state.
  field->setFocus();
  field->selectAll();
  field->insert(text);
}

// A users document with one record of every kind, and a deleted one.
Json userEditSubData() {
  // "boss" is an administrator through its type while its kind stays EMPLOYEE, like that of e1 and
  // e2. "gone" is null, which is how a deleted record stays in the document. The codes and cards
  // all differ, so each clash in a test comes from what that test enters.
  return Json{
      {"boss", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}, {"first_name", "Ada"}, {"code", "9999"}}},
      {"e1", {{"kind", "EMPLOYEE"}, {"first_name", "Bea"}, {"last_name", "Ng"}, {"code", "1111"}, {"card", "5555"}}},
      {"e2", {{"kind", "EMPLOYEE"}, {"first_name", "Cy"}, {"code", "2222"}}},
      {"g1", {{"kind", "GROUP"}, {"name", "Cashiers"}, {"rate", 0.0}, {"subs", Json::array({"e1"})}}},
      {"g2", {{"kind", "GROUP"}, {"name", "Bar"}, {"subs", Json::array({"e1", "e2"})}}},
      {"s1", {{"kind", "STATION"}, {"code", "4242"}, {"batch", true}}},
      {"gone", nullptr},
  };
}

// Members are built in the order they are declared, so the fixture's document exists before the
// constructor body points env at it. The snack callback holds this, which is sound because the
// pages are locals of the test bodies and die before the fixture.
class UserEditSubTest : public ::testing::Test {
 protected:
  UserEditSubTest() {
    env.users = &users();
    env.snack = [this](const QString& message) { snacks << message; };
  }
  UsersSettingsSession& users() { return f.context->documents().users(); }
  void load(Json data) { f.setData(users(), std::move(data)); }
  // Reads the edited side and returns a reference into the document, so a test that compares
  // before and after must copy the value first.
  const Json& record(const std::string& id) { return users().curr({"data", id}); }
  // Leaves colours, store settings and bar actions unset, so the page has to work with its
  // defaults.
  UserEditSub::Deps subDeps() {
    UserEditSub::Deps deps;
    deps.users = &users();
    deps.sync = f.sync.get();
    return deps;
  }
  // Saves and lets the snack that follows arrive.
  void press(QToolButton* button) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    waitSaved();
  }
  // Polls up to 200 times 10 ms, about two seconds, until the document is no longer dirty. Running
  // out of time is not reported here and shows only in the expectations that follow.
  void waitSaved() {
    for (int i = 0; i < 200 && users().dirty(); ++i) QTest::qWait(10);
    settleAdminPage();
  }

  AdminPageFixture f;
  UserEditEnv env;
  QStringList snacks;
};

// Every kind of record page, as data.
struct UserEditSubKind {
  // The texts are the messages expected from this kind: exists for an id that is taken, saved
  // after a successful save. kindField is the value a new record's "kind" must get.
  const char* name;
  std::function<RecordPage*(UserEditEnv)> page;
  const char* exists;
  const char* kindField;
  const char* saved;
  const char* existing;  // a record of this kind in the data
};

// Administrators expect EMPLOYEE as their kind, because only the type field sets them apart from
// other employees.
const UserEditSubKind kUserEditSubKinds[] = {
    {"employee", [](UserEditEnv env) -> RecordPage* { return new EmployeePage(env); }, "Employee ID already exists",
     "EMPLOYEE", "Employee saved", "e2"},
    {"admin", [](UserEditEnv env) -> RecordPage* { return new AdminPage(env); }, "ID already exists", "EMPLOYEE",
     "Admin saved", "boss"},
    {"group", [](UserEditEnv env) -> RecordPage* { return new GroupPage(env); }, "Group ID already exists", "GROUP",
     "Group saved", "g2"},
    {"station", [](UserEditEnv env) -> RecordPage* { return new StationPage(env); }, "Station ID already exists",
     "STATION", "Station saved", "s1"},
};

TEST_F(UserEditSubTest, TheAdministratorTableTakesAtLeastFortyFivePercentOfTheWindow) {
  load(Json::object());
  // At 1000 the share is 450, so the 520 minimum decides; at 1600 it is 720 and at 2200 it is 990,
  // so there the percentage decides. One pixel is allowed for rounding.
  for (const int width : {1000, 1600, 2200}) {
    QWidget window;
    auto* page = new AdminPage(env, &window);
    window.resize(width, 700);
    page->resize(width, 700);
    window.show();
    settleAdminPage();
    EXPECT_GE(page->tablePane()->width(), std::ceil(0.45 * width) - 1) << width;
    EXPECT_GE(page->tablePane()->width(), 520) << width;
  }
}

TEST(UserEditSubDialog, TrimsTheCandidateAndIgnoresEnter) {
  NewRecordIdDialog dialog(QStringLiteral("New Employee ID"), QStringLiteral("emp1"));
  dialog.show();
  EXPECT_EQ(dialog.field()->placeholderText(), QStringLiteral("emp1"));
  QTest::keyClicks(dialog.field(), QStringLiteral("  emp1 "));
  EXPECT_EQ(dialog.candidate(), QStringLiteral("emp1"));
  // Enter must not accept the dialog. A result of 0 is also what a rejected dialog has, so only
  // its visibility proves that it is still open.
  QTest::keyClick(dialog.field(), Qt::Key_Return);
  QTest::keyClick(dialog.field(), Qt::Key_Enter);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  dialog.findChild<QPushButton*>(QStringLiteral("newRecordOk"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(UserEditSubDialog, AsksOverTheDimmedPageWithItsTitle) {
  QWidget window;
  window.resize(900, 600);
  window.show();
  bool dimmed = false, titled = false;
  // ask() blocks in its own event loop, so the checks run from a timer that fires inside that
  // loop. They record into locals, and reject() ends the loop so that ask() can return.
  QTimer::singleShot(0, &window, [&] {
    auto* barrier = window.findChild<QWidget*>(QStringLiteral("dialogBarrier"));
    dimmed = barrier && barrier->isVisible() && barrier->geometry() == window.rect();
    auto* dialog = window.findChild<NewRecordIdDialog*>();
    if (!dialog) return;
    for (QLabel* label : dialog->findChildren<QLabel*>())
      titled = titled || (label->isVisible() && label->text() == QStringLiteral("New Employee ID"));
    dialog->reject();
  });
  EXPECT_EQ(NewRecordIdDialog::ask(&window, QStringLiteral("New Employee ID"), QStringLiteral("emp1")), std::nullopt);
  EXPECT_TRUE(dimmed);
  EXPECT_TRUE(titled);
  // Deferred deletions are handled by an event loop, and none runs in the test body, so they are
  // sent by hand before looking for the barrier.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("dialogBarrier")), nullptr);
}

// Runs one life cycle for each kind: refuse bad ids, add, save, delete, refuse the deleted id. The
// document is loaded afresh for each kind, so ids and messages of the one before do not leak in.
TEST_F(UserEditSubTest, RecordPagesAddSaveAndDeleteAlike) {
  for (const UserEditSubKind& kind : kUserEditSubKinds) {
    SCOPED_TRACE(kind.name);
    load(userEditSubData());
    snacks.clear();
    std::unique_ptr<RecordPage> page(kind.page(env));
    RecordTablePane& pane = *page->tablePane();
    EXPECT_NE(page->placeholder()->isHidden(), true);

    // Blanks only: nothing, not even a message.
    const Json before = users().curr({"data"});
    // An empty string is OK pressed on an empty field; nullopt is what ask() returns when the
    // dialog is rejected.
    pane.addCandidate(QString());
    pane.addCandidate(std::nullopt);
    EXPECT_EQ(users().curr({"data"}), before);
    EXPECT_TRUE(snacks.isEmpty());
    // Any key of data, of any kind or deleted, is taken.
    for (const char* taken : {"boss", "e1", "g1", "s1", "gone"}) {
      pane.addCandidate(QString::fromLatin1(taken));
      // value() gives an empty string for an index out of range, so a missing message fails the
      // comparison instead of crashing the test.
      EXPECT_EQ(snacks.value(snacks.size() - 1), QString::fromLatin1(kind.exists)) << taken;
      EXPECT_EQ(users().curr({"data"}), before) << taken;
    }

    // A new record is selected with its kind's defaults and a clear changed flag.
    pane.addCandidate(QStringLiteral("new1"));
    // Adding writes the record to the edited side at once, while the inspector's changed flag
    // stays clear and its Save stays disabled. The document therefore holds an unsaved record that
    // no button of its own panel can save yet.
    EXPECT_EQ(record("new1")["kind"], kind.kindField);
    ASSERT_EQ(page->selectedId(), std::optional<QString>(QStringLiteral("new1")));
    auto* inspector = qobject_cast<RecordInspector*>(page->inspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_FALSE(inspector->changed());
    EXPECT_FALSE(inspector->saveButton()->isEnabled());
    EXPECT_TRUE(pane.ids().contains(QStringLiteral("new1")));

    // Another record's Save writes the unsaved new one too.
    page->select(QString::fromLatin1(kind.existing));
    settleAdminPage();
    inspector = qobject_cast<RecordInspector*>(page->inspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->recordId(), QString::fromLatin1(kind.existing));
    // Makes a change in the existing record, since press() requires an enabled Save button.
    inspector->_patch("note", "x");
    press(inspector->saveButton());
    // orig has "new1" only if the save wrote the whole document and not just the record shown.
    EXPECT_EQ(users().orig({"data", "new1", "kind"}), kind.kindField);
    EXPECT_EQ(snacks.value(snacks.size() - 1), QString::fromLatin1(kind.saved));
    EXPECT_FALSE(inspector->changed());

    // Delete: nulled, unlisted, the id stays taken.
    page->select(QStringLiteral("new1"));
    settleAdminPage();
    inspector = qobject_cast<RecordInspector*>(page->inspector());
    // Replaces the question with a fixed yes; a real modal dialog would block the test.
    inspector->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
    // Groups differ after a delete: the selection is cleared and the placeholder returns. The
    // other kinds keep the same panel open on the nulled record.
    if (std::string(kind.name) == "group") {
      inspector->deleteButton()->click();
      waitSaved();
      EXPECT_EQ(snacks.value(snacks.size() - 1), QStringLiteral("Group deleted"));
      EXPECT_FALSE(page->selectedId().has_value());
      EXPECT_FALSE(page->placeholder()->isHidden());
    } else {
      inspector->_confirmDelete();
      waitSaved();
      // The word before the id depends on the kind, so only the common ending is compared.
      EXPECT_TRUE(snacks.value(snacks.size() - 1).endsWith(QStringLiteral(" 'new1' deleted")));
      EXPECT_EQ(page->selectedId(), std::optional<QString>(QStringLiteral("new1")));
      EXPECT_EQ(page->inspector(), inspector);
    }
    EXPECT_TRUE(record("new1").is_null());
    EXPECT_TRUE(users().curr({"data"}).contains("new1"));
    EXPECT_FALSE(pane.ids().contains(QStringLiteral("new1")));
    pane.addCandidate(QStringLiteral("new1"));
    EXPECT_EQ(snacks.value(snacks.size() - 1), QString::fromLatin1(kind.exists));
  }
}

TEST_F(UserEditSubTest, RecordPagesRefuseADeleteNotConfirmed) {
  load(userEditSubData());
  StationPage page(env);
  page.select(QStringLiteral("s1"));
  auto* inspector = qobject_cast<RecordInspector*>(page.inspector());
  ASSERT_NE(inspector, nullptr);
  inspector->setConfirm([](QWidget*, const QString& title, const QString& text) {
    EXPECT_EQ(title, QStringLiteral("Delete Station"));
    EXPECT_EQ(text, QStringLiteral("Are you sure you want to delete 's1'?"));
    return false;
  });
  inspector->_confirmDelete();
  EXPECT_TRUE(record("s1").is_object());
  EXPECT_TRUE(snacks.isEmpty());
}

// One table, its data, and the ids expected after the taps. No taps means the order before a
// column is chosen, which depends on the kind of table.
struct UserEditSubSortCase {
  const char* name;
  RecordKindTable (*kindTable)(const l10n::AppLocalizations&);
  Json data;
  std::vector<int> taps;  // header taps in order
  QStringList expected;
};

TEST_F(UserEditSubTest, TablesSortByTheirOwnRules) {
  // "ten" is stored first so that document order and order by rate differ. One rate is a float and
  // the other an integer, and they must still compare as numbers: 5 before 10.0.
  const Json groupRates =
      Json{{"ten", {{"kind", "GROUP"}, {"rate", 10.0}}}, {"five", {{"kind", "GROUP"}, {"rate", 5}}}};
  // One rate is text, so the whole column compares as text. "10" sorts before "5" because '1'
  // comes before '5', which puts "ten" first although its number is larger.
  const Json groupRateText =
      Json{{"five", {{"kind", "GROUP"}, {"rate", 5}}}, {"ten", {{"kind", "GROUP"}, {"rate", "10"}}}};
  // By id the order is A, a, b, since upper case sorts before lower case. By name it is Bob,
  // alice, carl, which are the ids A, b, a, so each order can be told from the other.
  const Json employees = Json{{"b", {{"kind", "EMPLOYEE"}, {"first_name", "alice"}}},
                              {"A", {{"kind", "EMPLOYEE"}, {"first_name", "Bob"}}},
                              {"a", {{"kind", "EMPLOYEE"}, {"first_name", "carl"}}}};
  // Repeated taps on one header alternate, so two give the reverse order and three give the same
  // as one. A tap on a column that does not sort leaves the initial order. In the administrator
  // case "e" has no type and "x" has it in lower case, so neither is listed. A code of only blanks
  // counts as unset and sorts before a set one.
  const std::vector<UserEditSubSortCase> cases = {
      {"employees by id before any column", &employeeKindTable, employees, {}, {"A", "a", "b"}},
      {"employee names upper case first", &employeeKindTable, employees, {1}, {"A", "b", "a"}},
      {"employee code column does not sort", &employeeKindTable, employees, {2}, {"A", "a", "b"}},
      {"one header three times", &employeeKindTable, employees, {0, 0, 0}, {"A", "a", "b"}},
      {"one header twice", &employeeKindTable, employees, {0, 0}, {"b", "a", "A"}},
      {"administrators in document order",
       &adminKindTable,
       Json{{"z", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}},
            {"e", {{"kind", "EMPLOYEE"}}},
            {"m", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}},
            {"x", {{"type", "admin"}, {"kind", "EMPLOYEE"}}}},
       {},
       {"z", "m"}},
      {"administrators by id",
       &adminKindTable,
       Json{{"z", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}}, {"m", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}}},
       {0},
       {"m", "z"}},
      {"administrator codes unset first",
       &adminKindTable,
       Json{{"z", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}, {"code", "1"}}},
            {"m", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}, {"code", " "}}}},
       {2},
       {"m", "z"}},
      {"groups in document order", &groupKindTable, groupRates, {}, {"ten", "five"}},
      {"group rates as numbers", &groupKindTable, groupRates, {2}, {"five", "ten"}},
      {"group rates as text when one is text", &groupKindTable, groupRateText, {2}, {"ten", "five"}},
      {"group names upper case first",
       &groupKindTable,
       Json{{"lo", {{"kind", "GROUP"}, {"name", "b"}}}, {"up", {{"kind", "GROUP"}, {"name", "B"}}}},
       {1},
       {"up", "lo"}},
      {"group ticket column does not sort", &groupKindTable, groupRates, {7}, {"ten", "five"}},
      {"stations by id before any column",
       &stationKindTable,
       Json{{"b", {{"kind", "STATION"}}}, {"A", {{"kind", "STATION"}}}, {"a", {{"kind", "STATION"}}}},
       {},
       {"A", "a", "b"}},
      {"stations without a cash drawer first",
       &stationKindTable,
       Json{{"a", {{"kind", "STATION"}, {"batch", true}}}, {"b", {{"kind", "STATION"}}}},
       {4},
       {"b", "a"}},
      {"station codes unset before set",
       &stationKindTable,
       Json{{"a", {{"kind", "STATION"}, {"code", "10"}}}, {"b", {{"kind", "STATION"}, {"code", ""}}}},
       {1},
       {"b", "a"}},
      {"station codes set first descending",
       &stationKindTable,
       Json{{"a", {{"kind", "STATION"}, {"code", ""}}}, {"b", {{"kind", "STATION"}, {"code", "9"}}}},
       {1, 1},
       {"b", "a"}},
  };
  for (const UserEditSubSortCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.data);
    const RecordKindTable kindTable = c.kindTable(l10n::AppLocalizations());
    // A new pane for each case starts with no column chosen, so taps do not carry over. kindTable
    // is declared first and so outlives the pane.
    RecordTablePane pane(env, kindTable, {}, {});
    for (int tap : c.taps) pane._sortable(tap);
    EXPECT_EQ(pane.ids(), c.expected);
  }
}

TEST_F(UserEditSubTest, SortDirectionFlipsAndRestartsOnAnotherHeader) {
  // The first names run against the ids: b has x and a has y. The order by name is therefore b, a,
  // and the order by id is a, b.
  load(Json{{"b", {{"kind", "EMPLOYEE"}, {"first_name", "x"}}}, {"a", {{"kind", "EMPLOYEE"}, {"first_name", "y"}}}});
  const RecordKindTable kindTable = employeeKindTable(l10n::AppLocalizations());
  RecordTablePane pane(env, kindTable, {}, {});
  EXPECT_EQ(pane.title(), QStringLiteral("Employees (2)"));
  pane._sortable(0);
  EXPECT_TRUE(pane.ascending());
  pane._sortable(0);
  EXPECT_FALSE(pane.ascending());
  pane._sortable(0);
  EXPECT_TRUE(pane.ascending());
  pane._sortable(0);
  // The fourth tap on column 0 has left the order descending. Choosing column 1 must start
  // ascending again rather than keep or flip that direction.
  pane._sortable(1);
  EXPECT_EQ(pane.sortColumn(), 1);
  EXPECT_TRUE(pane.ascending());
  EXPECT_EQ(pane.ids(), (QStringList{"b", "a"}));
  // A new administrator comes last while no column is chosen.
  load(Json{{"z", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}}});
  const RecordKindTable admins = adminKindTable(l10n::AppLocalizations());
  RecordTablePane adminPane(env, admins, {}, {});
  // Sorted by id the new "a" would come before "z"; last place shows that the order is the
  // document's own.
  adminPane.addCandidate(QStringLiteral("a"));
  EXPECT_EQ(adminPane.ids(), (QStringList{"z", "a"}));
}

TEST(UserEditSubValues, NumbersPrintAndParse) {
  // Floats keep a decimal point even when whole (12.0), integers print without one (12), and text
  // passes through unchanged.
  EXPECT_EQ(printNumber(Json(0.0)), QStringLiteral("0.0"));
  EXPECT_EQ(printNumber(Json(12.5)), QStringLiteral("12.5"));
  EXPECT_EQ(printNumber(Json(12.0)), QStringLiteral("12.0"));
  EXPECT_EQ(printNumber(Json(12)), QStringLiteral("12"));
  EXPECT_EQ(printNumber(Json("7x")), QStringLiteral("7x"));
  // Blanks around the number are dropped, but the rest must be a number from end to end, so
  // "12abc" and "1 2" give nothing. "+.5e1" shows that a sign, a bare fraction and an exponent are
  // read: 0.5 times 10 is 5. "1e999" is too large for a double and gives nothing rather than
  // infinity.
  const struct {
    const char* text;
    std::optional<double> value;
  } parses[] = {{"12abc", std::nullopt}, {"-5", -5.0},         {" 2.5 ", 2.5}, {"1e999", std::nullopt},
                {"+.5e1", 5.0},          {"", std::nullopt},   {"1e-2", 0.01}, {"1.", 1.0},
                {"abc", std::nullopt},   {"1 2", std::nullopt}};
  for (const auto& p : parses) EXPECT_EQ(parseDecimal(QString::fromLatin1(p.text)), p.value) << p.text;
}

TEST_F(UserEditSubTest, EmployeeCodesAreUniqueAmongEmployeesOnly) {
  load(userEditSubData());
  EmployeeInspectorPanel panel(env, QStringLiteral("e2"));
  panel.show();
  QLineEdit* code = panel.field("code");
  // The data gives e2 the code 2222, yet the loaded record already holds a hash. The later checks
  // therefore compare with these copies and not with the plain code.
  const Json storedCode = record("e2")["code"];
  const Json bossCode = record("boss")["code"];
  ASSERT_TRUE(isHashedCode(storedCode.get<std::string>()));
  // Stored codes are never shown: an empty field with the hint.
  EXPECT_TRUE(code->text().isEmpty());
  EXPECT_EQ(code->placeholderText(), QStringLiteral("\u2022\u2022\u2022\u2022 (set)"));

  // Belongs to e1 once the blanks are trimmed. It is pasted in one edit because, entered key by
  // key, free beginnings such as "1" or "11" would be stored before the clash appears. A refused
  // code leaves the record alone and Save disabled.
  userEditSubPaste(code, QStringLiteral(" 1111 "));
  EXPECT_EQ(panel.codeError(), QStringLiteral("Code already exists"));
  EXPECT_EQ(record("e2")["code"], storedCode);
  EXPECT_FALSE(panel.saveButton()->isEnabled());
  // The station's and an administrator's: the administrator counts, the station does not.
  userEditSubPaste(code, QStringLiteral("9999"));
  EXPECT_EQ(panel.codeError(), QStringLiteral("Code already exists"));
  // This is the code of station s1, which an employee may share. The record holds it in plain form
  // until it is saved.
  adminPageType(code, QStringLiteral("4242"));
  EXPECT_TRUE(panel.codeError().isEmpty());
  EXPECT_EQ(record("e2")["code"], "4242");
  EXPECT_TRUE(panel.saveButton()->isEnabled());
  // Only blanks is neither an error nor trimmed: the record takes the text as typed.
  adminPageType(code, QStringLiteral("   "));
  EXPECT_TRUE(panel.codeError().isEmpty());
  EXPECT_EQ(record("e2")["code"], "   ");

  AdminInspectorPanel admin(env, QStringLiteral("boss"));
  admin.show();
  // By now e2 has replaced 4242 with blanks, so the clash is with station s1. The administrator's
  // panel looks at stations as well, where the employee's panel accepted the same code.
  userEditSubPaste(admin.field("code"), QStringLiteral("4242"));
  EXPECT_EQ(admin.codeError(), QStringLiteral("Code already exists!"));
  EXPECT_EQ(record("boss")["code"], bossCode);
}

TEST_F(UserEditSubTest, CardSwipesAreReducedToTheCardNumber) {
  load(userEditSubData());
  EmployeeInspectorPanel employee(env, QStringLiteral("e2"));
  employee.show();
  QLineEdit* card = employee.field("card");
  // Only the digits between ';' and '=' are kept, in the field as in the record, and the cursor
  // goes behind the sixteenth digit.
  userEditSubPaste(card, QStringLiteral(";1234567890123456=2512101?"));
  EXPECT_EQ(card->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(card->cursorPosition(), 16);
  EXPECT_EQ(record("e2")["card"], "1234567890123456");
  // This is e1's card, so it is refused and the record keeps the number from the swipe.
  userEditSubPaste(card, QStringLiteral("5555"));
  EXPECT_EQ(employee.cardError(), QStringLiteral("Card already exists"));
  EXPECT_EQ(record("e2")["card"], "1234567890123456");

  // The administrator's card is unique over every record: the employee's number is taken.
  AdminInspectorPanel admin(env, QStringLiteral("boss"));
  admin.show();
  // The swipe is reduced before the uniqueness check, so the field shows the bare number even
  // though it is refused.
  userEditSubPaste(admin.field("card"), QStringLiteral(";1234567890123456=2512101?"));
  EXPECT_EQ(admin.field("card")->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(admin.cardError(), QStringLiteral("Card already exists!"));
  userEditSubPaste(admin.field("card"), QStringLiteral(";9999888877776666=2512101?"));
  EXPECT_EQ(record("boss")["card"], "9999888877776666");
}

// A card reader is a keyboard: the stripe arrives a key at a time, a second track after the first.
TEST_F(UserEditSubTest, CardSwipesTypedKeyByKeyStoreTheCardNumber) {
  load(userEditSubData());
  EmployeeInspectorPanel employee(env, QStringLiteral("e2"));
  employee.show();
  QLineEdit* card = employee.field("card");
  // All three forms must end as the same sixteen digits. In the last one the second track arrives
  // when the first has already been reduced, and it must not be appended to that number.
  const struct {
    const char* name;
    QString typed;
  } swipes[] = {
      {"track 2", QStringLiteral(";4111111111111111=2512101?")},
      {"track 1", QStringLiteral("%B4111111111111111^DOE/JANE^2512101?")},
      {"both tracks", QStringLiteral("%B4111111111111111^DOE/JANE^2512101?;4111111111111111=2512101?")},
  };
  for (const auto& swipe : swipes) {
    SCOPED_TRACE(swipe.name);
    adminPageType(card, swipe.typed);
    EXPECT_EQ(card->text(), QStringLiteral("4111111111111111"));
    EXPECT_EQ(record("e2")["card"], "4111111111111111");
  }
  // Five digits between the marks are not taken for a card number, so the text is stored just as
  // it was typed.
  adminPageType(card, QStringLiteral(";41111="));
  EXPECT_EQ(record("e2")["card"], ";41111=");
}

TEST_F(UserEditSubTest, SavedCodesAreHashedHiddenAndStillSignIn) {
  load(userEditSubData());
  EmployeePage page(env);
  page.select(QStringLiteral("e2"));
  auto* panel = qobject_cast<EmployeeInspectorPanel*>(page.inspector());
  ASSERT_NE(panel, nullptr);
  panel->show();
  adminPageType(panel->field("code"), QStringLiteral("8642"));
  adminPageType(panel->field("first_name"), QStringLiteral("Cyd"));
  press(panel->saveButton());
  // Reads the saved side: the hash must be what was written, not only what the edited side shows.
  const std::string stored = users().orig({"data", "e2", "code"}).get<std::string>();
  EXPECT_TRUE(isHashedCode(stored)) << stored;
  EXPECT_EQ(users().orig({"data", "e2", "first_name"}), "Cyd");
  // The row is looked up by id because its place depends on the table's sorting. The code column
  // prints four dots and never the hash.
  const int row = static_cast<int>(page.tablePane()->ids().indexOf(QStringLiteral("e2")));
  EXPECT_EQ(page.tablePane()->model()->index(row, 2).data().toString(), QStringLiteral("\u2022\u2022\u2022\u2022"));
  const Json document = users().curr();
  // Signing in goes through the same lookup by PIN as elsewhere: the new code finds e2 by its
  // hash, and the old one must find nobody.
  EXPECT_EQ(findServerByPin(document["data"], QStringLiteral("8642"), cachedStoreMatcher(document, false)),
            std::optional<QString>(QStringLiteral("e2")));
  EXPECT_FALSE(findServerByPin(document["data"], QStringLiteral("2222"), cachedStoreMatcher(document, false)));

  // A panel opened on the saved record keeps the hash until its field is edited.
  page.select(QStringLiteral("e1"));
  page.select(QStringLiteral("e2"));
  panel = qobject_cast<EmployeeInspectorPanel*>(page.inspector());
  panel->show();
  EXPECT_TRUE(panel->field("code")->text().isEmpty());
  // The code field is empty here because the hash is hidden. Editing another field must write that
  // field alone, or the empty text would replace the stored code.
  adminPageType(panel->field("email"), QStringLiteral("c@x"));
  EXPECT_EQ(record("e2")["code"], stored);
}

// The names of the table's rows that its Name column cuts although a column of the
// bound would hold them whole, and those whose column passes the bound.
QStringList namesCutWithRoomToSpare(EmployeePage& page, const QStringList& ids) {
  QStringList cut;
  QTableView* table = page.tablePane()->table();
  const RecordTableModel* model = page.tablePane()->model();
  const QFontMetrics fm(table->font());
  // Space inside a cell that the text cannot use: the style's margin on both sides and 2 pixels
  // more.
  const int margins = 2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 2;
  for (const QString& id : ids) {
    const int row = static_cast<int>(page.tablePane()->ids().indexOf(id));
    // An unknown id is reported as well, so a mistake in the list cannot pass as "nothing cut".
    if (row < 0) {
      cut << id + QStringLiteral(" (no row)");
      continue;
    }
    const QString name = model->index(row, 1).data().toString();
    const QRect cell = table->visualRect(model->index(row, 1));
    // elidedText returns the text unchanged when it fits, so a difference means the name is cut.
    // That counts only for names up to 304 pixels wide, which with 16 for padding still fit the
    // bound of 320; longer ones may be cut.
    if (fm.horizontalAdvance(name) + 16 <= 320 && fm.elidedText(name, Qt::ElideRight, cell.width() - margins) != name)
      cut << name;
    if (table->columnWidth(1) > 320) cut << name + QStringLiteral(" (past the bound)");
  }
  return cut;
}

// A name is shown whole while the table has room for it; past the bound it is cut.
TEST_F(UserEditSubTest, EmployeeNamesAreNotCutWhileTheTableHasRoom) {
  // Adds a short name and a long one to the usual records, so the column has to fit more than the
  // shortest entries.
  Json data = userEditSubData();
  data["m1"] = Json{{"kind", "EMPLOYEE"}, {"first_name", "Max"}, {"last_name", "Manager"}, {"code", ""}};
  data["m2"] =
      Json{{"kind", "EMPLOYEE"}, {"first_name", "Maximiliana"}, {"last_name", "Montgomery-Fairweather"}, {"code", ""}};
  load(data);
  EmployeePage page(env);
  page.resize(1280, 760);
  page.show();
  // Lets the layout run first, since the column widths are measured right after this.
  QCoreApplication::processEvents();
  EXPECT_EQ(namesCutWithRoomToSpare(page, {QStringLiteral("m1"), QStringLiteral("m2")}).join(u',').toStdString(), "");
}

// The section's page is built before it joins the styled store frame, in the desktop's
// smaller font; the frame's larger one must not cut the names fitted to the smaller.
TEST_F(UserEditSubTest, EmployeeNamesStayWholeWhenThePageTakesTheFramesFont) {
  Json data = userEditSubData();
  data["owner"] = Json{{"kind", "EMPLOYEE"}, {"first_name", "Olivia"}, {"last_name", "Owner"}, {"code", ""}};
  data["manager"] = Json{{"kind", "EMPLOYEE"}, {"first_name", "Max"}, {"last_name", "Manager"}, {"code", ""}};
  load(data);
  // Kept so that the application font can be put back before the first assertion; a failure then
  // does not change the font for later tests.
  const QFont appFont = QApplication::font();
  QFont desktop = appFont;
  desktop.setPointSize(9);
  QApplication::setFont(desktop);
  QWidget frame;
  ui::applyStyle(&frame, ui::paletteFor(QStringLiteral("modern")));
  frame.resize(1280, 760);
  auto* layout = new QVBoxLayout(&frame);
  // Built without a parent while the small font is in force. Adding it to the layout makes it a
  // child of the styled frame, and that is when its font grows.
  auto* page = new EmployeePage(env);
  layout->addWidget(page);
  frame.show();
  QCoreApplication::processEvents();
  QApplication::setFont(appFont);
  // Checks the setup itself: if the table's font had not grown, uncut names would prove nothing.
  ASSERT_GT(QFontInfo(page->tablePane()->table()->font()).pixelSize(), QFontInfo(desktop).pixelSize());
  EXPECT_EQ(
      namesCutWithRoomToSpare(*page, {QStringLiteral("owner"), QStringLiteral("manager")}).join(u',').toStdString(),
      "");
}

TEST_F(UserEditSubTest, SsnAndFingerprintShowOnlyWhileFocused) {
  load(Json{{"e1", {{"kind", "EMPLOYEE"}, {"ssn", "123-45-6789"}, {"fingerprint", "fp"}}}});
  EmployeeInspectorPanel panel(env, QStringLiteral("e1"));
  panel.show();
  // Focus events reach a field only in the active window, and the echo mode follows the focus.
  QApplication::setActiveWindow(&panel);
  for (const char* key : {"ssn", "fingerprint"}) {
    SCOPED_TRACE(key);
    QLineEdit* field = panel.field(key);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    // Moves the focus to a neighbouring field, which must hide the value again.
    panel.field("zip")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  }
}

TEST_F(UserEditSubTest, EmployeeGroupsFollowTicksAndTheDelete) {
  load(Json{{"e1", {{"kind", "EMPLOYEE"}}},
            {"e2", {{"kind", "EMPLOYEE"}}},
            {"g2", {{"kind", "GROUP"}, {"name", "Bar"}, {"subs", Json::array({"e2", "e1", "e2"})}}},
            {"g1", {{"kind", "GROUP"}, {"subs", Json::array({"e1"})}}},
            {"g3", {{"kind", "GROUP"}, {"name", "Door"}}}});
  EmployeeInspectorPanel panel(env, QStringLiteral("e1"));
  // The groups come ordered by id, with the id standing in for a missing name. By name the order
  // would be Bar, Door, g1, and in the document g2 comes first, so the expected list fits neither.
  std::vector<QString> order;
  for (const auto& group : panel._loadGroups()) order.push_back(group.id + "=" + group.name);
  EXPECT_EQ(order, (std::vector<QString>{"g1=g1", "g2=Bar", "g3=Door"}));
  EXPECT_TRUE(panel.groupBox(QStringLiteral("g1"))->isChecked());
  EXPECT_FALSE(panel.groupBox(QStringLiteral("g3"))->isChecked());

  // Tick then untick: no e1 and no duplicate left.
  panel.groupBox(QStringLiteral("g3"))->click();
  // g3 had no subs at all, so the first tick has to create the list; the untick then leaves it
  // empty instead of removing it.
  EXPECT_EQ(record("g3")["subs"], Json::array({"e1"}));
  panel.groupBox(QStringLiteral("g3"))->click();
  EXPECT_EQ(record("g3")["subs"], Json::array());
  // Starts from e2, e1, e2. The untick removes e1 and the repeated e2, leaving e2; the tick then
  // appends e1, giving e2, e1.
  panel.groupBox(QStringLiteral("g2"))->click();
  panel.groupBox(QStringLiteral("g2"))->click();
  EXPECT_EQ(record("g2")["subs"], Json::array({"e2", "e1"}));
  EXPECT_TRUE(panel.changed());

  // Deleted: out of both groups and nulled by one save.
  panel.setConfirm([](QWidget*, const QString&, const QString&) { return true; });
  // Deleting the employee also edits the groups: g1 becomes empty and g2 keeps e2. The checks read
  // the saved side, so the memberships and the nulled record must all have been written.
  panel._confirmDelete();
  waitSaved();
  EXPECT_TRUE(users().orig({"data", "e1"}).is_null());
  EXPECT_EQ(users().orig({"data", "g1", "subs"}), Json::array());
  EXPECT_EQ(users().orig({"data", "g2", "subs"}), Json::array({"e2"}));
  EXPECT_EQ(snacks.value(snacks.size() - 1), QStringLiteral("Employee 'e1' deleted"));
}

TEST_F(UserEditSubTest, GroupNumbersMembersAndPrinting) {
  load(Json{{"e1", {{"kind", "EMPLOYEE"}, {"first_name", "Bea"}}},
            {"boss", {{"type", "ADMIN"}, {"kind", "EMPLOYEE"}}},
            {"g1", {{"kind", "GROUP"}, {"subs", Json::array({"e1", "e1"})}}}});
  GroupInspectorPanel panel(env, QStringLiteral("g1"), {});
  panel.show();
  // A missing rate shows as "0" in the field, while the table further down prints missing numbers
  // as "0.0".
  EXPECT_EQ(panel.field("rate")->text(), QStringLiteral("0"));
  const struct {
    const char* typed;
    double stored;
  } numbers[] = {{"12abc", 0.0}, {"-5", -5.0}, {"1e999", 0.0}, {" 2.5 ", 2.5}, {"", 0.0}};
  // Text that is no number, is empty or overflows stores 0.0, yet the field keeps what was typed
  // so that it can be corrected.
  for (const auto& n : numbers) {
    adminPageType(panel.field("disc_cap_percent"), QString::fromLatin1(n.typed));
    EXPECT_EQ(record("g1")["disc_cap_percent"].get<double>(), n.stored) << n.typed;
    EXPECT_EQ(panel.field("disc_cap_percent")->text(), QString::fromLatin1(n.typed));
  }
  // Administrators are members like anyone; the duplicate goes at the first change.
  ASSERT_NE(panel.memberBox(QStringLiteral("boss")), nullptr);
  EXPECT_EQ(panel.memberBox(QStringLiteral("e1"))->text(), QStringLiteral("Bea"));
  EXPECT_EQ(panel.memberBox(QStringLiteral("boss"))->text(), QStringLiteral("boss"));
  // The list was e1, e1; ticking boss drops the repeat and appends the new member, giving e1,
  // boss.
  panel.memberBox(QStringLiteral("boss"))->click();
  EXPECT_EQ(record("g1")["subs"], Json::array({"e1", "boss"}));

  // The table prints the record's numbers, missing ones as 0.0.
  const RecordKindTable kindTable = groupKindTable(l10n::AppLocalizations());
  RecordTablePane pane(env, kindTable, {}, {});
  EXPECT_EQ(pane.model()->index(0, 2).data().toString(), QStringLiteral("0.0"));
  EXPECT_EQ(pane.model()->index(0, 4).data().toString(), QStringLiteral("0.0%"));
  // An empty ballot box: a flag that the record lacks counts as off.
  EXPECT_EQ(pane.model()->index(0, 7).data().toString(), QStringLiteral("\u2610"));
}

TEST_F(UserEditSubTest, StationRecordsAndTheReloadingPanel) {
  load(userEditSubData());
  StationPage page(env);
  page.tablePane()->addCandidate(QStringLiteral("new"));
  // A new station does not get this key, and the box reads the missing value as unticked. The key
  // is written at the first click.
  EXPECT_FALSE(record("new").contains("release_order"));
  auto* panel = qobject_cast<StationInspectorPanel*>(page.inspector());
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->flagBox("release_order")->isChecked());
  panel->flagBox("release_order")->click();
  EXPECT_EQ(record("new")["release_order"], true);
  EXPECT_TRUE(panel->changed());

  // Another id: read afresh, changed flag cleared; the same id changes nothing.
  panel->setStationId(QStringLiteral("s1"));
  EXPECT_FALSE(panel->changed());
  EXPECT_TRUE(panel->flagBox("batch")->isChecked());
  EXPECT_FALSE(panel->flagBox("release_order")->isChecked());
  // The stored code stays hidden; only the placeholder tells that one is set.
  EXPECT_TRUE(panel->codeField()->text().isEmpty());
  EXPECT_FALSE(panel->codeField()->placeholderText().isEmpty());
  // Makes an unsaved change, so the next call can show that setting the same id neither reads the
  // record again nor clears the changed flag.
  panel->flagBox("online")->click();
  panel->setStationId(QStringLiteral("s1"));
  EXPECT_TRUE(panel->changed());
  panel->show();
  adminPageType(panel->codeField(), QStringLiteral(" 77 "));
  EXPECT_EQ(record("s1")["code"], " 77 ");
}

TEST_F(UserEditSubTest, FailedLocalWritesAreReported) {
  load(userEditSubData());
  EmployeeInspectorPanel panel(env, QStringLiteral("e1"));
  panel.show();
  adminPageType(panel.field("city"), QStringLiteral("Oslo"));
  // A non-finite number has no JSON text form, so the write cannot happen.
  users().set_curr({"data", "e2", "rate"}, std::numeric_limits<double>::infinity());
  // The bad value sits in e2, but Save is pressed for e1. It fails all the same, because a save
  // writes the whole document.
  panel.saveButton()->click();
  // Waits for the message and not for the document, which stays dirty after a failed save. The
  // limit is about half a second.
  for (int i = 0; i < 50 && snacks.isEmpty(); ++i) QTest::qWait(10);
  ASSERT_EQ(snacks.size(), 1);
  EXPECT_TRUE(snacks[0].startsWith(QStringLiteral("Save failed: "))) << snacks[0].toStdString();
  EXPECT_TRUE(panel.changed());
  EXPECT_TRUE(panel.saveButton()->isEnabled());

  // A refused deletion says the failure, and never that the employee was deleted.
  panel.setConfirm([](QWidget*, const QString&, const QString&) { return true; });
  panel._confirmDelete();
  for (int i = 0; i < 50 && snacks.size() < 2; ++i) QTest::qWait(10);
  // Gives a wrong "deleted" message time to arrive; without the pause it could come after the
  // check and go unseen.
  QTest::qWait(50);
  ASSERT_EQ(snacks.size(), 2) << snacks.join(" | ").toStdString();
  EXPECT_TRUE(snacks[1].startsWith(QStringLiteral("Save failed: ")));
  EXPECT_FALSE(snacks.contains(QStringLiteral("Employee 'e1' deleted")));
}

TEST_F(UserEditSubTest, GroupAuthorizationGrantsThroughAnOrderedSet) {
  const QStringList offered = getAllApps();
  // The test grants one app and withholds another, so the registry must offer at least two.
  ASSERT_GE(offered.size(), 2);
  const QString a = offered[0];
  const QString b = offered[1];
  load(Json{{"e1", {{"kind", "EMPLOYEE"}, {"code", "1111"}}},
            {"g1", {{"kind", "GROUP"}, {"name", "  "}, {"subs", Json::array({"e1"})}}},
            {"g0", {{"kind", "GROUP"}, {"name", "Zed"}, {"apps", Json::array({"gone_key", a.toStdString()})}}}});
  GroupAuthorizationPage page(env);
  // "g1" before "Zed" also shows that case is ignored, since a plain comparison puts the capital Z
  // first.
  EXPECT_EQ(page.groupRows(), (QStringList{"g1", "g0"}));  // a blank name sorts under the id
  EXPECT_FALSE(page.saveButton()->isEnabled());
  EXPECT_TRUE(page.selectedKeys().isEmpty());

  page.selectGroup(QStringLiteral("g1"));
  EXPECT_TRUE(page.saveButton()->isEnabled());
  _toggleAppForGroup(QStringLiteral("g1"), a, true, users());
  EXPECT_EQ(record("g1")["apps"], Json::array({a.toStdString()}));
  // Grants keep the order in which they were made: adding b gives a, b; removing a leaves b;
  // adding a again gives b, a.
  _toggleAppForGroup(QStringLiteral("g1"), b, true, users());
  _toggleAppForGroup(QStringLiteral("g1"), a, false, users());
  _toggleAppForGroup(QStringLiteral("g1"), a, true, users());
  EXPECT_EQ(record("g1")["apps"], Json::array({b.toStdString(), a.toStdString()}));
  // An empty group id changes nothing, so the page still shows the two grants of g1.
  _toggleAppForGroup(QString(), a, true, users());
  settleAdminPage();
  EXPECT_EQ(page.selectedKeys().size(), 2);

  // A key the registry no longer offers is listed by its key and removable.
  page.selectGroup(QStringLiteral("g0"));
  settleAdminPage();
  EXPECT_TRUE(page.selectedKeys().contains(QStringLiteral("gone_key")));
  EXPECT_FALSE(page.offeredKeys().contains(QStringLiteral("gone_key")));
  auto* remove = qobject_cast<QToolButton*>(page.selectedApps()->removeButton(QStringLiteral("gone_key")));
  ASSERT_NE(remove, nullptr);
  remove->click();
  settleAdminPage();
  EXPECT_EQ(record("g0")["apps"], Json::array({a.toStdString()}));

  // Ticking a box grants; after Save a member gets in and an ungranted key stays shut.
  page.selectGroup(QStringLiteral("g1"));
  settleAdminPage();
  auto* box = qobject_cast<QCheckBox*>(page.allApps()->checkBox(b));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  // The box was ticked, so this click takes b away and leaves a as the only grant. The saved
  // document then has one app that opens and one that does not.
  box->click();
  settleAdminPage();
  EXPECT_EQ(record("g1")["apps"], Json::array({a.toStdString()}));
  QCoro::waitFor(page.save());
  settleAdminPage();
  EXPECT_EQ(snacks.value(snacks.size() - 1), QStringLiteral("Authorization saved"));
  // Asks the access check itself, with the saved side of the document. e1 belongs to g1, and
  // no_auth is false, so the check is not switched off.
  AccessInputs inputs;
  inputs.server = QStringLiteral("e1");
  inputs.workflowData = Json{{"no_auth", false}};
  inputs.usersData = users().orig({"data"});
  // Stands for a PIN pad that is closed without an entry, so nobody else's code can open the
  // refused app.
  auto noPad = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  const auto granted = awaitTask(AuthManager::requestAccess(inputs, a, noPad));
  EXPECT_EQ(granted.outcome(), AccessOutcome::granted);
  const auto refused = awaitTask(AuthManager::requestAccess(inputs, b, noPad));
  EXPECT_EQ(refused.outcome(), AccessOutcome::refused);
}

TEST(UserEditSubApps, LabelsAndSearch) {
  EXPECT_EQ(appLabelOf(QStringLiteral("no_such_key here")), QStringLiteral("No Such Key Here"));
  // Each row tests one way to match: by label, by description alone ("Closes nothing"), not at all
  // ("Pay"), and by the start of a longer word ("Closet").
  std::vector<_AppRow> rows = {
      {"online_close", "Online Close", "", "", std::nullopt},
      {"order_void", "Void", "Closes nothing", "", std::nullopt},
      {"pay", "Pay", "Take payment", "", std::nullopt},
      {"x_closet", "Closet", "", "", std::nullopt},
  };
  QStringList found;
  for (const _AppRow& row : searchedAppRows(rows, QStringLiteral(" CLOSE "))) found << row.key;
  // By first line: "closes nothing", "closet", "online close".
  EXPECT_EQ(found, (QStringList{"order_void", "x_closet", "online_close"}));
  found.clear();
  // A search of only blanks is no filter, so all four rows stay.
  for (const _AppRow& row : searchedAppRows(rows, QStringLiteral("   "))) found << row.key;
  EXPECT_EQ(found.size(), 4);
  // Every offered row carries its registry label.
  for (const _AppRow& row : offeredAppRows()) EXPECT_FALSE(row.label.isEmpty()) << row.key.toStdString();
}

TEST_F(UserEditSubTest, SearchFieldFiltersTheOfferedApps) {
  load(Json{{"g1", {{"kind", "GROUP"}}}});
  GroupAuthorizationPage page(env);
  page.selectGroup(QStringLiteral("g1"));
  const qsizetype all = page.offeredKeys().size();
  page.searchField()->setText(QStringLiteral(" CLOSE "));
  settleAdminPage();
  // Not empty and fewer than before together show that the filter neither hid everything nor let
  // everything through.
  ASSERT_FALSE(page.offeredKeys().isEmpty());
  EXPECT_LT(page.offeredKeys().size(), all);
  for (const _AppRow& row : offeredAppRows()) {
    // Works out the expected match independently of the page. Label and key are joined directly,
    // and the line break keeps a match from running from the key into the description.
    const bool hit = (row.label + row.key + QLatin1Char('\n') + row.description).toLower().contains("close");
    EXPECT_EQ(page.offeredKeys().contains(row.key), hit) << row.key.toStdString();
  }
}

// A backend that refuses every push, or whose connection breaks during it.
class UserEditSubRefusingRemote final : public StoreSettingsRemote {
 public:
  explicit UserEditSubRefusingRemote(bool breaks = false) : breaks_(breaks) {}
  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope, std::int64_t) override {
    // This function is a coroutine, so the exception is raised to whoever awaits the task and not
    // at the call itself. That is the path by which it reaches the button's handler.
    if (breaks_) throw std::runtime_error("connection reset");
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

 private:
  bool breaks_;
};

TEST_F(UserEditSubTest, ShellTabsAndTheSyncButton) {
  load(userEditSubData());
  UserEditSub page(subDeps());
  f.host(&page, QSize(1280, 800));
  MasterDetailShell& shell = *page.shell();
  EXPECT_EQ(shell.index(), 0);
  EXPECT_NE(qobject_cast<AdminPage*>(shell.page()), nullptr);
  EXPECT_EQ(shell.appBar()->title(), QStringLiteral("User"));
  // Index 3 is the employee tab, as the cast below confirms; the title must stay that of the whole
  // section.
  shell.select(3);
  settleAdminPage();
  auto* employees = qobject_cast<EmployeePage*>(shell.page());
  ASSERT_NE(employees, nullptr);
  EXPECT_EQ(shell.appBar()->title(), QStringLiteral("User"));
  // Fetched after the tab change, since each tab's actions are built anew and a button from the
  // first tab could be gone.
  auto* sync = shell.appBar()->findChild<UserSyncButton*>();
  ASSERT_NE(sync, nullptr);

  // A Save makes the document dirty: "Sync to Cloud".
  employees->select(QStringLiteral("e1"));
  auto* panel = qobject_cast<EmployeeInspectorPanel*>(employees->inspector());
  adminPageType(panel->field("zip"), QStringLiteral("0150"));
  press(panel->saveButton());
  EXPECT_EQ(sync->button()->status(), SyncStatus::dirty);
  EXPECT_EQ(sync->button()->text(), QStringLiteral("Sync to Cloud"));

  // A push that goes through.
  QCoro::waitFor(sync->upload());
  settleAdminPage();
  // The whole page has its own message callback, so the text is read from the page; the fixture's
  // snacks list does not receive it.
  EXPECT_EQ(page.lastSnack(), QStringLiteral("User settings synced successfully"));
  EXPECT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(sync->button()->status(), SyncStatus::clean);
}

// Each tab with a record open in its inspector (the first group on the authorization tab),
// and the new-ID dialog over the page.
TEST_F(UserEditSubTest, EveryTabAndTheNewIdDialogFitAtTheWideAndTheNarrowWidth) {
  load(userEditSubData());
  UserEditSub page(subDeps());
  f.host(&page, QSize(1280, 800));
  MasterDetailShell& shell = *page.shell();
  // The rows follow the order of the tabs, because the loop selects them by a running index and
  // uses the names only in failure texts.
  const struct {
    const char* tab;
    const char* record;
  } tabs[] = {
      {"Admin List", "boss"}, {"Group", "g1"}, {"Group Authorization", "g1"}, {"Employee", "e1"}, {"Station", "s1"}};
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    int index = 0;
    for (const auto& t : tabs) {
      shell.select(index++);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last tab's page and bar actions
      settleAdminPage();
      // The authorization tab is not a record page, so exactly one of these two casts succeeds for
      // any tab.
      if (auto* records = qobject_cast<RecordPage*>(shell.page())) records->select(QString::fromLatin1(t.record));
      if (auto* rights = qobject_cast<GroupAuthorizationPage*>(shell.page()))
        rights->selectGroup(QString::fromLatin1(t.record));
      f.shell->resize(size);
      settleAdminPage();
      const std::string where = std::string(t.tab) + " at " + std::to_string(size.width());
      // Content with too large a minimum width would keep the shell from shrinking to 560, so the
      // size really reached is checked first.
      EXPECT_EQ(f.shell->width(), size.width()) << where;
      const QStringList cut = testing::clippedWidgets(f.shell.get());
      EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join("\n").toStdString();
      // A narrow window scrolls the whole tab sideways; no field column or list of names
      // inside it does (the record tables' many columns may).
      for (const QScrollArea* area : shell.page()->findChildren<QScrollArea*>())
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << where << ": " << area->metaObject()->className();
    }
    // Filled by the timer while ask() blocks. A width still at 0 afterwards means the dialog was
    // never found.
    QStringList dialogCut;
    int dialogWidth = 0;
    QTimer::singleShot(0, &page, [&] {
      auto* dialog = page.window()->findChild<NewRecordIdDialog*>();
      if (!dialog) return;
      settleAdminPage();
      dialogCut = testing::clippedWidgets(dialog);
      dialogWidth = dialog->frameGeometry().width();
      dialog->reject();
    });
    (void)NewRecordIdDialog::ask(&page, QStringLiteral("New Employee ID"), QStringLiteral("emp1"));
    EXPECT_GT(dialogWidth, 0) << size.width();
    EXPECT_LE(dialogWidth, size.width()) << "the dialog fits the window at " << size.width();
    EXPECT_TRUE(dialogCut.isEmpty()) << "new-ID dialog at " << size.width() << ":\n"
                                     << dialogCut.join("\n").toStdString();
  }
}

TEST_F(UserEditSubTest, SyncButtonWithoutServiceOrWithAFailingPush) {
  load(userEditSubData());
  {
    // Without a service neither a click nor a direct upload may start anything or show a message,
    // and the button stays clean.
    UserSyncButton none(nullptr, l10n::AppLocalizations(), [this](const QString& m) { snacks << m; });
    none.button()->click();
    QCoro::waitFor(none.upload());
    settleAdminPage();
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(none.button()->status(), SyncStatus::clean);
  }
  SettingsSyncService refusing("s1", f.context->documents(), std::make_shared<UserEditSubRefusingRemote>(), nullptr);
  // Gives the service a change to push. The backend answers with a failure and does not throw, so
  // upload() receives a status other than clean.
  refusing.markDirty("users");
  UserSyncButton button(&refusing, l10n::AppLocalizations(), [this](const QString& m) { snacks << m; });
  QCoro::waitFor(button.upload());
  settleAdminPage();
  ASSERT_EQ(snacks.size(), 1);
  EXPECT_TRUE(snacks[0].startsWith(QStringLiteral("Sync error: "))) << snacks[0].toStdString();
  EXPECT_NE(snacks[0], QStringLiteral("User settings synced successfully"));
  // The status text is put into one message, so the failed push reads differently from a thrown
  // error, whose own text is shown.
  EXPECT_EQ(snacks[0],
            QStringLiteral("Sync error: Sync failed with status: ") + syncStatusText(refusing.getStatus("users")));
  EXPECT_EQ(button.button()->status(), SyncStatus::error);

  // A push that throws shows its text, and the button does not stay busy.
  SettingsSyncService breaking("s1", f.context->documents(), std::make_shared<UserEditSubRefusingRemote>(true),
                               nullptr);
  breaking.markDirty("users");
  UserSyncButton broken(&breaking, l10n::AppLocalizations(), [this](const QString& m) { snacks << m; });
  QCoro::waitFor(broken.upload());
  settleAdminPage();
  // The list still holds the message of the refused push, so the second entry is the one under
  // test.
  ASSERT_EQ(snacks.size(), 2);
  EXPECT_EQ(snacks[1], QStringLiteral("Sync error: connection reset"));
  EXPECT_EQ(broken.button()->status(), SyncStatus::error);
  // An enabled button after the exception shows that the push was brought to an end and can be
  // tried again.
  EXPECT_TRUE(broken.button()->isEnabled());
}

TEST_F(UserEditSubTest, TheAdminHostBuildsThePageForTheUserSection) {
  load(userEditSubData());
  // The host picks the page from the section name, so this covers the way through
  // buildUserEditSub, with colours, actions and the sync service taken from a real context.
  AdminDynamic host(f.pageContext(), QStringLiteral("user"));
  auto* page = qobject_cast<UserEditSub*>(host.page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->shell()->appBar()->title(), QStringLiteral("User"));
  // The back arrow leads to the admin home.
  auto* back = page->shell()->appBar()->findChild<QToolButton*>();
  ASSERT_NE(back, nullptr);
  back->click();
  EXPECT_EQ(f.locations.value(f.locations.size() - 1), QStringLiteral("/s/s1/admin"));
}

}  // namespace
}  // namespace kestrio::user_edit
