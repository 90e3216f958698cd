/*
 * Lays out a scrolling column of hand-painted buttons for one order and turns taps into op events.
 * rebuild() derives the specs from the order and its selected line, then does the least work that
 * shows them: nothing, an update in place, or a new set of controls. It runs once at construction
 * and again on each signal from the order session or the look. A tap goes from the control's
 * callback to send(), or to openMoreMenu() for the more button, whose entries end in send() as
 * well.
 */
#include "app/apps/orders/ticket/ticket_vertical_control.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// One control of the column, drawn by its shape.
class _VerticalControl : public QWidget {
 public:
  // The size comes from the shape and the height is set nowhere else, so a control cannot later
  // take on another shape.
  _VerticalControl(VerticalControlSpec spec, QString caption, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), spec_(std::move(spec)), caption_(std::move(caption)), onTap_(std::move(onTap)) {
    using Shape = VerticalControlSpec::Shape;
    switch (spec_.shape) {
      case Shape::triangleUp:
      case Shape::triangleDown:
      case Shape::circle:
        setFixedSize(44, 44);
        break;
      case Shape::important:
        setFixedSize(VerticalTicketControls::kTextWidth, 40);
        break;
      case Shape::text:
      case Shape::more:
        setFixedSize(VerticalTicketControls::kTextWidth, 34);
        break;
    }
    setEnabled(spec_.enabled);
  }
  const VerticalControlSpec& spec() const { return spec_; }
  // The same control in the same place with a new state or caption.
  void setContent(VerticalControlSpec spec, QString caption) {
    // Does not resize or replace the tap callback, so the new spec must keep the old op and shape;
    // rebuild() checks both before it calls this.
    if (spec == spec_ && caption == caption_) return;
    spec_ = std::move(spec);
    caption_ = std::move(caption);
    setEnabled(spec_.enabled);
    // paintEvent reads spec_ and caption_, and setEnabled() repaints only when the enabled state
    // flips, so a new caption or toggle needs its own repaint.
    update();
  }
  // Text controls and the more button take the column's width when it is narrower.
  void fitTo(int columnWidth) {
    using Shape = VerticalControlSpec::Shape;
    if (spec_.shape == Shape::important || spec_.shape == Shape::text || spec_.shape == Shape::more)
      setFixedWidth(std::clamp(columnWidth, 1, VerticalTicketControls::kTextWidth));
  }

