/*
 * Runs the narrow menu page: a top bar, the shared menu-and-edit pane, a floating cart bar and a
 * ticket sheet that slides over them all. Events from the page and the sheet go through the same
 * MenuPagePipeline as on the wide page, and the sheet closes itself first for those that need the
 * page beneath. Widgets follow the order store: each change leads to rebuild, which reads the
 * ticket again and refreshes chips, badges and button states. The free functions at the top derive
 * counts and flags from the ticket JSON alone, without touching a widget.
 */
#include "app/apps/orders/page/order_menu_page_mobile.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/page/app_bar_drag_behavior.h"
#include "app/apps/orders/page/count_badge.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using ticket_read::textOf;

QString upper(const Json& line, const char* key) {
  return QString::fromStdString(textOf(line.value(key, Json("")))).toUpper();
}

// Returns a reference either into the ticket or to one shared empty array, so callers can loop
// without checks. The ticket must outlive the loop; nothing is copied.
const Json& detailsOf(const Json* ticket) {
  static const Json none = Json::array();
  if (!ticket || !ticket->is_object()) return none;
  auto data = ticket->find("data");
  if (data == ticket->end() || !data->is_object()) return none;
  auto d = data->find("details");
  return d != data->end() && d->is_array() ? *d : none;
}

// Everything in the sheet goes through its dismiss-and-fire step.
OrderEventHandler dismissing(_TicketSheet* sheet) {
  QPointer<_TicketSheet> self(sheet);
  // The sheet may be gone by the time a button's event arrives, so it is held by QPointer and
  // tested again inside the coroutine. The event is then dropped.
  return [self](Json e) {
    if (self) runDetached([](QPointer<_TicketSheet> s, Json ev) -> QCoro::Task<> {
        if (s) co_await s->_dismissAndFire(std::move(ev));
      }(self, std::move(e)));
  };
}

}  // namespace

// Adds up the quantities for the badges. Lines with count 2, no quantity at all, a voided 5 and a
// note give 2 + 1 = 3. A null ticket gives 0.
std::int64_t _itemCount(const Json* ticket) {
  std::int64_t total = 0;
  for (const Json& line : detailsOf(ticket)) {
    if (!line.is_object()) continue;
    const QString status = upper(line, "status"), kind = upper(line, "kind");
    if (status == "VOID" || status == "TO_VOID" || kind == "SEPARATOR" || kind == "NOTE") continue;
    // "count" wins wherever the key exists, even when it is null; the line then adds 1 and "qty"
    // is not looked at.
    const Json q = line.contains("count") ? line["count"] : line.value("qty", Json());
    std::int64_t n = 1;
    if (!q.is_null()) {
      // The text form must read as a whole number: 2.5 and 2.0 add 1.
      const std::string text = q.is_number_float() ? numberText(q) : textOf(q);
      if (auto parsed = parseInt64(text); parsed && text.find_first_of(".eE") == std::string::npos) n = *parsed;
    }
    total += n;
  }
  return total;
}

// Finds the first line with the selected id and derives from it what the buttons may do. A placed
// item line is still an item line but no longer editable: Note and Void stay enabled, while Edit,
// Disc and Togo do not. Without a selection or a match the defaults come back.
SelectedLineFlags selectedLineFlags(const Json* ticket, const std::optional<std::string>& selectedId) {
  SelectedLineFlags f;
  if (!selectedId) return f;
  for (const Json& line : detailsOf(ticket)) {
    if (!line.is_object() || textOf(line.value("id", Json())) != *selectedId) continue;
    const std::string kind = textOf(line.value("kind", Json("")));
    f.itemLine = kind != "SEPARATOR" && kind != "NOTE";
    const QString status = upper(line, "status");
    f.editable = f.itemLine && status != "PLACED" && status != "VOID" && status != "TO_VOID";
    f.separator = kind == "SEPARATOR";
    // Only a JSON true counts. The flag does not depend on editable, so a placed to-go line still
    // shows Togo as switched on, though disabled.
    f.togo = f.itemLine && line.value("togo", Json(false)) == Json(true);
    break;
  }
  return f;
}

