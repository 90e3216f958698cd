/*
 * Draws the floor plan on a square and turns mouse gestures into calls on HouseLayoutState. A
 * refresh() builds CanvasElements from the session's document, each with callbacks that carry its
 * id and convert pixels to fractions of the square's side. setElements() prepares them, works out
 * what must be repainted and replaces the former list. Painting and hit testing then both read
 * that list, so what is drawn is also what can be grabbed. Callbacks may cause the list to be
 * rebuilt, so the mouse handlers keep ids and copies rather than references across them.
 */
#include "app/apps/admin/layout/house_layout_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "app/apps/admin/layout/house_layout_state.h"
#include "app/state/setting_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// How far a press may wander before it is a drag rather than a tap.
constexpr double kFloorCanvasSlop = 3;

QColor floorCanvasBlend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t);
}

// Used only for elements without a fill of their own; an unrecognised kind gets the primary
// colour.
QColor floorCanvasKindColour(const std::string& kind, const ui::Palette& palette) {
  if (kind == "TABLE") return palette.primaryContainer;
  // The palette has no tertiary container: it is blended from tertiary the way the
  // other containers are blended from their roles.
  if (kind == "WALL") return floorCanvasBlend(palette.tertiary, palette.surface, palette.dark ? 0.6 : 0.55);
  if (kind == "ROOM") return palette.secondaryContainer;
  return palette.primary;
}

void floorCanvasResizeHandle(QPainter& p, const QRectF& r, const QColor& colour) {
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  const double x0 = r.left() + 2, x1 = r.right() - 2;
  p.drawLine(QPointF(x0, r.center().y() - 2.5), QPointF(x1, r.center().y() - 2.5));
  p.drawLine(QPointF(x0, r.center().y() + 2.5), QPointF(x1, r.center().y() + 2.5));
}

void floorCanvasRotateHandle(QPainter& p, const QRectF& r, const QColor& colour) {
  const QRectF ring = r.adjusted(2.5, 2.5, -2.5, -2.5);
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree from three o'clock, negative spans running clockwise.
  // This one starts at twelve o'clock and sweeps 280°, leaving an 80° gap before the arrow head.
  p.drawArc(ring, 90 * 16, -280 * 16);
  // The arrow head at the arc's start, pointing clockwise.
  const QPointF tip(ring.center().x() + 1.5, ring.top());
  QPainterPath head;
  head.moveTo(tip + QPointF(2.5, 0));
  head.lineTo(tip + QPointF(-1.5, -3));
  head.lineTo(tip + QPointF(-1.5, 3));
  head.closeSubpath();
  p.fillPath(head, colour);
}

}  // namespace

// Once prepare() has stored a kind, the cached shape is returned and the node is not touched, so
// hit tests and drags don't depend on the node pointer. Before that the geometry is computed from
// the node.
house_layout::ElementGeometry CanvasElement::geometry() const {
  if (!shownKind.empty()) return shape;
  return house_layout::elementGeometry(*node, house_layout::elementKind(*node, kind), side);
}

// Must run while node is still valid. The kind comes first because the geometry depends on it.
void CanvasElement::prepare() {
  shownKind = house_layout::elementKind(*node, kind);
  shape = house_layout::elementGeometry(*node, shownKind, side);
  label = QString::fromStdString(house_layout::elementLabel(id, *node));
  fill = house_layout::elementFill(*node);
  // QTransform applies the last call first: the centre moves to the origin, the turn happens
  // there, and the centre moves back. The margin is added after the turn, so it covers the rotate
  // handle in whatever direction it points. A 100 × 40 box turned by 90° maps to 40 × 100 and gets
  // bounds of 88 × 148.
  QTransform turn;
  turn.translate(shape.box.center().x(), shape.box.center().y());
  turn.rotate(shape.rotation);
  turn.translate(-shape.box.center().x(), -shape.box.center().y());
  // The rotate handle stands 16 px above the box and the glow reaches about 8 px out.
  bounds = turn.mapRect(shape.box).adjusted(-24, -24, 24, 24);
}

// Compares cached values only. Callbacks, node and side are left out, so a true result means no
// repaint is needed, not that the old element may be kept.
bool CanvasElement::looksLike(const CanvasElement& o) const {
  return id == o.id && selected == o.selected && shownKind == o.shownKind && label == o.label && fill == o.fill &&
         shape.box == o.shape.box && shape.rotation == o.shape.rotation && shape.circle == o.shape.circle &&
         shape.cornerRadius == o.shape.cornerRadius;
}

