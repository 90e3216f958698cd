/*
 * Shows a restaurant floor plan as tappable shapes and lets the user go from a room to a table in
 * it. Each change of the orders, and each room tap, goes through rebuild, which reads the plan,
 * counts open orders, refreshes the row of room tabs and matches the node buttons to what should
 * now be on view. Geometry is a separate last step that a resize can repeat alone. The selected
 * room decides the view: rooms while it is unset, walls and tables once it is set. A table tap
 * clears that table's attention flags in the background and emits the table and room ids.
 */
#include "app/apps/orders/entry/table_select_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/widgets/ui_style.h"
#include "app/apps/orders/entry/entry_page_bar.h"
#include "app/apps/orders/entry/entry_store_reads.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/theme/theme_data.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {

namespace {
// paintEvent draws badges 20 px high centred on the corners, so this has to stay half of that.
// Inside _RoomTab the same name means that class's own constant, so a change here moves the plan
// nodes alone.
constexpr int kBadgeRoom = 10;  // half a badge's height, around a rectangular node
}  // namespace

namespace {

// Mixes channel by channel: t = 0 gives a and t = 1 gives b. Alpha is not carried over, so the
// result is opaque.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t);
}
// The presets have no container roles: a container is the role washed into the surface.
QColor container(const ThemeData& t, const QColor& role) {
  return blend(t.scheme.surface, role, t.scheme.dark ? 0.45 : 0.22);
}
// Pushes the role away from its container, towards white on a dark scheme and black on a light
// one, so the label keeps the role's hue and still stands out.
QColor onContainer(const ThemeData& t, const QColor& role) {
  return t.scheme.dark ? blend(role, QColor(Qt::white), 0.7) : blend(role, QColor(Qt::black), 0.45);
}
QColor textFor(const QColor& fill) { return fill.lightnessF() > 0.6 ? QColor(0x1C, 0x1B, 0x1F) : QColor(Qt::white); }
// A fixed pair rather than a scheme colour. It tints walls that have no colour of their own.
QColor tertiary(const ThemeData& t) { return t.scheme.dark ? QColor(0x7D, 0x52, 0x60) : QColor(0xB5, 0x8B, 0x98); }

}  // namespace

_NodeButton::_NodeButton(Inputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), _blinkCtrl(new QVariantAnimation(this)) {
  // Both ends are 1.0, so the endless loop has no jump where it starts over.
  _blinkCtrl->setStartValue(1.0);
  _blinkCtrl->setKeyValueAt(0.5, 0.3);
  _blinkCtrl->setEndValue(1.0);
  _blinkCtrl->setDuration(1200);  // 600 ms down, 600 ms back
  _blinkCtrl->setEasingCurve(QEasingCurve::InOutSine);
  _blinkCtrl->setLoopCount(-1);
  connect(_blinkCtrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toReal();
    update();
  });
  setCursor(in_.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Comes after the animation is set up and connected, because the first inputs may already ask
  // for attention and start it at once.
  syncBlink();
}

