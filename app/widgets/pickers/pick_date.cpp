/*
 * Lets the user pick a day or a range of days between two limits, where an invalid limit leaves
 * that side open. pickDate() and pickDateRange() clamp the initial value, pass the request to the
 * current picker, then check and clamp its answer before they return it. The current picker is one
 * slot shared by the whole process; it opens the dialogs unless a ScopedDatePicker has put another
 * in its place.
 */
#include "app/widgets/pickers/pick_date.h"

#include <qcoro/qcorosignal.h>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QCoro::Task<std::optional<QDate>> pickDateWithDialog(QWidget* host, DatePickRequest request) {
  QPointer<DatePickerDialog> dialog = new DatePickerDialog(request, host);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  // The dialog is gone if its host was deleted during the wait; that counts as no answer.
  if (!dialog) co_return std::nullopt;
  const auto picked = dialog->selected();
  // Released before the result is tested, so the cancelled path needs no cleanup of its own.
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return picked;
}

QCoro::Task<std::optional<DateRange>> pickRangeWithDialog(QWidget* host, DateRangePickRequest request) {
  QPointer<DateRangePickerDialog> dialog = new DateRangePickerDialog(request, host);
  // Deleted only once its answer is read, as above.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const auto picked = dialog->selected();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return picked;
}

// Made on first use and returned by reference, which lets ScopedDatePicker replace the content of
// the slot.
DatePicker& pickDateCurrent() {
  static DatePicker picker{pickDateWithDialog, pickRangeWithDialog};
  return picker;
}

QCalendarWidget* pickDateCalendar(QDate first, QDate last, QDate initial, QWidget* parent) {
  auto* c = new QCalendarWidget(parent);
  c->setGridVisible(false);
  c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // The limits go in before the selected date, because the calendar moves a selection that lies
  // outside a new limit.
  if (first.isValid()) c->setMinimumDate(first);
  if (last.isValid()) c->setMaximumDate(last);
  c->setSelectedDate(initial);
  return c;
}

QHBoxLayout* pickDateButtons(QDialog* dialog, QPushButton** confirm) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  ui::setRole(cancel, "text");
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ui::setRole(ok, "filled");
  // Makes Enter confirm the dialog.
  ok->setDefault(true);
  row->addWidget(cancel);
  row->addWidget(ok);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The range dialog keeps this button to switch it on and off; the single-date dialog passes
  // null.
  if (confirm) *confirm = ok;
  return row;
}

}  // namespace

// With today 10 June and 7 days the limits are 3 and 17 June. The initial date goes through
// unclamped; the dialog clamps it later.
DatePickRequest datesAround(QDate initial, QDate today, int days) {
  return {initial, today.addDays(-days), today.addDays(days)};
}

QDate clampPickDate(QDate initial, QDate first, QDate last) {
  // Without an initial date the first limit is used, or else the last; with neither the result is
  // an invalid date, so callers must allow for one.
  if (!initial.isValid()) return first.isValid() ? first : last;
  if (first.isValid() && initial < first) return first;
  if (last.isValid() && initial > last) return last;
  return initial;
}

DateRange clampPickRange(DateRange initial, QDate first, QDate last) {
  // With limits 1 to 30 June, 20 May to 5 June becomes 1 to 5 June.
  DateRange r{clampPickDate(initial.start, first, last), clampPickDate(initial.end, first, last)};
  // A missing end would have been clamped to the first limit, perhaps before the start; it becomes
  // the start instead, which gives a one-day range.
  if (!initial.end.isValid() || r.end < r.start) r.end = r.start;
  return r;
}

// The old picker is saved before the new one replaces it. Nested scopes must end in reverse order,
// or the wrong picker is left in the slot.
ScopedDatePicker::ScopedDatePicker(DatePicker picker) : previous_(pickDateCurrent()) {
  pickDateCurrent() = std::move(picker);
}

ScopedDatePicker::~ScopedDatePicker() { pickDateCurrent() = std::move(previous_); }

QCoro::Task<std::optional<QDate>> pickDate(QWidget* host, QDate initial, QDate first, QDate last) {
  // Copied first: a test's picker may be swapped out while this one waits.
  const auto pick = pickDateCurrent().date;
  auto picked = co_await pick(host, DatePickRequest{clampPickDate(initial, first, last), first, last});
  // The answer is clamped too, since a picker put in the slot need not keep to the limits.
  if (picked && picked->isValid()) co_return clampPickDate(*picked, first, last);
  co_return std::nullopt;
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* host, DateRange initial, QDate first, QDate last) {
  const auto pick = pickDateCurrent().range;
  auto picked = co_await pick(host, DateRangePickRequest{clampPickRange(initial, first, last), first, last});
  // A reversed answer is refused here, because clampPickRange() would quietly turn it into a
  // one-day range: 9 to 5 June would become 9 June alone.
  if (!picked || !picked->start.isValid() || !picked->end.isValid() || picked->end < picked->start)
    co_return std::nullopt;
  co_return clampPickRange(*picked, first, last);
}

DatePickerDialog::DatePickerDialog(DatePickRequest request, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select date"));
  auto* col = new QVBoxLayout(this);
  calendar_ = pickDateCalendar(request.first, request.last,
                               clampPickDate(request.initial, request.first, request.last), this);
  col->addWidget(calendar_);
  col->addLayout(pickDateButtons(this, nullptr));
  // Activating a day, by double click or Enter, confirms it without the OK button.
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selected() const { return calendar_->selectedDate(); }

DateRangePickerDialog::DateRangePickerDialog(DateRangePickRequest request, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select range"));
  const DateRange initial = clampPickRange(request.initial, request.first, request.last);
  auto* col = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* startCol = new QVBoxLayout;
  auto* endCol = new QVBoxLayout;
  auto* startLabel = new QLabel(QStringLiteral("Start"), this);
  auto* endLabel = new QLabel(QStringLiteral("End"), this);
  ui::setRole(startLabel, "caption");
  ui::setRole(endLabel, "caption");
  start_ = pickDateCalendar(request.first, request.last, initial.start, this);
  end_ = pickDateCalendar(request.first, request.last, initial.end, this);
  startCol->addWidget(startLabel);
  startCol->addWidget(start_);
  endCol->addWidget(endLabel);
  endCol->addWidget(end_);
  row->addLayout(startCol);
  row->addLayout(endCol);
  col->addLayout(row);
  col->addLayout(pickDateButtons(this, &confirm_));
  connect(start_, &QCalendarWidget::selectionChanged, this, &DateRangePickerDialog::refresh);
  connect(end_, &QCalendarWidget::selectionChanged, this, &DateRangePickerDialog::refresh);
  // Sets the OK button for the initial range; refresh() reads both calendars and the button, so it
  // can run only after all three are made.
  refresh();
}

DateRange DateRangePickerDialog::selected() const { return {start_->selectedDate(), end_->selectedDate()}; }

// Runs on each change of either calendar. Equal days pass, so a single day can be confirmed as a
// range.
void DateRangePickerDialog::refresh() {
  // An end before the start is no range: it cannot be confirmed.
  confirm_->setEnabled(start_->selectedDate() <= end_->selectedDate());
}

}  // namespace kestrio
