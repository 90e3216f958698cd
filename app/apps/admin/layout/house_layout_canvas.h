#pragma once
// The floor canvases: the plan drawn to scale on a square, with taps, double taps and
// drags turned into the editor's operations. HouseCanvas shows the rooms of the house,
// RoomCanvas the tables and walls of one room; CanvasElement draws one node of either.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/admin/layout/house_layout_geometry.h"

namespace kestrio {

class HouseLayoutState;

namespace ui {
struct Palette;
}

// One node as a canvas draws it, with what its gestures do; distances in pixels.
struct CanvasElement {
  std::string id;
  const Json* node = nullptr;
  bool selected = false;
  double side = 0;
  std::optional<std::string> kind;  // in place of the node's own
  std::function<void()> onTap;
  std::function<void()> onDoubleTap;  // none: double taps do nothing
  std::function<void(double dx, double dy)> onMove;
  std::function<void(double dw, double dh)> onResize;
  std::function<void(double delta)> onRotate;

  house_layout::ElementGeometry geometry() const;
  // Reads what the drawing needs from the node, once per rebuild.
  void prepare();
  // The same drawing as `other` (its node may have gone since).
  bool looksLike(const CanvasElement& other) const;
  // Draws it on a painter whose origin is the square's top-left corner.
  void paint(QPainter& painter, const ui::Palette& palette, const QFont& labelFont) const;

  // Set by prepare().
  house_layout::ElementGeometry shape;
  std::string shownKind;
  QString label;
  std::optional<std::uint32_t> fill;
  QRectF bounds;  // everything drawn, glow and handles included, in square coordinates
};

class FloorCanvas : public QWidget {
  Q_OBJECT
 public:
  // Builds the elements again from the editor's state.
  virtual void refresh() = 0;
  const std::vector<CanvasElement>& elements() const { return elements_; }
  QRectF square() const;
  // The shown text in place of the plan; empty while the plan is drawn.
  const QString& message() const { return message_; }

 protected:
  FloorCanvas(HouseLayoutState& state, QWidget* parent);
  // Repaints only what changed when the same elements are shown again.
  void setElements(std::vector<CanvasElement> elements, QString message);
  HouseLayoutState& state() const { return *state_; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  house_layout::CanvasHit hitAt(const QPointF& widgetPoint) const;
  const CanvasElement* elementById(const std::string& id) const;

  struct Drag {
    std::string id;
    house_layout::ElementPart part = house_layout::ElementPart::none;
    QPointF press, last;
    bool moved = false;
  };

  HouseLayoutState* state_;
  std::vector<CanvasElement> elements_;
  QString message_;
  std::optional<Drag> drag_;
};

class HouseCanvas : public FloorCanvas {
  Q_OBJECT
 public:
  explicit HouseCanvas(HouseLayoutState& state, QWidget* parent = nullptr);
  void refresh() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class RoomCanvas : public FloorCanvas {
  Q_OBJECT
 public:
  explicit RoomCanvas(HouseLayoutState& state, QWidget* parent = nullptr);
  void refresh() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kestrio