void CanvasElement::paint(QPainter& p, const ui::Palette& palette, const QFont& labelFont) const {
  const house_layout::ElementGeometry& g = shape;
  const QSizeF size = g.box.size();
  p.save();
  // From here the origin is the corner of the unturned box, with the turn about its centre. The
  // outline, label and handles can all be laid out as if the element stood straight.
  p.translate(g.box.center());
  p.rotate(g.rotation);
  p.translate(-size.width() / 2, -size.height() / 2);
  const QRectF local(QPointF(0, 0), size);

  QPainterPath outline;
  if (g.circle) {
    // A circle takes the shorter side as its diameter and is centred: a 120 × 90 box shows a 90 px
    // circle.
    const double d = std::min(size.width(), size.height());
    outline.addEllipse(QRectF(local.center().x() - d / 2, local.center().y() - d / 2, d, d));
  } else {
    outline.addRoundedRect(local, g.cornerRadius, g.cornerRadius);
  }
  if (selected) {
    // The glow: the primary colour at 40 %, spread 2 and blurred over about 8 px.
    QColor glow = palette.primary;
    // Widest and faintest first: widths 12, 9.5, 7 and 4.5 at alphas 0.08 to 0.32 build up towards
    // the outline. The body is drawn afterwards, so an opaque fill hides the inner half of the
    // strokes.
    for (int step = 4; step >= 1; --step) {
      glow.setAlphaF(0.4 * (5 - step) / 5.0);
      p.setPen(QPen(glow, 2 + step * 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(outline);
    }
  }
  p.setPen(selected ? QPen(palette.primary, 3) : QPen(palette.outlineVariant, 1));
  p.setBrush(fill ? QColor::fromRgba(*fill) : floorCanvasKindColour(shownKind, palette));
  p.drawPath(outline);

  if (!label.isEmpty() && size.width() > 2 && size.height() > 2) {
    const QFontMetricsF metrics(labelFont);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    // Shrunk to fit the box, never enlarged.
    const double scale = std::min({1.0, (size.width() - 4) / text.width(), (size.height() - 2) / text.height()});
    // A box 3 px wide passes the check above but gives (3 - 4) / width, a negative scale that
    // would mirror the text, so the label is dropped. A box 44 px wide with an 80 px label gives
    // 40 / 80 = 0.5.
    if (scale > 0) {
      p.save();
      p.translate(local.center());
      p.scale(scale, scale);
      p.setFont(labelFont);
      p.setPen(palette.onSurface);
      // drawText() takes the baseline, so the ascent less half the height centres the line
      // vertically.
      p.drawText(QPointF(-text.width() / 2, metrics.ascent() - text.height() / 2), label);
      p.restore();
    }
  }
  if (selected) {
    floorCanvasResizeHandle(p, house_layout::resizeHandleRect(size), palette.outline);
    floorCanvasRotateHandle(p, house_layout::rotateHandleRect(size), palette.outline);
  }
  p.restore();
}

FloorCanvas::FloorCanvas(HouseLayoutState& state, QWidget* parent) : QWidget(parent), state_(&state) {
  setMinimumSize(200, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF FloorCanvas::square() const { return house_layout::canvasSquare(QSizeF(size())); }

// Prepares the new elements first, since looksLike() reads cached values on both sides. A
// different message, count, id or order of ids repaints the whole widget.
void FloorCanvas::setElements(std::vector<CanvasElement> elements, QString message) {
  for (CanvasElement& e : elements) e.prepare();
  bool same = message == message_ && elements.size() == elements_.size();
  QRegion dirty;
  const QPointF origin = square().topLeft();
  for (std::size_t i = 0; same && i < elements.size(); ++i) {
    if (elements[i].id != elements_[i].id) same = false;
    if (!same || elements[i].looksLike(elements_[i])) continue;
    dirty += elements_[i].bounds.translated(origin).toAlignedRect();
    dirty += elements[i].bounds.translated(origin).toAlignedRect();
  }
  // Replaced even when nothing looks different, because the new elements carry current callbacks
  // and node pointers.
  elements_ = std::move(elements);
  message_ = std::move(message);
  // A drag changes one element: only where it was and where it is now is painted again.
  if (!same)
    update();
  else if (!dirty.isEmpty())
    update(dirty);
}

void FloorCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Palette& palette = ui::paletteOf(this);
  if (!message_.isEmpty()) {
    p.setPen(palette.onSurface);
    p.drawText(rect(), Qt::AlignCenter, message_);
    return;
  }
  const QRectF sq = square();
  p.fillRect(sq, palette.surfaceVariant);
  p.setPen(QPen(palette.outlineVariant, 1));
  p.drawRect(sq.adjusted(0.5, 0.5, -0.5, -0.5));
  // Elements reaching past the square are cut off here, which hitAt() matches by refusing points
  // outside it.
  p.setClipRect(sq);
  p.translate(sq.topLeft());
  // The exposed area is moved into square coordinates, the ones bounds uses, so untouched elements
  // are skipped.
  const QRectF exposed = QRectF(event->rect()).translated(-sq.topLeft());
  QFont labelFont = font();
  labelFont.setPixelSize(11);
  labelFont.setWeight(QFont::Medium);
  for (const CanvasElement& element : elements_)
    if (element.bounds.intersects(exposed)) element.paint(p, palette, labelFont);
}

// The geometries are listed in the order of elements_, so the index of a hit can be used on
// elements_ directly. Callers take a negative index as no hit.
house_layout::CanvasHit FloorCanvas::hitAt(const QPointF& widgetPoint) const {
  const QRectF sq = square();
  // What lies outside the square is cut off, handles included.
  if (!message_.isEmpty() || !sq.contains(widgetPoint)) return {};
  std::vector<house_layout::ElementGeometry> geometries;
  std::vector<bool> selected;
  geometries.reserve(elements_.size());
  selected.reserve(elements_.size());
  for (const CanvasElement& e : elements_) {
    geometries.push_back(e.geometry());
    selected.push_back(e.selected);
  }
  return house_layout::hitTest(geometries, selected, widgetPoint - sq.topLeft());
}

const CanvasElement* FloorCanvas::elementById(const std::string& id) const {
  for (const CanvasElement& e : elements_)
    if (e.id == id) return &e;
  return nullptr;
}

void FloorCanvas::mousePressEvent(QMouseEvent* event) {
  // Any new press ends the gesture in progress, a press of another button included.
  drag_.reset();
  if (event->button() != Qt::LeftButton) return;
  const house_layout::CanvasHit hit = hitAt(event->position());
  if (hit.index < 0) return;
  drag_ = Drag{elements_[static_cast<std::size_t>(hit.index)].id, hit.part, event->position(), event->position(),
               false};
}

void FloorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  const QPointF pos = event->position();
  if (!drag_->moved) {
    const QPointF travel = pos - drag_->press;
    // Travel is the sum of both axes: (1, 1) is still a tap, (2, 1) starts a drag. last stays at
    // the press point until then, so the first delta includes the whole travel and the element
    // doesn't lag behind the pointer.
    if (std::abs(travel.x()) + std::abs(travel.y()) < kFloorCanvasSlop) return;
    drag_->moved = true;
  }
  const QPointF delta = pos - drag_->last;
  drag_->last = pos;
  const CanvasElement* element = elementById(drag_->id);
  // The element is looked up by id on every move, since the previous edit may have rebuilt the
  // list or removed it.
  if (!element) return;
  const double rotation = element->geometry().rotation;
  // The element sees the pointer in its own turned frame.
  const QPointF inFrame = house_layout::canvasToFrame(delta, rotation);
  // Copies: the edit rebuilds the elements while the action runs.
  switch (drag_->part) {
    // A move goes back to canvas axes, as positions are stored along them. A resize keeps the
    // element's own axes so that width and height follow its turned sides, and a rotation uses
    // only the sideways part.
    case house_layout::ElementPart::body: {
      const QPointF onCanvas = house_layout::frameToCanvas(inFrame, rotation);
      if (auto moveAction = element->onMove) moveAction(onCanvas.x(), onCanvas.y());
      break;
    }
    case house_layout::ElementPart::resize:
      if (auto resize = element->onResize) resize(inFrame.x(), inFrame.y());
      break;
    case house_layout::ElementPart::rotate:
      if (auto rotate = element->onRotate) rotate(inFrame.x());
      break;
    case house_layout::ElementPart::none:
      break;
  }
}

void FloorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_ || event->button() != Qt::LeftButton) return;
  // The gesture is copied and cleared before the tap runs. After a drag there is nothing left to
  // do, since each move has already applied its part.
  const Drag drag = *drag_;
  drag_.reset();
  if (drag.moved) return;
  const CanvasElement* element = elementById(drag.id);
  if (!element) return;
  if (auto tap = element->onTap) tap();
}

void FloorCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends press, release, double click, release. The first release has already run onTap; with
  // drag_ cleared, the second one doesn't run it again.
  drag_.reset();
  if (event->button() != Qt::LeftButton) return;
  const house_layout::CanvasHit hit = hitAt(event->position());
  if (hit.index < 0) return;
  const CanvasElement& element = elements_[static_cast<std::size_t>(hit.index)];
  if (element.onDoubleTap) {
    // The copy keeps the function alive if opening the room replaces elements_ while it runs.
    const std::function<void()> open = element.onDoubleTap;
    open();
  }
}

HouseCanvas::HouseCanvas(HouseLayoutState& state, QWidget* parent) : FloorCanvas(state, parent) {
  setObjectName(QStringLiteral("houseCanvas"));
  // Called here and not in FloorCanvas, where refresh() is still pure virtual during construction.
  refresh();
}

void HouseCanvas::refresh() {
  HouseLayoutState& s = state();
  if (!s._pos_root()) {
    setElements({}, tr("No house data"));
    return;
  }
  const double side = square().width();
  std::vector<CanvasElement> elements;
  const std::vector<std::string>& selected = s.selectedRoomIds();
  for (const house_layout::CanvasNode& n : house_layout::canvasNodes(s.session().curr({"data"}), s._room_ids())) {
    CanvasElement e;
    e.id = n.id;
    e.node = n.node;
    e.selected = std::find(selected.begin(), selected.end(), n.id) != selected.end();
    e.side = side;
    e.kind = "ROOM";
    // Captured by value, because the callbacks outlive this loop and its node list.
    const std::string id = n.id;
    e.onTap = [&s, id] { s._on_room_tap(id); };
    e.onDoubleTap = [&s, id] { s._open_room_from_house(id); };
    // Pixels become fractions of the side: 30 px on a 600 px square is 0.05, so the stored plan
    // doesn't depend on the window's size.
    e.onMove = [&s, id, side](double dx, double dy) { s._patch_position(id, dx / side, dy / side); };
    e.onResize = [&s, id, side](double dw, double dh) { s._patch_size(id, dw / side, dh / side); };
    e.onRotate = [&s, id](double delta) { s._patch_rotation(id, delta); };
    elements.push_back(std::move(e));
  }
  setElements(std::move(elements), {});
}

