/*
 * Builds a panel of pictures, size chips and modifier chips from one order line and sends chip
 * taps to the order session. The line lives in the session, while selections_ and
 * selectedSubPriceId_ are read from it once, in the constructor, and then changed by the tap
 * coroutines after the session has answered. redraw() rebuilds the whole body from both and
 * refills groups_, which toggleModifier() and ok() work on. openScanAndOrderItemEditor() puts the
 * editor in a dialog and stays suspended until that dialog ends, whichever way it goes.
 */
#include "app/apps/kestrio_online/widgets/item_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/domain/orders/entry_json.h"
#include "app/router/detached_task.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/json_utils.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QString itemEditorQ(const std::string& s) { return QString::fromStdString(s); }

std::string itemEditorText(const Json& map, const char* key) { return entry_json::textOf(entry_json::at(map, key)); }

// A chip: tonal when chosen, outlined otherwise.
QPushButton* itemEditorChip(const QString& text, bool selected, const ui::Palette& pal) {
  // The tick and the colours are fixed here from selected. The style has no rule for the checked
  // state, so the toggle Qt makes on a click does not recolour the chip; a redraw with a new chip
  // does.
  auto* b = new QPushButton(selected ? QStringLiteral("✓ ") + text : text);
  b->setCheckable(true);
  b->setChecked(selected);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; padding: 6px 12px; border: 1px solid %1; "
                                  "background: %2; color: %3; }")
                       .arg(ui::css(selected ? pal.primary : pal.outlineVariant),
                            ui::css(selected ? pal.secondaryContainer : pal.surface),
                            ui::css(selected ? pal.onSecondaryContainer : pal.onSurface)));
  return b;
}

// Chips wrap in rows of a few.
void itemEditorFlow(QVBoxLayout* into, const std::vector<QPushButton*>& chips, int perRow) {
  QHBoxLayout* row = nullptr;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (i % perRow == 0) {
      row = new QHBoxLayout;
      row->setSpacing(6);
      into->addLayout(row);
    }
    row->addWidget(chips[i]);
    if (i + 1 == chips.size()) row->addStretch(1);
  }
}

}  // namespace

ScanAndOrderItemEditor::ScanAndOrderItemEditor(OnlineOrderSession& session, PublicStoreContext& store,
                                               std::string orderId, std::string detailId,
                                               std::function<void()> onDone, std::function<void()> onCancel,
                                               QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent),
      session_(session),
      store_(store),
      orderId_(std::move(orderId)),
      detailId_(std::move(detailId)),
      onDone_(std::move(onDone)),
      onCancel_(std::move(onCancel)),
      loader_(loader) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  title_ = new QLabel;
  title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
  // The label's own width hint is ignored, so a long item name cannot push Cancel and OK out of
  // the fixed-width dialog.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  cancel_ = new QPushButton(tr("Cancel"));
  ui::setRole(cancel_, "text");
  ok_ = new QPushButton(tr("OK"));
  ui::setRole(ok_, "filled");
  header->addWidget(title_, 1);
  header->addWidget(cancel_);
  header->addWidget(ok_);
  v->addLayout(header);
  auto* divider = new QFrame;
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  v->addWidget(divider);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  v->addWidget(scroll_, 1);
  snacks_ = new SnackBarHost(this, 12);

  connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
  });
  // Both connections use this as context, so Qt drops them when the editor is destroyed, even
  // though the session and the store may live on.
  connect(&session_, &BaseOrderSession::ordersChanged, this, [this] { redraw(); });
  connect(&store_, &PublicStoreContext::changed, this, [this] { redraw(); });
  // The selections must be in place before the first draw, because redraw() decides which chips
  // look chosen from them and not from the line.
  loadCurrentSelections();
  redraw();
}

// Looks the line up again on each call and hands out a reference into what the session returns, so
// it should not be held across anything that can change the order.
const Json& ScanAndOrderItemEditor::line() const { return session_.getDetail(orderId_, detailId_, -1); }

void ScanAndOrderItemEditor::loadCurrentSelections() {
  const Json& l = line();
  selections_ = guest_menu::loadCurrentSelections(l);
  const Json& sub = entry_json::at(l, "sub_price_id");
  // A null sub-price leaves the optional empty, and then no size chip is drawn as chosen.
  if (!sub.is_null()) selectedSubPriceId_ = entry_json::textOf(sub);
}

QString ScanAndOrderItemEditor::title() const { return title_->text(); }

QPushButton* ScanAndOrderItemEditor::chip(const std::string& groupId, const std::string& modId) const {
  const auto it = chips_.find({groupId, modId});
  return it == chips_.end() ? nullptr : it->second;
}