 protected:
  // The tap counts on release and only over the control, so sliding off before letting go cancels
  // it. Nothing here touches the control after onTap_, which may lead to a rebuild that replaces
  // it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (isEnabled() && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    using Shape = VerticalControlSpec::Shape;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Palette& pal = ui::paletteOf(this);
    const bool on = isEnabled();
    // The bottom gives up two pixels so the shadow, drawn 1.5 lower, stays inside the widget: at
    // height 34 the plate ends at 32 and its shadow at 33.5.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2);
    const auto shadow = [&](const QColor& tint, qreal radius) {
      p.setPen(Qt::NoPen);
      p.setBrush(ui::withAlpha(tint, 0.18));
      p.drawRoundedRect(r.translated(0, 1.5), radius, radius);
    };
    switch (spec_.shape) {
      case Shape::triangleUp:
      case Shape::triangleDown: {
        if (on) shadow(pal.primary, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surface);
        p.drawRoundedRect(r, 8, 8);
        const QColor c = on ? pal.primary : ui::withAlpha(pal.onSurface, 0.3);
        // A 16 by 12 box centred on the plate.
        const QRectF tri(r.center().x() - 8, r.center().y() - 6, 16, 12);
        _TrianglePainter{c, spec_.shape == Shape::triangleUp}.paint(p, tri);
        return;
      }
      case Shape::circle: {
        const QRectF c = r.adjusted(1, 1, -1, -1);
        if (on) {
          p.setPen(Qt::NoPen);
          p.setBrush(ui::withAlpha(pal.primary, 0.15));
          p.drawEllipse(c.translated(0, 1.5));
        }
        p.setPen(QPen(on ? ui::withAlpha(pal.primary, 0.3) : pal.outlineVariant, 1.5));
        p.setBrush(pal.surface);
        p.drawEllipse(c);
        p.setPen(QPen(on ? pal.primary : ui::withAlpha(pal.onSurface, 0.3), 2.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF m = c.center();
        p.drawLine(QPointF(m.x() - 7, m.y()), QPointF(m.x() + 7, m.y()));
        // The horizontal stroke is the minus sign; the "add" icon gets the vertical one too and
        // becomes a plus. Any other icon shows as a minus.
        if (spec_.icon == "add") p.drawLine(QPointF(m.x(), m.y() - 7), QPointF(m.x(), m.y() + 7));
        return;
      }
      case Shape::more: {
        // Drawn the same whether enabled or not, unlike the other shapes.
        shadow(pal.onSurface, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surface);
        p.drawRoundedRect(r, 6, 6);
        p.setBrush(pal.onSurface);
        for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(r.center().x() + i * 6, r.center().y()), 2, 2);
        return;
      }
      case Shape::important:
      case Shape::text: {
        const bool important = spec_.shape == Shape::important;
        const qreal radius = important ? 8 : 6;
        // Three looks: toggled and enabled gets a tinted plate with an outline, enabled alone a
        // raised plate, and disabled no plate, only the dimmed caption. The 0.75 inset is half the
        // 1.5 pen, which keeps the stroke within r.
        if (spec_.toggled && on) {
          p.setPen(QPen(pal.primary, 1.5));
          p.setBrush(ui::withAlpha(pal.primaryContainer, 0.6));
          p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        } else if (on) {
          shadow(pal.onSurface, radius);
          p.setPen(Qt::NoPen);
          p.setBrush(pal.surface);
          p.drawRoundedRect(r, radius, radius);
        }
        // Disabled is tested first, so a toggled control that is disabled still shows dimmed text.
        QColor text = !on             ? ui::withAlpha(pal.onSurface, 0.35)
                      : spec_.toggled ? pal.primary
                      : important     ? ui::withAlpha(pal.primary, 0.9)
                                      : pal.onSurface;
        p.setPen(text);
        const QFont base = withPointSize(font(), important ? 12 : 11, important ? QFont::DemiBold : QFont::Medium);
        const QRect inner = rect().adjusted(3, 0, -3, 0);
        // A long caption shrinks to fit the narrow column rather than being cut. The fit
        // is kept: measuring at each size costs more than the rest of the paint.
        if (fittedFor_ != caption_ || fittedWidth_ != inner.width() || fittedBase_ != base) {
          QFont f = base;
          // Goes down half a point at a time until the caption fits or the size reaches 7. In a
          // control 62 wide, inner is 56 and the caption has to measure 52 or less.
          while (QFontMetrics(f).horizontalAdvance(caption_) > inner.width() - 4 && f.pointSizeF() > 7)
            if (f.pointSizeF() > 1) f.setPointSizeF(f.pointSizeF() - 0.5);
          fitted_ = f;
          fittedFor_ = caption_;
          fittedWidth_ = inner.width();
          fittedBase_ = base;
        }
        p.setFont(fitted_);
        // The ellipsis is the last resort, for a caption still too wide at the smallest size.
        p.drawText(inner, Qt::AlignCenter, p.fontMetrics().elidedText(caption_, Qt::ElideRight, inner.width()));
        return;
      }
    }
  }

 private:
  VerticalControlSpec spec_;
  QString caption_;
  std::function<void()> onTap_;
  QFont fitted_, fittedBase_;  // the caption's font fitted to the width, for that caption and base
  QString fittedFor_;
  int fittedWidth_ = -1;
};

VerticalTicketControls::VerticalTicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                                               QWidget* parent)
    : QWidget(parent), env_(env), orderId_(std::move(orderId)), onEvent_(std::move(onEvent)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = scroll_ = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar would take most of the narrow column: it scrolls by drag and wheel.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget(scroll);
  inner->setAutoFillBackground(false);
  column_ = new QVBoxLayout(inner);
  column_->setContentsMargins(0, 8, 0, 8);
  column_->setSpacing(6);
  column_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  // 78 in all: the 62 of a text control, centred, with 8 on either side.
  setFixedWidth(kTextWidth + 16);
  // Follows the orders, which decide the controls and their states, and the look, which decides
  // the caption language. The menu and workflow documents are not read here, so their changes are
  // left out.
  env_.onChange(
      this, [this] { rebuild(); }, true, false, false, true);
  rebuild();
}

