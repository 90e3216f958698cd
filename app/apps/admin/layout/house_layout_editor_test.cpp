/*
 * Drives the whole editor page through a fixture: synthetic drags, taps and button clicks go in,
 * and the checks read the document's data, the state, the widgets or the screen. Positions are
 * stored as fractions of the canvas square, so expected values divide the pixel distance by the
 * square's side. Work that finishes later, such as a save or a repaint, gets settleAdminPage()
 * before it is checked.
 */
#include "app/apps/admin/layout/house_layout_editor.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include "app/apps/admin/layout/house_layout_inspector.h"
#include "app/apps/admin/layout/test/house_layout_page_fixture.h"
#include "app/shell/app_bar.h"

namespace kestrio {
namespace {

// The table t1 covers 0.4 to 0.5 of the square on both axes; only its rotation differs between the
// tests.
Json houseEditorTable(double rotation) {
  return houseLayoutOneRoom(Json{{"t1", {{"name", "T1"}, {"kind", "TABLE"}, {"x", 0.4}, {"y", 0.4}, {"w", 0.1},
                                         {"h", 0.1}, {"rotation", rotation}}}});
}

TEST(HouseLayoutEditorPage, MouseDragsMoveResizeAndRotateATable) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  p.state()._select_room("r1");
  ASSERT_NE(qobject_cast<RoomCanvas*>(p.canvas()), nullptr);
  const double side = p.canvas()->square().width();
  // Below this the table would be under 10 px wide, and the handle offsets used further down would
  // make no sense.
  ASSERT_GT(side, 100);

  // On a 600 px square this moves x by 30 / 600 = 0.05 to 0.45 and y by -12 / 600 = -0.02 to 0.38.
  p.drag(p.at("t1"), {30, -12});
  EXPECT_NEAR(p.data()["t1"]["x"].get<double>(), 0.4 + 30 / side, 1e-9);
  EXPECT_NEAR(p.data()["t1"]["y"].get<double>(), 0.4 - 12 / side, 1e-9);
  EXPECT_TRUE(p.state().selectedElementIds().empty()) << "a drag is no tap";

  // Handles answer only on a selected element, so the tap has to come before the resize and rotate
  // drags.
  p.tap(p.at("t1"));
  ASSERT_EQ(p.state().selectedElementIds(), std::vector<std::string>{"t1"});
  // The resize handle's centre, 3 px inside the bottom-right corner.
  const double w = 0.1 * side;
  p.drag(p.at("t1", (w - 3) / w, (w - 3) / w), {20, 10});
  EXPECT_NEAR(p.data()["t1"]["w"].get<double>(), 0.1 + 20 / side, 1e-9);
  EXPECT_NEAR(p.data()["t1"]["h"].get<double>(), 0.1 + 10 / side, 1e-9);
  EXPECT_NEAR(p.data()["t1"]["x"].get<double>(), 0.4 + 30 / side, 1e-9) << "the resize moved the table";

  // The rotate handle, 9 px above the top edge (outside the box); in one move, as the
  // frame turns with the table and later moves would be read in the turned frame.
  const double h = p.data()["t1"]["h"].get<double>() * side;
  // Only the horizontal part counts: 15 px to the right turn the table by 15 degrees, and the 40
  // px down change nothing. The height is read again above because the resize changed it.
  p.drag(p.at("t1", 0.5, -9 / h), {15, 40}, 1);
  EXPECT_DOUBLE_EQ(p.data()["t1"]["rotation"].get<double>(), 15);
  EXPECT_NEAR(p.data()["t1"]["x"].get<double>(), 0.4 + 30 / side, 1e-9) << "the rotation moved the table";
}

TEST(HouseLayoutEditorPage, ATurnedTableFollowsThePointer) {
  HouseLayoutPageFixture p(houseEditorTable(90));
  p.state()._select_room("r1");
  const double side = p.canvas()->square().width();
  // At 90 degrees a delta left in the table's own frame would end up in y instead of x, so the
  // unchanged y matters as much as the new x.
  p.drag(p.at("t1"), {10, 0}, 2);
  EXPECT_NEAR(p.data()["t1"]["x"].get<double>(), 0.4 + 10 / side, 1e-9);
  EXPECT_NEAR(p.data()["t1"]["y"].get<double>(), 0.4, 1e-9);
}

TEST(HouseLayoutEditorPage, ADraggedTableIsRepaintedWhereItWasAndWhereItIs) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  p.state()._select_room("r1");
  settleAdminPage();
  // What the screen shows: the window's own frame, not a fresh rendering.
  auto shown = [&](const QPointF& at) {
    const QPoint global = p.canvas()->mapToGlobal(at.toPoint());
    const QPoint inWindow = p.canvas()->window()->mapFromGlobal(global);
    const QImage frame = p.canvas()->screen()->grabWindow(p.canvas()->window()->winId()).toImage();
    // The grabbed frame is in device pixels: at a ratio of 2 the window point (50, 40) is pixel
    // (100, 80).
    return frame.pixelColor(inWindow * frame.devicePixelRatio());
  };
  const QPointF before = p.at("t1");
  const QColor table = shown(before);
  const QColor floor = shown(before + QPointF(150, 0));
  // With equal colours the comparisons after the drag would pass without any repaint.
  ASSERT_NE(table, floor);
  // One long move, so no later step's repaint covers the old place by chance.
  p.drag(before, {150, 0}, 1);
  settleAdminPage();
  EXPECT_EQ(shown(before), floor);
  EXPECT_EQ(shown(p.at("t1")), table);
}