QPushButton* ScanAndOrderItemEditor::sizeChip(const std::string& subPriceId) const {
  const auto it = sizeChips_.find(subPriceId);
  return it == sizeChips_.end() ? nullptr : it->second;
}

QStringList ScanAndOrderItemEditor::texts() const {
  QStringList out{title_->text()};
  // The search goes through nested children too. Chips are buttons, not labels, so their texts are
  // not in the list.
  if (body_) {
    for (const QLabel* l : body_->findChildren<QLabel*>()) out << l->text();
  }
  return out;
}

void ScanAndOrderItemEditor::redraw() {
  const Json l = line();  // a copy: the session may replace the order while we draw
  const bool lan2 = store_.isLan2();
  const ui::Palette& pal = ui::paletteOf(this);
  std::string title = itemEditorText(l, "name");
  const std::string second = itemEditorText(l, "lan2");
  // The second-language name needs both the store's switch and a non-empty text; otherwise the
  // plain name stays, and with no name at all the title becomes "Customize".
  if (lan2 && !second.empty()) title = second;
  title_->setText(title.empty() ? tr("Customize") : itemEditorQ(title));

  // Read before the old body is taken out, since the scroll bar's range follows the widget inside.
  // Without saving it, a tap far down the list would throw the guest back to the top.
  const int scrollY = body_ ? scroll_->verticalScrollBar()->value() : 0;
  // A chip's own click handler may be what redraws.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // These maps point at buttons of the body that is about to be deleted, so they are emptied and
  // refilled along with the new one.
  chips_.clear();
  sizeChips_.clear();
  body_ = new QWidget;
  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(0, 8, 0, 8);
  v->setSpacing(10);

  pictures_.clear();
  for (const std::string& url : guest_menu::extractGalleryUrls(l)) {
    pictures_ << itemEditorQ(url);
    auto* image = new NetworkImage(itemEditorQ(url), {QStringLiteral("🖼"), 36, true}, body_, loader_);
    image->setCornerRadius(ui::metrics::radiusCard);
    image->setFixedHeight(200);  // about 16:9 at the dialog's width
    v->addWidget(image);
  }
  const QString description = itemEditorQ(itemEditorText(l, "description")).trimmed();
  const QString priceLabel = itemEditorQ(itemEditorText(l, "price_label"));
  if (!description.isEmpty()) {
    auto* d = new QLabel(description);
    d->setWordWrap(true);
    v->addWidget(d);
  }
  if (!priceLabel.isEmpty()) {
    auto* p = new QLabel(priceLabel);
    p->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: %1;").arg(ui::css(pal.primary)));
    v->addWidget(p);
  }
  // The divider separates the text block from the chips, so pictures alone do not bring it in.
  if (!description.isEmpty() || !priceLabel.isEmpty()) {
    auto* divider = new QFrame;
    ui::setRole(divider, "divider");
    divider->setFixedHeight(1);
    v->addWidget(divider);
  }

  const std::vector<Json> sizes = guest_menu::lineSizes(l);
  if (!sizes.empty()) {
    auto* heading = new QLabel(tr("Size / Option"));
    ui::setRole(heading, "heading");
    v->addWidget(heading);
    std::vector<QPushButton*> chips;
    for (const Json& sub : sizes) {
      const std::string id = itemEditorText(sub, "id");
      // A size without an id can't be matched: it is drawn as not chosen, gets no entry in
      // sizeChips_, and its click handler returns at once.
      const bool selected = !id.empty() && selectedSubPriceId_ == id;
      auto* b = itemEditorChip(itemEditorQ(guest_menu::sizeChipText(l, sub, lan2)), selected, pal);
      if (!id.empty()) sizeChips_[id] = b;
      // The size is captured by value because sizes and l are locals of this draw, while the click
      // comes later. selected is likewise the state at drawing time, which holds because a changed
      // choice ends in a redraw that makes new chips.
      connect(b, &QPushButton::clicked, this, [this, sub, id, selected] {
        if (selected || id.empty()) return;  // deselecting does nothing
        runDetached(selectSubPrice(sub));
      });
      chips.push_back(b);
    }
    itemEditorFlow(v, chips, 2);
  }

  std::vector<std::string> groupIds;
  const Json& modGroups = entry_json::at(l, "mod_groups");
  if (modGroups.is_array()) {
    for (const Json& id : modGroups) {
      const std::string text = entry_json::textOf(id);
      if (!text.empty()) groupIds.push_back(text);
    }
  }
  groups_.clear();
  // Hidden groups are dropped before groups_ is filled, so ok() does not demand a choice from a
  // group the guest cannot see, and toggleModifier() does not find one.
  for (auto& group : guest_menu::extractPopupGroups(store_.menu(), groupIds, lan2)) {
    if (!group.hide) groups_.push_back(std::move(group));
  }
  for (const guest_menu::GuestModGroup& group : groups_) {
    auto* headingRow = new QHBoxLayout;
    auto* heading = new QLabel(itemEditorQ(group.name));
    ui::setRole(heading, "heading");
    headingRow->addWidget(heading);
    const std::string hint = guest_menu::groupHint(group);
    if (!hint.empty()) {
      auto* h = new QLabel(itemEditorQ(hint));
      ui::setRole(h, "caption");
      headingRow->addWidget(h);
    }
    headingRow->addStretch(1);
    v->addLayout(headingRow);
    std::vector<QPushButton*> chips;
    for (const guest_menu::GuestModItem& item : group.items) {
      // Counts are kept by modifier id alone, while chips are keyed by group and modifier. A
      // modifier listed in two shown groups therefore has two chips showing the same count.
      const auto it = selections_.find(item.id);
      const int count = it == selections_.end() ? 0 : it->second;
      auto* b = itemEditorChip(itemEditorQ(guest_menu::modifierChipText(item, count)), count > 0, pal);
      chips_[{group.id, item.id}] = b;
      // The ids are copied into the handler, since the next redraw replaces groups_ and the loop's
      // references with it.
      connect(b, &QPushButton::clicked, this,
              [this, g = group.id, m = item.id] { runDetached(toggleModifier(g, m)); });
      chips.push_back(b);
    }
    itemEditorFlow(v, chips, 3);
  }
  v->addStretch(1);
  scroll_->setWidget(body_);
  scroll_->verticalScrollBar()->setValue(scrollY);
}

