#include "app/widgets/schedule_editor.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/utils/json_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
ScheduleEditor::ScheduleEditor(const Json& value, const Json& baseline, QWidget* parent)
    : QWidget(parent), picker_(pickTimeDialog) {
  // The editor takes the width its pane gives and fits its rows to it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setVerticalSpacing(6);
  sched_ = schedule::readScheduleList(value);
  baseline_ = schedule::readScheduleList(baseline);
  baselineRaw_ = baseline;
  lastOutput_ = schedule::toOutput(sched_);
  rebuild();
}

void ScheduleEditor::setParameters(const Json& value, const Json& baseline) {
  if (deepEquals(baseline, baselineRaw_) && baseline.type() == baselineRaw_.type()) return;
  baselineRaw_ = baseline;
  sched_ = schedule::readScheduleList(value);
  baseline_ = schedule::readScheduleList(baseline);
  lastOutput_ = schedule::toOutput(sched_);
  rebuild();
}

void ScheduleEditor::setWords(QStringList days, QString start, QString end) {
  if ((days.size() != 7 || days == days_) && start == startWord_ && end == endWord_) return;
  if (days.size() == 7) days_ = std::move(days);
  startWord_ = std::move(start);
  endWord_ = std::move(end);
  rebuild();
}

void ScheduleEditor::pickTime(int day, const QString& key) {
  if (day < 0 || day > 6) return;
  const QString current = key == QLatin1String("start") ? sched_[day].start : sched_[day].end;
  const QTime initial = schedule::parseHm(current).value_or(QTime(9, 0));
  const auto picked = picker_ ? picker_(this, initial) : std::nullopt;
  if (!picked) return;
  (key == QLatin1String("start") ? sched_[day].start : sched_[day].end) = schedule::formatHm(*picked);
  rebuild();
  emitIfChanged();
}

void ScheduleEditor::emitIfChanged() {
  const Json out = schedule::toOutput(sched_);
  if (out == lastOutput_) return;
  lastOutput_ = out;
  emit changed(out);
  emit edited();
}

void ScheduleEditor::rebuild() {
  while (QLayoutItem* it = grid_->takeAt(0)) {
    // Hidden at once: the old lines are not drawn (nor measured) until they go.
    if (QWidget* old = it->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete it;
  }
  for (int d = 0; d < 7; ++d) {
    auto* line = new QFrame(this);
    ui::setRole(line, "dayline");
    const bool changedDay = isDayChanged(d);
    ui::setState(line, "dirty", changedDay);
    // Narrower than a day's one row: the day's name above its two times.
    auto* outer = new QVBoxLayout(line);
    outer->setContentsMargins(10, 4, 6, 4);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(days_.value(d), line);
    ui::setState(label, "dirty", changedDay);
    label->setMinimumWidth(stacked_ ? 0 : 96);
    if (stacked_) {
      outer->addWidget(label);
      row->addStretch(1);
    } else {
      row->addWidget(label, 1);
    }
    outer->addLayout(row);
    for (const char* key : {"start", "end"}) {
      const QString value = QLatin1String(key) == QLatin1String("start") ? sched_[d].start : sched_[d].end;
      auto* b = new QPushButton(
          value.isEmpty() ? (QLatin1String(key) == QLatin1String("start") ? startWord_ : endWord_) : value, line);
      ui::setRole(b, "time");
      ui::setState(b, "hasTime", !value.isEmpty());
      const QString k = QString::fromLatin1(key);
      connect(b, &QPushButton::clicked, this, [this, d, k] { pickTime(d, k); });
      row->addWidget(b);
    }
    grid_->addWidget(line, d, 0);
    if (!stacked_) rowWidth_ = std::max(rowWidth_, line->minimumSizeHint().width());
  }
  updateGeometry();
}

void ScheduleEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool stack = width() < rowWidth_;
  if (stack == stacked_) return;
  stacked_ = stack;
  QTimer::singleShot(0, this, [this] { rebuild(); });
}

std::optional<QTime> pickTimeDialog(QWidget* host, QTime initial) {
  QDialog dialog(host);
  dialog.setWindowTitle(QStringLiteral("Select time"));
  auto* col = new QVBoxLayout(&dialog);
  auto* edit = new QTimeEdit(initial, &dialog);
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  col->addWidget(edit);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  ui::setRole(cancel, "text");
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ui::setRole(ok, "filled");
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  actions->addWidget(cancel);
  actions->addWidget(ok);
  col->addLayout(actions);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->time();
}

}  // namespace kestrio