TEST(HouseLayoutEditorPage, TapsAndDoubleTapsOnTheHouse) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  ASSERT_NE(qobject_cast<HouseCanvas*>(p.canvas()), nullptr);
  const QPointF room = p.at("r1");
  p.tap(room);
  EXPECT_EQ(p.state().selectedId(), "r1");
  EXPECT_NE(qobject_cast<RoomInspector*>(p.editor->panel()->inspector()), nullptr);
  p.mouse(QEvent::MouseButtonDblClick, room, Qt::LeftButton);
  p.mouse(QEvent::MouseButtonRelease, room, Qt::NoButton);
  settleAdminPage();
  EXPECT_EQ(p.state().viewMode(), HouseViewMode::room);
  EXPECT_NE(qobject_cast<RoomCanvas*>(p.canvas()), nullptr);
  EXPECT_EQ(p.editor->appBar()->title(), "Room layout");
  // The room that was opened is no table or wall, so the panel falls back to its hint.
  EXPECT_EQ(p.editor->panel()->hint(), "Select a table or wall on the canvas to edit it.");
}

TEST(HouseLayoutEditorPage, SaveIsEnabledOnlyWhileTheDocumentIsChanged) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  QToolButton* save = p.editor->saveButton();
  EXPECT_FALSE(save->isEnabled());
  // The edit goes through the state and has to enable the button by itself, with no refresh asked
  // for here.
  p.state()._set_field("t1", "name", "Window");
  EXPECT_TRUE(save->isEnabled());
  save->click();
  settleAdminPage();
  EXPECT_FALSE(p.doc().dirty());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(p.editor->lastSnack(), "House layout saved");
  EXPECT_EQ(p.doc().orig({"data", "t1", "name"}), "Window");
}

TEST(HouseLayoutEditorPage, AFailedSaveSaysSoAndKeepsTheButton) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  // A number JSON has no text for: the box refuses the write.
  p.doc().set_curr({"data", "t1", "x"}, std::numeric_limits<double>::infinity());
  // click() does nothing on a disabled button, so this also needs the direct document edit to have
  // enabled it through the changed signal.
  p.editor->saveButton()->click();
  settleAdminPage();
  EXPECT_TRUE(p.editor->lastSnack().startsWith("Save failed: ")) << p.editor->lastSnack().toStdString();
  EXPECT_GT(p.editor->lastSnack().size(), QStringLiteral("Save failed: ").size());
  EXPECT_TRUE(p.doc().dirty());
  EXPECT_TRUE(p.editor->saveButton()->isEnabled());
}

TEST(HouseLayoutEditorPage, BackLeavesARoomForTheHouseThenTheEditor) {
  HouseLayoutPageFixture p(houseEditorTable(0));
  p.state()._select_room("r1");
  p.editor->appBar()->findChild<QToolButton*>("appBarBack")->click();
  EXPECT_EQ(p.state().viewMode(), HouseViewMode::house);
  EXPECT_EQ(p.editor->appBar()->title(), "House layout");
  // The first back only left the room; a navigation is expected from the second one alone.
  EXPECT_TRUE(p.f.locations.isEmpty());
  p.editor->goBack();
  EXPECT_EQ(p.f.locations, QStringList{"/s/s1/admin"});
}

TEST(HouseLayoutEditorPage, WithoutARootTheHouseCanvasSaysSoAndAddRoomsMakesOne) {
  HouseLayoutPageFixture p(Json::object());
  EXPECT_EQ(p.canvas()->message(), "No house data");
  // Adding a room to an empty document also creates the missing root, and the first room gets the
  // id r1.
  p.state()._add_rooms_from_names({"Patio"});
  EXPECT_TRUE(p.canvas()->message().isEmpty());
  ASSERT_EQ(p.canvas()->elements().size(), 1u);
  EXPECT_EQ(p.canvas()->elements()[0].id, "r1");
}

}  // namespace
}  // namespace kestrio
