/*
 * Shows the lines of one order as a scrolling list of cards, with new items above those already
 * sent. Data runs one way: redraw takes a snapshot of the order, splits its lines and has a card
 * built for each. The buttons do not change their card; they call back to the owner or write the
 * new size to the session, and the list is drawn again when the session reports a change. Changes
 * of store or palette also rebuild the whole list, so nothing kept from an earlier drawing may be
 * used afterwards.
 */
#include "app/apps/kestrio_online/widgets/ticket_quick_edit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/domain/orders/entry_json.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/utils/json_utils.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QString quickEditQ(const std::string& s) { return QString::fromStdString(s); }

// Reads a field as text, so ids and names can be compared and tested for being empty without
// looking at their JSON type.
std::string quickEditText(const Json& map, const char* key) { return entry_json::textOf(entry_json::at(map, key)); }

QPushButton* quickEditIconButton(const QString& glyph, const QString& tip) {
  auto* b = new QPushButton(glyph);
  ui::setRole(b, "icon");
  b->setToolTip(tip);
  b->setFixedSize(32, 32);
  return b;
}

}  // namespace

// Keeps references to the session and the store, so both must outlive the widget. The callbacks
// may be empty.
ScanAndOrderTicketQuickEdit::ScanAndOrderTicketQuickEdit(OnlineOrderSession& session, PublicStoreContext& store,
                                                         std::string orderId,
                                                         std::function<void(std::string, int)> onChangeQty,
                                                         std::function<void(std::string)> onEditItem,
                                                         QWidget* parent)
    : QWidget(parent),
      session_(session),
      store_(store),
      orderId_(std::move(orderId)),
      onChangeQty_(std::move(onChangeQty)),
      onEditItem_(std::move(onEditItem)),
      scroll_(new QScrollArea(this)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // Lets the body follow the width of the view, which makes long names wrap instead of scrolling
  // sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  v->addWidget(scroll_);
  // Naming this widget as the receiver ends the connection when it is destroyed, so the lambda
  // cannot run on a deleted list.
  connect(&session_, &BaseOrderSession::ordersChanged, this, [this] { redraw(); });
  connect(&store_, &PublicStoreContext::changed, this, [this] { redraw(); });
  redraw();
}

// Null for an id that is not on show. The pointer leads into a map that redraw clears, so look the
// card up again after any change.
const ScanAndOrderTicketQuickEdit::Card* ScanAndOrderTicketQuickEdit::card(const std::string& lineId) const {
  const auto it = cards_.find(lineId);
  return it == cards_.end() ? nullptr : &it->second;
}

void ScanAndOrderTicketQuickEdit::redraw() {
  // An order that no longer exists gives no snapshot, and the null passed on then leads to the
  // empty-cart label.
  const std::optional<Json> order = session_.snapshot(orderId_, -1);
  const std::vector<Json> lines = guest_menu::visibleLines(order ? &*order : nullptr);
  // Remembered so that a tap on plus far down the list does not throw the guest back to the top.
  // On the first drawing there is no body yet, and it starts at 0.
  const int scrollY = scroll_->widget() ? scroll_->verticalScrollBar()->value() : 0;
  // A card's own button may be what redraws.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // These records point at widgets of the old body, which is about to be deleted, so they are
  // dropped before new ones are made.
  cards_.clear();
  headings_.clear();
  empty_ = nullptr;
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(8);
  if (lines.empty()) {
    empty_ = new QLabel(tr("Cart is empty"));
    empty_->setAlignment(Qt::AlignCenter);
    ui::setRole(empty_, "caption");
    v->addWidget(empty_, 1);
    scroll_->setWidget(body);
    return;
  }
  // Pointers into lines, which must not change until the cards are built. Each group keeps the
  // order the lines came in.
  std::vector<const Json*> fresh;
  std::vector<const Json*> sent;
  for (const Json& line : lines) (guest_menu::isSentLine(line) ? sent : fresh).push_back(&line);
  const auto heading = [&](const QString& glyph, const QString& text) {
    headings_ << text;
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(glyph);
    icon->setStyleSheet(QStringLiteral("font-size: 16px;"));
    auto* label = new QLabel(text);
    ui::setRole(label, "heading");
    row->addWidget(icon);
    row->addWidget(label, 1);
    v->addLayout(row);
  };
  // A group without lines gets no heading. Three new lines give "New Items (3)".
  if (!fresh.empty()) {
    heading(iconGlyph(QStringLiteral("edit_note")), tr("New Items (%1)").arg(fresh.size()));
    for (const Json* line : fresh) v->addWidget(buildItemCard(*line, false));
  }
  if (!sent.empty()) {
    heading(QStringLiteral("✅"), tr("Sent to Kitchen (%1)").arg(sent.size()));
    for (const Json* line : sent) v->addWidget(buildItemCard(*line, true));
  }
  // Takes up the spare height, so a few cards stay at the top instead of being stretched.
  v->addStretch(1);
  scroll_->setWidget(body);
  // The scroll bar limits the value to its range, so a list that has become shorter ends up at its
  // end.
  scroll_->verticalScrollBar()->setValue(scrollY);
}

