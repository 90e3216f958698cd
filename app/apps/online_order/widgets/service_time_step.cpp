/*
 * Lets the guest choose ASAP or one of today's slots, or shows a notice and the store's hours when
 * ordering is not possible. The whole state of the choice is selectedSlot_, where no value means
 * ASAP. A click changes it, render() rebuilds the body from it and from the store's current time,
 * and onChanged then reports the choice. Each render() also reports through onValidityChanged, a
 * little later from the event loop.
 */
#include "app/apps/online_order/widgets/service_time_step.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/online_order/widgets/checkout_rules.h"
#include "app/state/store/clock.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

constexpr int kServiceTimeChipColumns = 4;

// The checked state is fixed when the chip is made; a click redraws all chips, so none has to be
// unchecked by hand.
QPushButton* serviceTimeChip(const QString& text, bool selected) {
  auto* b = new QPushButton(text);
  b->setCheckable(true);
  b->setChecked(selected);
  ui::setRole(b, selected ? "filled" : "tonal");
  b->setMinimumHeight(40);
  return b;
}

}  // namespace

OnlineOrderServiceTimeStep::OnlineOrderServiceTimeStep(Inputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  // A time handed in counts only if the order is not ASAP. In any other case no slot is set and
  // the ASAP chip starts selected.
  if (!in_.isAsap && in_.serviceTime) selectedSlot_ = online_checkout::slotOf(*in_.serviceTime);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  render();
}

// The time is the store's wall clock, not the device's, so a guest in another time zone still gets
// the store's day and slots. A clock passed in replaces the system one.
QDateTime OnlineOrderServiceTimeStep::now() const {
  return online_checkout::storeWallClock((in_.clock ? *in_.clock : systemClock()).now(), in_.storeTimeZone);
}

void OnlineOrderServiceTimeStep::_selectAsap() {
  selectedSlot_.reset();
  render();
  if (in_.onChanged) in_.onChanged(true, std::nullopt);
}

// `slot` refers to the copy held by the clicked chip's connection. It is still valid after
// render(), because that deletes the old chips later and not at once. The reported time puts the
// slot on the store's current date.
void OnlineOrderServiceTimeStep::_selectSlot(const QString& slot) {
  selectedSlot_ = slot;
  render();
  if (in_.onChanged) in_.onChanged(false, online_checkout::slotTime(now().date(), slot));
}

// Reads the clock afresh each time, so slots can drop out between two draws. open_ and slots_ are
// set first, before valid() decides between the chips and the notice.
void OnlineOrderServiceTimeStep::render() {
  const QDateTime at = now();
  const auto today = online_checkout::todayHours(in_.storeHours, at.date());
  open_ = online_checkout::isOpenToday(today);
  slots_ = open_ ? online_checkout::availableSlots(today, at.time(), in_.slotIntervalMinutes, in_.leadTimeMinutes)
                 : QStringList();

  if (body_) {
    // A chip of the old body may be the one being clicked.
    body_->hide();
    // Taken out of the layout right away, so the new body does not share the space with the old
    // one until that is deleted.
    column_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = new QWidget;
  // The chips and boxes belong to the old body, so the pointers to them are dropped with it.
  chips_.clear();
  notice_ = nullptr;
  hoursBox_ = nullptr;
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(16);
  auto* heading = new QLabel(tr("When would you like your order?"));
  ui::setRole(heading, "heading");
  col->addWidget(heading);

  if (valid()) {
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const bool asap = !selectedSlot_.has_value();
    auto* asapChip = serviceTimeChip(asap ? QStringLiteral("⚡ ") + tr("ASAP") : tr("ASAP"), asap);
    connect(asapChip, &QPushButton::clicked, this, [this] { _selectAsap(); });
    // ASAP is the first chip and the slots follow in their order, so slot i is at chips_[i + 1].
    chips_.push_back(asapChip);
    for (const QString& slot : slots_) {
      auto* chip = serviceTimeChip(online_checkout::formatSlot(slot), selectedSlot_ == slot);
      connect(chip, &QPushButton::clicked, this, [this, slot] { _selectSlot(slot); });
      chips_.push_back(chip);
    }
    // Fills row by row: with 4 columns, chip 5 lands in row 5 / 4 = 1 and column 5 % 4 = 1.
    for (std::size_t i = 0; i < chips_.size(); ++i)
      grid->addWidget(chips_[i], static_cast<int>(i) / kServiceTimeChipColumns,
                      static_cast<int>(i) % kServiceTimeChipColumns);
    col->addLayout(grid);
  } else {
    auto* box = new QFrame;
    ui::setRole(box, "errorbox");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    auto* icon = new QLabel(iconGlyph(QStringLiteral("store")));
    icon->setStyleSheet(QStringLiteral("font-size: 22px;"));
    row->addWidget(icon);
    auto* text = new QLabel(tr("Not accepting orders right now"));
    ui::setRole(text, "strong");
    row->addWidget(text, 1);
    notice_ = box;
    col->addWidget(box);
    // Null if the store has no hours set; the notice then stands alone.
    hoursBox_ = _buildStoreHoursInfo(at.date());
    if (hoursBox_) col->addWidget(hoursBox_);
  }
  col->addStretch();
  column_->addWidget(body_);

  // Told after the draw, and only while the step is still there.
  QTimer::singleShot(0, this, [this] {
    // valid() is read when the timer fires, not at the draw. The delay also means that the first
    // report comes after the constructor has returned.
    if (in_.onValidityChanged) in_.onValidityChanged(valid());
  });
}

QWidget* OnlineOrderServiceTimeStep::_buildStoreHoursInfo(const QDate& today) {
  if (!in_.storeHours) return nullptr;
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("storeHours"));
  ui::setRole(box, "section");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(6);
  auto* title = new QLabel(iconGlyph(QStringLiteral("schedule")) + QStringLiteral("  ") + tr("Store Hours"));
  ui::setRole(title, "strong");
  col->addWidget(title);
  for (const online_checkout::HoursRow& r : online_checkout::storeHoursRows(*in_.storeHours, today)) {
    auto* row = new QHBoxLayout;
    auto* day = new QLabel(tr(r.day.toUtf8().constData()));
    day->setFixedWidth(90);
    auto* hours = new QLabel(r.hours);
    hours->setWordWrap(true);
    // Built from the untranslated day, so the object name is the same in each language while the
    // label beside it is translated.
    hours->setObjectName(QStringLiteral("hours_") + r.day);
    // Today's row stands out by its accent colour and heavier type.
    if (r.today) {
      ui::setRole(day, "accent");
      ui::setRole(hours, "accent");
      day->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold;"));
      hours->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
    } else {
      ui::setRole(day, "caption");
      ui::setRole(hours, "caption");
    }
    row->addWidget(day);
    row->addWidget(hours, 1);
    col->addLayout(row);
  }
  return box;
}

}  // namespace kestrio