// Replaces the whole input set in place, so the widget, its connections and the phase of a running
// blink survive.
void _NodeButton::setInputs(Inputs inputs) {
  in_ = std::move(inputs);
  setCursor(in_.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  syncBlink();
  update();
}

bool _NodeButton::blinking() const { return _blinkCtrl->state() == QAbstractAnimation::Running; }

// Acts when the attention flag and the animation disagree. Repeated calls with the same flag
// therefore leave the blink's phase alone. It does not repaint on a stop; setInputs does that
// after calling it.
void _NodeButton::syncBlink() {
  if (in_.attention && !blinking()) {
    _blinkCtrl->start();
  } else if (!in_.attention && blinking()) {
    _blinkCtrl->stop();
    // The animation can stop at any point of its cycle, so without this the button could stay
    // faded, at 0.3 for instance.
    opacity_ = 1.0;
  }
}

// A server "Ana" and an elapsed text "12m" give "Ana · 12m". An empty name counts as missing, so
// no separator is left hanging in front.
QString _NodeButton::secondLine() const {
  QStringList parts;
  if (in_.serverName && !in_.serverName->isEmpty()) parts << *in_.serverName;
  if (in_.elapsed) parts << *in_.elapsed;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// The area of the drawn shape, which undoes the padding added by placeNodes: a 120 x 80 table
// widget gives back a 100 x 60 body. The two conditions must agree; here a wall is recognised by
// not being tappable, as rebuild marks it.
QRectF _NodeButton::body() const {
  const bool circle = in_.shape == u"circle";
  const int outside = (circle || !in_.tappable) ? 0 : kBadgeRoom;  // badges sit outside a rectangle's corners
  QRectF body = QRectF(rect()).adjusted(outside, outside, -outside, -outside);
  if (circle) {
    // A circle takes the shorter side as its diameter and is centred: in a 100 x 60 area it is 60
    // wide and starts at x = 20.
    const double d = std::min(body.width(), body.height());
    body = QRectF(body.center().x() - d / 2, body.center().y() - d / 2, d, d);
  }
  return body;
}

double _NodeButton::cornerRadius() const {
  if (in_.shape == u"circle") return 0;
  // The editor's corner: a fraction of the shorter side, 8 px (a wall 4) without one.
  const QRectF b = body();
  return floor_plan::planCornerRadius(in_.radius, b.width(), b.height(), in_.tappable ? 8 : 4);
}

// Shape and texts are drawn inside a save/restore pair that carries the rotation. Badges follow
// after the restore, so they stay upright at the corners of the unturned body.
void _NodeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  const bool circle = in_.shape == u"circle";
  const QRectF body = this->body();
  p.save();
  if (in_.rotation != 0) {
    // Turned about its centre and scaled so the turned shape stays inside the button.
    const double rad = in_.rotation * M_PI / 180.0;
    // A w x h box turned by the angle needs w*c + h*s of width and w*s + h*c of height. The
    // smaller ratio of room to need is the scale: 100 x 60 turned by 90 degrees gives min(100/60,
    // 60/100) = 0.6.
    const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    const double fit = std::min(body.width() / (body.width() * c + body.height() * s),
                                body.height() / (body.width() * s + body.height() * c));
    // The painter applies these to a point in reverse order: centre to the origin, scale, turn,
    // then back. Another order would swing the shape away from its place.
    p.translate(body.center());
    p.rotate(in_.rotation);
    p.scale(fit, fit);
    p.translate(-body.center());
  }
  QPainterPath shape;
  if (circle)
    shape.addEllipse(body);
  else {
    const double r = cornerRadius();
    shape.addRoundedRect(body, r, r);
  }
  p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 40));  // elevation 2
  p.fillPath(shape, in_.color);
  p.setPen(in_.textColor);
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  const QString second = secondLine();
  QRectF text = body.adjusted(6, 4, -6, -4);
  QRectF labelRect = text, secondRect;
  // The two lines meet 6 px below the centre, the label resting on that line and the second text
  // hanging from it. With text from y = 4 to 56 the split is at 36, which leaves 20 px for the
  // second line.
  if (!second.isEmpty()) {
    labelRect.setBottom(text.center().y() + 6);
    secondRect = QRectF(text.left(), text.center().y() + 6, text.width(), text.height() / 2 - 6);
  }
  // Elided at twice the width because the label may wrap, so a long name gets roughly two lines
  // before it is cut.
  const QString label = p.fontMetrics().elidedText(in_.label, Qt::ElideRight, int(labelRect.width()) * 2);
  p.drawText(labelRect, Qt::AlignHCenter | (second.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom) | Qt::TextWordWrap,
             label);
  if (!second.isEmpty()) {
    const QFont small = ui::scaledFont(font(), 0.85);
    p.setFont(small);
    // Multiplied by the blink's opacity so that the second line fades along with the rest; 0.7
    // alone would hold it steady while the button blinks.
    p.setOpacity(opacity_ * 0.7);
    p.drawText(secondRect, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(second, Qt::ElideRight, int(secondRect.width())));
    p.setOpacity(opacity_);
  }
  // Also brings back the opacity set before the save, so the badges blink with the button.
  p.restore();

  // A circle's edge at 45 degrees lies about 0.146 of the diameter in from the corner of its box,
  // so 15 percent puts the badge's centre on the edge: 9 px for a diameter of 60.
  const double inset = circle ? body.width() * 0.15 : 0;
  auto badge = [&](QPointF centre, const QString& textIn, const QColor& fill, const QColor& fg) {
    QFont f = ui::scaledFont(font(), 0.8);
    f.setBold(true);
    p.setFont(f);
    // The minimum width equals the height, so a single digit sits in a full circle and longer text
    // stretches it to a pill.
    const double w = std::max(20.0, p.fontMetrics().horizontalAdvance(textIn) + 10.0);
    QRectF r(centre.x() - w / 2, centre.y() - 10, w, 20);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, fill);
    p.setPen(fg);
    p.drawText(r, Qt::AlignCenter, textIn);
  };
  if (in_.orderCount > 0)
    badge(QPointF(body.right() - inset, body.top() + inset), QString::number(in_.orderCount), in_.errorColor,
          QColor(Qt::white));
  if (in_.splitCount > 0)
    badge(QPointF(body.left() + inset, body.top() + inset), QStringLiteral("S%1").arg(in_.splitCount),
          in_.inverseSurface, textFor(in_.inverseSurface));
  // Black is passed by hand: this amber has a lightness of about 0.51, below the 0.6 at which
  // textFor turns to dark text.
  if (in_.attention)
    badge(QPointF(body.right() - inset, body.bottom() - inset), QStringLiteral("\U0001F514"), QColor(0xFF, 0xC1, 0x07),
          QColor(Qt::black));
}

