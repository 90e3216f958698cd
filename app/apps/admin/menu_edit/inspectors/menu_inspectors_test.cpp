/*
 * Runs the item, category and group inspectors against a fixture menu session and checks what each
 * step leaves in the fields, the inspector's own copy, the session's draft and the saved document.
 * A typical test opens the fixture, shows an inspector, lets its detached loading settle, types or
 * clicks, and then compares those places. Edits reach the session's draft at once but the saved
 * document only through a save, so many checks look at both sides. Tests that loop over a table of
 * cases build a new fixture for each, so no draft leaks from one case to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <limits>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/group_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"

namespace kestrio::menu_edit {
namespace {

// The inspector is declared after the fixture so that it is destroyed first, while the session it
// listens to still exists.
class MenuInspectorsTest : public ::testing::Test {
 protected:
  // Replaces the inspector on show and returns the new one. The old one is deleted by the reset,
  // so a reference from an earlier call dangles after the next. Settling lets the detached
  // hydration finish before the test reads a field.
  template <typename T, typename... Ids>
  T& open(Ids... ids) {
    auto* made = new T(m.deps(), ids...);
    shown.reset(made);
    shown->resize(320, 700);
    shown->show();
    shown->activateWindow();
    settleAdminPage();
    return *made;
  }
  bool saveEnabled() { return shown->footer()->saveButton()->isEnabled(); }
  void save() {
    shown->footer()->saveButton()->click();
    settleAdminPage();
  }

  testing::MenuEditFixture m;
  std::unique_ptr<MenuNodeInspector> shown;
};

// Null counts as missing, while a value that is present is left alone even when its type differs
// from the default's. For the group with a null bg_color, hydration writes "#ff5500" and keeps the
// "#111111" text colour.
TEST_F(MenuInspectorsTest, HydrationWritesOnlyTheMissingDefaults) {
  struct Case {
    const char* name;
    const char* kind;  // "group", "category", "item"
    Json node;         // saved under "n1"
    Json written;      // the keys hydration adds, with their values
  };
  const Case cases[] = {
      {"category with both colours", "category",
       Json{{"kind", "CATEGORY"}, {"bg_color", "#eeeeee"}, {"text_color", "#000000"}}, Json::object()},
      {"category without background", "category", Json{{"kind", "CATEGORY"}, {"text_color", "#000000"}},
       Json{{"bg_color", "#b0c000"}}},
      {"category without colours", "category", Json{{"kind", "CATEGORY"}},
       Json{{"bg_color", "#b0c000"}, {"text_color", "#000000"}}},
      {"group without colours", "group", Json{{"kind", "GROUP"}}, Json{{"bg_color", "#ff5500"}, {"text_color", "#000000"}}},
      {"group with a null colour", "group", Json{{"kind", "GROUP"}, {"bg_color", nullptr}, {"text_color", "#111111"}},
       Json{{"bg_color", "#ff5500"}}},
      {"item as the editor makes it", "item",
       Json{{"kind", "ITEM"}, {"bg_color", "#ffffff"}, {"text_color", "#000000"}},
       Json{{"disc_percent", 0.0}, {"tax_percent", 0.0}, {"combo_min", 0.0}}},
      {"item with an integer discount", "item",
       Json{{"kind", "ITEM"}, {"bg_color", "#ffffff"}, {"text_color", "#000000"}, {"disc_percent", 10},
            {"tax_percent", 8.5}, {"combo_min", 1}},
       Json::object()},
      {"item without anything", "item", Json::object(),
       Json{{"bg_color", "#ffa500"}, {"text_color", "#000000"}, {"disc_percent", 0.0}, {"tax_percent", 0.0},
            {"combo_min", 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MenuEditFixture fresh;
    Json data = testing::menuEditFixtureData();
    data["menu"]["n1"] = c.node;
    fresh.open(data);
    MenuNodeInspector* inspector = nullptr;
    const std::string kind = c.kind;
    if (kind == "group") inspector = new GroupInspector(fresh.deps(), "n1");
    if (kind == "category") inspector = new CategoryInspector(fresh.deps(), "g1", "n1");
    if (kind == "item") inspector = new ItemInspector(fresh.deps(), "c1", "n1");
    // Declared after the fixture in the loop body, so the inspector goes before the session does.
    std::unique_ptr<MenuNodeInspector> owner(inspector);
    settleAdminPage();
    // The node as stored plus the added keys must match exactly, so an extra key written by
    // hydration fails the case just as a lacking one does.
    Json expected = c.node;
    for (const auto& [k, v] : c.written.items()) expected[k] = v;
    EXPECT_EQ(fresh.draftNode("n1"), expected);
    EXPECT_EQ(inspector->current(), expected);
    EXPECT_EQ(inspector->dirty(), !c.written.empty());
    EXPECT_EQ(inspector->footer()->saveButton()->isEnabled(), !c.written.empty());
    // With no default to add, hydration must not report a change at all; opening a complete node
    // would otherwise mark the menu as edited.
    EXPECT_EQ(fresh.changes > 0, !c.written.empty());
    // Keys without a line edit, such as "kind", give a null field and are skipped. Numbers are
    // compared in their displayed form: 10 shows as "10", 8.5 as "8.5" and an added 0.0 as "0.0".
    for (const auto& [k, v] : expected.items()) {
      if (QLineEdit* f = inspector->field(k)) {
        EXPECT_EQ(f->text(), v.is_string() ? QString::fromStdString(v.get<std::string>()) : numberText(v)) << k;
      }
    }
    // Integers keep their kind in the document.
    if (c.node.contains("disc_percent")) EXPECT_TRUE(fresh.draftNode("n1")["disc_percent"].is_number_integer());
  }
}

// New groups and categories already carry the keys hydration would fill in. Saving first makes the
// saved node equal the draft, so any difference seen later comes from opening the inspector.
TEST_F(MenuInspectorsTest, NodesTheEditorMakesWriteNothingOnceSaved) {
  m.open();
  const std::string group = m.menu().createGroup("menu");
  const std::string category = m.menu().createCategory("g1");
  ASSERT_TRUE(awaitTask(m.menu().save()).ok());
  const Json before = m.menu().curr();
  {
    GroupInspector& g = open<GroupInspector>(group);
    EXPECT_FALSE(g.dirty());
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(g.field("name")->text(), "New Group");
  }
  {
    CategoryInspector& c = open<CategoryInspector>(std::string("g1"), category);
    EXPECT_FALSE(c.dirty());
    // The fallback of hydration is "#b0c000", so seeing "#eeeeee" shows that the stored colour was
    // kept.
    EXPECT_EQ(c.field("bg_color")->text(), "#eeeeee");
  }
  EXPECT_EQ(m.menu().curr(), before);
  EXPECT_EQ(m.changes, 0);
}

// Without a saved node the original is an empty object, so each key the draft has counts as
// changed until the first save gives it something to compare with.
TEST_F(MenuInspectorsTest, ANeverSavedNodeShowsEveryRowChanged) {
  m.open();
  const std::string category = m.menu().createCategory("g1");
  CategoryInspector& c = open<CategoryInspector>(std::string("g1"), category);
  EXPECT_TRUE(c.dirty());
  EXPECT_TRUE(saveEnabled());
  EXPECT_TRUE(static_cast<FieldRow*>(c.row("name"))->dirty());
  EXPECT_TRUE(static_cast<FieldRow*>(c.row("bg_color"))->dirty());
  save();
  EXPECT_FALSE(c.dirty());
  EXPECT_FALSE(static_cast<FieldRow*>(c.row("name"))->dirty());
  EXPECT_EQ(m.savedNode(category)["name"], "New Category");
}

// An edit outlives its inspector because it is kept in the session: the first inspector is gone by
// the time the second one saves, and its new name is still written.
TEST_F(MenuInspectorsTest, SaveWritesTheWholeWorkingCopyWithOtherNodesAndTheOrder) {
  m.open();
  {
    ItemInspector& latte = open<ItemInspector>(std::string("c1"), std::string("i1"));
    adminPageType(latte.field("name"), "Flat White");
  }
  // The target is counted with the moved entry still in the list: moving index 0 to 2 puts i1 in
  // front of i3, which gives i2, i1, i3, i4.
  m.menu().reorderSubs(0, "menu", "c1", 2);
  ItemInspector& mocha = open<ItemInspector>(std::string("c1"), std::string("i2"));
  adminPageType(mocha.field("code"), "M1");
  EXPECT_EQ(m.savedNode("i1")["name"], "Latte");
  save();
  EXPECT_EQ(shown->snackText(), "Saved locally");
  EXPECT_EQ(m.savedNode("i1")["name"], "Flat White");
  EXPECT_EQ(m.savedNode("i2")["code"], "M1");
  EXPECT_EQ(m.menu().orig({"data", "menu", "c1", "subs"}), (Json{"i2", "i1", "i3", "i4"}));
  // Reads the box itself, so the test covers the stored document and not just the session's idea
  // of what is saved.
  const Json stored = *m.f.context->box()->get("menu");
  EXPECT_EQ(stored["data"]["menu"]["i1"]["name"], "Flat White");
  EXPECT_FALSE(mocha.dirty());
}

TEST_F(MenuInspectorsTest, AFailedWriteShowsTheErrorAndKeepsBothDrafts) {
  m.open();
  ItemInspector& item = open<ItemInspector>(std::string("c1"), std::string("i1"));
  adminPageType(item.field("name"), "Flat White");
  // A number without a JSON form elsewhere in the document: the box cannot take it.
  m.menu().set_curr({"data", "settings", "data", "broken"}, std::numeric_limits<double>::infinity());
  // Taken before the save, to show that a failed write does not move the baseline that the changed
  // marks are compared with.
  const Json original = item.original();
  save();
  EXPECT_TRUE(item.snackText().startsWith("Save failed: ")) << item.snackText().toStdString();
  // Some reason has to follow the prefix.
  EXPECT_GT(item.snackText().size(), QString("Save failed: ").size());
  EXPECT_TRUE(item.dirty());
  EXPECT_EQ(item.original(), original);
  EXPECT_EQ(item.current()["name"], "Flat White");
  EXPECT_TRUE(saveEnabled());
  EXPECT_EQ(m.savedNode("i1")["name"], "Latte");
}

// Refusing must leave the draft as it was. Accepting removes the id from its parent's subs while
// the node itself stays in the document.
TEST_F(MenuInspectorsTest, DeleteAsksFirstAndThenOnlyUnlinks) {
  struct Case {
    const char* kind;
    std::string parent, id;
    const char* title;
    const char* snack;
  };
  const Case cases[] = {
      {"item", "c1", "i2", "Delete item?", "Item Deleted"},
      {"category", "g1", "c2", "Delete category?", "Category Deleted"},
      {"group", "POS", "g2", "Delete group?", "Group Deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    testing::MenuEditFixture fresh;
    fresh.open();
    const std::string kind = c.kind;
    std::unique_ptr<MenuNodeInspector> inspector;
    if (kind == "item") inspector = std::make_unique<ItemInspector>(fresh.deps(), c.parent, c.id);
    if (kind == "category") inspector = std::make_unique<CategoryInspector>(fresh.deps(), c.parent, c.id);
    if (kind == "group") inspector = std::make_unique<GroupInspector>(fresh.deps(), c.id);
    inspector->show();
    settleAdminPage();
    const Json before = fresh.menu().curr();
    fresh.confirmAnswer = false;
    inspector->footer()->deleteButton()->click();
    settleAdminPage();
    EXPECT_EQ(fresh.asked, QStringList{c.title});
    EXPECT_EQ(fresh.menu().curr(), before);
    EXPECT_EQ(fresh.changes, 0);

    // The same inspector is asked again, so a refusal must leave the delete button working.
    fresh.confirmAnswer = true;
    inspector->footer()->deleteButton()->click();
    settleAdminPage();
    const auto subs = fresh.menu().subsOf("menu", c.parent);
    EXPECT_EQ(std::count(subs.begin(), subs.end(), c.id), 0);
    EXPECT_EQ(fresh.draftNode(c.id), before["data"]["menu"][c.id]);
    EXPECT_EQ(inspector->snackText(), c.snack);
    EXPECT_GT(fresh.changes, 0);
    // Nothing is saved by a delete.
    EXPECT_EQ(fresh.menu().orig(), before);
  }
}

// A reload would throw away what the user is doing, so focus alone or an unsaved change alone is
// enough to hold it back.
TEST_F(MenuInspectorsTest, OutsideChangesReachTheFieldsOnlyWhileNothingIsBeingEdited) {
  struct Case {
    const char* name;
    bool focus;
    bool editDraft;
    bool refreshed;
  };
  const Case cases[] = {
      {"idle", false, false, true},
      {"a focused field", true, false, false},
      {"a changed draft", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MenuEditFixture fresh;
    fresh.open();
    ItemInspector item(fresh.deps(), "c1", "i1");
    item.show();
    item.activateWindow();
    settleAdminPage();
    if (c.editDraft) item.applyPatch(Json{{"blank", true}});
    if (c.focus) {
      // A widget has keyboard focus only in the active window, so the window is activated before
      // the field is focused, and the assertion confirms that it worked.
      QApplication::setActiveWindow(&item);
      item.field("code")->setFocus();
      settleAdminPage();
      ASSERT_TRUE(item._anyFocus());
    }
    // Nothing settles after this call, so the reload has to be complete by the time patchNode
    // returns.
    fresh.menu().patchNode("menu", "i1", Json{{"name", "Cappuccino"}, {"description", "Foamy"}});
    EXPECT_EQ(item.field("name")->text(), c.refreshed ? "Cappuccino" : "Latte");
    EXPECT_EQ(item.field("description")->text(), c.refreshed ? "Foamy" : "");
  }
}

// The field is not rewritten from the draft while typing: the draft holds 1.0, which would display
// as "1.0" and disturb the next keystroke. Likewise the typed "ff0000" stays, while the draft gets
// the hash and an opaque alpha in front, "#ffff0000".
TEST_F(MenuInspectorsTest, TypingKeepsTheTypedTextWhileTheDraftHoldsTheNumber) {
  m.open();
  ItemInspector& item = open<ItemInspector>(std::string("c1"), std::string("i1"));
  adminPageType(item.field("disc_percent"), "1");
  EXPECT_EQ(item.field("disc_percent")->text(), "1");
  EXPECT_TRUE(item.current()["disc_percent"].is_number_float());
  EXPECT_EQ(item.current()["disc_percent"], 1.0);
  EXPECT_EQ(m.draftNode("i1")["disc_percent"], 1.0);
  adminPageType(item.field("bg_color"), "ff0000");
  EXPECT_EQ(item.field("bg_color")->text(), "ff0000");
  EXPECT_EQ(m.draftNode("i1")["bg_color"], "#ffff0000");
}

TEST_F(MenuInspectorsTest, RevertOfAKeyTheSavedNodeLacksRemovesIt) {
  m.open();
  ItemInspector& item = open<ItemInspector>(std::string("c1"), std::string("i1"));
  // Two clicks tick and untick the box, which leaves an explicit false in the draft where the
  // saved node has no such key.
  auto* blank = static_cast<CheckboxRow*>(item.row("blank"));
  blank->checkBox()->click();
  blank->checkBox()->click();
  // False against nothing: still changed.
  EXPECT_TRUE(blank->dirty());
  EXPECT_TRUE(saveEnabled());
  blank->findChild<QToolButton*>()->click();
  EXPECT_FALSE(blank->dirty());
  // The key must be gone from both the inspector's copy and the session's draft; a stored false or
  // null would still differ from the saved node.
  EXPECT_FALSE(item.current().contains("blank"));
  EXPECT_FALSE(m.draftNode("i1").contains("blank"));
  EXPECT_FALSE(item.dirty());
  EXPECT_FALSE(saveEnabled());

  adminPageType(item.field("description"), "Milky");
  auto* description = static_cast<FieldRow*>(item.row("description"));
  ASSERT_TRUE(description->dirty());
  description->findChild<QToolButton*>()->click();
  EXPECT_EQ(item.field("description")->text(), "");
  EXPECT_FALSE(m.draftNode("i1").contains("description"));
  EXPECT_FALSE(description->dirty());
}

// Changing the id reuses the widgets, so pointers to fields stay valid and only their contents
// change.
TEST_F(MenuInspectorsTest, ANewIdHydratesTheSameInspectorAndAnEmptyIdWritesNothing) {
  m.open();
  ItemInspector& item = open<ItemInspector>(std::string("c1"), std::string("i1"));
  QLineEdit* name = item.field("name");
  item.setIds("c1", "i3");
  EXPECT_EQ(item.field("name"), name);
  EXPECT_EQ(name->text(), "Espresso");

  const Json before = m.menu().curr();
  GroupInspector& none = open<GroupInspector>(std::string());
  // With an empty id the pane still shows its defaults and accepts typing, but there is no node to
  // write to, so the session's document stays equal to the earlier copy.
  EXPECT_EQ(none.field("bg_color")->text(), "#ff5500");
  adminPageType(none.field("name"), "Ghost");
  EXPECT_EQ(m.menu().curr(), before);
}

}  // namespace
}  // namespace kestrio::menu_edit
