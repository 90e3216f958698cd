/*
 * Lets the user pick a room and then a table on a floor plan drawn from the house data.
 * selectedRoom_ is the state everything hangs on: when it is empty the rooms are shown as blocks,
 * otherwise the tables and walls of that room. selectRoom() changes it and calls redraw(), which
 * throws the old blocks away, builds new ones into placed_ and lets placeBlocks() set their
 * geometry. A resize of the drawing area runs placeBlocks() alone. A tap on a table finishes the
 * dialog with the table and room ids.
 */
#include "app/apps/orders/dispatcher/table_selection_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"
#include "app/utils/string_utils.h"

namespace kestrio {

// ---- one block ----

_TableDialogButton::_TableDialogButton(QString label, QColor background, QColor text, int count,
                                       std::optional<QString> serverName, std::optional<QString> elapsed,
                                       QColor badge, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      background_(background),
      text_(text),
      badge_(badge),
      count_(count),
      server_(std::move(serverName)),
      elapsed_(std::move(elapsed)) {
  setCursor(Qt::PointingHandCursor);
  // The label is painted and not held by a child widget, so a screen reader learns it only from
  // here.
  setAccessibleName(label_);
}

// Depends on the block's present height, so the same block can gain or lose the line when the area
// is resized. Empty parts are left out before joining, so a block with only an elapsed time shows
// no stray separator.
QString _TableDialogButton::infoLine() const {
  if (height() <= kInfoLineAbove) return {};
  QStringList parts;
  if (server_ && !server_->isEmpty()) parts << *server_;
  if (elapsed_ && !elapsed_->isEmpty()) parts << *elapsed_;
  return parts.join(QStringLiteral(" · "));
}

void _TableDialogButton::setShape(std::optional<double> radius, double rotation, bool circle) {
  radius_ = radius;
  rotation_ = rotation;
  circle_ = circle;
  update();
}

double _TableDialogButton::cornerRadius() const {
  // A circle is painted as an ellipse, so it has no corners to round.
  if (circle_) return 0;
  return floor_plan::planCornerRadius(radius_, width(), height(), 8);
}

void _TableDialogButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The badge stands out beyond the block, so the block keeps a margin for it.
  QRectF body = QRectF(rect()).adjusted(2, 6, -6, -2);
  // The circle takes the shorter side and stays centred: a 100 by 60 widget leaves a body of 92 by
  // 52, so the diameter is 52.
  if (circle_) {
    const double d = std::min(body.width(), body.height());
    body = QRectF(body.center().x() - d / 2, body.center().y() - d / 2, d, d);
  }
  p.save();
  if (rotation_ != 0) {
    // Turned about its centre and scaled so the turned shape stays inside the block.
    const double rad = rotation_ * M_PI / 180.0;
    const double c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    // A w by h shape turned by the angle needs a box of w*c + h*s by w*s + h*c, and the smaller
    // ratio makes it fit both ways. For 80 by 40 turned by 90 degrees the box is 40 by 80, the
    // ratios are 2 and 0.5, and the shape is halved. Since c + s is at least 1, the two ratios
    // cannot both exceed 1, so nothing is enlarged.
    const double fit = std::min(body.width() / (body.width() * c + body.height() * s),
                                body.height() / (body.width() * s + body.height() * c));
    // Moving the origin to the centre and back again makes the turn and the scaling leave the
    // centre where it is.
    p.translate(body.center());
    p.rotate(rotation_);
    p.scale(fit, fit);
    p.translate(-body.center());
  }
  QPainterPath shape;
  if (circle_) {
    shape.addEllipse(body);
  } else {
    // Capped at half the shorter side, beyond which the corners would overlap.
    const double r = std::min(cornerRadius(), std::min(body.width(), body.height()) / 2);
    shape.addRoundedRect(body, r, r);
  }
  // The shadow goes first so that the body covers all but its lower edge. It is drawn under the
  // same transform, so its offset turns with the shape.
  p.fillPath(shape.translated(0, 1.5), QColor(0, 0, 0, 40));
  p.fillPath(shape, background_);
  // Drops the rotation, so the label, the info line and the badge are drawn upright on a turned
  // table.
  p.restore();
  p.setPen(Qt::NoPen);

  const QString info = infoLine();
  QFont bold = font();
  bold.setBold(true);
  QRectF labelBox = body.adjusted(4, 2, -4, -2);
  // Keeps a strip of 16 free for the info line, which is drawn below from this same bottom edge.
  if (!info.isEmpty()) labelBox.setBottom(labelBox.bottom() - 16);
  // Scaled down to fit, never up.
  const QFontMetricsF fm(bold);
  // The smallest of the three ratios wins, and the inner max keeps an empty label from dividing by
  // zero. A label 120 wide in a box of 84 gives 0.7, so 12 points become 8.4.
  const double scale = std::min({1.0, labelBox.width() / std::max(1.0, fm.horizontalAdvance(label_)),
                                 labelBox.height() / std::max(1.0, fm.height())});
  if (scale < 1.0) bold.setPointSizeF(std::max(4.0, bold.pointSizeF() * scale));
  p.setFont(bold);
  p.setPen(text_);
  p.drawText(labelBox, Qt::AlignCenter, label_);
  if (!info.isEmpty()) {
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    p.setFont(small);
    QColor dim = text_;
    dim.setAlphaF(0.7);
    p.setPen(dim);
    const QRectF line(body.left() + 4, labelBox.bottom(), body.width() - 8, 16);
    p.drawText(line, Qt::AlignCenter, QFontMetrics(small).elidedText(info, Qt::ElideRight, int(line.width())));
  }
  // A count of 0 draws no badge. The position is taken from the unturned body, so the badge keeps
  // its corner whatever the rotation.
  if (count_ > 0) {
    const QRectF dot(body.right() - 10, body.top() - 6, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(badge_);
    p.drawEllipse(dot);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.75));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(dot, Qt::AlignCenter, QString::number(count_));
  }
}

