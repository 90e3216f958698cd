#pragma once
// Hours and cashier tips of every employee over a range of business dates, from the
// store's timecard_day rows; a manager corrects one clock entry or a day's cashier tip
// (written back only while nobody else changed the day), and the summary prints.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/apps/reports/views/report_context.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {
struct ReportPrintContext;
}

namespace kestrio::reports {

class TimecardRangeStore;

// One loaded timecard_day row.
struct _TimecardDayRow {
  QString storeId, employeeId, ymd, status, source;
  std::optional<QString> filterKey;
  Json dayData = Json::object();
  std::vector<Json> entries;
  std::int64_t minutes = 0;
  bool hasOpen = false;
  double cashierTip = 0;
  Json updatedAt;  // the stored stamp the row was read with

  // `now` is the moment open entries count to; `fallbackStore` stands in for a missing store id.
  static _TimecardDayRow fromJson(const Json& row, const QString& fallbackStore, const QDateTime& now);
};

// One employee over the range.
struct _EmployeeAgg {
  QString employeeId, name;
  std::int64_t totalMinutes = 0;
  int shifts = 0, days = 0, openDays = 0;
  double cashierTips = 0;
  // Indexes into the loaded rows, newest date first.
  std::map<QString, std::size_t, std::greater<>> rowsByDate;
};

struct TimecardRangeDeps {
  ReportContext context;
  TimecardRangeStore* rows = nullptr;
  // Called once when the report is in its window: a host that cannot reach the store's
  // objects at construction fills them in here.
  std::function<void(QWidget* report, TimecardRangeDeps& deps)> complete;
};

// The entry editor: start, end (blank: open) and note.
class TimecardEntryDialog : public QDialog {
  Q_OBJECT
 public:
  TimecardEntryDialog(const QString& title, const Json& entry, QWidget* parent = nullptr);
  QLineEdit* start() const { return start_; }
  QLineEdit* end() const { return end_; }
  QPlainTextEdit* note() const { return note_; }

 private:
  QLineEdit* start_;
  QLineEdit* end_;
  QPlainTextEdit* note_;
};

// The cashier tip on a cents pad.
class TimecardTipDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr std::int64_t kMaxCents = 999'999'999;
  TimecardTipDialog(const QString& title, std::int64_t cents, QWidget* parent = nullptr);
  std::int64_t cents() const { return cents_; }
  // A pad key: a digit, "←", "CC" or ".".
  void press(const QString& key);
  QString amountText() const;

 private:
  void setCents(std::int64_t cents);
  std::int64_t cents_;
  QLabel* amount_;
};

class TimecardRangeReport : public QWidget {
  Q_OBJECT
 public:
  TimecardRangeReport(TimecardRangeDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _pickRange();
  // A picked range: it becomes the report's and the rows load again.
  QCoro::Task<> setRange(QDate start, QDate end);
  void _recomputeAgg();
  QCoro::Task<> _editEntry(std::size_t rowIndex, std::size_t entryIndex);
  QCoro::Task<> _editCashierTip(std::size_t rowIndex);
  QCoro::Task<> _saveDayRow(std::size_t rowIndex);
  QCoro::Task<> _print();
  void tapEmployee(const QString& employeeId);

  static std::int64_t _totalMinutes(const std::vector<Json>& entries, const QDateTime& now);
  static bool _hasOpen(const std::vector<Json>& entries);
  static QString _employeeName(const Json& dayData, const QString& employeeId, const StoreContext* store);
  static QString _formatDuration(std::int64_t minutes);
  // "12h05m", as the print-out writes hours.
  static QString printHours(std::int64_t minutes);
  static QString _buildPrintableTimecardRange(const std::vector<_EmployeeAgg>& employees, const QString& rangeText,
                                              const ReportPrintContext& context);
  // Checks and applies an edit to a copy of `entry`: the message when it is refused.
  static std::optional<QString> applyEntryEdit(Json& entry, const QString& start, const QString& end,
                                               const QString& note);

  const QDateTime& rangeStart() const { return start_; }
  const QDateTime& rangeEnd() const { return end_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::vector<_TimecardDayRow>& rows() const { return rows_; }
  const std::vector<_EmployeeAgg>& employees() const { return employees_; }
  const std::optional<QString>& selected() const { return selected_; }
  const std::optional<QString>& expanded() const { return expanded_; }
  QPushButton* printButton() const { return print_; }
  QString rangeText() const;

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ensureDeps();
  void rebuild();
  QWidget* employeeLine(const _EmployeeAgg& e, QWidget* parent);
  QWidget* employeeDetail(const _EmployeeAgg& e, QWidget* parent);
  void snack(const QString& text);
  QDateTime now() const;

  TimecardRangeDeps deps_;
  bool completed_ = false;
  bool started_ = false;
  QDateTime start_, end_;
  QDateTime loadedAt_;  // the moment open entries count to
  bool loading_ = false;
  std::optional<QString> error_;
  std::vector<_TimecardDayRow> rows_;
  QString rowsOf_;  // the range text of the rows held
  std::vector<_EmployeeAgg> employees_;
  std::optional<QString> selected_, expanded_;
  int generation_ = 0;

  QPushButton* range_;
  QPushButton* refresh_;
  QPushButton* print_;
  QLabel* summary_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
};

}  // namespace kestrio::reports