// One row per button: op, fallback text, enabled, toggled. The first four have no fallback because
// the bar gives them icons by position, so they must stay first and in this order. Each op also
// serves as the lookup key in setFlags and has to be unique.
std::vector<HorizontalControl> horizontalControls(const SelectedLineFlags& f) {
  return {{"+", "", !f.separator, false},
          {"-", "", true, false},
          {"move_up", "", true, false},
          {"move_down", "", true, false},
          {"mod", "Mod", f.itemLine, false},
          {"item_note", "Note", f.itemLine, false},
          {"item_edit", "Edit", f.editable, false},
          {"item_disc", "Disc", f.editable, false},
          {"item_void", "Void", f.itemLine, false},
          {"hold", "Hold", true, false},
          {"togo", "Togo", f.editable, f.togo},
          {"item_sep", "Sep", true, false},
          {"giftcard", "Gift", true, false},
          {"coupon", "Coupon", true, false}};
}

_HorizontalItemControls::_HorizontalItemControls(const TicketViewEnv& tickets, SelectedLineFlags flags,
                                                 std::function<void(Json)> onEvent, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = scroll_ = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(48);
  // Both scroll bars are switched off, so this drag behaviour and the fade at the edges take over
  // their part.
  _AppBarDragBehavior::install(scroll, true);
  auto* row = new QWidget;
  // The selector matches the dynamic property "toggled" that setFlags writes; the two names must
  // agree.
  row->setStyleSheet(QStringLiteral("QPushButton[toggled=\"true\"] { border: 2px solid palette(highlight);"
                                    " background: rgba(33,150,243,45); border-radius: 6px; padding: 4px 10px; }"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  const std::vector<HorizontalControl> controls = horizontalControls(flags);
  const QStringList icons = {QStringLiteral("+"), QStringLiteral("−"), QStringLiteral("↑"), QStringLiteral("↓")};
  for (size_t i = 0; i < controls.size(); ++i) {
    const HorizontalControl& c = controls[i];
    // Positions 0 to 3 take their icon; the others take the ticket label for their op and, if that
    // is empty, the fallback from the table.
    QString label = i < 4 ? icons[static_cast<int>(i)] : tickets.label(c.op);
    if (label.isEmpty()) label = QString::fromLatin1(c.fallback);
    auto* b = new QPushButton(label, row);
    b->setObjectName(QString::fromLatin1(c.op));
    b->setMinimumHeight(36);
    const std::string op = c.op;
    connect(b, &QPushButton::clicked, this, [onEvent, op] { onEvent(Json{{"op", op}}); });
    layout->addWidget(b);
    if (i == 3) layout->addSpacing(4);
    buttons_.push_back({op, b});
  }
  layout->addStretch();
  // Has to come after the loop, because it finds the buttons through buttons_. It also sets the
  // first enabled and toggled states.
  setFlags(flags);
  // The scroll area becomes the owner of the row, which was created without a parent.
  scroll->setWidget(row);
  outer->addWidget(scroll);
  fade_ = new QGraphicsOpacityEffect(scroll->viewport());
  scroll->viewport()->setGraphicsEffect(fade_);
  QScrollBar* bar = scroll->horizontalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &_HorizontalItemControls::updateFade);
  // A change of width can alter the range while the value stays put, so both signals are needed to
  // keep the fade right.
  connect(bar, &QScrollBar::rangeChanged, this, &_HorizontalItemControls::updateFade);
  updateFade();
}

// Fades an edge only where more buttons lie beyond it. At value 0 in a range of 0 to 300 the left
// edge stays solid and the right one fades; in the middle both fade.
void _HorizontalItemControls::updateFade() {
  const QScrollBar* bar = scroll_->horizontalScrollBar();
  fadeStart_ = bar->value() > bar->minimum();
  fadeEnd_ = bar->value() < bar->maximum();
  // Over the first 2 % and the last 8 % of the width.
  QLinearGradient mask(0, 0, 1, 0);
  // In this mode coordinates from 0 to 1 stand for the full width, so the stops hold for any size.
  // The mask uses only alpha: black is fully visible, transparent is hidden.
  mask.setCoordinateMode(QGradient::ObjectBoundingMode);
  mask.setColorAt(0, fadeStart_ ? Qt::transparent : Qt::black);
  mask.setColorAt(0.02, Qt::black);
  mask.setColorAt(0.92, Qt::black);
  mask.setColorAt(1, fadeEnd_ ? Qt::transparent : Qt::black);
  fade_->setOpacityMask(mask);
  // When everything fits, the range is empty and both flags are false, so the effect is switched
  // off and the row is drawn directly.
  fade_->setEnabled(fadeStart_ || fadeEnd_);
}

// Updates the existing buttons in place instead of building the bar again, which keeps its scroll
// position while the selection moves.
void _HorizontalItemControls::setFlags(const SelectedLineFlags& flags) {
  for (const HorizontalControl& c : horizontalControls(flags)) {
    QPushButton* b = button(c.op);
    if (!b) continue;
    b->setEnabled(c.enabled);
    if (b->property("toggled").toBool() == c.toggled) continue;
    b->setProperty("toggled", c.toggled);
    // Qt does not re-evaluate property selectors in a style sheet when the property changes;
    // unpolish and polish make it do so. The check above spares buttons whose state is the same.
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
}

QPushButton* _HorizontalItemControls::button(const std::string& op) const {
  for (const auto& [k, b] : buttons_)
    if (k == op) return b;
  return nullptr;
}

// An overlay that covers the whole host and holds a card at the bottom. It shows itself at the end
// of construction and is deleted by closing, so no one else has to destroy it.
_TicketSheet::_TicketSheet(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback onEvent, QWidget* host)
    : QWidget(host), env_(std::move(env)), orderId_(std::move(orderId)), idx_(idx), onEvent_(std::move(onEvent)) {
  setAttribute(Qt::WA_DeleteOnClose);
  card_ = new QWidget(this);
  auto* col = new QVBoxLayout(card_);
  col->setContentsMargins(8, 4, 8, 8);
  handle_ = new QWidget(card_);
  handle_->setFixedHeight(20);
  handle_->setCursor(Qt::SizeVerCursor);
  handle_->installEventFilter(this);
  auto* grip = new QFrame(handle_);
  grip->setFixedSize(44, 5);
  grip->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 160); border-radius: 2px;"));
  auto* gripRow = new QHBoxLayout(handle_);
  // The margins centre the grip in the handle: 8 above, 5 for the grip and 7 below fill its fixed
  // height of 20.
  gripRow->setContentsMargins(0, 8, 0, 7);
  gripRow->addWidget(grip, 0, Qt::AlignHCenter);
  col->addWidget(handle_);
  const OrderEventHandler send = dismissing(this);
  const TicketViewEnv tickets = env_.tickets();
  col->addWidget(new TicketPane(tickets, orderId_, idx_, send, card_), 1);
  // An empty holder that fixes the place of the item controls between the ticket and the ticket
  // controls; rebuild fills it on its first run.
  controlsHost_ = new QWidget(card_);
  auto* hostLayout = new QVBoxLayout(controlsHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  col->addWidget(controlsHost_);
  col->addWidget(new TicketControls(tickets, orderId_, send, card_));
  if (env_.orders) connect(env_.orders, &OrderSession::ordersChanged, this, &_TicketSheet::rebuild);
  // The sheet is in no layout of the host, so it watches the host's resize events to keep covering
  // it.
  host->installEventFilter(this);
  rebuild();
  place();
  show();
  raise();
}

// The first run creates the button bar; later runs only pass it new flags. Without an order
// session the flags are those of no selection.
void _TicketSheet::rebuild() {
  const std::optional<Json> ticket = env_.orders ? env_.orders->snapshot(orderId_, idx_) : std::nullopt;
  const SelectedLineFlags flags =
      selectedLineFlags(ticket ? &*ticket : nullptr, env_.orders ? env_.orders->selectedDetailId(orderId_, idx_)
                                                                 : std::nullopt);
  if (controls_) {
    controls_->setFlags(flags);
    return;
  }
  controls_ = new _HorizontalItemControls(env_.tickets(), flags, dismissing(this), controlsHost_);
  controlsHost_->layout()->addWidget(controls_);
}

// Some actions continue on the page below, so the sheet closes before they are sent: "mod" closes
// it and can then open the editor, while "+" or "move_up" leave it open for further taps.
QCoro::Task<Json> _TicketSheet::_dismissAndFire(Json event) {
  const std::string op = event.is_object() && event.value("op", Json("")).is_string() ? event.value("op", std::string())
                                                                                      : std::string();
  // Closing leads to the deletion of this sheet, so the callback is copied into the coroutine
  // frame and no member is used after that point.
  OrderEventCallback cb = onEvent_;
  static const char* closing[] = {"mod", "item_edit", "item_note", "item_disc", "pay", "split"};
  for (const char* c : closing)
    if (op == c) {
      close();
      break;
    }
  co_return co_await cb(std::move(event));
}

void _TicketSheet::dragTo(double fraction) {
  fraction_ = std::clamp(fraction, kMin, kMax);
  place();
}

void _TicketSheet::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  // The sheet takes the whole host while the card takes its share from the bottom. With a height
  // of 800 and a fraction of 0.5, the card is 400 high and starts at y 400.
  setGeometry(host->rect());
  const int h = static_cast<int>(host->height() * fraction_);
  card_->setGeometry(0, host->height() - h, host->width(), h);
}

bool _TicketSheet::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed, not consumed. Qt sends it after the size has changed, so place()
  // already reads the new rectangle.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  if (watched == handle_) {
    // Null for the handle's other events, which the branches below never read.
    auto* m = dynamic_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
      // Global coordinates are used because the handle moves along with the card during the drag,
      // which would distort local ones.
      dragStartY_ = static_cast<int>(m->globalPosition().y());
      dragStartFraction_ = fraction_;
      return true;
    }
    if (event->type() == QEvent::MouseMove && parentWidget()) {
      const double dy = m->globalPosition().y() - dragStartY_;
      // Worked out from the start of the drag, so rounding does not add up. In a host 800 high, a
      // pull of 80 upwards from 0.5 gives 0.5 + 80/800 = 0.6, which dragTo then clamps. The max
      // guards against a height of 0.
      dragTo(dragStartFraction_ - dy / std::max(1, parentWidget()->height()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void _TicketSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 110));
  // The dimming covers the full area, so the part under the card is painted over with the window
  // colour before the card's children are drawn.
  p.fillRect(card_->geometry(), window()->palette().color(QPalette::Window));
}

