/*
 * Checks the text parsing of the layout inspector directly, then drives whole pages built from
 * small JSON documents. A page test seeds a HouseLayoutPageFixture, selects through the state or a
 * canvas tap, edits through the panel's widgets and compares the document, the field texts or
 * both. The selection decides which inspector the panel offers, so tests select first, fetch the
 * inspector afterwards, and fetch it again once the selection has moved to another node. Pages are
 * not shared: a test, or a table row that edits, starts from its own document.
 */
#include "app/apps/admin/layout/house_layout_inspector.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/layout/test/house_layout_page_fixture.h"

namespace kestrio {
namespace {

TEST(HouseLayoutNumbers, OnlyFiniteDecimalsAndWholeNumbersRead) {
  struct Case {
    const char* text;
    std::optional<double> number;
    std::optional<long long> whole;
  };
  // Each row goes through both readers. A decimal point bars the whole-number reader even when the
  // value is whole: "2." reads as the number 2 but as no whole number, while "+3" passes both.
  // Spaces around the text are ignored, and a comma is not a decimal sign.
  const Case cases[] = {
      {"1.5", 1.5, std::nullopt},
      {" -0.25 ", -0.25, std::nullopt},
      {"+3", 3, 3},
      {".5", 0.5, std::nullopt},
      {"2.", 2, std::nullopt},
      {"1e-2", 0.01, std::nullopt},
      {"12", 12, 12},
      {" -4 ", -4, -4},
      // The document cannot hold infinity: it would be written as null.
      {"1e999", std::nullopt, std::nullopt},
      {"-1e999", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"e5", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(house_layout::readNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_EQ(house_layout::readWholeNumber(QString::fromUtf8(c.text)), c.whole) << c.text;
  }
}

TEST(HouseLayoutNumbers, RoomNamesSplitAtCommas) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Blanks around a name and empty pieces are dropped, but spaces inside a name stay: " , Bar,,"
  // gives one name, and "Main Dining" is not split.
  const Case cases[] = {
      {" , Bar,,", {"Bar"}},
      {",,,", {}},
      {"Main Dining, Patio ,Bar", {"Main Dining", "Patio", "Bar"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(house_layout::splitRoomNames(QString::fromUtf8(c.text)), c.names) << c.text;
}

// The gaps matter to the tests: t1 has no rotation key, so a first write shows by the key
// appearing; t2 has a rotation above 360 and no size; w1 is a wall, so a batch can mix kinds.
Json houseInspectorElements() {
  return houseLayoutOneRoom(Json{
      {"t1", {{"name", "T1"}, {"kind", "TABLE"}, {"x", 0.2}, {"y", 0.2}, {"w", 0.2}, {"h", 0.1}, {"capacity", 4}}},
      {"t2", {{"name", "T2"}, {"kind", "TABLE"}, {"x", 0.5}, {"y", 0.5}, {"rotation", 400}}},
      {"w1", {{"name", "W1"}, {"kind", "WALL"}, {"x", 0.1}, {"y", 0.8}, {"w", 0.3}, {"h", 0.05}}},
  });
}

// Uses EXPECT because the ASSERT macros need a function returning void, so a caller must check the
// result for null before using it. _select_room comes first since it clears the element selection
// and the table batch flag, which leaves the tap selecting id alone.
ElementInspector* houseElementInspector(HouseLayoutPageFixture& p, const char* id) {
  p.state()._select_room("r1");
  p.state()._on_element_tap(id);
  auto* inspector = qobject_cast<ElementInspector*>(p.editor->panel()->inspector());
  EXPECT_NE(inspector, nullptr) << id;
  return inspector;
}

TEST(HouseLayoutInspectors, ARoomWithoutSizeShowsOneWhileTheCanvasDrawsATenth) {
  Json data = houseLayoutOneRoom(Json::object());
  // Both sizes have to go to reach the defaults. The inspector then reads 1 and the canvas 0.1 of
  // its square; the test pins the two separately, so a change to either default shows up here.
  data["r1"].erase("w");
  data["r1"].erase("h");
  HouseLayoutPageFixture p(data);
  p.tap(p.at("r1"));
  auto* room = qobject_cast<RoomInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->field("room-r1-w")->text(), "1.000");
  EXPECT_EQ(room->field("room-r1-h")->text(), "1.000");
  EXPECT_EQ(room->field("room-r1-x")->text(), "0.050");
  EXPECT_DOUBLE_EQ(p.canvas()->elements()[0].geometry().box.width(), 0.1 * p.canvas()->square().width());
}

// The whole text at once, as a paste: keystroke by keystroke every number on the way
// would be written too.
void houseInspectorPaste(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  // insert replaces the selection, so the field goes from the old text to the new in one change.
  // An empty text is done with Backspace, which deletes the selection in one step.
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Backspace);
  else
    field->insert(text);
}

TEST(HouseLayoutInspectors, ElementFieldsWriteWhatTheyRead) {
  struct Case {
    const char* name;
    const char* identity;
    const char* typed;
    const char* key;
    Json stored;  // the node's value afterwards; "absent" when the key stays out
  };
  // The rows edit t1, each in a fresh page. Text that is no number leaves the old value (w stays
  // 0.2 for "wide"), an emptied capacity becomes null and an emptied name an empty string. Code,
  // section and colour are trimmed while the name keeps its blanks, and x is not limited to 0..1
  // on input.
  const Case cases[] = {
      {"x outside 0..1 is stored as typed", "elem-t1-x", "1.5", "x", 1.5},
      {"an infinite x changes nothing", "elem-t1-x", "1e999", "x", 0.2},
      {"letters in a number change nothing", "elem-t1-w", "wide", "w", 0.2},
      {"capacity emptied is null", "elem-t1-capacity", "", "capacity", nullptr},
      {"capacity in letters changes nothing", "elem-t1-capacity", "six", "capacity", 4},
      {"capacity takes a whole number", "elem-t1-capacity", " 6 ", "capacity", 6},
      {"a decimal is no capacity", "elem-t1-capacity", "2.5", "capacity", 4},
      {"name emptied is an empty name", "elem-t1-name", "", "name", ""},
      {"name is stored as typed", "elem-t1-name", " Bay ", "name", " Bay "},
      {"code is trimmed", "elem-t1-code", " 12 ", "code", "12"},
      {"section is trimmed, also to nothing", "elem-t1-section", "  ", "section", ""},
      {"colour text is trimmed", "elem-t1-color", " red ", "color", "red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HouseLayoutPageFixture p(houseInspectorElements());
    ElementInspector* inspector = houseElementInspector(p, "t1");
    ASSERT_NE(inspector, nullptr);
    houseInspectorPaste(inspector->field(c.identity), QString::fromUtf8(c.typed));
    const Json node = p.data()["t1"];
    // Stops the row if the key has gone, before the comparison reads it. A null value still counts
    // as present, which the emptied capacity relies on.
    ASSERT_TRUE(node.contains(c.key));
    EXPECT_EQ(node[c.key], c.stored);
    EXPECT_EQ(inspector->field(c.identity)->text(), QString::fromUtf8(c.typed)) << "the field keeps the text";
  }
}

TEST(HouseLayoutInspectors, AnEmptyNameDrawsNoLabel) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "t1");
  ASSERT_NE(inspector, nullptr);
  adminPageType(inspector->field("elem-t1-name"), "");
  // An empty name is a stored value like any other, so the label function has to give back an
  // empty text for it.
  EXPECT_EQ(house_layout::elementLabel("t1", p.data()["t1"]), "");
}

TEST(HouseLayoutInspectors, TheDegreeFieldActsOnSubmitAndReduces) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "t1");
  ASSERT_NE(inspector, nullptr);
  LayoutField* degrees = inspector->rotationField();
  // 370 is past a full turn, so submitting reduces it to 370 - 360 = 10. Until Return the document
  // has no rotation key, because t1 starts without one.
  adminPageType(degrees, "370");
  EXPECT_FALSE(p.data()["t1"].contains("rotation")) << "typing alone writes nothing";
  QTest::keyClick(degrees, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(p.data()["t1"]["rotation"].get<double>(), 10);
  // The field's identity holds the whole-degree angle, so it shows the new one.
  EXPECT_EQ(inspector->rotationField()->identity(), "rot-t1-10");
  EXPECT_EQ(inspector->rotationField()->text(), "10");
  // The slider counts hundredths of a degree, so 10 degrees is 1000.
  EXPECT_EQ(inspector->rotationSlider()->value(), 1000);
}

TEST(HouseLayoutInspectors, ARotationPastTheEndShowsAtTheSlidersEndAndStays) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "t2");
  ASSERT_NE(inspector, nullptr);
  // Showing a node must not write to it: the slider cannot reach 400 and rests at its maximum, yet
  // the document and the field keep 400. Moving the slider then replaces the value, with 9050
  // hundredths giving 90.5 degrees.
  EXPECT_EQ(inspector->rotationSlider()->value(), inspector->rotationSlider()->maximum());
  EXPECT_EQ(p.data()["t2"]["rotation"], 400);
  EXPECT_EQ(inspector->rotationField()->text(), "400");
  inspector->rotationSlider()->setValue(9050);
  EXPECT_DOUBLE_EQ(p.data()["t2"]["rotation"].get<double>(), 90.5);
}

