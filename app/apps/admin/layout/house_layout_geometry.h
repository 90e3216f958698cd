#pragma once
// The floor canvases' geometry, apart from painting: the square the plan is drawn on,
// each node's box, its corners and fill, the turn of pointer deltas between the canvas
// and an element's own frame, and which part of which element a point hits.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::house_layout {

// The square of the smaller side, centred in the area.
QRectF canvasSquare(const QSizeF& area);

// One node a canvas draws; the node belongs to the document and lives until its next edit.
struct CanvasNode {
  std::string id;
  const Json* node = nullptr;
};
// The listed ids whose node is a map, in list order; the others are skipped.
std::vector<CanvasNode> canvasNodes(const Json& nodes, const std::vector<std::string>& ids);

// The given kind, else the node's "kind", else "TABLE".
std::string elementKind(const Json& node, const std::optional<std::string>& givenKind);

struct ElementGeometry {
  QRectF box;            // unturned, in square coordinates
  double rotation = 0;   // degrees clockwise about the box's centre
  bool circle = false;   // drawn as a circle of the shorter side
  double cornerRadius = 0;  // pixels; none for a circle
};
ElementGeometry elementGeometry(const Json& node, const std::string& kind, double side);

// "#RRGGBB" or "#AARRGGBB" as ARGB; none for anything else (the kind's colour applies).
std::optional<std::uint32_t> elementFill(const Json& node);
// The label: "name" as stored (an empty name shows nothing), the id without one.
std::string elementLabel(const std::string& id, const Json& node);

// A delta in the element's own frame turned into canvas directions, and back.
QPointF frameToCanvas(const QPointF& delta, double degrees);
QPointF canvasToFrame(const QPointF& delta, double degrees);

inline constexpr double kHandleSize = 14;
// Both in the element's own frame, origin at the box's top-left corner: the resize
// handle overhangs the bottom-right corner by 4 px, the rotate handle sits 16 px above.
QRectF resizeHandleRect(const QSizeF& box);
QRectF rotateHandleRect(const QSizeF& box);

enum class ElementPart { none, body, resize, rotate };
// The part of one element under a point of the square; handles only when selected.
ElementPart elementPartAt(const ElementGeometry& geometry, bool selected, const QPointF& point);

struct CanvasHit {
  int index = -1;  // into the drawn list
  ElementPart part = ElementPart::none;
};
// The topmost element under the point: later entries lie on top.
CanvasHit hitTest(const std::vector<ElementGeometry>& geometries, const std::vector<bool>& selected,
                  const QPointF& point);

}  // namespace kestrio::house_layout
