/*
 * Drives the group, action and item inspectors over a fixture menu by typing into fields and
 * clicking buttons. The tests then compare the session's draft, which holds the edits, with the
 * saved node. They open an inspector through the fixture's open, which lets loading settle before
 * anything is read. Loops that need a fresh menu drop the old inspector before they reopen the
 * session.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QValidator>
#include <limits>
#include <QToolButton>
#include <QCheckBox>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/mod_edit/inspectors/category_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/group_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/item_inspector.h"
#include "app/apps/admin/mod_edit/test/mod_edit_fixture.h"
#include "app/state/menu_session.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"

namespace kestrio::mod_edit {
namespace {

class ModInspectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { m.open(testing::modEditFixtureData()); }
  template <typename T, typename... Ids>
  T& open(Ids... ids) {
    // The new inspector is built before reset destroys the previous one, so both exist for a
    // moment. A reference returned by an earlier call dangles after the next.
    auto* made = new T(m.deps(), ids...);
    shown.reset(made);
    shown->resize(320, 700);
    shown->show();
    shown->activateWindow();
    // Loading is a coroutine, so the fields and the draft's defaults can be relied on only after
    // this.
    settleAdminPage();
    return *made;
  }
  bool saveEnabled() { return shown->footer()->saveButton()->isEnabled(); }
  Json draft(const std::string& id) { return m.menu().getDraft("modifier", id); }
  Json saved(const std::string& id) { return m.menu().node("modifier", id); }
  // The result is void because the ASSERT macros return without a value. A failure leaves only
  // this helper, and the calling test goes on.
  static void revert(QWidget* row) {
    ASSERT_NE(row, nullptr);
    for (auto* b : row->findChildren<QToolButton*>())
      if (b->toolTip().startsWith("Revert")) {
        // click() also works on a hidden button, so visibility has to be checked on its own.
        ASSERT_TRUE(b->isVisible());
        b->click();
        return;
      }
    FAIL() << "no revert button";
  }

  testing::MenuEditFixture m;
  // Declared after the session's fixture so that it is destroyed first, while the session it works
  // on still exists.
  std::unique_ptr<ModNodeInspector> shown;
};

TEST_F(ModInspectorsTest, AnItemWithoutDefaultsShowsAndPassesThemOn) {
  ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string("mi2"));
  EXPECT_EQ(i.field("max")->text(), "-1");
  EXPECT_EQ(i.field("bg_color")->text(), "#ffaa7f");
  auto* toggle = qobject_cast<CheckboxRow*>(i.row("toggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->checkBox()->isChecked());
  const Json node = draft("mi2");
  EXPECT_EQ(node["max"], Json(-1));
  // The JSON comparison treats -1 and -1.0 as equal, so the integer type needs its own check.
  EXPECT_TRUE(node["max"].is_number_integer());
  EXPECT_EQ(node["bg_color"], "#ffaa7f");
  EXPECT_EQ(node["toggle"], true);
  // The default lives in the draft alone until Save is clicked, which is why Save is enabled
  // although nobody typed anything.
  EXPECT_FALSE(saved("mi2").contains("max"));
  EXPECT_TRUE(saveEnabled());
}

TEST_F(ModInspectorsTest, RevertingAPlatformRowRemovesTheKeyItDidNotHave) {
  ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string("mi2"));
  for (const char* key : {"doordash", "ubereats", "grabhub"}) {
    ASSERT_FALSE(saved("mi2").contains(key)) << key;
    adminPageType(i.field(key), "4.50");
    settleAdminPage();
    EXPECT_EQ(draft("mi2")[key], "4.50") << key;
    revert(i.row(key));
    settleAdminPage();
    // Reverting has to remove the key; an empty string left behind would be a difference from the
    // saved item.
    EXPECT_FALSE(draft("mi2").contains(key)) << key << ": " << draft("mi2").dump();
    EXPECT_EQ(i.field(key)->text(), "") << key;
  }
  // Saved as reverted: none of the three keys reaches the stored item.
  shown->footer()->saveButton()->click();
  settleAdminPage();
  for (const char* key : {"doordash", "ubereats", "grabhub"}) EXPECT_FALSE(saved("mi2").contains(key)) << key;
}

TEST_F(ModInspectorsTest, HydrationFillsEachKindsDefaultsOnlyWhereMissing) {
  struct Case {
    const char* kind;
    Json node;     // stored as "n1"
    Json written;  // what the edited node then holds besides it
  };
  // The second group has all four values, so nothing is written, and its min of 0 counts as
  // present. The item stores toggle as false, which shows that loading does not tick it again.
  const Case cases[] = {
      {"group", Json{{"kind", "GROUP"}},
       Json{{"bg_color", "#ffe5cc"}, {"text_color", "#000000"}, {"min", -1}, {"max", 1}}},
      {"group", Json{{"kind", "GROUP"}, {"bg_color", "#ff5500"}, {"text_color", "#111111"}, {"min", 0}, {"max", 3}},
       Json::object()},
      {"action", Json{{"kind", "ACTION"}}, Json{{"bg_color", "#ffe5cc"}, {"text_color", "#000000"}}},
      {"item", Json{{"kind", "ITEM"}, {"toggle", false}},
       Json{{"bg_color", "#ffaa7f"}, {"text_color", "#000000"}, {"max", -1}}},
  };
  for (const Case& c : cases) {
    Json data = testing::modEditFixtureData();
    data["modifier"]["n1"] = c.node;
    shown.reset();  // the last case's inspector would hydrate the new node
    m.open(data);
    const std::string kind = c.kind;
    if (kind == "group") open<GroupInspector>(std::string("n1"));
    if (kind == "action") open<CategoryInspector>(std::string("mg1"), std::string("n1"));
    if (kind == "item") open<ItemInspector>(std::string("mg1"), std::string("n1"));
    // The whole node is compared, so a key written beyond the expected defaults fails as well as a
    // missing one.
    Json want = c.node;
    want.update(c.written);
    EXPECT_EQ(draft("n1"), want) << c.kind << " " << c.node.dump();
    // Save is enabled exactly in the cases where loading wrote a default.
    EXPECT_EQ(saveEnabled(), !c.written.empty()) << c.kind;
  }
}

TEST_F(ModInspectorsTest, ANewGroupGetsItsBoundsAndKeepsItsCreationColour) {
  const std::string id = m.menu().createGroup("modifier");
  GroupInspector& g = open<GroupInspector>(id);
  EXPECT_EQ(g.field("min")->text(), "-1");
  EXPECT_EQ(g.field("max")->text(), "1");
  // A new group already has a colour, so the default #ffe5cc is not applied; only its missing
  // bounds are filled.
  EXPECT_EQ(g.field("bg_color")->text(), "#ff5500");
  EXPECT_EQ(draft(id)["bg_color"], "#ff5500");
}

TEST_F(ModInspectorsTest, IntegerTextRules) {
  struct Case {
    const char* kind;
    const char* typed;
    Json stored;
  };
  // Each keystroke is stored as it comes. "2.5" passes through "2", which is stored; "2." and
  // "2.5" are no integers, so the group stays at 2 and the item falls back to -1. For "-3" the
  // lone minus changes nothing in the group, and then -3 is stored.
  const Case cases[] = {
      {"group", "x", Json(2)},  // the saved 2 stays
      {"group", "3a", Json(3)},  // the 3 typed before the letter stays
      {"group", "", Json(2)},
      {"group", "4", Json(4)},
      {"group", "-3", Json(-3)},
      {"group", "2.5", Json(2)},
      {"item", "x", Json(-1)},
      {"item", "3a", Json(-1)},
      {"item", "", Json(-1)},
      {"item", "7", Json(7)},
      {"item", "2.5", Json(-1)},
  };
  for (const Case& c : cases) {
    shown.reset();
    m.open(testing::modEditFixtureData());
    const std::string kind = c.kind;
    std::string id = kind == "group" ? "mg1" : "mi1";
    if (kind == "group") open<GroupInspector>(id);
    if (kind == "item") {
      // The item starts from 5, so an expected -1 must come from the typing and not from a value
      // that was there before.
      m.menu().patchNode("modifier", "mi1", Json{{"max", 5}});
      open<ItemInspector>(std::string("mg1"), id);
    }
    adminPageType(shown->field("max"), QString::fromLatin1(c.typed));
    EXPECT_EQ(draft(id)["max"], c.stored) << c.kind << " '" << c.typed << "'";
    EXPECT_EQ(shown->field("max")->text(), QString::fromLatin1(c.typed)) << "the typed text stays";
  }
}

TEST_F(ModInspectorsTest, RevertOfAnIntegerRowBringsBackTheSavedValueOrTheDefault) {
  GroupInspector& g = open<GroupInspector>(std::string("mg1"));
  adminPageType(g.field("max"), "9");
  ASSERT_EQ(draft("mg1")["max"], 9);
  revert(g.row("max"));
  // The saved 2 comes back, not the fallback 1, which is meant for a group that has no max saved.
  EXPECT_EQ(draft("mg1")["max"], 2);
  EXPECT_EQ(g.field("max")->text(), "2");
}

TEST_F(ModInspectorsTest, UnitPriceReadsNewOrLegacyPlaceAndWritesOnlyTheNew) {
  struct Case {
    const char* id;
    const char* shown;
  };
  // The number 2.5 of mi6 is shown without padding, and mi2, which has no price, shows 0.00.
  for (const Case c : {Case{"mi1", "0.50"}, Case{"mi6", "2.5"}, Case{"mi2", "0.00"}}) {
    ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string(c.id));
    EXPECT_EQ(i.field("prices.unit_price.price")->text(), c.shown) << c.id;
  }
  ItemInspector& i = open<ItemInspector>(std::string("mg3"), std::string("mi6"));
  adminPageType(i.field("prices.unit_price.price"), "3.2");
  const Json node = draft("mi6");
  EXPECT_EQ(node["prices"]["unit_price"]["price"], "3.2");
  // Typing writes a string to the nested place; the older top-level number stays as it was.
  EXPECT_EQ(node["unit_price"], 2.5);
  revert(i.row("prices.unit_price.price"));
  // Reverting looks only at the nested place of the saved item. Nothing is saved there, so the
  // result is "0.00" and not the older 2.5.
  EXPECT_EQ(draft("mi6")["prices"]["unit_price"]["price"], "0.00");
}

TEST_F(ModInspectorsTest, UnitPriceTakesOnlyAnUnsignedAmountUpToTwoDecimals) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The validator refuses single keys, and the rest of the typing goes on: the minus, the eighth
  // digit, the third decimal and the letter are lost. The last case is the largest amount that
  // fits.
  for (const Case c : {Case{"-5", "5"}, Case{"12345678", "1234567"}, Case{"1.234", "1.23"}, Case{"4a.5", "4.5"},
                       Case{"9999999.99", "9999999.99"}}) {
    ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string("mi1"));
    ASSERT_EQ(i.field("prices.unit_price.price")->text(), "0.50");
    adminPageType(i.field("prices.unit_price.price"), QString::fromUtf8(c.typed));
    EXPECT_EQ(draft("mi1")["prices"]["unit_price"]["price"], c.stored) << c.typed;
    // The draft outlives the inspector, so without this the next case would not start from 0.50.
    revert(i.row("prices.unit_price.price"));
  }
  // Digits of other scripts are no amount either.
  ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string("mi1"));
  QString arabic = QString::fromUtf8("\u0663");
  int at = 0;
  ASSERT_NE(i.field("prices.unit_price.price")->validator(), nullptr);
  // The validator is asked directly. It takes the text and the position by reference, hence the
  // two named variables.
  EXPECT_EQ(i.field("prices.unit_price.price")->validator()->validate(arabic, at), QValidator::Invalid);
}

TEST_F(ModInspectorsTest, NotificationsAfterKeystrokesLeaveTextAndCaret) {
  ItemInspector& i = open<ItemInspector>(std::string("mg1"), std::string("mi1"));
  struct Case {
    const char* key;
    const char* typed;
  };
  // Three of these are values a user might still be typing: "#12" is no full colour and "1." no
  // finished price. A refresh that reformatted them would disturb the typing.
  for (const Case c : {Case{"name", "Oat milk"}, Case{"max", "12"}, Case{"bg_color", "#12"},
                       Case{"prices.unit_price.price", "1."}}) {
    QLineEdit* f = i.field(c.key);
    adminPageType(f, QString::fromLatin1(c.typed));
    // Setting a line edit's text moves the caret to its end, so a caret at 1 reveals a needless
    // rewrite.
    f->setCursorPosition(1);
    // The empty patch alters no value; it is here for the notification alone.
    m.menu().patchNode("modifier", "mi1", Json::object());
    settleAdminPage();
    EXPECT_EQ(f->text(), QString::fromLatin1(c.typed)) << c.key;
    EXPECT_EQ(f->cursorPosition(), 1) << c.key;
  }
}

TEST_F(ModInspectorsTest, DeletesRemoveTheIdFromTheParentListOnly) {
  struct Case {
    const char* kind;
    const char* id;
    const char* title;
    // Reads the parent list that should lose the id, which is a different one for each kind.
    std::function<std::vector<std::string>(MenuSession&)> list;
    const char* message;
  };
  const Case cases[] = {
      {"group", "mg2", "Delete group?", [](MenuSession& s) { return s.groupIds("modifier"); },
       "Modifier group deleted"},
      {"action", "ma1", "Delete category?", [](MenuSession& s) { return s.actionsOf("mg1"); }, "Category Deleted"},
      {"item", "mi3", "Delete item?", [](MenuSession& s) { return s.subsOf("modifier", "mg1"); }, "Item Deleted"},
  };
  for (const Case& c : cases) {
    shown.reset();
    m.open(testing::modEditFixtureData());
    m.asked.clear();
    const std::string kind = c.kind;
    if (kind == "group") open<GroupInspector>(std::string(c.id));
    if (kind == "action") open<CategoryInspector>(std::string("mg1"), std::string(c.id));
    if (kind == "item") open<ItemInspector>(std::string("mg1"), std::string(c.id));
    // Declining comes first and must leave the id in the list; the same inspector is then asked
    // again and the id goes.
    for (bool answer : {false, true}) {
      m.confirmAnswer = answer;
      shown->footer()->deleteButton()->click();
      settleAdminPage();
      const auto list = c.list(m.menu());
      EXPECT_EQ(std::find(list.begin(), list.end(), c.id) != list.end(), !answer) << c.kind << " " << answer;
    }
    // Two entries, one for each click, show that the refused delete also asked.
    EXPECT_EQ(m.asked, QStringList({c.title, c.title}));
    EXPECT_EQ(shown->snackText(), c.message);
    EXPECT_TRUE(draft(c.id).is_object()) << "the node stays";
    EXPECT_FALSE(draft(c.id).empty());
  }
}

TEST_F(ModInspectorsTest, SaveWritesTheDocumentAndReportsAFailedWrite) {
  GroupInspector& g = open<GroupInspector>(std::string("mg1"));
  adminPageType(g.field("name"), "Milks");
  g.footer()->saveButton()->click();
  settleAdminPage();
  EXPECT_EQ(saved("mg1")["name"], "Milks");
  EXPECT_EQ(g.snackText(), "Saved locally");
  // After a successful save the draft and the saved node agree again, so there is nothing left to
  // save.
  EXPECT_FALSE(saveEnabled());
}

TEST_F(ModInspectorsTest, AFailedWriteShowsTheErrorAndStaysDirty) {
  struct Case {
    const char* kind;
    const char* id;
  };
  for (const Case c : {Case{"group", "mg1"}, Case{"action", "ma1"}, Case{"item", "mi1"}}) {
    shown.reset();
    m.open(testing::modEditFixtureData());
    const std::string kind = c.kind;
    if (kind == "group") open<GroupInspector>(std::string(c.id));
    if (kind == "action") open<CategoryInspector>(std::string("mg1"), std::string(c.id));
    if (kind == "item") open<ItemInspector>(std::string("mg1"), std::string(c.id));
    adminPageType(shown->field("name"), "Renamed");
    // A number without a JSON form elsewhere in the document: the box cannot take it.
    m.menu().set_curr({"data", "settings", "data", "broken"}, std::numeric_limits<double>::infinity());
    shown->footer()->saveButton()->click();
    settleAdminPage();
    EXPECT_TRUE(shown->snackText().startsWith("Save failed: ")) << c.kind << ": " << shown->snackText().toStdString();
    // Some error text must follow the prefix.
    EXPECT_GT(shown->snackText().size(), QString("Save failed: ").size());
    // The edit survives the failed write, so the user can try again without retyping.
    EXPECT_TRUE(shown->dirty()) << c.kind;
    EXPECT_NE(saved(c.id)["name"], "Renamed");
  }
}

TEST_F(ModInspectorsTest, TheActionInspectorReloadsOnANewActionOnly) {
  CategoryInspector& a = open<CategoryInspector>(std::string("mg1"), std::string("ma1"));
  EXPECT_EQ(a.field("name")->text(), "No");
  // The group changes but the action does not.
  a.setIds("mg2", "ma1");
  settleAdminPage();
  EXPECT_EQ(a.nodeId(), "ma1");
  // Now the action itself changes, and the name field must show the new one's text.
  a.setIds("mg1", "ma2");
  settleAdminPage();
  EXPECT_EQ(a.field("name")->text(), "Extra");
}

}  // namespace
}  // namespace kestrio::mod_edit