TEST(HouseLayoutInspectors, FieldsKeepWhatWasTypedWhileTheSameNodeIsShown) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "t1");
  ASSERT_NE(inspector, nullptr);
  adminPageType(inspector->field("elem-t1-x"), "0.3");
  EXPECT_EQ(p.data()["t1"]["x"], 0.3);
  EXPECT_EQ(inspector->field("elem-t1-x")->text(), "0.3") << "what was typed stays while it reads as stored";
  // A drag moves the node: X and Y follow it, and the other fields keep what they hold.
  adminPageType(inspector->field("elem-t1-name"), "Patio");
  p.state()._patch_position("t1", 0.1, 0.25);
  // 0.3 + 0.1 and 0.2 + 0.25 give 0.4 and 0.45. Fields refreshed from the document show two
  // decimals, unlike the typed "0.3" above.
  EXPECT_EQ(inspector->field("elem-t1-x")->text(), "0.40");
  EXPECT_EQ(inspector->field("elem-t1-y")->text(), "0.45");
  EXPECT_EQ(inspector->field("elem-t1-name")->text(), "Patio");
  EXPECT_EQ(p.data()["t1"]["name"], "Patio");
  EXPECT_EQ(p.data()["t1"]["w"], 0.2) << "a drag writes only the position";
  // Circle squares the box; the size fields keep their numbers until another node.
  inspector->shapeBox()->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, the signal for a choice made by the user, so the test
  // emits it itself.
  emit inspector->shapeBox()->activated(2);
  // The smaller side wins: _set_field takes min(0.2, 0.1) = 0.1 for both w and h.
  EXPECT_EQ(p.data()["t1"]["w"], 0.1);
  EXPECT_EQ(inspector->field("elem-t1-w")->text(), "0.20");
  // isVisibleTo asks whether the row would show once the inspector does, so the answer does not
  // depend on the page being on screen.
  EXPECT_FALSE(inspector->radiusRow()->isVisibleTo(inspector));
  inspector->shapeBox()->setCurrentIndex(1);
  emit inspector->shapeBox()->activated(1);
  EXPECT_TRUE(inspector->radiusRow()->isVisibleTo(inspector));

  // Going to w1 and back makes the fields read the document again, so t1's width then shows the
  // squared 0.10.
  p.state()._on_element_tap("w1");
  auto* wall = qobject_cast<ElementInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->field("elem-w1-w")->text(), "0.30");
  p.state()._on_element_tap("t1");
  auto* again = qobject_cast<ElementInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->field("elem-t1-w")->text(), "0.10");
}

