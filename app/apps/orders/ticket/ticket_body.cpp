/*
 * Draws one ticket's lines and turns touches on them into tap maps for the owner or a sub-price
 * write. `refresh` is the centre: it reads the order session, menu and language, builds the
 * content through the line cache, then passes it to the model, banners and stamp. The list view
 * sorts taps from drags and calls `tapAt`, which asks the delegate what lies under the point. The
 * fade ids and the selected modifier id kept by `refresh` are read later by the drawing and tap
 * code, so its steps must keep their order.
 */
#include "app/apps/orders/ticket/ticket_body.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

#include "app/apps/orders/ticket/ticket_line_delegate.h"
#include "app/apps/orders/ticket/ticket_line_model.h"
#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/state/orders/order_session.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/utils/log.h"
#include "app/utils/map_path.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// `try_emplace` leaves a known id untouched, and the counter moves only for a new one, so keys
// stay stable and are not reused: "a" gives 1, "b" gives 2, and "a" again gives 1.
int TicketLineKeys::keyFor(const std::string& lineId) {
  auto [it, fresh] = keys_.try_emplace(lineId, next_);
  if (fresh) ++next_;
  return it->second;
}

// Looks up without creating, so asking about a line that was never drawn does not use up a key.
std::optional<int> TicketLineKeys::key(const std::string& lineId) const {
  auto it = keys_.find(lineId);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

// The list: taps are told apart from drags and go to the body.
class _TicketListView : public QListView {
 public:
  _TicketListView(TicketBody* body, QWidget* parent) : QListView(parent), body_(body) {}
  // Qt's call is protected, so this opens it to the body, which needs row positions before the
  // event loop would do the layout.
  void layoutNow() { executeDelayedItemsLayout(); }

 protected:
  // None of these handlers calls the base class, so the view's own press and selection handling
  // does not run; the press is only remembered until the release.
  void mousePressEvent(QMouseEvent* e) override {
    pressAt_ = e->position().toPoint();
    pressed_ = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Once the pointer has gone too far the press is dropped for good, and moving back does not
    // restore the tap. The distance is the sum of both axes: 6 across and 6 down is 12 and still a
    // tap, 7 and 6 is 13 and a drag.
    if (pressed_ && (e->position().toPoint() - pressAt_).manhattanLength() > 12) pressed_ = false;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!pressed_) return;
    pressed_ = false;
    // Measured again because the release can land at a point that no move event reported.
    if ((e->position().toPoint() - pressAt_).manhattanLength() <= 12) body_->tapAt(e->position().toPoint());
  }
  // Qt sends this event in place of the second press. Treating it as a press lets the second
  // release reach `tapAt`, which decides whether it is a double tap.
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

 private:
  TicketBody* body_;
  QPoint pressAt_;
  bool pressed_ = false;
};

// An icon, a text and an accent colour.
class _InfoBanner : public QWidget {
 public:
  // The accent is a function of the palette and is called on each paint, so the banner follows a
  // change of theme without being rebuilt.
  _InfoBanner(QString icon, QString text, std::function<QColor(const ui::Palette&)> accent, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), text_(std::move(text)), accent_(std::move(accent)) {
    setFixedHeight(34);
  }
  void setText(const QString& text) {
    text_ = text;
    update();
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Palette& pal = ui::paletteOf(this);
    const QColor accent = accent_(pal);
    const QRectF r = QRectF(rect()).adjusted(4, 3, -4, -3);
    p.setPen(QPen(ui::withAlpha(accent, 0.6), 1));
    p.setBrush(ui::withAlpha(accent, 0.12));
    p.drawRoundedRect(r, 8, 8);
    p.setPen(accent);
    p.setFont(withPointSize(font(), 10, QFont::DemiBold));
    p.drawText(r.adjusted(10, 0, 0, 0).toRect(), Qt::AlignLeft | Qt::AlignVCenter, icon_);
    p.setPen(pal.onSurface);
    // The text begins 34 px into the frame to leave room for the icon, and is cut with an ellipsis
    // at the width that is left.
    const QRect textRect = r.adjusted(34, 0, -8, 0).toRect();
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(text_, Qt::ElideRight, textRect.width()));
  }

 private:
  QString icon_;
  QString text_;
  std::function<QColor(const ui::Palette&)> accent_;
};