void _TicketSheet::mousePressEvent(QMouseEvent* e) {
  // Presses that the card's children ignore also arrive here; the position test keeps them from
  // closing the sheet.
  if (!card_->geometry().contains(e->pos())) close();
}

OrderMenuPageMobile::OrderMenuPageMobile(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback host,
                                         QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      idx_(idx),
      quickCount_(std::make_unique<QuickCountValue>()) {
  QPointer<OrderMenuPageMobile> self(this);
  pipeline_ = std::make_unique<MenuPagePipeline>(
      env_, orderId_, std::move(host),
      MenuPagePipeline::Hooks{[this] { return idx_; }, [self] { return self && self->isVisible(); },
                              [self]() -> OrderMenuAndEditPane* { return self ? self->pane_ : nullptr; }});
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(52);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  auto* back = new QToolButton(bar);
  back->setText(QStringLiteral("←"));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] {
    firedInto(QPointer<OrderMenuPageMobile>(this))(Json{{"op", "menu_back"}});
  });
  row->addWidget(back);
  kindChip_ = new QPushButton(bar);
  kindChip_->setObjectName(QStringLiteral("kind-chip"));
  kindChip_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 14px;"
                                          " padding: 4px 12px; }"));
  connect(kindChip_, &QPushButton::clicked, this, [this] { _showKindPicker(); });
  row->addWidget(kindChip_);
  row->addStretch();
  splitBox_ = new QWidget(bar);
  splitLayout_ = new QHBoxLayout(splitBox_);
  splitLayout_->setContentsMargins(0, 0, 0, 0);
  splitLayout_->setSpacing(4);
  row->addWidget(splitBox_);
  ticketButton_ = new QPushButton(QStringLiteral("🧾"), bar);
  ticketButton_->setFlat(true);
  ticketButton_->setFixedSize(40, 40);
  connect(ticketButton_, &QPushButton::clicked, this, [this] { _showTicketSheet(); });
  ticketBadge_ = new QLabel(ticketButton_);
  ticketBadge_->setAlignment(Qt::AlignCenter);
  ticketBadge_->setStyleSheet(QStringLiteral("background: #e53935; color: white; border-radius: 8px; font-size: 10px;"));
  // The badge fills the upper right corner of the 40 by 40 button: 24 + 16 = 40.
  ticketBadge_->setGeometry(24, 0, 16, 16);
  row->addWidget(ticketButton_);
  col->addWidget(bar);

  pane_ = new OrderMenuAndEditPane(env_, orderId_, idx_, pipelineOf(self), nullptr, false, this);
  col->addWidget(pane_, 1);

  // The cart bar is a child of the page but in none of its layouts, so it floats over the pane;
  // rebuild sets its geometry.
  cartBar_ = new QPushButton(this);
  cartBar_->setObjectName(QStringLiteral("view-cart"));
  cartBar_->setStyleSheet(QStringLiteral("QPushButton#view-cart { background: palette(highlight); border-radius: 12px; }"));
  auto* cartRow = new QHBoxLayout(cartBar_);
  cartRow->setContentsMargins(16, 6, 16, 6);
  cartBadge_ = new _AnimatedBadge(0, QColor(255, 255, 255, 64), palette().color(QPalette::HighlightedText), cartBar_);
  cartRow->addWidget(cartBadge_);
  const QString viewCart = env_.tickets().l10n().text(QStringLiteral("view_cart"));
  cartText_ = new QLabel(viewCart.isEmpty() ? QStringLiteral("View Cart") : viewCart, cartBar_);
  cartText_->setStyleSheet(QStringLiteral("color: palette(highlighted-text); font-weight: bold;"));
  cartRow->addWidget(cartText_, 1);
  auto* cartIcon = new QLabel(QStringLiteral("🛒"), cartBar_);
  cartRow->addWidget(cartIcon);
  connect(static_cast<QPushButton*>(cartBar_), &QPushButton::clicked, this, [this] { _showTicketSheet(); });
  if (env_.orders) connect(env_.orders, &OrderSession::ordersChanged, this, &OrderMenuPageMobile::rebuild);
  env_.tickets().onChange(this, [this] { rebuild(); }, false, false, true);
  rebuild();
}