// A tap on a chosen modifier takes it off; a tap on an unchosen one adds it, making room first
// where the group allows one choice. The session is written first and selections_ follows. The
// editor may be destroyed during any of the waits, so self is tested before members are touched
// again.
QCoro::Task<> ScanAndOrderItemEditor::toggleModifier(std::string groupId, std::string modId) {
  QPointer<ScanAndOrderItemEditor> self(this);
  const auto g = std::find_if(groups_.begin(), groups_.end(), [&](const auto& x) { return x.id == groupId; });
  if (g == groups_.end()) co_return;
  // Group, item, ids and the session reference are kept in the coroutine's own frame. A session
  // change during a wait can trigger redraw(), which refills groups_ and would leave the iterators
  // g and m dangling, and clearOthers() may resume after the editor is gone.
  const guest_menu::GuestModGroup group = *g;
  const auto m = std::find_if(group.items.begin(), group.items.end(), [&](const auto& x) { return x.id == modId; });
  if (m == group.items.end()) co_return;
  const guest_menu::GuestModItem item = *m;
  const std::vector<std::string> ids = group.itemIds();
  OnlineOrderSession& session = session_;
  const std::string orderId = orderId_;
  const std::string lineId = detailId_;
  const auto countOf = [this](const std::string& id) {
    const auto it = selections_.find(id);
    return it == selections_.end() ? 0 : it->second;
  };
  const int count = countOf(item.id);
  if (count >= 1) {
    // Removes the whole count in one step: a modifier held twice is sent as -2, not as a single
    // decrement.
    co_await session.changeModifierQty(orderId, -1, lineId, item.id, -count, group.max, ids);
    if (!self) co_return;
    selections_.erase(item.id);
    redraw();
    co_return;
  }
  // Takes the group's other modifiers off the line, by what the line holds now.
  const auto clearOthers = [&]() -> QCoro::Task<> {
    // Reads the session rather than selections_, and uses locals only, so it can go on without the
    // editor.
    const auto onLine = guest_menu::loadCurrentSelections(session.getDetail(orderId, lineId, -1));
    for (const std::string& other : ids) {
      if (other == item.id) continue;
      const auto it = onLine.find(other);
      if (it == onLine.end() || it->second <= 0) continue;
      co_await session.changeModifierQty(orderId, -1, lineId, other, -it->second, group.max, ids);
    }
  };
  // A modifier with its own maximum is sent with -1 in place of the group's limit. With item.max 2
  // and group.max 3 the limit is -1; with item.max 0 it is 3.
  const int limit = item.max >= 1 ? -1 : group.max;
  // A choose-one group's earlier choice goes first: a group whose maximum is not 1, or a
  // modifier with a maximum of its own, is never reported full, and the line must keep
  // only what the chips show.
  if (group.chooseOne) co_await clearOthers();
  ModResult result = co_await session.setDetailMods(lineId, -1, ids, limit, item.id, item.node, orderId);
  if (!self) co_return;
  // A full group that allows more than one choice refuses the tap: the guest gets the message and
  // selections_ stays as it was, so no redraw is needed.
  if (result == ModResult::maxReached && group.max != 1) {
    snacks_->showSnackBar(
        SnackBar{tr("Maximum %1 selections allowed for %2").arg(group.max).arg(itemEditorQ(group.name)),
                 std::nullopt, 2000});
    co_return;
  }
  // Here group.max is 1. With A chosen and B tapped, the first attempt reports the group full, A
  // is taken off by -1, and B is sent again with the same limit.
  if (result == ModResult::maxReached) {
    // A swap within a single-choice group.
    for (const std::string& other : ids) {
      // The count comes from selections_, which is not changed until the swap is over, so each
      // pass still sees what the chips showed before the tap.
      if (other == item.id || countOf(other) <= 0) continue;
      co_await session.changeModifierQty(orderId, -1, lineId, other, -countOf(other), group.max, ids);
      if (!self) co_return;
    }
    co_await session.setDetailMods(lineId, -1, ids, limit, item.id, item.node, orderId);
    if (!self) co_return;
  }
  // Single choice: all of the group's ids are erased before the new one is set, so exactly one
  // chip of the group is left chosen, with a count of 1.
  if (result == ModResult::maxReached || group.chooseOne) {
    for (const std::string& other : ids) selections_.erase(other);
    selections_[item.id] = 1;
  } else {
    // A missing id starts at 0 here, so a first tap gives 1 and leaves the group's other choices
    // alone.
    selections_[item.id] += 1;
  }
  redraw();
}