// Uses a fixed amber, whatever the palette.
class _HoldBanner : public _InfoBanner {
 public:
  explicit _HoldBanner(QWidget* parent)
      : _InfoBanner(QStringLiteral("\u23F2"), QStringLiteral("On hold until "),
                    [](const ui::Palette&) { return QColor(0xFF, 0xB7, 0x4D); }, parent) {}
  // `until`: the catalogue's "On hold until {}".
  void setHoldText(QString until, const std::optional<std::string>& hold) {
    // `until` is taken by value because `replace` edits the string in place. With a hold of
    // "18:30", "On hold until {}" becomes "On hold until 18:30"; without one the placeholder is
    // simply removed.
    setText(until.replace(QStringLiteral("{}"), hold ? QString::fromStdString(*hold) : QString()));
  }
};

// "VOID" or "PAID" over the whole body; taps pass through it.
class _TicketStamp : public QWidget {
 public:
  explicit _TicketStamp(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setWord(const QString& word) {
    word_ = word;
    // An empty word hides the stamp, so callers need no separate show or hide.
    setVisible(!word.isEmpty());
    update();
  }
  const QString& word() const { return word_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (word_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = withPointSize(font(), 32, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(f);
    QColor c = word_ == QLatin1String("VOID") ? QColor(0xE5, 0x39, 0x35) : QColor(0x43, 0xA0, 0x47);
    c.setAlphaF(0.25f);
    p.setPen(c);
    // The origin moves to the centre first, so the turn of -0.3 radians (about 17 degrees, rising
    // to the right) is around the middle, and the text box is laid out symmetrically about that
    // point.
    p.translate(rect().center());
    p.rotate(-0.3 * 180.0 / M_PI);
    const QRect box(-width(), -40, 2 * width(), 80);
    p.drawText(box, Qt::AlignCenter, word_);
  }

 private:
  QString word_;
};

namespace {
// Gives the first selected line's id, or an empty string when none is selected, so `refresh` can
// compare two selections directly.
std::string selectedIdOf(const TicketBodyContent& content) {
  for (const auto& line : content.lines)
    if (line.selected) return line.id;
  return {};
}
}  // namespace

TicketBody::TicketBody(const TicketViewEnv& env, std::string orderId, int idx, TicketLineKeys* keys, QWidget* parent)
    : QWidget(parent),
      env_(env),
      orderId_(std::move(orderId)),
      idx_(idx),
      keys_(keys),
      model_(new TicketLineModel(this)),
      delegate_(new TicketLineDelegate(this)),
      list_(new _TicketListView(this, this)),
      hold_(new _HoldBanner(this)),
      taxFree_(new _InfoBanner(QStringLiteral("\U0001F9FE"), QStringLiteral("Tax Free"),
                               [](const ui::Palette& pal) { return pal.primary; }, this)),
      stamp_(new _TicketStamp(this)),
      selectionFade_(new QVariantAnimation(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(hold_);
  layout->addWidget(taxFree_);
  // Only the list stretches. The stamp stays out of the layout because it must cover the whole
  // body.
  layout->addWidget(list_, 1);
  hold_->hide();
  taxFree_->hide();

  delegate_->setBaseFont(font());
  // The keys are optional, and a row can be outside the model's current range, so both are checked
  // before the line is read. Lines without an id get no key.
  delegate_->onRowBuilt = [this](int row) {
    if (!keys_ || row < 0 || row >= model_->rowCount()) return;
    const std::string& id = model_->lineAt(row).id;
    if (!id.empty()) keys_->keyFor(id);
  };
  selectionFade_->setStartValue(0.0);
  selectionFade_->setEndValue(1.0);
  selectionFade_->setDuration(kSelectionFadeMs);
  connect(selectionFade_, &QVariantAnimation::valueChanged, list_, [this] { list_->viewport()->update(); });
  // Gives the strength of a line's selection border from 0 to 1. A quarter of the way through a
  // fade the new line is at 0.25 and the old one at 0.75. The check on `line.selected` stops a
  // stale fade id from overriding the line's present state, and with no fade running the level is
  // plainly 1 or 0.
  delegate_->selectionLevel = [this](const TicketLineContent& line) -> qreal {
    const bool fading = selectionFade_->state() == QAbstractAnimation::Running;
    const qreal t = fading ? selectionFade_->currentValue().toReal() : 1.0;
    if (line.id == fadeIn_ && line.selected) return t;
    if (line.id == fadeOut_ && !line.selected) return 1.0 - t;
    return line.selected ? 1.0 : 0.0;
  };
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  // Selection comes from the line content and is drawn by the delegate, so the view must not keep
  // one of its own.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  // Lines with modifiers or chips can differ in height, so the view may not reuse one row's size
  // for the others.
  list_->setUniformItemSizes(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setResizeMode(QListView::Adjust);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  TouchMouseScrollBehavior::enable(list_);

  // The delegate keeps each line's measure and drawing while its content is the same,
  // so a reset after a line is added or removed measures and draws only what changed.
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& a, const QModelIndex&) { emit delegate_->sizeHintChanged(a); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { delegate_->keepOnly(model_->lines()); });
  env_.onChange(this, [this] { refresh(); }, false, true, false, true);
  stamp_->setWord({});
  stamp_->raise();
}

TicketBody::~TicketBody() = default;

QListView* TicketBody::listView() const { return list_; }
QWidget* TicketBody::stamp() const { return stamp_; }
QWidget* TicketBody::holdBanner() const { return hold_; }
QWidget* TicketBody::taxFreeBanner() const { return taxFree_; }

void TicketBody::setTapHandlers(TapFn tap, DoubleTapFn doubleTap) {
  tap_ = std::move(tap);
  doubleTap_ = std::move(doubleTap);
}

// Anything that is not an array becomes an empty list, so later code can rely on `lines_` being an
// array.
void TicketBody::setLines(Json lines) {
  lines_ = lines.is_array() ? std::move(lines) : Json::array();
  ticketLines_ = false;
  refresh();
}

// Only switches the source: `refresh` finds the lines in the order each time. The emptied `lines_`
// is what shows if the order or its details are absent.
void TicketBody::showTicketLines() {
  lines_ = Json::array();
  ticketLines_ = true;
  refresh();
}

void TicketBody::refresh() {
  // The session's own ticket, read in place while the body is built: copying the order
  // (or the menu) on every edit is most of what an edit costs on a long ticket.
  const Json* ticket = nullptr;
  TicketBodyInput in;
  if (env_.orders) {
    // Without a session or an order, `ticket` stays null and the body is still built. The pointer
    // leads into the session's own data, so it is used within this call and not stored.
    if (const Json* order = env_.orders->getById(orderId_)) ticket = &BaseOrderSession::ticketDataFor(*order, idx_);
    in.selectedDetailId = env_.orders->selectedDetailId(orderId_, idx_);
    in.selectedModId = env_.orders->selectedModId(orderId_, idx_);
    in.paid = env_.orders->isPaid(orderId_, idx_);
  }
  in.snapshot = ticket;
  in.modsIndividual = ticket && order_split::modsPricedPerLine(*ticket);
  in.lines = &lines_;
  if (ticketLines_ && ticket)
    if (const Json* details = findIn(*ticket, {"data", "details"}); details && details->is_array()) in.lines = details;
  // An empty document stands in when there is no menu, since `menuDisplayFrom` is given a
  // reference and not a pointer.
  static const Json kNoMenu;
  const Json* menu = env_.menuDocument();
  in.display = menuDisplayFrom(menu ? *menu : kNoMenu);
  in.useLan2 = env_.useLan2();
  in.texts = env_.l10n();
  // Must be read before `content_` is replaced, or the old selection would be lost and no fade
  // would start.
  const std::string before = selectedIdOf(content_);
  content_ = lineCache_.build(in);
  selectedModId_ = in.selectedModId;
  const std::string after = selectedIdOf(content_);
  // A hidden body skips the fade. Stopping first makes a change in the middle of a fade start
  // again from zero, with the new pair of ids.
  if (before != after && isVisible()) {
    fadeOut_ = before;
    fadeIn_ = after;
    selectionFade_->stop();
    selectionFade_->start();
  }
  // Comes after the fade ids are set, so rows redrawn because of the new lines already get the
  // right border level.
  model_->setLines(content_.lines);
  // A change on screen is laid out at once rather than on the view's next turn: the
  // screens draw an edit while its row syncs to the disk, and a line still waiting for
  // its layout is drawn after. A list not yet shown has no width to lay out at.
  if (list_->isVisible()) list_->layoutNow();

  hold_->setVisible(content_.onHold);
  hold_->setHoldText(env_.l10n().text(QStringLiteral("recall_tile_hold_until")), content_.holdText);
  taxFree_->setVisible(content_.taxFree);
  // The stamp in the store's language; the content keeps its English word.
  const QString stamp = content_.stamp == "PAID"   ? env_.l10n().text(QStringLiteral("recall_details_stamp_paid"))
                        : content_.stamp == "VOID" ? env_.l10n().text(QStringLiteral("recall_details_stamp_void"))
                                                   : QString::fromStdString(content_.stamp);
  stamp_->setWord(stamp);
  stamp_->raise();
}

void TicketBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The stamp is outside the layout, so nothing else would resize it with the body.
  stamp_->setGeometry(rect());
}

// Any pending layout runs first, so the rectangle belongs to the current lines and not to those
// before the last change.
QRect TicketBody::lineRect(int row) const {
  list_->layoutNow();
  return list_->visualRect(model_->index(row));
}

QRect TicketBody::modifierRect(int row, int modifier) const {
  const QRect r = lineRect(row);
  const auto g = delegate_->geometry(model_->lineAt(row), r.width());
  // The delegate measures from the row's own corner; adding the row's top left turns that into
  // viewport coordinates.
  return g.mods.at(static_cast<std::size_t>(modifier)).translated(r.topLeft());
}

QRect TicketBody::subPriceRect(int row, int chip) const {
  const QRect r = lineRect(row);
  const auto g = delegate_->geometry(model_->lineAt(row), r.width());
  return g.subPrices.at(static_cast<std::size_t>(chip)).translated(r.topLeft());
}

void TicketBody::tapAt(const QPoint& point) {
  const QModelIndex index = list_->indexAt(point);
  if (!index.isValid()) return;
  const TicketLineContent& line = model_->lineAt(index.row());
  if (line.id.empty()) return;  // a line without an id takes no taps
  const QRect r = list_->visualRect(index);
  // The point is made relative to the row, as the delegate expects: with a row starting at y 120,
  // a tap at y 150 is tested at 30.
  const auto hit = delegate_->hitTest(line, r.width(), point - r.topLeft());
  // Handlers may rebuild the body; work from copies.
  const TicketLineContent tapped = line;
  switch (hit.kind) {
    case TicketLineDelegate::HitKind::none: return;
    case TicketLineDelegate::HitKind::subPrice:
      // A price chip goes straight to the write; neither tap handler is told.
      chooseSubPrice(tapped, tapped.subPrices.at(static_cast<std::size_t>(hit.index)));
      return;
    case TicketLineDelegate::HitKind::modifier: {
      const ModRowContent& mod = tapped.mods.at(static_cast<std::size_t>(hit.index));
      // A modifier without an id swallows the tap; it does not fall back to the line beneath it.
      if (mod.id.empty()) return;
      Json map = lineTapMap(tapped, &mod);
      if (tap_) tap_(map);
      return;
    }
    case TicketLineDelegate::HitKind::line: {
      // Decided before the tap handler runs, because that handler may change the selection and
      // refresh `selectedModId_`, and a first tap could then pass for a second.
      const bool again = tapIsDoubleTap(tapped, selectedModId_);
      Json map = lineTapMap(tapped);
      if (tap_) tap_(map);
      // Uses the same map after `tap_` had it by reference, so keys added there are included. Only
      // taps on the line itself get this far; modifier taps return earlier.
      if (again && doubleTap_) doubleTap_(map);
      return;
    }
  }
}

void TicketBody::chooseSubPrice(const TicketLineContent& line, const SubPriceChip& chip) {
  // Tapping the chip already chosen writes nothing, and without a session there is nowhere to
  // write.
  if (chip.selected || !env_.orders) return;
  // Written in the background; the next change notification shows it.
  [](OrderSession* orders, std::string lineId, int idx, std::string orderId, Json entry) -> QCoro::Task<> {
    // The lambda captures nothing: its values are parameters, which live in the coroutine's own
    // frame, whereas captures would vanish with the temporary lambda at the first suspension. It
    // does not touch the body either, so the body may be destroyed during the write, but the
    // session must stay alive.
    try {
      co_await orders->setDetailSubPrice(std::move(lineId), idx, std::move(orderId), std::move(entry));
    } catch (const std::exception& e) {
      // Nobody awaits this task, so a failure is caught and logged here.
      loge(QStringLiteral("TicketBody"), QStringLiteral("setDetailSubPrice failed"), QString::fromUtf8(e.what()));
    }
  }(env_.orders, line.id, idx_, orderId_, chip.entry);
}

}  // namespace kestrio
