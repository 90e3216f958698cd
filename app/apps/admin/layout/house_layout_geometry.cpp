/*
 * Turns layout nodes into pixel boxes and finds what a point hits. canvasNodes() and
 * elementGeometry() go from JSON to boxes, and hitTest() asks elementPartAt() about them from the
 * top one down. Boxes are kept unturned; the point is turned back into the element's own frame
 * instead, so plain rectangle tests are enough. No state is held here, and missing or mistyped
 * numbers are replaced by defaults.
 */
#include "app/apps/admin/layout/house_layout_geometry.h"

#include <algorithm>
#include <cmath>

#include "app/domain/orders/floor_plan.h"

namespace kestrio::house_layout {
namespace {

double houseGeometryNumber(const Json& node, const char* key, double fallback) {
  // A value of another type counts as missing: an x stored as the text "0.5" gives the fallback.
  auto it = node.find(key);
  return it != node.end() && it->is_number() ? it->get<double>() : fallback;
}

// The point in the element's own frame, origin at the box's top-left corner.
QPointF houseGeometryLocal(const ElementGeometry& g, const QPointF& point) {
  // The turn is about the box's centre, so the point is taken relative to it, turned back, then
  // shifted to the corner. For a 60 px box at (60, 60) turned 90 degrees, (129, 90) becomes (39,
  // 0), then (0, -39), then (30, -9).
  const QPointF centre = g.box.center();
  const QPointF turned = canvasToFrame(point - centre, g.rotation);
  return turned + QPointF(g.box.width() / 2, g.box.height() / 2);
}

}  // namespace

QRectF canvasSquare(const QSizeF& area) {
  const floor_plan::PlanRect square = floor_plan::planSquare(area.width(), area.height());
  return QRectF(square.x, square.y, square.w, square.h);
}

std::vector<CanvasNode> canvasNodes(const Json& nodes, const std::vector<std::string>& ids) {
  std::vector<CanvasNode> out;
  if (!nodes.is_object()) return out;
  out.reserve(ids.size());
  for (const std::string& id : ids) {
    auto it = nodes.find(id);
    if (it != nodes.end() && it->is_object()) out.push_back({id, &*it});
  }
  return out;
}

std::string elementKind(const Json& node, const std::optional<std::string>& givenKind) {
  if (givenKind) return *givenKind;
  auto it = node.find("kind");
  if (it != node.end() && it->is_string()) return it->get<std::string>();
  return "TABLE";
}

ElementGeometry elementGeometry(const Json& node, const std::string& kind, double side) {
  ElementGeometry g;
  const double x = houseGeometryNumber(node, "x", 0), y = houseGeometryNumber(node, "y", 0);
  const double w = houseGeometryNumber(node, "w", 0.1), h = houseGeometryNumber(node, "h", 0.1);
  const floor_plan::PlanRect box = floor_plan::planNodeBox(x, y, w, h, floor_plan::PlanRect{0, 0, side, side});
  g.box = QRectF(box.x, box.y, box.w, box.h);
  g.rotation = houseGeometryNumber(node, "rotation", 0);
  auto shape = node.find("shape");
  g.circle = shape != node.end() && shape->is_string() && shape->get<std::string>() == "circle";
  // A radius that is missing or no number leaves the fallback, 4 px for a wall and 8 px otherwise.
  // With 0.5 a box of 180 by 30 px gets 0.5 * 30 = 15.
  if (!g.circle) {
    auto radius = node.find("radius");
    g.cornerRadius = floor_plan::planCornerRadius(
        radius != node.end() && radius->is_number() ? std::optional<double>(radius->get<double>()) : std::nullopt,
        g.box.width(), g.box.height(), kind == "WALL" ? 4 : 8);
  }
  return g;
}

std::optional<std::uint32_t> elementFill(const Json& node) {
  auto it = node.find("color");
  if (it == node.end()) return std::nullopt;
  return floor_plan::_parseColor(*it);
}

std::string elementLabel(const std::string& id, const Json& node) {
  auto it = node.find("name");
  if (it == node.end() || it->is_null()) return id;
  // A name stored as a number is shown as its JSON text, 12 as "12".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

QPointF frameToCanvas(const QPointF& delta, double degrees) {
  // The y axis points down, so a positive angle turns clockwise: (10, 0) at 90 degrees becomes (0,
  // 10).
  const double t = degrees * M_PI / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  return {delta.x() * c - delta.y() * s, delta.x() * s + delta.y() * c};
}

QPointF canvasToFrame(const QPointF& delta, double degrees) { return frameToCanvas(delta, -degrees); }

QRectF resizeHandleRect(const QSizeF& box) {
  return QRectF(box.width() + 4 - kHandleSize, box.height() + 4 - kHandleSize, kHandleSize, kHandleSize);
}

QRectF rotateHandleRect(const QSizeF& box) {
  // On a box 60 px wide this is x 23 to 37 and y -16 to -2, wholly outside the body.
  return QRectF(box.width() / 2 - kHandleSize / 2, -16, kHandleSize, kHandleSize);
}

ElementPart elementPartAt(const ElementGeometry& g, bool selected, const QPointF& point) {
  const QPointF local = houseGeometryLocal(g, point);
  if (selected) {
    // The handles lie over the box, so they take the drag before the body does.
    if (rotateHandleRect(g.box.size()).contains(local)) return ElementPart::rotate;
    // On very small boxes the two handles overlap, for instance at 20 by 5 px, and the rotate
    // handle wins there because it is tested first.
    if (resizeHandleRect(g.box.size()).contains(local)) return ElementPart::resize;
  }
  if (QRectF(QPointF(0, 0), g.box.size()).contains(local)) return ElementPart::body;
  return ElementPart::none;
}

CanvasHit hitTest(const std::vector<ElementGeometry>& geometries, const std::vector<bool>& selected,
                  const QPointF& point) {
  // The signed index lets an empty list end at once. Selection does not raise an element, so a
  // later neighbour covers the handles of a selected one below it. Entries beyond the end of the
  // selected list count as unselected.
  for (int i = static_cast<int>(geometries.size()) - 1; i >= 0; --i) {
    const bool isSelected = i < static_cast<int>(selected.size()) && selected[static_cast<std::size_t>(i)];
    const ElementPart part = elementPartAt(geometries[static_cast<std::size_t>(i)], isSelected, point);
    if (part != ElementPart::none) return {i, part};
  }
  return {};
}

}  // namespace kestrio::house_layout