// The release reaches the widget that was pressed even when the pointer has left it, so the rect
// test lets a user drag off to cancel. The tappable area is the whole widget, badge margin
// included.
void _NodeButton::mouseReleaseEvent(QMouseEvent* e) {
  if (in_.tappable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
}

// Takes both widgets over as children. The badge may be null, for a room without open orders.
_RoomTab::_RoomTab(QPushButton* tab, QLabel* badge, QWidget* parent) : QWidget(parent), tab_(tab), badge_(badge) {
  tab_->setParent(this);
  if (badge_) badge_->setParent(this);  // a later child: drawn over the tab
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize _RoomTab::sizeHint() const { return tab_->sizeHint() + QSize(kBadgeRoom, kBadgeRoom); }

QSize _RoomTab::minimumSizeHint() const { return sizeHint(); }

// The tab gives up a strip at the top and right, the same room sizeHint adds. The badge is at
// least as wide as it is high, so a short number stays round.
void _RoomTab::resizeEvent(QResizeEvent*) {
  tab_->setGeometry(0, kBadgeRoom, width() - kBadgeRoom, height() - kBadgeRoom);
  if (!badge_) return;
  const int w = std::max(2 * kBadgeRoom, badge_->sizeHint().width());
  badge_->setGeometry(width() - w, 0, w, 2 * kBadgeRoom);  // over the tab's top-right corner
}

// No layout manages the tab, so its change of size arrives here as a layout request. Passing it on
// reaches the row, where eventFilter corrects the height of the scroll area.
bool _RoomTab::event(QEvent* e) {
  // The tab's size follows its style once polished: the row lays the holder out again.
  if (e->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(e);
}

// empty_ is created as a child of canvas_, so canvas_ must be declared before it in the class.
// Theme, clock and haptic get defaults when unset; store and orders may stay null and are tested
// where they are used.
TableSelectPage::TableSelectPage(Deps deps, std::optional<QString> initialRoomId, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      initialRoomId_(std::move(initialRoomId)),
      tabs_(new QScrollArea),
      tabsLayout_(new QHBoxLayout(new QWidget)),
      canvas_(new QWidget),
      empty_(new QLabel(canvas_)) {
  setObjectName(QStringLiteral("tableSelectPage"));
  if (!deps_.theme) deps_.theme = &getThemeData(QStringLiteral("modern"));
  if (!deps_.clock) deps_.clock = [] { return QDateTime::currentDateTime(); };
  if (!deps_.haptic) deps_.haptic = haptic_feedback::heavyImpact;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = makeEntryBar(QStringLiteral("Choose a Room"), *deps_.theme, deps_.actions, this);
  connect(bar_, &AppBar::backRequested, this, &TableSelectPage::backRequested);
  layout->addWidget(bar_);
  tabsLayout_->setContentsMargins(12, 6, 12, 6);
  tabsLayout_->setSpacing(8);
  // One row of tabs however many rooms there are: it scrolls sideways, by drag too.
  tabs_->setWidget(tabsLayout_->parentWidget());
  tabs_->widget()->installEventFilter(this);
  tabs_->setWidgetResizable(true);
  tabs_->setFrameShape(QFrame::NoFrame);
  tabs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The ignored width keeps a long row of rooms from widening the page. The height is set in code
  // from the row's size hint.
  tabs_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  tabs_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  QScroller::grabGesture(tabs_->viewport(), QScroller::LeftMouseButtonGesture);
  tabs_->hide();
  layout->addWidget(tabs_);
  layout->addWidget(canvas_, 1);
  empty_->setAlignment(Qt::AlignCenter);
  if (deps_.orders) connect(deps_.orders, &OrderSession::ordersChanged, this, &TableSelectPage::rebuild);
  rebuild();
}

// No store, or a plan that throws while being read, gives an empty plan. Data that is not an
// object leaves the plan from the previous call in place.
void TableSelectPage::_loadNodes() {
  try {
    if (!deps_.store) {
      _nodes = floor_plan::FloorPlan();
      return;
    }
    const Json& data = entryDocumentData(*deps_.store, "house");
    if (data.is_object()) _nodes = floor_plan::FloorPlan(data);
  } catch (const std::exception&) {
    _nodes = floor_plan::FloorPlan();
  }
}

// The order matters: the plan is needed to check the initial room, and the selected room and the
// counts are needed by the tabs and nodes.
void TableSelectPage::rebuild() {
  _loadNodes();
  // The initial room is tried once, whether it matches or not, so a later change of orders cannot
  // throw the user back to it.
  if (!_initialRoomApplied && initialRoomId_) {
    _initialRoomApplied = true;
    if (_nodes.isRoom(initialRoomId_->toStdString())) _selectedRoomId = initialRoomId_->toStdString();
  }
  counts_ =
      deps_.orders ? floor_plan::_getOpenOrderCounts(deps_.orders->todayLiveOrders()) : floor_plan::OpenOrderCounts{};
  _checkAttentionAlerts(counts_);
  _buildRoomTabs(counts_);

  const ThemeData& t = *deps_.theme;
  auto base = [&](const floor_plan::_NodeRef& n) {
    _NodeButton::Inputs in;
    in.label = QString::fromStdString(n.name);
    in.shape = QString::fromStdString(n.shape);
    in.radius = n.radius;
    in.rotation = n.rotation;
    in.errorColor = t.scheme.error;
    in.inverseSurface = t.scheme.onSurface;
    return in;
  };
  // Buttons are kept by node id from one rebuild to the next: a blinking table goes on
  // blinking instead of starting again with every change of an order.
  std::vector<Placed> kept;
  // A match moves from placed_ to kept, so whatever remains in placed_ afterwards is no longer on
  // view. The kind must match too, because a button's tap is connected once, by kind, when it is
  // created. The node is stored afresh so that placeNodes sees a moved table.
  auto place = [&](const floor_plan::_NodeRef& n, Placed::Kind kind, _NodeButton::Inputs in) {
    for (auto it = placed_.begin(); it != placed_.end(); ++it) {
      if (it->id != n.id || it->kind != kind) continue;
      it->widget->setInputs(std::move(in));
      kept.push_back({n.id, it->widget, n, kind});
      placed_.erase(it);
      return;
    }
    auto* button = new _NodeButton(std::move(in), canvas_);
    // The handler outlives the node list it was built from, so it captures a copy of the id.
    const std::string id = n.id;
    if (kind == Placed::Kind::room) connect(button, &_NodeButton::tapped, this, [this, id] { _onRoomTap(id); });
    if (kind == Placed::Kind::table) connect(button, &_NodeButton::tapped, this, [this, id] { tapTable(id); });
    kept.push_back({n.id, button, n, kind});
  };
  if (_nodes.empty()) {
    empty_->setText(QStringLiteral("No layout configured"));
  } else if (!_selectedRoomId) {
    const auto rooms = _nodes._getRooms();
    empty_->setText(rooms.empty() ? QStringLiteral("No rooms configured") : QString());
    for (const auto& room : rooms) {
      _NodeButton::Inputs in = base(room);
      in.color = room.color ? QColor::fromRgba(*room.color) : container(t, t.scheme.primary);
      in.textColor = room.color ? textFor(in.color) : onContainer(t, t.scheme.primary);
      auto it = counts_.rooms.find(room.id);
      in.orderCount = it == counts_.rooms.end() ? 0 : it->second;
      place(room, Placed::Kind::room, std::move(in));
    }
  } else {
    const auto tables = _nodes._getTablesForRoom(*_selectedRoomId);
    const auto walls = _nodes._getWallsForRoom(*_selectedRoomId);
    empty_->setText(tables.empty() && walls.empty() ? QStringLiteral("No tables in this room") : QString());
    for (const auto& wall : walls) {
      _NodeButton::Inputs in = base(wall);
      in.label.clear();
      // Besides ignoring taps, this gives a wall the arrow cursor, no badge margin and the smaller
      // default corner.
      in.tappable = false;
      in.color = wall.color ? QColor::fromRgba(*wall.color) : blend(container(t, tertiary(t)), t.scheme.outline, 0.6);
      place(wall, Placed::Kind::wall, std::move(in));
    }
    // Read once, so that every table in this pass is measured against the same moment.
    const QDateTime now = deps_.clock();
    for (const auto& table : tables) {
      _NodeButton::Inputs in = base(table);
      in.color = table.color ? QColor::fromRgba(*table.color) : container(t, t.scheme.secondary);
      in.textColor = table.color ? textFor(in.color) : onContainer(t, t.scheme.secondary);
      auto it = counts_.tables.find(table.id);
      // A table without open orders has no entry and keeps the default counts, with no second
      // line.
      if (it != counts_.tables.end()) {
        const floor_plan::_TableOrderInfo& info = it->second;
        in.orderCount = info.orderCount;
        in.splitCount = info.splitCount;
        in.attention = info.attention;
        if (info.serverName) in.serverName = QString::fromStdString(*info.serverName);
        if (auto e = floor_plan::_formatElapsed(info.createdAt, now)) in.elapsed = QString::fromStdString(*e);
      }
      place(table, Placed::Kind::table, std::move(in));
    }
  }
  for (Placed& gone : placed_) {
    // Deletion waits for the event loop, so the button is hidden now to leave the screen at once.
    gone.widget->hide();
    gone.widget->deleteLater();  // a tapped room may be among them, still in its own handler
  }
  placed_ = std::move(kept);
  // Reused buttons hold their old place in the stack and new ones come on top, so the whole order
  // is set again.
  for (Placed& p : placed_) p.widget->raise();  // in plan order: tables lie above walls
  empty_->setVisible(!empty_->text().isEmpty());
  placeNodes();
}

// Computes geometry alone, from the nodes stored by rebuild, so a resize needs no new read of plan
// or orders. A 100 x 60 table at (50, 40) gets a 120 x 80 widget at (40, 30), with room for its
// badges.
void TableSelectPage::placeNodes() {
  const QSize area = canvas_->size();
  empty_->setGeometry(0, 0, area.width(), area.height());
  const floor_plan::PlanRect square = floor_plan::planSquare(area.width(), area.height());
  for (Placed& p : placed_) {
    const bool circle = p.node.shape == "circle";
    const bool wall = p.kind == Placed::Kind::wall;
    // A circle's badges lie inside its box and a wall has none, so neither needs the extra margin.
    const int pad = (circle || wall) ? 0 : kBadgeRoom;
    // The editor's geometry: the plan on the centred square, so the room looks as arranged.
    const floor_plan::PlanRect box = floor_plan::planNodeBox(p.node.x, p.node.y, p.node.w, p.node.h, square);
    QRect r(int(std::lround(box.x)) - pad, int(std::lround(box.y)) - pad, int(std::lround(box.w)) + 2 * pad,
            int(std::lround(box.h)) + 2 * pad);
    if (wall) r.adjust(2, 2, -2, -2);  // a wall's margin
    p.widget->setGeometry(r);
    // A child added to a parent that is already visible stays hidden until it is shown.
    p.widget->show();
  }
}

void TableSelectPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeNodes();
}

// Compares the tables now calling for attention with those of the last pass, then stores the new
// set even when the pulse fails, so the next pass starts from it.
void TableSelectPage::_checkAttentionAlerts(const floor_plan::OpenOrderCounts& counts) {
  std::set<std::string> now = floor_plan::attentionTables(counts);
  if (floor_plan::hasNewAttention(_attentionTables, now)) {
    try {
      deps_.haptic();
    } catch (...) {
      // A device that cannot pulse changes nothing.
    }
  }
  _attentionTables = std::move(now);
}

// Accepts null for a table without open orders. Each order is edited in a task of its own, so a
// failure is logged and does not hold up the others.
void TableSelectPage::_clearAttention(const floor_plan::_TableOrderInfo* info) {
  if (!info || !info->attention || !deps_.orders) return;
  for (const std::string& id : info->attentionOrderIds) {
    // The lambda is gone once the statement ends, while the coroutine may still be suspended.
    // Session and id are therefore parameters, which the coroutine keeps, and not captures. The
    // session itself must outlive the task.
    runDetached([](OrderSession* orders, std::string orderId) -> QCoro::Task<void> {
      try {
        co_await orders->editOrder(
            orderId, [](Json& order) { order["attention"] = false; }, -1);
      } catch (const std::exception& e) {
        logw(QStringLiteral("TableSelectPage"), QStringLiteral("clear attention failed"), QString::fromUtf8(e.what()));
      }
    }(deps_.orders, id));
  }
}

// Shared by the room shapes and the tabs. The room is remembered in a detached task, so the view
// changes without waiting for the write.
void TableSelectPage::_onRoomTap(const std::string& roomId) {
  _selectedRoomId = roomId;
  if (deps_.store)
    // Only which room opens first next time; a failed write costs that.
    runDetached([](StoreContext* store, QString id) -> QCoro::Task<void> { (void)co_await store->setLastRoomId(id); }(
                                                        deps_.store, QString::fromStdString(roomId)));
  rebuild();
}

// Works from the counts of the last rebuild. The signal does not wait for the attention edits to
// finish, and the room id is empty when no room is selected.
void TableSelectPage::tapTable(const std::string& tableId) {
  auto it = counts_.tables.find(tableId);
  _clearAttention(it == counts_.tables.end() ? nullptr : &it->second);
  emit tableSelected(QString::fromStdString(tableId), QString::fromStdString(_selectedRoomId.value_or("")));
}

// Unlike the node buttons, the tabs are made anew on each call; they have no animation to
// preserve.
void TableSelectPage::_buildRoomTabs(const floor_plan::OpenOrderCounts& counts) {
  while (QLayoutItem* item = tabsLayout_->takeAt(0)) {
    // The trailing stretch is an item without a widget, so there just the item is deleted.
    if (QWidget* w = item->widget()) {
      // Detached at once because the old holder lives on until the event loop runs; as a child of
      // the row it would still be found by roomTab under the same name as its successor.
      w->setParent(nullptr);
      w->deleteLater();  // the tapped tab is still in its own handler
    }
    delete item;
  }
  if (!_selectedRoomId) {
    tabs_->hide();
    bar_->setTitle(QStringLiteral("Choose a Room"));
    return;
  }
  // The highlighted tab already names the room.
  bar_->setTitle(QString());
  const ThemeData& t = *deps_.theme;
  for (const auto& room : _nodes._getRooms()) {
    auto it = counts.rooms.find(room.id);
    const int n = it == counts.rooms.end() ? 0 : it->second;
    const bool selected = room.id == *_selectedRoomId;
    auto* tab = new QPushButton(literalButtonText(QString::fromStdString(room.name)));
    tab->setFocusPolicy(Qt::NoFocus);
    tab->setStyleSheet(
        selected ? QStringLiteral("QPushButton { background: %1; color: %2; font-weight: bold; border-radius: 14px; "
                                  "padding: 6px 14px; }")
                       .arg(t.appBarForeground().name(), t.scheme.primary.name())
                 : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                  "border-radius: 14px; padding: 6px 14px; }")
                       .arg(t.scheme.onSurface.name(), t.scheme.outline.name()));
    const std::string id = room.id;
    connect(tab, &QPushButton::clicked, this, [this, id] { _onRoomTap(id); });
    QLabel* badge = nullptr;
    if (n > 0) {
      badge = new QLabel(QString::number(n));
      badge->setObjectName(QStringLiteral("roomBadge"));
      badge->setAlignment(Qt::AlignCenter);
      // The radius is half the badge's height, which gives it round ends.
      badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; font-size: 11px; "
                                          "border-radius: %2px; padding: 0 4px; }")
                               .arg(t.scheme.error.name())
                               .arg(_RoomTab::kBadgeRoom));
    }
    auto* holder = new _RoomTab(tab, badge);
    // This name is the key by which roomTab finds the holder.
    holder->setObjectName(QString::fromStdString("roomTab_" + room.id));
    tabsLayout_->addWidget(holder);
  }
  tabsLayout_->addStretch();
  // A first height from the unpolished tabs; eventFilter corrects it when their style changes
  // their size.
  tabs_->setFixedHeight(tabsLayout_->parentWidget()->sizeHint().height());
  tabs_->show();
}