TEST(HouseLayoutInspectors, SwatchesStoreUpperCaseArgb) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "t1");
  ASSERT_NE(inspector, nullptr);
  ASSERT_EQ(inspector->swatches().size(), 8);
  inspector->swatches()[0]->click();
  // Eight digits with alpha first: FF is opaque, then come red, green and blue.
  EXPECT_EQ(p.data()["t1"]["color"], "#FF2196F3");
  inspector->swatches()[6]->click();
  EXPECT_EQ(p.data()["t1"]["color"], "#FF009688");
}

TEST(HouseLayoutInspectors, BatchFieldsWriteEverySelectedElement) {
  HouseLayoutPageFixture p(houseInspectorElements());
  p.state()._select_room("r1");
  // The switch has to come after _select_room, which turns the table batch mode off.
  p.editor->panel()->tableBatchSwitch()->click();
  ASSERT_TRUE(p.state().tableBatchMode());
  EXPECT_EQ(p.editor->panel()->hint(), "Batch mode is on. Click tables/walls on the canvas to select them.");
  p.tap(p.at("t1"));
  // One selected element still gets the single inspector, even in batch mode; the second tap
  // brings the batch one.
  EXPECT_NE(qobject_cast<ElementInspector*>(p.editor->panel()->inspector()), nullptr);
  p.tap(p.at("w1"));
  auto* batch = qobject_cast<MultiElementInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(batch, nullptr);
  // Batch fields differ from the single ones: a blank section and an empty capacity write nothing
  // here, where the single inspector stores an empty section and a null capacity. The rotation is
  // stored as typed, 400 without reduction, and the style key is trimmed.
  adminPageType(batch->field("multi-elem-rot"), "400");
  adminPageType(batch->field("multi-elem-section"), "  ");
  adminPageType(batch->field("multi-elem-capacity"), "");
  adminPageType(batch->field("multi-elem-style-key"), " lounge ");
  for (const char* id : {"t1", "w1"}) {
    EXPECT_EQ(p.data()[id]["rotation"], 400) << id;
    EXPECT_FALSE(p.data()[id].contains("section")) << id;
    EXPECT_EQ(p.data()[id]["style_key"], "lounge") << id;
  }
  EXPECT_EQ(p.data()["t1"]["capacity"], 4);
  // t2 is in the same room but was not tapped, so the batch must leave it alone.
  EXPECT_FALSE(p.data()["t2"].contains("style_key"));
}

