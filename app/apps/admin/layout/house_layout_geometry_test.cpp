/*
 * Checks the geometry functions with literal numbers and without any widget. The box, corner and
 * hit cases use a square of 600 px, so 0.1 in a node stands for 60 px. Cases looped over in one
 * test carry a name that is printed on failure, which tells them apart.
 */
#include "app/apps/admin/layout/house_layout_geometry.h"

#include <gtest/gtest.h>

namespace kestrio::house_layout {
namespace {

TEST(HouseLayoutGeometry, SquareIsTheSmallerSideCentred) {
  struct Case {
    const char* name;
    QSizeF area;
    QRectF square;
  };
  // For 900 by 600 the side is 600 and the left edge (900 - 600) / 2 = 150.
  const Case cases[] = {
      {"wide", {900, 600}, {150, 0, 600, 600}},
      {"tall", {400, 700}, {0, 150, 400, 400}},
      {"square", {500, 500}, {0, 0, 500, 500}},
  };
  for (const Case& c : cases) EXPECT_EQ(canvasSquare(c.area), c.square) << c.name;
}

TEST(HouseLayoutGeometry, BoxesCornersAndKinds) {
  struct Case {
    const char* name;
    Json node;
    std::optional<std::string> kind;
    QRectF box;
    double corner;
    bool circle;
  };
  // Widths and heights are fractions of the 600 px side: 0.3 and 0.05 give 180 by 30. A radius is
  // a fraction of the shorter side, so 0.5 of 30 and 0.25 of 60 both give 15.
  const Case cases[] = {
      {"a table of w 0.1 on 600 px is 60 px wide",
       Json{{"kind", "TABLE"}, {"x", 0.5}, {"y", 0.25}, {"w", 0.1}, {"h", 0.2}}, std::nullopt, {300, 150, 60, 120}, 8,
       false},
      {"a node without kind or size is a table of 0.1 with radius 8", Json::object(), std::nullopt, {0, 0, 60, 60}, 8,
       false},
      {"a wall without radius has 4 px corners", Json{{"kind", "WALL"}, {"w", 0.3}, {"h", 0.05}}, std::nullopt,
       {0, 0, 180, 30}, 4, false},
      {"a radius counts in the shorter side", Json{{"kind", "WALL"}, {"radius", 0.5}, {"w", 0.3}, {"h", 0.05}},
       std::nullopt, {0, 0, 180, 30}, 15, false},
      {"a radius stored on a rect still rounds", Json{{"shape", "rect"}, {"radius", 0.25}}, std::nullopt,
       {0, 0, 60, 60}, 15, false},
      {"a circle has no corner radius", Json{{"shape", "circle"}, {"radius", 0.5}, {"w", 0.2}}, std::nullopt,
       {0, 0, 120, 60}, 0, true},
      {"the given kind wins over the node's", Json{{"kind", "WALL"}}, "ROOM", {0, 0, 60, 60}, 8, false},
  };
  EXPECT_EQ(elementKind(Json::object(), std::nullopt), "TABLE");
  EXPECT_EQ(elementKind(Json{{"kind", "WALL"}}, std::nullopt), "WALL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // elementKind() has to run first, since the corner fallback depends on its answer: the last
    // case passes ROOM over the node's WALL and gets 8, not 4.
    const ElementGeometry g = elementGeometry(c.node, elementKind(c.node, c.kind), 600);
    // QRectF compares with a small tolerance, so products such as 0.1 * 600 need not be exact to
    // the last bit.
    EXPECT_EQ(g.box, c.box);
    EXPECT_DOUBLE_EQ(g.cornerRadius, c.corner);
    EXPECT_EQ(g.circle, c.circle);
  }
}

TEST(HouseLayoutGeometry, FillsAndLabels) {
  struct Case {
    const char* name;
    Json color;
    std::optional<std::uint32_t> fill;
  };
  // Six digits get FF as their alpha. The number 16763904 equals 0xFFCC00, yet it is refused
  // because it is not text.
  const Case cases[] = {
      {"opaque rgb", "#FFCC00", 0xFFFFCC00u},
      {"alpha first", "#80FFCC00", 0x80FFCC00u},
      {"blanks around", "  #ffcc00 ", 0xFFFFCC00u},
      {"a colour name", "red", std::nullopt},
      {"five digits", "#FFCC0", std::nullopt},
      {"not hexadecimal", "#GGCC00", std::nullopt},
      {"not text", 16763904, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(elementFill(Json{{"color", c.color}}), c.fill) << c.name;
  EXPECT_EQ(elementFill(Json::object()), std::nullopt);

  EXPECT_EQ(elementLabel("t1", Json{{"name", "Window 2"}}), "Window 2");
  // An empty name stays empty; only a missing one falls back to the id.
  EXPECT_EQ(elementLabel("t1", Json{{"name", ""}}), "");
  EXPECT_EQ(elementLabel("t1", Json::object()), "t1");
}

TEST(HouseLayoutGeometry, PointerDeltasFollowTheTurnedElement) {
  // A 10 px move to the right on screen, seen in the frame of an element turned 90°,
  // is 10 px "down" its own axis; turned back it is 10 px right again.
  const QPointF inFrame = canvasToFrame({10, 0}, 90);
  // Turning back by 90 degrees gives y = 10 * sin(-90°) = -10, towards the element's own top.
  EXPECT_NEAR(inFrame.x(), 0, 1e-9);
  EXPECT_NEAR(inFrame.y(), -10, 1e-9);
  const QPointF back = frameToCanvas(inFrame, 90);
  EXPECT_NEAR(back.x(), 10, 1e-9);
  EXPECT_NEAR(back.y(), 0, 1e-9);
  // The turn itself: (dx·cos θ − dy·sin θ, dx·sin θ + dy·cos θ).
  const QPointF turned = frameToCanvas({3, 4}, 30);
  // At 30 degrees both terms count: x is about 2.598 - 2 = 0.598 and y about 1.5 + 3.464 = 4.964.
  // A swapped sign or function shows up here, which right angles can hide.
  EXPECT_NEAR(turned.x(), 3 * std::cos(M_PI / 6) - 4 * std::sin(M_PI / 6), 1e-9);
  EXPECT_NEAR(turned.y(), 3 * std::sin(M_PI / 6) + 4 * std::cos(M_PI / 6), 1e-9);
}

TEST(HouseLayoutGeometry, HitsTakeTheTopmostElementAndHandlesOutsideTheBox) {
  // Two 60 px tables on 600 px; the second overlaps the first and lies on top.
  const std::vector<ElementGeometry> plain = {
      elementGeometry(Json{{"x", 0.1}, {"y", 0.1}}, "TABLE", 600),
      elementGeometry(Json{{"x", 0.15}, {"y", 0.15}}, "TABLE", 600),
  };
  // The same box, 60 to 120 on both axes, turned about its centre (90, 90).
  std::vector<ElementGeometry> turned = {plain[0]};
  turned[0].rotation = 90;
  struct Case {
    const char* name;
    const std::vector<ElementGeometry>* geometries;
    std::vector<bool> selected;
    QPointF point;
    int index;
    ElementPart part;
  };
  // The boxes span 60 to 120 and 90 to 150 on both axes. Seen from its box's corner, (90, 46) is
  // (30, -14) and (152, 152) is (62, 62), inside the handles at -16 to -2 and 50 to 64. For the
  // turned box (129, 90) becomes (30, -9), on the handle, while (90, 51) becomes (-9, 30), beside
  // the box.
  const Case cases[] = {
      {"the overlap goes to the later element", &plain, {false, false}, {100, 100}, 1, ElementPart::body},
      {"only the first under the point", &plain, {false, false}, {65, 65}, 0, ElementPart::body},
      {"nothing", &plain, {false, false}, {300, 300}, -1, ElementPart::none},
      {"the rotate handle 16 px above the box, selected", &plain, {true, false}, {90, 46}, 0, ElementPart::rotate},
      {"no handle on an unselected element", &plain, {false, false}, {90, 46}, -1, ElementPart::none},
      {"the resize handle overhangs the corner by 4 px", &plain, {false, true}, {152, 152}, 1, ElementPart::resize},
      {"the rotate handle of a turned element lies on its turned top", &turned, {true}, {129, 90}, 0,
       ElementPart::rotate},
      {"where it would stand unturned is outside the turned box", &turned, {true}, {90, 51}, -1, ElementPart::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasHit hit = hitTest(*c.geometries, c.selected, c.point);
    EXPECT_EQ(hit.index, c.index);
    EXPECT_EQ(hit.part, c.part);
  }
}

TEST(HouseLayoutGeometry, ListedIdsWithoutNodesAreSkipped) {
  // r2 is listed without a node and bad has a number for one; both drop out, and the rest keeps
  // the list's order.
  const Json nodes = {{"r1", {{"kind", "ROOM"}}}, {"r3", {{"kind", "ROOM"}}}, {"bad", 4}};
  const std::vector<CanvasNode> drawn = canvasNodes(nodes, {"r1", "r2", "bad", "r3"});
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].id, "r1");
  EXPECT_EQ(drawn[1].id, "r3");
}

}  // namespace
}  // namespace kestrio::house_layout
