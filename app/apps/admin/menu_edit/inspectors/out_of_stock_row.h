#pragma once
// The end time of an item's out-of-stock state: a row that shows it, sets it through a
// date and then a time picker, clears it and reverts it. Both item inspectors use it.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/schedule_editor.h"
#include "kestrio/json.h"

class QPushButton;
class QToolButton;

namespace kestrio {

class InspectorBase;

namespace menu_edit {

inline constexpr const char* kOutOfStockKey = "out_of_stock_schedule";

// The clock and time picker the end time uses; the dialog and the wall clock when unset.
struct EndTimeEnv {
  std::function<QDateTime()> now;
  ScheduleEditor::TimePicker pickTime;
};

// The stored text as a local date and time, when it reads as one.
std::optional<QDateTime> readEndTime(const QString& stored);
// "2026-12-14T17:30:00.000".
QString writeEndTime(const QDateTime& at);
// "Dec 14, 2026 5:30 PM".
QString showEndTime(const QDateTime& at);

class OutOfStockScheduleRow : public FieldRow {
  Q_OBJECT
 public:
  OutOfStockScheduleRow(const QString& label, std::function<void()> revert, QWidget* parent = nullptr);
  // From the drafts: the text shown, the clear button and the change mark.
  void refresh(const Json& current, const Json& original);
  QPushButton* box() const { return box_; }
  QToolButton* clearButton() const { return clear_; }
  // What the box says while no end time is set.
  void setHint(const QString& hint) { hint_ = hint; }

 signals:
  void tapped();
  void clearRequested();

 private:
  QPushButton* box_;
  QToolButton* clear_;
  QString hint_ = QStringLiteral("Tap to set end time");
};

// The row over an inspector's drafts: a tap picks, Clear and Revert patch.
OutOfStockScheduleRow* _buildOutOfStockScheduleRow(InspectorBase* inspector, const QString& label, EndTimeEnv env);

// Asks for a date (now to now + 365 days, starting at the stored time or now + 1 hour)
// and then a time; the new stored text, or none when a picker was cancelled or the
// inspector went away meanwhile.
QCoro::Task<std::optional<QString>> _pickOutOfStockEndTime(QPointer<QWidget> host, QString stored, EndTimeEnv env);

}  // namespace menu_edit
}  // namespace kestrio