OrderMenuPageMobile::~OrderMenuPageMobile() = default;

QCoro::Task<Json> OrderMenuPageMobile::_handleUiEvent(Json event) { return pipeline_->handle(std::move(event)); }

std::int64_t OrderMenuPageMobile::itemCount() const {
  const std::optional<Json> t = env_.orders ? env_.orders->snapshot(orderId_, idx_) : std::nullopt;
  // A ticket the store does not hold counts 0.
  if (!t || !env_.orders->getById(orderId_)) return 0;
  return _itemCount(&*t);
}

void OrderMenuPageMobile::setTicketIndex(int idx) {
  idx_ = idx;
  rebuild();
}

// Brings all widgets in line with the order, the shown index and the settings. It runs on store
// changes, setting changes, resizes and ticket switches. An order that is not found leaves the
// kind empty, hides the split chips and the cart bar and counts 0.
void OrderMenuPageMobile::rebuild() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const std::string kind = order ? textOf(order->value("kind", Json(""))) : "";
  const QString label = kind.empty() ? QString() : env_.tickets().label(kind);
  kindChip_->setText(label + QStringLiteral("  ▾"));
  // A tap on a chip ends up here through setTicketIndex, so deleting the chip at once would
  // destroy the sender of the running signal. The plus button is in the list too and goes the same
  // way.
  for (QPushButton* c : splitChips_) c->deleteLater();
  splitChips_.clear();
  const int splits = order && order->contains("splits") && (*order)["splits"].is_array()
                         ? static_cast<int>((*order)["splits"].size())
                         : 0;
  splitBox_->setVisible(splits > 0);
  if (splits > 0) {
    auto addChip = [this](const QString& text, int index) {
      auto* b = new QPushButton(text, splitBox_);
      b->setFixedHeight(30);
      const bool on = index == idx_;
      b->setStyleSheet(on ? QStringLiteral("QPushButton { background: palette(highlight); color: "
                                           "palette(highlighted-text); border-radius: 12px; padding: 2px 10px; }")
                          : QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 12px;"
                                           " padding: 2px 10px; }"));
      connect(b, &QPushButton::clicked, this, [this, index] { setTicketIndex(index); });
      splitLayout_->addWidget(b);
      splitChips_.push_back(b);
    };
    addChip(QStringLiteral("M"), -1);
    // Labels start at 1 and indexes at 0. An order with two splits shows M, 1, 2 and +, where M
    // selects -1 and "2" selects 1.
    for (int i = 0; i < splits; ++i) addChip(QString::number(i + 1), i);
    auto* plus = new QPushButton(QStringLiteral("+"), splitBox_);
    plus->setFixedSize(30, 30);
    connect(plus, &QPushButton::clicked, this, [this] { runDetached(_addOneSplit()); });
    splitLayout_->addWidget(plus);
    splitChips_.push_back(plus);
  }
  const std::int64_t count = itemCount();
  ticketBadge_->setVisible(count > 0);
  ticketBadge_->setText(QString::number(count));
  cartBar_->setVisible(count > 0);
  // Skipped at 0, where the bar is hidden anyway; the badge then keeps its last number until the
  // count rises again.
  if (count > 0) cartBadge_->setInputs(count, QColor(255, 255, 255, 64), palette().color(QPalette::HighlightedText),
                                       cartBadge_->font());
  const bool quick = env_.flag("workflow", "quick_count");
  pane_->setInputs(idx_, quick ? quickCount_.get() : nullptr, env_.flag("workflow", "quick_count_reset"));
  const int w = width(), h = height();
  // On a page of 400 by 800 the bar is 368 wide and spans y 696 to 748, which leaves 52 free below
  // it. The max keeps the width from going negative on a very narrow page.
  cartBar_->setGeometry(16, h - 52 - 52, std::max(0, w - 32), 52);
  cartBar_->raise();
  if (sheet_) sheet_->raise();  // the open sheet stays above the page, cart bar included
}