TEST(HouseLayoutInspectors, BatchRoomWidthWritesEveryNumberOnTheWay) {
  Json data = houseLayoutOneRoom(Json::object());
  // Rooms are found through the ids listed in POS, so the copied node has to be listed there as
  // well.
  data["r2"] = data["r1"];
  data["POS"]["subs"] = {"r1", "r2"};
  HouseLayoutPageFixture p(data);
  p.editor->panel()->roomBatchSwitch()->click();
  p.state()._on_room_tap("r1");
  EXPECT_NE(qobject_cast<RoomInspector*>(p.editor->panel()->inspector()), nullptr)
      << "one room in batch mode is edited alone";
  p.state()._on_room_tap("r2");
  auto* batch = qobject_cast<MultiRoomInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(batch, nullptr);
  std::vector<Json> written;
  Json last = p.data()["r2"]["w"];
  // A keystroke writes two rooms and can signal more than once, so an entry is recorded just when
  // r2's width differs from the last one seen. With batch as the context, the connection ends when
  // that inspector is destroyed.
  QObject::connect(&p.doc(), &SettingSession::changed, batch, [&] {
    const Json w = p.doc().curr({"data", "r2", "w"});
    if (w != last) written.push_back(w);
    last = w;
  });
  adminPageType(batch->field("multi-room-w"), "0.25");
  // Typing passes through "0", "0.", "0.2" and "0.25". "0." still reads as 0 and adds no entry,
  // which leaves three values.
  EXPECT_EQ(written, (std::vector<Json>{0.0, 0.2, 0.25}));
  EXPECT_EQ(p.data()["r1"]["w"], 0.25);
}

TEST(HouseLayoutInspectors, TheAddRoomsDialogAddsTheNamesGiven) {
  struct Case {
    const char* text;
    bool add;  // "Add", else "Cancel"
    std::vector<std::string> rooms;
  };
  // The document starts empty, so a POS key shows that something was written. Adding ",,," passes
  // no names, and _add_rooms_from_names returns before it writes; cancelling drops even valid
  // names.
  const Case cases[] = {
      {" , Bar,,", true, {"Bar"}},
      {",,,", true, {}},
      {"Patio, Bar", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HouseLayoutPageFixture p(Json::object());
    p.editor->panel()->addRoomsButton()->click();
    auto* dialog = p.editor->panel()->findChild<QDialog*>("addRoomsDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("roomNames"), QString::fromUtf8(c.text));
    dialog->findChild<QPushButton*>(c.add ? "confirmAddRooms" : "cancelAddRooms")->click();
    settleAdminPage();
    std::vector<std::string> names;
    for (const std::string& id : p.state()._room_ids()) names.push_back(p.data()[id]["name"].get<std::string>());
    EXPECT_EQ(names, c.rooms);
    EXPECT_EQ(p.data().contains("POS"), !c.rooms.empty());
  }
}

TEST(HouseLayoutInspectors, DeleteButtonsActAtOnce) {
  HouseLayoutPageFixture p(houseInspectorElements());
  ElementInspector* inspector = houseElementInspector(p, "w1");
  ASSERT_NE(inspector, nullptr);
  // The click alone removes the node; no confirmation has to be answered in between.
  inspector->findChild<QPushButton*>("deleteElement")->click();
  settleAdminPage();
  EXPECT_FALSE(p.data().contains("w1"));
  // With its only entry deleted the element selection is empty and selectedId_ is unset, so the
  // panel has no inspector although the room stays open.
  EXPECT_EQ(p.editor->panel()->inspector(), nullptr);
  p.state()._select_house();
  p.state()._on_room_tap("r1");
  auto* room = qobject_cast<RoomInspector*>(p.editor->panel()->inspector());
  ASSERT_NE(room, nullptr);
  room->findChild<QPushButton*>("deleteRoom")->click();
  settleAdminPage();
  EXPECT_FALSE(p.data().contains("r1"));
  // t1 is listed in r1's subs and goes with its room. The selection falls back to POS, which
  // brings the hint back.
  EXPECT_FALSE(p.data().contains("t1"));
  EXPECT_EQ(p.editor->panel()->hint(), "Click a room on the canvas to select it.");
}

}  // namespace
}  // namespace kestrio
