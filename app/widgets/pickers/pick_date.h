#pragma once
// Date pickers: one calendar for a day, or two (start and end) for a range, each kept
// within a first and a last selectable date. They go through a replaceable picker so a
// screen's flow can be driven offscreen without a window.
#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QCalendarWidget;
class QPushButton;

namespace kestrio {

struct DateRange {
  QDate start;
  QDate end;
  bool operator==(const DateRange&) const = default;
};

struct DatePickRequest {
  QDate initial;
  QDate first;
  QDate last;
};

struct DateRangePickRequest {
  DateRange initial;
  QDate first;
  QDate last;
};

// today - days .. today + days, the window most reports offer.
DatePickRequest datesAround(QDate initial, QDate today, int days);

// The date a calendar opens on: initial held inside first..last (an invalid initial
// opens on first).
QDate clampPickDate(QDate initial, QDate first, QDate last);
// A range the two calendars can show: each end clamped, the end never before the start.
DateRange clampPickRange(DateRange initial, QDate first, QDate last);

// What shows the calendars. The default opens the dialogs below.
struct DatePicker {
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* host, DatePickRequest request)> date;
  std::function<QCoro::Task<std::optional<DateRange>>(QWidget* host, DateRangePickRequest request)> range;
};

// Puts a picker in place while it lives, then the previous one back.
class ScopedDatePicker {
 public:
  explicit ScopedDatePicker(DatePicker picker);
  ~ScopedDatePicker();
  ScopedDatePicker(const ScopedDatePicker&) = delete;
  ScopedDatePicker& operator=(const ScopedDatePicker&) = delete;

 private:
  DatePicker previous_;
};

// The chosen day, or none when dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* host, QDate initial, QDate first, QDate last);
// The chosen start and end (end not before start), or none when cancelled.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* host, DateRange initial, QDate first, QDate last);

class DatePickerDialog : public QDialog {
  Q_OBJECT
 public:
  DatePickerDialog(DatePickRequest request, QWidget* parent = nullptr);
  QCalendarWidget* calendar() const { return calendar_; }
  QDate selected() const;

 private:
  QCalendarWidget* calendar_;
};

class DateRangePickerDialog : public QDialog {
  Q_OBJECT
 public:
  DateRangePickerDialog(DateRangePickRequest request, QWidget* parent = nullptr);
  QCalendarWidget* startCalendar() const { return start_; }
  QCalendarWidget* endCalendar() const { return end_; }
  QPushButton* confirmButton() const { return confirm_; }
  DateRange selected() const;

 private:
  void refresh();

  QCalendarWidget* start_;
  QCalendarWidget* end_;
  QPushButton* confirm_;
};

}  // namespace kestrio