bool TableSelectPage::eventFilter(QObject* watched, QEvent* event) {
  // The row of tabs is as high as its tabs once their style has sized them.
  if (watched == tabs_->widget() && event->type() == QEvent::LayoutRequest)
    tabs_->setFixedHeight(tabs_->widget()->sizeHint().height());
  return QWidget::eventFilter(watched, event);
}

// Searches what is on view now, so a table of another room gives null. A later rebuild may delete
// the returned button.
_NodeButton* TableSelectPage::nodeButton(const std::string& id) const {
  for (const Placed& p : placed_)
    if (p.id == id && p.kind != Placed::Kind::wall) return p.widget;
  return nullptr;
}

QWidget* TableSelectPage::wallWidget(const std::string& id) const {
  for (const Placed& p : placed_)
    if (p.id == id && p.kind == Placed::Kind::wall) return p.widget;
  return nullptr;
}

// Returns the holder with tab and badge, not the push button itself. It is null while no room is
// selected, since the row is then empty.
QWidget* TableSelectPage::roomTab(const std::string& roomId) const {
  return tabs_->widget()->findChild<QWidget*>(QString::fromStdString("roomTab_" + roomId), Qt::FindDirectChildrenOnly);
}

QString TableSelectPage::emptyText() const { return empty_->text(); }

}  // namespace kestrio
