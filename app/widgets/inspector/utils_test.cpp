/*
 * Checks the inspector helpers on real Qt widgets and on a menu loaded into a temporary store.
 * Tests walk tables of cases, and the case's name or language is printed with a failed expectation
 * to show which row broke. The checkbox test only collects the patches it is handed and never
 * applies them, so both clicks on a row start from the draft and saved values it was built with.
 */
#include "app/widgets/inspector/utils.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "app/platform/await_task_for_test.h"
#include "app/state/menu_session.h"
#include "app/state/settings_test_support.h"
#include "app/widgets/inspector/field_row.h"

namespace kestrio {
namespace {

TEST(ControllerBinder, SetTextKeepCaretKeepsTheCaretWhereItCan) {
  struct Case {
    const char* name;
    QString before;
    int caret;
    QString after;
    int expected;
  };
  const Case cases[] = {
      {"shorter text holds the caret to its end", "hello world", 5, "hi", 2},
      {"longer text keeps the offset", "abc", 1, "abcdef", 1},
      {"caret at the end stays inside", "abcd", 4, "xyz", 3},
      {"caret at the start", "abcd", 0, "wxyz", 0},
  };
  for (const Case& c : cases) {
    QLineEdit field;
    field.setText(c.before);
    field.setCursorPosition(c.caret);
    ControllerBinder::setTextKeepCaret(&field, c.after);
    EXPECT_EQ(field.text(), c.after) << c.name;
    EXPECT_EQ(field.cursorPosition(), c.expected) << c.name;
    EXPECT_FALSE(field.hasSelectedText()) << c.name;
  }
  // An invalid selection puts the caret at the end of the new text.
  EXPECT_EQ(ControllerBinder::keptCaret(-1, -1, 3), 3);
  // One negative end is enough to make the selection invalid, so the base of 0 does not keep the
  // caret at the start.
  EXPECT_EQ(ControllerBinder::keptCaret(0, -1, 3), 3);
  // A valid selection whose extent 9 lies past the new text is held to the length 3.
  EXPECT_EQ(ControllerBinder::keptCaret(2, 9, 3), 3);

  QLineEdit same;
  same.setText("keep me");
  // Selects three characters from offset 1. QLineEdit::setText clears a selection, so finding
  // "eep" afterwards shows that the equal text was not written again.
  same.setSelection(1, 3);
  ControllerBinder::setTextKeepCaret(&same, "keep me");
  EXPECT_EQ(same.selectedText(), "eep");
}

TEST(InspectorUtils, CheckboxRowPatchesItsKeyAndRevertsToTheSavedValue) {
  struct Case {
    const char* name;
    Json current, original;
    bool ticked, dirty;
    Json revertPatch;
  };
  const Case cases[] = {
      {"absent in both", Json::object(), Json::object(), false, false, Json{{"k", nullptr}}},
      {"false against absent", Json{{"k", false}}, Json::object(), false, true, Json{{"k", nullptr}}},
      {"true against false", Json{{"k", true}}, Json{{"k", false}}, true, true, Json{{"k", false}}},
      {"equal", Json{{"k", true}}, Json{{"k", true}}, true, false, Json{{"k", true}}},
  };
  for (const Case& c : cases) {
    std::vector<Json> patches;
    std::unique_ptr<CheckboxRow> row(
        buildCheckboxRow([&](const Json& p) { patches.push_back(p); }, c.current, "k", "Flag", c.original));
    EXPECT_EQ(row->checkBox()->isChecked(), c.ticked) << c.name;
    EXPECT_EQ(row->dirty(), c.dirty) << c.name;
    // The click flips the tick, so the patch carries the opposite of the starting state: "false
    // against absent" sends true.
    row->checkBox()->click();
    // Stops the test here when no patch came, since the next line indexes the vector.
    ASSERT_EQ(patches.size(), 1u) << c.name;
    EXPECT_EQ(patches[0], (Json{{"k", !c.ticked}})) << c.name;
    if (c.dirty) {
      // The revert must send the saved value, not the one shown before the click: "false against
      // absent" started at false but sends null.
      row->findChild<QToolButton*>()->click();
      ASSERT_EQ(patches.size(), 2u) << c.name;
      EXPECT_EQ(patches[1], c.revertPatch) << c.name;
    }
  }
}

TEST(InspectorUtils, ModifierGroupEntriesFollowTheModifierTree) {
  TempStore store;
  MenuSession menu(store.box());
  // The group list repeats "m1" and names "gone", which has no entry of its own: the repeat must
  // be dropped and the unknown id kept with a placeholder label. Only "m1" has a "lan2" text, so
  // in Japanese "m2" falls back to its name.
  ASSERT_TRUE(awaitTask(menu.load(Json::parse(R"({"data": {"menu": {"POS": {"subs": []}}, "modifier": {
      "POS": {"subs": ["m1", "m2", "m1", "gone"]},
      "m1": {"name": "Milk", "lan2": "ミルク"}, "m2": {"name": "Syrup"}}}})"),
                                  false))
                  .ok());
  struct Case {
    const char* language;
    std::vector<std::pair<QString, QString>> entries;
  };
  const Case cases[] = {
      {"en", {{"m1", "Milk"}, {"m2", "Syrup"}, {"gone", "[missing:gone]"}}},
      {"ja", {{"m1", "ミルク"}, {"m2", "Syrup"}, {"gone", "[missing:gone]"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<QString, QString>> got;
    for (const auto& e : buildModifierGroupItems(&menu, c.language)) got.emplace_back(e.value, e.label);
    EXPECT_EQ(got, c.entries) << c.language;
  }
  EXPECT_TRUE(buildModifierGroupItems(nullptr, "en").empty());
}

}  // namespace
}  // namespace kestrio
