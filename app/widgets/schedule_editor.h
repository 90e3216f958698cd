#pragma once
// Weekly schedule: one start and one end time per day. It keeps its own working copy,
// reports a new schedule only when it really changed and marks days that differ from
// the baseline.
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/schedule_rules.h"

class QGridLayout;

namespace kestrio {

class ScheduleEditor : public QWidget {
  Q_OBJECT
 public:
  using TimePicker = std::function<std::optional<QTime>(QWidget* host, QTime initial)>;
  ScheduleEditor(const Json& value, const Json& baseline, QWidget* parent = nullptr);

  // A baseline that differs from the last one reloads the working copy from value;
  // otherwise the owner's value is not read (the editor's copy stays the source).
  void setParameters(const Json& value, const Json& baseline);
  // The time picker (a dialog by default); tests put a scripted one in.
  void setTimePicker(TimePicker picker) { picker_ = std::move(picker); }
  // The words it shows: the seven day names from Sunday, and the empty start and end.
  void setWords(QStringList days, QString start, QString end);
  // Opens the picker for a day's "start" or "end".
  void pickTime(int day, const QString& key);
  const schedule::Week& week() const { return sched_; }
  bool isDayChanged(int day) const { return schedule::isDayChanged(sched_, baseline_, day); }

 signals:
  void changed(const Json& schedule);
  void edited();

 private:
  void emitIfChanged();
  void rebuild();
  void resizeEvent(QResizeEvent* event) override;

  schedule::Week sched_;
  schedule::Week baseline_;
  Json baselineRaw_;
  Json lastOutput_;
  TimePicker picker_;
  QGridLayout* grid_;
  // A day's one-row width; below it each day shows its name above its times.
  int rowWidth_ = 0;
  bool stacked_ = false;
  QStringList days_ = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  QString startWord_ = QStringLiteral("Start");
  QString endWord_ = QStringLiteral("End");
};

// The default picker: a small dialog with a 24-hour time field.
std::optional<QTime> pickTimeDialog(QWidget* host, QTime initial);

}  // namespace kestrio
