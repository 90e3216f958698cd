#pragma once
// All of the business day's time cards of the store: one card per employee with each
// clock entry, the time worked and a live clock, and a "Clock Out" for every entry
// still open. Everything shown is read from the timecard session at each redraw.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "kestrio/json.h"

class QLabel;
class QVBoxLayout;

namespace kestrio {

class Clock;
class SnackBarHost;
class Timer;
class TimerFactory;
class TimecardSession;
struct AppBarActions;

namespace timecard {

// Rows with at least one open entry, and all others (a row without entries among them).
struct TimecardCounts {
  int open = 0;
  int closed = 0;
};
TimecardCounts timecardCounts(const std::vector<Json>& rows);
// "1 entry", else "<n> entries".
QString entryCountText(int count);
// The id's first character in upper case; "?" for an empty id.
QString avatarLetter(const QString& employeeId);

}  // namespace timecard

struct AllTimecardPageDeps {
  TimecardSession* session = nullptr;
  Clock* clock = nullptr;          // none: the system clock
  TimerFactory* timers = nullptr;  // none: Qt timers
  std::function<void()> back;
  std::shared_ptr<AppBarActions> actions;  // the language toggle's
};

class AllTimecardPage : public QWidget {
  Q_OBJECT
 public:
  explicit AllTimecardPage(AllTimecardPageDeps deps, QWidget* parent = nullptr);
  ~AllTimecardPage() override;

  SnackBarHost* snacks() const { return snacks_; }
  QCoro::Task<> _clockOut(QString employeeId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _updateTime();
  void rebuild();
  QDateTime now() const;
  QWidget* headerRow(const std::vector<Json>& rows);
  QWidget* employeeCard(const Json& row);
  QWidget* entryLine(const Json& entry, const QString& employeeId);
  void snack(const QString& text);

  AllTimecardPageDeps deps_;
  std::unique_ptr<Timer> clockTimer_;
  // Employees whose clock-out is on its way: a second tap would close a second entry.
  QSet<QString> clockingOut_;
  QString clockText_;
  QString dateText_;
  QString weekday_;
  bool narrow_ = true;
  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* clock_ = nullptr;
  QLabel* date_ = nullptr;
  // Redrawn every second: the durations of the entries and totals that run to now.
  struct LiveText {
    QPointer<QLabel> label;
    std::function<QString(const QDateTime&)> text;
  };
  std::vector<LiveText> live_;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