// Compares the new specs and captions with the ones on show, so specs_, captions_ and controls_
// must stay index for index in step. Without a session both the order and the selection are empty,
// and the specs are worked out from that.
void VerticalTicketControls::rebuild() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const auto selected = env_.orders ? env_.orders->selectedDetailId(orderId_, -1) : std::nullopt;
  std::vector<VerticalControlSpec> specs = verticalControls(verticalSelectionOf(order, selected));
  QStringList captions;
  for (const auto& spec : specs)
    captions << (spec.shape == VerticalControlSpec::Shape::more ? QString() : env_.label(spec.op));
  // Most edits leave the column as it was: rebuilding it then would only cost a relayout
  // and a repaint on every tap.
  if (!controls_.empty() && specs == specs_ && captions == captions_) return;
  // The same controls in the same places (a state changed): update them in place.
  bool samePlaces = !controls_.empty() && specs.size() == specs_.size();
  // The group counts as part of the place because the gaps between groups are laid only when the
  // column is built anew.
  for (std::size_t i = 0; samePlaces && i < specs.size(); ++i)
    samePlaces = specs[i].op == specs_[i].op && specs[i].shape == specs_[i].shape && specs[i].group == specs_[i].group;
  // The callbacks made earlier stay valid, since each holds an op that has not changed.
  if (samePlaces) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      controls_[i]->setToolTip(env_.label(specs[i].tooltipKey));
      controls_[i]->setContent(specs[i], captions[int(i)]);
    }
    specs_ = std::move(specs);
    captions_ = captions;
    return;
  }
  specs_ = std::move(specs);
  captions_ = captions;

  // deleteLater() because a rebuild may start from a tap, while the control is still inside its
  // own mouse event. They are hidden at once so the old ones do not show among the new until they
  // are deleted. The layout items deleted below do not own the widgets.
  for (auto* c : controls_) {
    c->hide();
    c->deleteLater();
  }
  controls_.clear();
  while (column_->count() > 0) delete column_->takeAt(0);

  int group = 0;
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    const VerticalControlSpec& spec = specs_[i];
    // Groups 0, 0, 1 put one extra gap before the third control. Counting starts at 0, so a
    // leading group 0 gets none.
    if (spec.group != group) {
      column_->addSpacing(6);  // 12 between groups with the layout's own 6
      group = spec.group;
    }
    const bool more = spec.shape == VerticalControlSpec::Shape::more;
    const QString& caption = captions_[int(i)];
    auto* control = new _VerticalControl(spec, caption,
                                         more ? std::function<void()>([this] { openMoreMenu(); })
                                              : std::function<void()>([this, op = spec.op] { send(op); }),
                                         column_->parentWidget());
    control->setToolTip(env_.label(spec.tooltipKey));
    // Clamped to 1 through 62: a column of 78 gives 62, one of 40 would give 40.
    control->fitTo(width());
    column_->addWidget(control, 0, Qt::AlignHCenter);
    controls_.push_back(control);
  }
}

void VerticalTicketControls::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  for (auto* c : controls_) c->fitTo(width());
}

// The pointer holds only until a rebuild replaces the controls, so look it up again rather than
// keep it.
QWidget* VerticalTicketControls::control(const std::string& op) const {
  for (auto* c : controls_)
    if (c->spec().op == op) return c;
  return nullptr;
}

void VerticalTicketControls::send(const std::string& op) {
  // Without a handler the op is dropped.
  if (onEvent_) onEvent_(Json{{"op", op}});
}

// popup() does not wait for a choice, so the menu is returned while still open, and it deletes
// itself on closing. Callers must not keep the pointer past that.
QMenu* VerticalTicketControls::openMoreMenu() {
  QWidget* button = control("");
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px; }"));
  for (const auto& key : moreMenuKeys()) {
    // An empty key stands for a separator between entries.
    if (key.empty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(env_.label(key));
    // The key is captured by value because the action fires long after this loop has ended.
    connect(action, &QAction::triggered, this, [this, key] { send(key); });
  }
  // Opens at the button's right edge, starting 240 above its top. With no more button it opens at
  // the column's top right corner.
  const QPoint at = button ? button->mapToGlobal(QPoint(button->width(), -240)) : mapToGlobal(QPoint(width(), 0));
  menu->popup(at);
  return menu;
}

}  // namespace kestrio