void _TableDialogButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  event->accept();
}

// Only a touch that began here is a tap: the release of one begun before the floor plan
// showed (the tap that opened it) picks nothing.
void _TableDialogButton::mouseReleaseEvent(QMouseEvent* event) {
  // The flag is read and cleared in one step, so a release that lands outside also ends the tap.
  const bool began = std::exchange(pressed_, false);
  if (began && rect().contains(event->position().toPoint())) emit tapped();
}

// ---- the dialog ----

namespace {

// A wall: a plain block that takes no taps.
class WallBlock : public QWidget {
 public:
  WallBlock(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    // Mouse events pass to whatever lies beneath, so a wall that overlaps a table does not block
    // its taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), color_);
  }

 private:
  QColor color_;
};

// The room's walls: the nodes its "walls" list names, whatever their kind.
std::vector<floor_plan::_NodeRef> wallsOf(const Json& nodes, const std::string& roomId) {
  std::vector<floor_plan::_NodeRef> out;
  // Indexing a const Json needs an existing key, so each level is tested before it is read. An
  // unknown room simply has no walls.
  if (!nodes.is_object() || !nodes.contains(roomId) || !nodes[roomId].is_object()) return out;
  const Json walls = nodes[roomId].value("walls", Json());
  if (!walls.is_array()) return out;
  for (const Json& w : walls) {
    // An id may be written as a number: dump() turns 12 into the text "12", which matches the
    // node's key. Text is read directly, because dump() would wrap it in quotes.
    const std::string id = w.is_string() ? w.get<std::string>() : w.dump();
    // An id that names no node is skipped, so a stale entry in the list costs only that wall.
    if (nodes.contains(id) && nodes[id].is_object()) out.push_back(floor_plan::_NodeRef::fromMap(id, nodes[id]));
  }
  return out;
}

}  // namespace

// Places the blocks again whenever the drawing area changes size.
class TableAreaWatcher : public QObject {
 public:
  // The dialog is also the watcher's parent, so the two are destroyed together and the pointer
  // stays valid while the filter runs.
  explicit TableAreaWatcher(_TableSelectionDialogContent* dialog) : QObject(dialog), dialog_(dialog) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) dialog_->placeBlocks();
    // The event is only observed; returning true would keep it from the area itself.
    return false;
  }

 private:
  _TableSelectionDialogContent* dialog_;
};