// The side is fixed in each element and its callbacks, so a new size needs new elements; otherwise
// drags would be scaled by the old side.
void HouseCanvas::resizeEvent(QResizeEvent*) { refresh(); }

RoomCanvas::RoomCanvas(HouseLayoutState& state, QWidget* parent) : FloorCanvas(state, parent) {
  setObjectName(QStringLiteral("roomCanvas"));
  refresh();
}

void RoomCanvas::refresh() {
  HouseLayoutState& s = state();
  const Json* room = s._selected_room();
  if (!room || !s.currentRoomId()) {
    setElements({}, tr("No room selected"));
    return;
  }
  const double side = square().width();
  std::vector<std::string> ids;
  // A numeric id is turned into its text, 7 becoming "7", and entries of other types are skipped.
  // A room without a subs array shows an empty square rather than a message.
  if (auto subs = room->find("subs"); subs != room->end() && subs->is_array()) {
    for (const Json& v : *subs) {
      if (v.is_string())
        ids.push_back(v.get<std::string>());
      else if (v.is_number())
        ids.push_back(v.dump());
    }
  }
  std::vector<CanvasElement> elements;
  const std::vector<std::string>& selected = s.selectedElementIds();
  for (const house_layout::CanvasNode& n : house_layout::canvasNodes(s.session().curr({"data"}), ids)) {
    // kind stays unset, so each node's own kind decides its look, and without onDoubleTap a double
    // click does nothing more here.
    CanvasElement e;
    e.id = n.id;
    e.node = n.node;
    e.selected = std::find(selected.begin(), selected.end(), n.id) != selected.end();
    e.side = side;
    const std::string id = n.id;
    e.onTap = [&s, id] { s._on_element_tap(id); };
    e.onMove = [&s, id, side](double dx, double dy) { s._patch_position(id, dx / side, dy / side); };
    e.onResize = [&s, id, side](double dw, double dh) { s._patch_size(id, dw / side, dh / side); };
    e.onRotate = [&s, id](double delta) { s._patch_rotation(id, delta); };
    elements.push_back(std::move(e));
  }
  setElements(std::move(elements), {});
}

void RoomCanvas::resizeEvent(QResizeEvent*) { refresh(); }

}  // namespace kestrio