void OrderMenuPageMobile::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  rebuild();
}

void OrderMenuPageMobile::_showTicketSheet() {
  // While a sheet is open, another tap on the ticket button or cart bar must not stack a second
  // one on top.
  if (sheet_) return;
  sheet_ = new _TicketSheet(env_, orderId_, idx_, pipelineOf(QPointer<OrderMenuPageMobile>(this)), this);
}

void OrderMenuPageMobile::_showKindPicker() {
  QMenu menu(this);
  for (const char* k : {"dinein", "togo", "pickup", "delivery"}) {
    QPixmap swatch(6, 18);
    swatch.fill(QColor::fromRgba(orderKindColor(k)));
    QAction* a = menu.addAction(QIcon(swatch), env_.tickets().label(k));
    // The menu shows the translated label, while the untranslated kind is kept as data and is what
    // gets written to the order.
    a->setData(QString::fromLatin1(k));
  }
  // exec blocks until the menu closes and returns null when it is dismissed without a choice, in
  // which case the order stays as it is.
  if (QAction* picked = menu.exec(kindChip_->mapToGlobal(QPoint(0, kindChip_->height()))))
    runDetached(_changeOrderKind(picked->data().toString().toStdString()));
}

QCoro::Task<> OrderMenuPageMobile::_changeOrderKind(std::string kind) {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function of the same name.
  co_await kestrio::_changeOrderKind(env_.orders, orderId_, std::move(kind));
}

QCoro::Task<> OrderMenuPageMobile::_addOneSplit() {
  QPointer<OrderMenuPageMobile> self(this);
  const int last = co_await kestrio::_addOneSplit(*pipeline_, env_.orders, orderId_);
  // The page may have been destroyed during the await, so the pointer taken beforehand is tested
  // before the new split is shown.
  if (self) setTicketIndex(last);
}

}  // namespace kestrio