// Builds the widgets that stay for the dialog's whole life; whatever depends on the room is left
// to redraw(). That call comes last because it uses the title, the back button, the chips, the
// area and the empty label. House data that is not an object becomes an empty plan.
_TableSelectionDialogContent::_TableSelectionDialogContent(QWidget* host, Json houseData,
                                                           std::vector<Json> orders,
                                                           std::string currentTableId, std::string currentRoomId,
                                                           const ThemeData& theme, QDateTime now)
    : OrderDialogFrame(host, 660),
      plan_(houseData.is_object() ? std::move(houseData) : Json::object()),
      orders_(std::move(orders)),
      currentTable_(std::move(currentTableId)),
      theme_(theme),
      now_(std::move(now)) {
  setObjectName(QStringLiteral("tableSelectionDialog"));
  // An empty room id leaves selectedRoom_ unset, so the dialog opens on the list of rooms.
  if (!currentRoomId.empty()) selectedRoom_ = currentRoomId;
  auto* layout = new QVBoxLayout(card());
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(10);
  auto* head = new QHBoxLayout;
  back_ = new QToolButton(card());
  back_->setText(QStringLiteral("←"));
  back_->setToolTip(QStringLiteral("Back to rooms"));
  back_->setAccessibleName(QStringLiteral("Back to rooms"));
  ui::setRole(back_, "icon");
  connect(back_, &QToolButton::clicked, this, [this] { selectRoom(std::nullopt); });
  head->addWidget(back_);
  title_ = new QLabel(card());
  ui::setRole(title_, "title");
  head->addWidget(title_, 1);
  layout->addLayout(head);

  auto* content = new QWidget(card());
  content->setFixedSize(600, 450);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  chips_ = new QWidget(content);
  auto* chipScroll = new QScrollArea(content);
  chipScroll->setWidget(chips_);
  chipScroll->setWidgetResizable(true);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setFixedHeight(48);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setObjectName(QStringLiteral("roomChips"));
  // The layout attaches itself to chips_ and is not kept in a member. redraw() fetches it back
  // with a static_cast, so its type must stay QHBoxLayout.
  new QHBoxLayout(chips_);
  column->addWidget(chipScroll);
  area_ = new QWidget(content);
  area_->installEventFilter(new TableAreaWatcher(this));
  column->addWidget(area_, 1);
  empty_ = new QLabel(area_);
  empty_->setAlignment(Qt::AlignCenter);
  layout->addWidget(content);

  addCancelRow(layout);
  redraw();
}

QString _TableSelectionDialogContent::title() const { return title_->text(); }

// No value means going back to the list of rooms, which is what the back button passes.
void _TableSelectionDialogContent::selectRoom(std::optional<std::string> roomId) {
  selectedRoom_ = std::move(roomId);
  redraw();
}

void _TableSelectionDialogContent::_onTableTap(const std::string& tableId) {
  // The type given to finish() must be the one that _showTableSelectionDialog casts the answer to.
  finish(_TableSelectionResult{tableId, selectedRoom_.value_or(std::string())});
}