QCoro::Task<> ScanAndOrderItemEditor::selectSubPrice(Json subPrice) {
  QPointer<ScanAndOrderItemEditor> self(this);
  const std::string id = itemEditorText(subPrice, "id");
  // A redraw triggered while this waits still shows the old size, because selectedSubPriceId_
  // changes after the session has finished; the redraw below shows the new one.
  co_await session_.setDetailSubPrice(detailId_, -1, orderId_, subPrice);
  if (!self) co_return;
  selectedSubPriceId_ = id;
  redraw();
}

void ScanAndOrderItemEditor::ok() {
  // Checks the groups as last drawn against the local counts. A message keeps the editor open, and
  // onDone_ runs only when there is none.
  if (const auto message = guest_menu::checkGroupRequirements(groups_, selections_)) {
    snacks_->showSnackBar(SnackBar{itemEditorQ(*message), QColor(QStringLiteral("#ef6c00")), 2000});
    return;
  }
  if (onDone_) onDone_();
}

ScanAndOrderItemEditorDialog::ScanAndOrderItemEditorDialog(QWidget* parent) : QDialog(parent) {
  connect(this, &QDialog::finished, this, [this] { end(); });
}

// A dialog destroyed together with its parent window may not emit finished, so the destructor also
// ends the wait. ended_ keeps the signal to one emission when both happen.
ScanAndOrderItemEditorDialog::~ScanAndOrderItemEditorDialog() { end(); }

void ScanAndOrderItemEditorDialog::end() {
  if (ended_) return;
  ended_ = true;
  emit ended();
}

QCoro::Task<> openScanAndOrderItemEditor(QWidget* context, OnlineOrderSession& session, PublicStoreContext& store,
                                         std::string orderId, std::string detailId) {
  if (!context) co_return;
  auto* dialog = new ScanAndOrderItemEditorDialog(context->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setFixedSize(400, 600);
  auto* v = new QVBoxLayout(dialog);
  v->setContentsMargins(16, 16, 16, 16);
  // The callbacks hold a guarded pointer, which turns null once the dialog is deleted, so a late
  // call does nothing.
  QPointer<ScanAndOrderItemEditorDialog> guard(dialog);
  dialog->editor = new ScanAndOrderItemEditor(
      session, store, std::move(orderId), std::move(detailId),
      [guard] {
        if (guard) guard->accept();
      },
      [guard] {
        if (guard) guard->reject();
      },
      dialog);
  v->addWidget(dialog->editor);
  ui::applyStyle(dialog, ui::paletteOf(context));
  GuestDialogEnd end;
  // Connected before the dialog opens, so an early end is recorded in fired. The test below then
  // skips the wait, which would otherwise be for a signal that has already gone out.
  QObject::connect(dialog, &ScanAndOrderItemEditorDialog::ended, &end, &GuestDialogEnd::fire);
  dialog->open();
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
}

void ScanAndOrderItemEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Several palette changes before the timer fires lead to one redraw. The flag is cleared before
  // redraw() runs, so a palette change arriving during it can schedule another.
  if (event->type() != QEvent::PaletteChange || repaintPending_) return;
  repaintPending_ = true;
  QTimer::singleShot(0, this, [this] {
    repaintPending_ = false;
    redraw();
  });
}

}  // namespace kestrio
