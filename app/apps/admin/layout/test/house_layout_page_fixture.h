#pragma once
// The floor-plan editor over an open store's "house" document, hosted in the store
// frame, with what its tests do to it as a person would.
#include <QMouseEvent>
#include <memory>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/layout/house_layout_canvas.h"
#include "app/apps/admin/layout/house_layout_editor.h"
#include "app/state/house_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

struct HouseLayoutPageFixture {
  explicit HouseLayoutPageFixture(Json data, const QString& theme = QStringLiteral("modern"),
                                  QSize size = QSize(1100, 700))
      : f(theme) {
    f.setData(doc(), std::move(data));
    editor = new HouseLayoutEditor(f.deps(doc()));
    f.host(editor, size);
  }
  HouseSettingsSession& doc() { return f.context->documents().house(); }
  Json data() { return doc().curr({"data"}); }
  HouseLayoutState& state() { return editor->state(); }
  FloorCanvas* canvas() { return editor->canvas(); }

  // The point of the canvas at a node's own point (fractions of its box, unturned).
  QPointF at(const std::string& id, double fx = 0.5, double fy = 0.5) {
    for (const CanvasElement& e : canvas()->elements()) {
      if (e.id != id) continue;
      const house_layout::ElementGeometry g = e.geometry();
      const QPointF fromCentre((fx - 0.5) * g.box.width(), (fy - 0.5) * g.box.height());
      return canvas()->square().topLeft() + g.box.center() + house_layout::frameToCanvas(fromCentre, g.rotation);
    }
    // Not drawn: a point no element covers, so the gesture misses.
    return {-1e6, -1e6};
  }

  void mouse(QEvent::Type type, const QPointF& p, Qt::MouseButtons buttons) {
    QWidget* w = canvas();
    QMouseEvent event(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }
  void tap(const QPointF& p) {
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
  }
  // A press, a move in `steps` equal steps, a release.
  void drag(const QPointF& from, const QPointF& by, int steps = 4) {
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) mouse(QEvent::MouseMove, from + by * (double(i) / steps), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
  }

  AdminPageFixture f;
  HouseLayoutEditor* editor = nullptr;  // owned by the frame
};

// A house of one room "r1" holding the given elements, each {"kind", ...}.
inline Json houseLayoutOneRoom(Json elements) {
  Json data = Json::object();
  Json subs = Json::array();
  for (auto& [id, node] : elements.items()) {
    subs.push_back(id);
    data[id] = node;
  }
  data["POS"] = Json{{"name", "House"}, {"kind", "HOUSE"}, {"subs", {"r1"}}};
  data["r1"] = Json{{"name", "Main"}, {"kind", "ROOM"}, {"subs", subs}, {"walls", Json::array()},
                    {"x", 0.05}, {"y", 0.05}, {"w", 0.3}, {"h", 0.3}, {"rotation", 0}};
  return data;
}

}  // namespace kestrio
