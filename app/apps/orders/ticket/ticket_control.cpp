/*
 * Lays out the button bars under a ticket in three columns and keeps them in step with the order.
 * Each concrete bar gives the base class a reader that returns fresh specs, and `rebuild` compares
 * those with the buttons on screen, either updating them in place or replacing them all.
 * `barHeight` and `placeButtons` pack rows by the same rule and must change together, or the fixed
 * height would no longer fit the buttons.
 */
#include "app/apps/orders/ticket/ticket_control.h"

#include <QResizeEvent>

#include "app/apps/orders/ticket/order_action_button.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// The session's ticket read in place: the bar reads it on every edit.
template <typename Fn>
std::function<std::vector<ActionButtonSpec>()> table(const TicketViewEnv& env, const std::string& orderId, int idx,
                                                     Fn fn) {
  // Everything is captured by value because the reader outlives the constructor call. The order is
  // looked up again on each call, so no pointer to it is kept between edits; a missing session or
  // order reaches `fn` as null.
  return [orders = env.orders, orderId, idx, fn] {
    const Json* order = orders ? orders->getById(orderId) : nullptr;
    return fn(order ? &BaseOrderSession::ticketDataFor(*order, idx) : nullptr);
  };
}

}  // namespace

// Does not fill the bar itself; each derived constructor ends with `rebuild`.
TicketControlBar::TicketControlBar(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                                   std::function<std::vector<ActionButtonSpec>()> read, QWidget* parent)
    : QWidget(parent), env_(env), orderId_(std::move(orderId)), onEvent_(std::move(onEvent)), read_(std::move(read)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  env_.onChange(this, [this] { rebuild(); }, true, false, true, true);
}

int TicketControlBar::buttonHeight() const { return ticketButtonHeight(window()->height()); }

int TicketControlBar::barHeight() const {
  int rows = 0, column = 0;
  for (auto* b : buttons_) {
    const int span = b->spec().twoColumns ? 2 : 1;
    // A row holds three columns, and a double button that would start in the third opens a new
    // row. Seven single buttons and one double make three rows (3, 3, then 1 + 2), with two gaps
    // between them.
    if (column == 0 || column + span > 3) {
      ++rows;
      column = 0;
    }
    column += span;
  }
  return rows == 0 ? 0 : rows * buttonHeight() + (rows - 1) * kSpacing;
}

QSize TicketControlBar::sizeHint() const { return {360, barHeight()}; }

void TicketControlBar::rebuild() {
  std::vector<ActionButtonSpec> specs = read_();
  // The same buttons in the same places (an amount or a badge changed): update them in
  // place rather than building the bar again on every edit.
  bool samePlaces = specs.size() == buttons_.size();
  // The op, width and release flag fix a button's place and label, so only a change in these, or
  // in the number of buttons, forces a full rebuild.
  for (std::size_t i = 0; samePlaces && i < specs.size(); ++i)
    samePlaces = specs[i].op == buttons_[i]->spec().op && specs[i].twoColumns == buttons_[i]->spec().twoColumns &&
                 specs[i].release == buttons_[i]->spec().release;
  if (samePlaces && !buttons_.empty()) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      // The label is taken before the spec is moved away, and afresh each time, so a change of
      // language shows even when the buttons stay.
      const QString label = specs[i].release ? QStringLiteral("Release") : env_.label(specs[i].op);
      buttons_[i]->setContent(std::move(specs[i]), label);
    }
    return;
  }
  for (auto* b : buttons_) {
    // Hidden at once but deleted later, since a rebuild can be set off by a click that one of
    // these buttons is still handling.
    b->hide();
    b->deleteLater();
  }
  buttons_.clear();
  for (auto& spec : specs) {
    const QString label = spec.release ? QStringLiteral("Release") : env_.label(spec.op);
    auto* button = new OrderActionButton(std::move(spec), orderId_, label, onEvent_, this);
    // A child added to a parent already on screen stays hidden until it is shown.
    button->show();
    buttons_.push_back(button);
  }
  setFixedHeight(barHeight());
  // Called directly because an unchanged height brings no resize event, and the new buttons would
  // stay unplaced.
  placeButtons();
}

void TicketControlBar::placeButtons() {
  const int h = buttonHeight();
  // Whole-number division can leave a pixel or two unused at the right edge.
  const int c = (width() - 2 * kSpacing) / 3;
  int column = 0, row = -1;
  for (auto* b : buttons_) {
    const int span = b->spec().twoColumns ? 2 : 1;
    // Starting at row -1 makes the first button open row 0.
    if (row < 0 || column + span > 3) {
      ++row;
      column = 0;
    }
    const int x = column * (c + kSpacing);
    // A double button also covers the gap between its two columns, which keeps its right edge in
    // line with the rows above.
    const int w = span * c + (span - 1) * kSpacing;
    b->setGeometry(x, row * (h + kSpacing), w, h);
    column += span;
  }
}

void TicketControlBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButtons();
}

void TicketControlBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The button height follows the window, which is known once shown.
  setFixedHeight(barHeight());
  placeButtons();
}

// `orderId` is copied and not moved, as two arguments use it and their evaluation order is not
// fixed. The workflow is fetched inside the lambda, so each rebuild reads the current document for
// the badges.
TicketControls::TicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                               QWidget* parent)
    : TicketControlBar(env, orderId, std::move(onEvent),
                       table(env, orderId, -1,
                             [env](const Json* s) { return ticketControlsButtons(s, env.workflowDocument()); }),
                       parent) {
  rebuild();
}

PayTicketControls::PayTicketControls(const TicketViewEnv& env, std::string orderId, OrderEventHandler onEvent,
                                     QWidget* parent)
    : TicketControlBar(env, orderId, std::move(onEvent), table(env, orderId, -1, payTicketControlsButtons), parent) {
  rebuild();
}

SplitTicketMasterControls::SplitTicketMasterControls(const TicketViewEnv& env, std::string orderId,
                                                     OrderEventHandler onEvent, QWidget* parent)
    : TicketControlBar(env, orderId, std::move(onEvent), table(env, orderId, -1, splitMasterControlsButtons),
                       parent) {
  rebuild();
}

// The only bar that reads a given split's ticket; the others pass -1 as the index.
SplitTicketSubControls::SplitTicketSubControls(const TicketViewEnv& env, std::string orderId, int splitIndex,
                                               OrderEventHandler onEvent, QWidget* parent)
    : TicketControlBar(env, orderId, std::move(onEvent), table(env, orderId, splitIndex, splitSubControlsButtons),
                       parent) {
  rebuild();
}

}  // namespace kestrio