// Builds one card and records its parts in cards_ under the line's id. A locked card is muted and
// has no quantity or edit buttons, so those pointers stay null in its record.
QWidget* ScanAndOrderTicketQuickEdit::buildItemCard(const Json& line, bool locked) {
  const ui::Palette& pal = ui::paletteOf(this);
  const bool lan2 = store_.isLan2();
  const std::string lineId = quickEditText(line, "id");
  const int qty = guest_menu::lineQuantity(line);
  std::string name = quickEditText(line, "name");
  const std::string second = quickEditText(line, "lan2");
  // Falls back to the first name when the line has no second one.
  if (lan2 && !second.empty()) name = second;
  const QColor muted = pal.onSurfaceVariant;

  Card c;
  auto* frame = new QFrame;
  // The dot restricts the rule to plain QFrame objects. Without it the labels inside, which derive
  // from QFrame, would get the border and background too.
  frame->setStyleSheet(QStringLiteral(".QFrame { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(ui::css(locked ? pal.surfaceContainerHighest : pal.surfaceContainerLow),
                                ui::css(pal.outlineVariant)));
  c.frame = frame;
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(6);
  auto* top = new QHBoxLayout;
  c.name = new QLabel(quickEditQ(name));
  c.name->setWordWrap(true);
  // Room for two lines of text and 4 pixels over: with a line spacing of 18 that is 40. Longer
  // names are cut off there, which keeps the cards similar in height.
  c.name->setMaximumHeight(c.name->fontMetrics().lineSpacing() * 2 + 4);
  c.name->setStyleSheet(QStringLiteral("font-weight: 600; %1").arg(locked ? "color: " + ui::css(muted) + ";" : ""));
  c.price = new QLabel(quickEditQ(money(guest_menu::lineAmount(line, qty))));
  c.price->setStyleSheet(QStringLiteral("font-weight: 600; %1").arg(locked ? "color: " + ui::css(muted) + ";" : ""));
  top->addWidget(c.name, 1);
  top->addWidget(c.price, 0, Qt::AlignTop);
  v->addLayout(top);

  auto* controls = new QHBoxLayout;
  if (locked) {
    c.qty = new QLabel(tr("Qty: %1").arg(qty));
    c.qty->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(muted)));
    controls->addWidget(c.qty);
  } else {
    c.minus = quickEditIconButton(QStringLiteral("−"), tr("Decrease"));
    c.qty = new QLabel(QString::number(qty));
    c.qty->setAlignment(Qt::AlignCenter);
    c.qty->setMinimumWidth(28);
    c.qty->setFixedHeight(26);
    c.qty->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 2px 6px; font-weight: 600;")
                             .arg(ui::css(pal.outlineVariant)));
    c.plus = quickEditIconButton(QStringLiteral("+"), tr("Increase"));
    controls->addWidget(c.minus);
    controls->addWidget(c.qty);
    controls->addWidget(c.plus);
    // Without an id the callbacks could not say which line they mean, so the buttons are shown but
    // disabled.
    const bool hasId = !lineId.empty();
    c.minus->setEnabled(hasId);
    c.plus->setEnabled(hasId);
    // Passes on a step of -1, not a new quantity, so what happens to a line at 1 is decided by the
    // owner. The id is copied because the line it came from is gone by the time of a click.
    connect(c.minus, &QPushButton::clicked, this, [this, lineId] {
      if (onChangeQty_) onChangeQty_(lineId, -1);
    });
    connect(c.plus, &QPushButton::clicked, this, [this, lineId] {
      if (onChangeQty_) onChangeQty_(lineId, 1);
    });
    const Json& hasMods = entry_json::at(line, "has_mods");
    const Json& groups = entry_json::at(line, "mod_groups");
    // Offers Edit when has_mods is a real boolean true and there is at least one group. The text
    // "true" does not count.
    if (hasMods.is_boolean() && hasMods.get<bool>() && groups.is_array() && !groups.empty()) {
      c.edit = new QPushButton(iconGlyph(QStringLiteral("tune")) + QStringLiteral(" ") + tr("Edit"));
      ui::setRole(c.edit, "tonal");
      c.edit->setEnabled(hasId);
      connect(c.edit, &QPushButton::clicked, this, [this, lineId] {
        if (onEditItem_) onEditItem_(lineId);
      });
      controls->addStretch(1);
      controls->addWidget(c.edit);
    }
  }
  // Keeps the controls at the left. With an Edit button the stretch was already put in front of
  // it, to push it to the right edge.
  if (!c.edit) controls->addStretch(1);
  v->addLayout(controls);

  // The chips show what was chosen and cannot be clicked; modifiers are changed through Edit.
  const Json mods = safeListOfMaps(entry_json::at(line, "subs"));
  if (!mods.empty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const Json& entry : mods) {
      auto* chip = new QLabel(quickEditQ(guest_menu::modifierEntryChipText(entry, lan2)));
      chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px;")
                              .arg(ui::css(pal.secondaryContainer),
                                   ui::css(locked ? muted : pal.onSecondaryContainer)));
      c.mods.push_back(chip);
      row->addWidget(chip);
    }
    row->addStretch(1);
    v->addLayout(row);
  }

  const std::vector<Json> sizes = guest_menu::lineSizes(line);
  if (!sizes.empty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    const std::string chosen = quickEditText(line, "sub_price_id");
    for (const Json& sub : sizes) {
      const std::string id = quickEditText(sub, "id");
      // The test for an empty id matters when nothing is chosen: both texts would be empty, and a
      // size without an id would look selected.
      const bool selected = !id.empty() && id == chosen;
      auto* b = new QPushButton(quickEditQ(guest_menu::sizeChipText(line, sub, lan2)));
      b->setCheckable(true);
      b->setChecked(selected);
      b->setEnabled(!locked);  // a sent line keeps its size
      b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; padding: 4px 10px; border: 1px solid %1; "
                                      "background: %2; color: %3; }")
                           .arg(ui::css(selected ? pal.primary : pal.outlineVariant),
                                ui::css(selected ? pal.secondaryContainer : pal.surface),
                                ui::css(locked ? muted : (selected ? pal.onSecondaryContainer : pal.onSurface))));
      // A size can be picked when the line is still open and both it and the line have an id. The
      // size is captured by value, since the list it comes from ends with this call. The write
      // runs detached because a click handler cannot wait for it.
      if (!locked && !id.empty() && !lineId.empty()) {
        connect(b, &QPushButton::clicked, this, [this, lineId, sub] {
          runDetached(session_.setDetailSubPrice(lineId, -1, orderId_, sub));
        });
      }
      // Sizes without an id are drawn but cannot be looked up in the card's record.
      if (!id.empty()) c.sizes[id] = b;
      row->addWidget(b);
    }
    row->addStretch(1);
    v->addLayout(row);
  }
  // Stored once all parts are filled in, as the map takes a copy. Lines with the same id share one
  // entry, which holds the last one drawn.
  cards_[lineId] = c;
  return frame;
}

// The cards have their colours written into style sheets, so a new palette does not reach them
// until they are rebuilt. That waits for the next turn of the event loop, outside the event being
// handled, and the flag folds several changes in a row into one redraw.
void ScanAndOrderTicketQuickEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::PaletteChange || repaintPending_) return;
  repaintPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before drawing, so a palette change that arrives during the redraw can schedule
    // another.
    repaintPending_ = false;
    redraw();
  });
}

}  // namespace kestrio
