// One house document as the editor's room canvas draws it and as the table stage of a
// new order places it, both on a 900 × 600 area: every table takes the same rectangle
// (the table stage adds only the room its count badges need around a rectangle).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>

#include "app/apps/admin/layout/test/house_layout_page_fixture.h"
#include "app/apps/orders/dispatcher/table_selection_dialog.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/theme/theme_data.h"

namespace kestrio {
namespace {

TEST(FloorPlanScreens, TheEditorAndTheTableStageDrawTheSameRoom) {
  const Json tables{
      {"t1", {{"name", "Square"}, {"kind", "TABLE"}, {"x", 0.1}, {"y", 0.2}, {"w", 0.2}, {"h", 0.2}}},
      {"t2", {{"name", "Long"}, {"kind", "TABLE"}, {"x", 0.5}, {"y", 0.1}, {"w", 0.4}, {"h", 0.1}, {"radius", 0.25}}},
      {"t3", {{"name", "Turned"}, {"kind", "TABLE"}, {"x", 0.3}, {"y", 0.6}, {"w", 0.15}, {"h", 0.3}, {"rotation", 30}}},
      {"t4", {{"name", "Round"}, {"kind", "TABLE"}, {"shape", "circle"}, {"x", 0.7}, {"y", 0.6}, {"w", 0.2}, {"h", 0.2}}},
  };
  HouseLayoutPageFixture p(houseLayoutOneRoom(tables));
  p.state()._select_room("r1");
  FloorCanvas* editor = p.canvas();
  ASSERT_NE(qobject_cast<RoomCanvas*>(editor), nullptr);
  // Out of the editor's layout, so the area is exactly the one asked for.
  editor->setParent(nullptr);
  std::unique_ptr<FloorCanvas> held(editor);
  editor->resize(900, 600);
  QCoreApplication::processEvents();
  ASSERT_EQ(editor->square(), QRectF(150, 0, 600, 600));

  TableSelectPage::Deps deps;
  deps.store = p.f.context.get();
  TableSelectPage stage(std::move(deps), QStringLiteral("r1"));
  stage.resize(1000, 800);
  stage.show();
  QCoreApplication::processEvents();
  ASSERT_NE(stage.nodeButton("t1"), nullptr);
  QWidget* area = stage.nodeButton("t1")->parentWidget();
  area->resize(900, 600);
  stage.rebuild();

  int checked = 0;
  std::optional<int> badgeRoom;
  for (const CanvasElement& e : editor->elements()) {
    const QRectF drawn = e.geometry().box.translated(editor->square().topLeft());
    const _NodeButton* button = stage.nodeButton(e.id);
    ASSERT_NE(button, nullptr) << e.id;
    const QRect placed = button->geometry();
    // A rectangle's button reaches out evenly for its badges; a circle's does not.
    const int pad = (placed.width() - static_cast<int>(std::lround(drawn.width()))) / 2;
    if (button->inputs().shape == "circle") {
      EXPECT_EQ(pad, 0) << e.id;
    } else {
      if (!badgeRoom) badgeRoom = pad;
      EXPECT_EQ(pad, *badgeRoom) << e.id;
    }
    const QRect body = placed.adjusted(pad, pad, -pad, -pad);
    EXPECT_NEAR(body.x(), drawn.x(), 1) << e.id;
    EXPECT_NEAR(body.y(), drawn.y(), 1) << e.id;
    EXPECT_NEAR(body.width(), drawn.width(), 1) << e.id;
    EXPECT_NEAR(body.height(), drawn.height(), 1) << e.id;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  // The square table is square on both screens.
  const QRect square = stage.nodeButton("t1")->geometry();
  EXPECT_EQ(square.width(), square.height());
  EXPECT_EQ(stage.nodeButton("t3")->inputs().rotation, 30);

  // The change-table dialog draws each table with the editor's corner and turn too.
  QWidget host;
  host.resize(1200, 900);
  _TableSelectionDialogContent dialog(&host, p.f.context->documents().house().curr({"data"}), {}, "", "r1",
                                      themeData(AppTheme::modern));
  host.show();
  dialog.show();
  QCoreApplication::processEvents();
  // The same 900 × 600 area, after the dialog's own layout has settled.
  dialog.drawingArea()->resize(900, 600);
  ASSERT_EQ(dialog.drawingArea()->size(), QSize(900, 600));
  int compared = 0;
  for (const CanvasElement& e : editor->elements()) {
    const house_layout::ElementGeometry drawn = e.geometry();
    const _NodeButton* table = stage.nodeButton(e.id);
    const auto* block = dialog.drawingArea()->findChild<_TableDialogButton*>(QString::fromStdString(e.id));
    ASSERT_TRUE(table && block) << e.id;
    EXPECT_EQ(table->inputs().rotation, drawn.rotation) << e.id;
    EXPECT_EQ(block->rotation(), drawn.rotation) << e.id;
    EXPECT_EQ(block->circle(), drawn.circle) << e.id;
    EXPECT_NEAR(table->cornerRadius(), drawn.cornerRadius, 1) << e.id;
    EXPECT_NEAR(block->cornerRadius(), drawn.cornerRadius, 1) << e.id;
    ++compared;
  }
  EXPECT_EQ(compared, 4);
}

}  // namespace
}  // namespace kestrio
