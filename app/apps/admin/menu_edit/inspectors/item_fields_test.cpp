/*
 * Checks that an edit made through the item or category pane lands in the menu draft as the right
 * JSON and leaves the neighbouring entries alone. An item test adds the entry it is about to
 * itemFieldsBase, opens a pane on it, drives the widgets or emits their signals, and compares the
 * draft node. Some tests also save, since revert and a second hydration depend on what was saved.
 * The table tests take a new fixture for each row, and the category tests build their own pane.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/menu_session.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"

namespace kestrio::menu_edit {
namespace {

class ItemFieldsTest : public ::testing::Test {
 protected:
  // Replaces i1 in the fixture's data before the menu opens, so the pane hydrates from the given
  // node. It has to run before list(), which goes through item and would find it null.
  ItemInspector& open(Json node) {
    Json data = testing::menuEditFixtureData();
    data["menu"]["i1"] = std::move(node);
    m.open(data);
    item = std::make_unique<ItemInspector>(m.deps(), "c1", "i1");
    item->resize(320, 700);
    item->show();
    settleAdminPage();
    return *item;
  }
  Json node() { return m.draftNode("i1"); }
  ComboListField* list(const std::string& key) { return item->row(key)->findChild<ComboListField*>(); }
  // Finds the button by the start of its tooltip, and gives null when the row has none.
  QToolButton* revertOf(QWidget* row) {
    for (auto* b : row->findChildren<QToolButton*>())
      if (b->toolTip().startsWith("Revert")) return b;
    return nullptr;
  }

  // Declared before item and so destroyed after it: the pane goes first, while the menu it was
  // built on still exists.
  testing::MenuEditFixture m;
  std::unique_ptr<ItemInspector> item;
};

// Holds no prices, modifier, printer or options entry, so a test that needs one adds it and knows
// its whole content. The percentages are not zero, which lets a stored 0 prove that a write took
// place.
Json itemFieldsBase() {
  return Json{{"id", "i1"}, {"kind", "ITEM"}, {"name", "Latte"}, {"bg_color", "#ffffffff"}, {"text_color", "#ff000000"},
              {"disc_percent", 5.0}, {"tax_percent", 8.0}, {"combo_min", 0.0}};
}

TEST_F(ItemFieldsTest, NumberRowsStoreWhatReadsAsANumberElseZero) {
  struct Case {
    const char* key;
    const char* typed;
    double stored;
  };
  // Spaces around a number are dropped and an exponent is read, so "1e1" gives 10. A percentage of
  // 100 is kept, while 150 and -5 are out of range and give 0, as do "nan" and "inf" although they
  // can be parsed as doubles.
  const Case cases[] = {{"disc_percent", "", 0.0},      {"tax_percent", "abc", 0.0}, {"tax_percent", " 2.5 ", 2.5},
                        {"combo_min", "3", 3.0},        {"disc_percent", "1e1", 10.0},
                        {"disc_percent", "100", 100.0}, {"disc_percent", "150", 0.0},  {"tax_percent", "-5", 0.0},
                        {"tax_percent", "nan", 0.0},    {"combo_min", "inf", 0.0},     {"combo_min", "-1", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " <- '" + c.typed + "'");
    // With a new menu for each case, a value stored by one case cannot make the next one pass.
    testing::MenuEditFixture fresh;
    Json data = testing::menuEditFixtureData();
    data["menu"]["i1"] = itemFieldsBase();
    fresh.open(data);
    ItemInspector inspector(fresh.deps(), "c1", "i1");
    adminPageType(inspector.field(c.key), c.typed);
    // The field keeps the typed text even where the draft holds another value: "abc" stays in view
    // while 0 is stored.
    EXPECT_EQ(inspector.field(c.key)->text(), c.typed);
    EXPECT_EQ(fresh.draftNode("i1")[c.key], c.stored);
    EXPECT_TRUE(fresh.draftNode("i1")[c.key].is_number());
  }
  // After the next hydration an emptied field shows the number.
  open(itemFieldsBase());
  adminPageType(item->field("disc_percent"), "");
  ASSERT_TRUE(awaitTask(m.menu().save()).ok());
  // Going to i2 and back makes the pane hydrate i1 again, which replaces the emptied text with the
  // stored number.
  item->setIds("c1", "i2");
  item->setIds("c1", "i1");
  EXPECT_EQ(item->field("disc_percent")->text(), "0.0");
}

TEST_F(ItemFieldsTest, ColourRowsStoreReadableColoursInTheirWrittenForm) {
  struct Case {
    const char* typed;
    const char* stored;  // the draft's bg_color afterwards
  };
  // Six digits get a full alpha in front, so "ff0000" becomes "#ffff0000". Three digits are no
  // shorthand: "fff" is padded with zeros to "#00000fff". "fg" and "#" cannot be read and leave
  // the base colour in place.
  const Case cases[] = {{"ff0000", "#ffff0000"}, {"fff", "#00000fff"}, {"#80FF8800", "#80ff8800"},
                        {"fg", "#ffffffff"},     {"#", "#ffffffff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::MenuEditFixture fresh;
    Json data = testing::menuEditFixtureData();
    data["menu"]["i1"] = itemFieldsBase();
    fresh.open(data);
    ItemInspector inspector(fresh.deps(), "c1", "i1");
    // Pasted in one edit, as typing "fg" would store "f" on its way.
    QLineEdit* field = inspector.field("bg_color");
    // setText alone does not emit textEdited, the signal Qt keeps for edits by the user, so the
    // test emits it by hand.
    field->setText(c.typed);
    emit field->textEdited(c.typed);
    EXPECT_EQ(fresh.draftNode("i1")["bg_color"], c.stored);
    EXPECT_EQ(inspector.field("bg_color")->text(), c.typed);
  }
}

TEST_F(ItemFieldsTest, PriceByServiceHidesTheSixEditorsAndKeepsTheirPrices) {
  Json n = itemFieldsBase();
  n["prices"] = Json{{"unit_price", {{"price", "4.50"}, {"sub_prices", Json::array()}}},
                     {"services", {{"togo", {{"price", "4.00"}}}, {"dinein", {{"price", "5.00"}}}}}};
  ItemInspector& i = open(n);
  EXPECT_FALSE(i.servicePrices()->isVisible());
  auto* byService = static_cast<CheckboxRow*>(i.row("prices.by_service"));
  byService->checkBox()->click();
  EXPECT_TRUE(i.servicePrices()->isVisible());
  EXPECT_EQ(i.priceEditor("togo")->unitPriceEdit()->text(), "4.00");
  EXPECT_EQ(node()["prices"]["by_service"], true);
  byService->checkBox()->click();
  EXPECT_FALSE(i.servicePrices()->isVisible());
  // Ticking and unticking the flag shows and hides the editors but must not touch the stored
  // prices.
  EXPECT_EQ(node()["prices"]["services"], n["prices"]["services"]);
  EXPECT_EQ(node()["prices"]["unit_price"], n["prices"]["unit_price"]);

  // Revert puts only the flag back: the saved node has none, so it goes.
  ASSERT_TRUE(byService->dirty());
  revertOf(byService)->click();
  EXPECT_FALSE(node()["prices"].contains("by_service"));
  EXPECT_EQ(node()["prices"]["services"], n["prices"]["services"]);
  EXPECT_EQ(node()["prices"]["unit_price"], n["prices"]["unit_price"]);
  EXPECT_FALSE(byService->dirty());

  // A service price edit carries the whole prices entry.
  byService->checkBox()->click();
  // Only dinein changes, from 5.00 to 6.25. The togo and unit prices must still be there, as a
  // patch holding just the edited service would lose them.
  adminPageType(i.priceEditor("dinein")->unitPriceEdit(), "6.25");
  EXPECT_EQ(node()["prices"]["services"]["dinein"]["price"], "6.25");
  EXPECT_EQ(node()["prices"]["services"]["togo"]["price"], "4.00");
  EXPECT_EQ(node()["prices"]["unit_price"]["price"], "4.50");
}

TEST_F(ItemFieldsTest, ModifierListsChangeOnlyTheirOwnKind) {
  Json n = itemFieldsBase();
  n["modifier"] = Json{{"popup", {{"enable", true}, {"data", {"m1"}}, {"max", 2}}},
                       {"kiosk", {{"enable", false}, {"data", {"m2"}}}},
                       {"combo", {{"enable", true}, {"data", {"m1"}}}},
                       {"note", "keep"}};
  ItemInspector& i = open(n);
  // Saved first, so that the revert of the combo list further down has this state to go back to.
  ASSERT_TRUE(awaitTask(m.menu().save()).ok());

  // Unticked, the kiosk list refuses every change to its rows (its "+" ticks it first).
  ComboListField* kiosk = list("modifier.kiosk");
  kiosk->setValue(0, "m1");
  kiosk->move(0, 1);
  kiosk->removeAt(0);
  EXPECT_EQ(node()["modifier"], n["modifier"]);

  list("modifier.popup")->addRow();
  // Row 0 already holds m1, so the row just added is row 1. The limit "max" has no row in the list
  // and must survive the edit.
  list("modifier.popup")->setValue(1, "m2");
  EXPECT_EQ(node()["modifier"]["popup"]["data"], (Json{"m1", "m2"}));
  EXPECT_EQ(node()["modifier"]["popup"]["max"], 2);
  EXPECT_EQ(node()["modifier"]["note"], "keep");
  EXPECT_EQ(node()["modifier"]["kiosk"], n["modifier"]["kiosk"]);

  // Removing the last row leaves an empty array, not a missing key. The revert then brings back
  // both the tick and the row of this one list, while the unsaved change to the popup list stays.
  list("modifier.combo")->removeAt(0);
  emit list("modifier.combo")->enabledChanged(false);
  EXPECT_EQ(node()["modifier"]["combo"], (Json{{"enable", false}, {"data", Json::array()}}));
  emit list("modifier.combo")->revertRequested();
  EXPECT_EQ(node()["modifier"]["combo"], n["modifier"]["combo"]);
  EXPECT_EQ(node()["modifier"]["popup"]["data"], (Json{"m1", "m2"}));
  EXPECT_EQ(node()["modifier"]["kiosk"], n["modifier"]["kiosk"]);
}

TEST_F(ItemFieldsTest, PrinterListsPatchTheirListAndRevertThenSaveKeepsTheSavedOne) {
  Json n = itemFieldsBase();
  n["printer"] = Json{{"kitchen", {"Kitchen"}}, {"kds", {"grill"}}};
  open(n);
  list("printer.kitchen")->addRow();
  list("printer.kitchen")->setValue(1, "Bar");
  EXPECT_EQ(node()["printer"], (Json{{"kitchen", {"Kitchen", "Bar"}}, {"kds", {"grill"}}}));
  emit list("printer.kitchen")->revertRequested();
  EXPECT_EQ(node()["printer"], n["printer"]);
  // An unrelated change gives the save something to write after the revert, so the check on the
  // saved node covers a real save.
  item->applyPatch(Json{{"code", "X"}});
  item->footer()->saveButton()->click();
  settleAdminPage();
  EXPECT_EQ(m.savedNode("i1")["printer"]["kitchen"], (Json{"Kitchen"}));
}

TEST_F(ItemFieldsTest, AScheduleChangeStoresSevenDaysAndKeepsTheOtherOptions) {
  Json n = itemFieldsBase();
  n["options"] = Json{{"layout", "wide"}};
  ItemInspector& i = open(n);
  ScheduleEditor* editor = i.scheduleEditor();
  // Answers the time question with 10:30 at once, so no dialog opens during the test.
  editor->setTimePicker([](QWidget*, QTime) -> std::optional<QTime> { return QTime(10, 30); });
  editor->pickTime(0, "start");
  const Json options = node()["options"];
  EXPECT_EQ(options["layout"], "wide");
  ASSERT_EQ(options["schedule"].size(), 7u);
  // Only day 0 was edited, yet all seven days are written, numbered 0 to 6, with empty strings for
  // the times not set.
  for (int d = 0; d < 7; ++d) {
    const Json& day = options["schedule"][static_cast<std::size_t>(d)];
    EXPECT_EQ(day["id"], d);
    EXPECT_EQ(day["start"], d == 0 ? "10:30" : "");
    EXPECT_EQ(day["end"], "");
  }
}

TEST_F(ItemFieldsTest, CategoryPopupModifiersKeepTheRestOfTheModifierEntry) {
  Json data = testing::menuEditFixtureData();
  data["menu"]["c1"]["modifier"] = Json{{"popup", {{"enable", false}, {"data", Json::array()}, {"max", 1}}},
                                        {"other", 3}};
  m.open(data);
  CategoryInspector c(m.deps(), "g1", "c1");
  ComboListField* popup = c.row("modifier.popup")->findChild<ComboListField*>();
  emit popup->enabledChanged(true);
  popup->addRow();
  popup->setValue(0, "m2");
  EXPECT_EQ(m.draftNode("c1")["modifier"],
            (Json{{"popup", {{"enable", true}, {"data", {"m2"}}, {"max", 1}}}, {"other", 3}}));
  // Unticking keeps the rows, so m2 is there again when the list is ticked later.
  emit popup->enabledChanged(false);
  EXPECT_EQ(m.draftNode("c1")["modifier"]["popup"]["data"], (Json{"m2"}));
}

// The "+" beside an unticked "Popup Modifiers" ticks it and adds the row asked for.
TEST_F(ItemFieldsTest, ThePlusOfAnUntickedPopupListTicksItAndAddsARow) {
  Json data = testing::menuEditFixtureData();
  data["menu"]["c1"]["modifier"] = Json{{"popup", {{"enable", false}, {"data", Json::array()}, {"max", 1}}}};
  m.open(data);
  CategoryInspector c(m.deps(), "g1", "c1");
  ComboListField* popup = c.row("modifier.popup")->findChild<ComboListField*>();
  ASSERT_NE(popup, nullptr);
  QToolButton* plus = nullptr;
  for (QToolButton* b : popup->findChildren<QToolButton*>())
    if (b->text() == "+") plus = b;
  ASSERT_NE(plus, nullptr);
  ASSERT_TRUE(plus->isEnabled());
  plus->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.draftNode("c1")["modifier"]["popup"]["enable"], true);
  // The new row is stored at once as an empty string, before a modifier is chosen for it.
  EXPECT_EQ(m.draftNode("c1")["modifier"]["popup"]["data"], Json::array({""}));
  // Looked up again, so the check also holds if the change made the row build a new list.
  popup = c.row("modifier.popup")->findChild<ComboListField*>();
  auto* box = popup->findChild<QCheckBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked()) << "the box shows it ticked";
}

}  // namespace
}  // namespace kestrio::menu_edit