void _TableSelectionDialogContent::redraw() {
  const bool inRoom = selectedRoom_.has_value();
  back_->setVisible(inRoom);
  title_->setText(inRoom ? QStringLiteral("Select Table") : QStringLiteral("Select Room"));
  const auto rooms = plan_._getRooms();

  auto* chipLayout = static_cast<QHBoxLayout*>(chips_->layout());
  // takeAt() hands over the item but leaves its widget alive, so both are deleted. The trailing
  // stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = chipLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Chips are for switching between rooms, so a single room shows none.
  const bool showChips = inRoom && rooms.size() >= 2;
  // A scroll area's content sits in a viewport, so the scroll area is two parents up. Hiding it,
  // and not just chips_, also gives its height back to the plan.
  chips_->parentWidget()->parentWidget()->setVisible(showChips);
  if (showChips) {
    for (const auto& room : rooms) {
      auto* chip = new QPushButton(literalButtonText(QString::fromStdString(room.name)), chips_);
      chip->setCheckable(true);
      chip->setChecked(room.id == *selectedRoom_);
      ui::setRole(chip, room.id == *selectedRoom_ ? "filled" : "tonal");
      // Copied for the lambda, because the list of rooms is local and gone by the time the chip is
      // clicked.
      const std::string id = room.id;
      connect(chip, &QPushButton::clicked, this, [this, id] { selectRoom(id); });
      chipLayout->addWidget(chip);
    }
    chipLayout->addStretch();
  }

  // The old blocks are deleted and the list emptied before new ones are added, since placeBlocks()
  // goes through every entry.
  for (Placed& p : placed_) delete p.widget;
  placed_.clear();
  const ColorScheme& s = theme_.scheme;
  if (!inRoom) {
    empty_->setText(rooms.empty() ? QStringLiteral("No rooms configured") : QString());
    for (const auto& room : rooms) {
      auto* b = new _TableDialogButton(QString::fromStdString(room.name), s.secondary, s.onSecondary, 0,
                                       std::nullopt, std::nullopt, s.error, area_);
      const std::string id = room.id;
      connect(b, &_TableDialogButton::tapped, this, [this, id] { selectRoom(id); });
      placed_.push_back({b, room});
    }
  } else {
    // Reached only with a room selected, so reading the optional directly is valid here.
    const auto tables = plan_._getTablesForRoom(*selectedRoom_);
    const auto walls = wallsOf(plan_.nodes(), *selectedRoom_);
    empty_->setText(tables.empty() && walls.empty() ? QStringLiteral("No tables in this room") : QString());
    for (const auto& wall : walls) {
      // Walls are created before the tables because later siblings lie on top, which leaves the
      // tables visible where they overlap.
      placed_.push_back({new WallBlock(s.outline, area_), wall});
    }
    std::vector<const Json*> all;
    // Pointers into orders_ spare a copy of the orders; they are used only within this call, while
    // the list does not change.
    for (const Json& o : orders_) all.push_back(&o);
    const auto counts = floor_plan::_getOpenOrderCounts(all).tables;
    for (const auto& table : tables) {
      floor_plan::_TableOrderInfo info;
      // A table without open orders is missing from the counts and keeps the default-made info.
      if (auto it = counts.find(table.id); it != counts.end()) info = it->second;
      std::optional<QString> server, elapsed;
      if (info.serverName) server = QString::fromStdString(*info.serverName);
      if (auto e = floor_plan::_formatElapsed(info.createdAt, now_)) elapsed = QString::fromStdString(*e);
      // The table the order is already on gets the primary colours; it can still be tapped like
      // the others.
      const bool current = table.id == currentTable_;
      auto* b = new _TableDialogButton(QString::fromStdString(table.name), current ? s.primary : s.surfaceVariant,
                                       current ? s.onPrimary : s.onSurfaceVariant, info.orderCount, server, elapsed,
                                       s.error, area_);
      b->setObjectName(QString::fromStdString(table.id));
      b->setShape(table.radius, table.rotation, table.shape == "circle");
      const std::string id = table.id;
      connect(b, &_TableDialogButton::tapped, this, [this, id] { _onTableTap(id); });
      placed_.push_back({b, table});
    }
  }
  // Geometry is set before the blocks are shown, so they do not flash at a default place. Showing
  // them is needed because a child added to a parent that is already visible stays hidden until
  // told otherwise.
  placeBlocks();
  for (Placed& p : placed_) p.widget->show();
}

// Turns plan coordinates into pixels for rooms, walls and tables alike. It only moves existing
// widgets, so it can run on each resize without a rebuild.
void _TableSelectionDialogContent::placeBlocks() {
  const QSize size = area_->size();
  empty_->setGeometry(area_->rect());
  // The editor's geometry: the plan on the centred square of the smaller side.
  const floor_plan::PlanRect square = floor_plan::planSquare(size.width(), size.height());
  for (Placed& p : placed_) {
    const floor_plan::PlanRect box = floor_plan::planNodeBox(p.node.x, p.node.y, p.node.w, p.node.h, square);
    // Sides are rounded to the nearest pixel but kept at 1 or more: a wall 0.3 wide would round to
    // 0 and vanish.
    p.widget->setGeometry(int(std::lround(box.x)), int(std::lround(box.y)), std::max(1, int(std::lround(box.w))),
                          std::max(1, int(std::lround(box.h))));
  }
}

QCoro::Task<std::optional<_TableSelectionResult>> _showTableSelectionDialog(
    QWidget* host, std::string roomId, std::string tableId, Json houseData, std::vector<Json> orders,
    const ThemeData& theme) {
  // With no host the dialog is not opened, and the caller sees the same result as after a cancel.
  if (!host) co_return std::nullopt;
  const std::any answer = co_await OrderDialogFrame::run(
      new _TableSelectionDialogContent(host, std::move(houseData), std::move(orders), tableId, roomId, theme));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<_TableSelectionResult>(answer);
}

}  // namespace kestrio
