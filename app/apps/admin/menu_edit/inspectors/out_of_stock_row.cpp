/*
 * Shows, picks, clears and reverts an end time kept as text in an inspector's draft. The row
 * widget emits signals, and the builder binds them to the inspector, where each change goes back
 * through applyPatch. A tap starts a detached coroutine that awaits a date and then asks for a
 * time. The inspector may be destroyed while a picker is open, so it is held by QPointer and
 * tested again after each one.
 */
#include "app/apps/admin/menu_edit/inspectors/out_of_stock_row.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include "app/router/detached_task.h"
#include "app/widgets/inspector/inspector_base.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::menu_edit {
namespace {

// A missing key, a null and an empty text all come out as "", so the row treats them alike.
QString outOfStockStored(const Json& map) {
  if (!map.is_object()) return {};
  auto it = map.find(kOutOfStockKey);
  if (it == map.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

}  // namespace

std::optional<QDateTime> readEndTime(const QString& stored) {
  const QString text = stored.trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  // Text with a UTC offset or "Z" is converted here; text without one already reads as local time.
  return at.toLocalTime();
}

// Seconds are literal zeros in the pattern, so 09:07:33 is stored as 09:07:00.000.
QString writeEndTime(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:00.000")); }

QString showEndTime(const QDateTime& at) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("MMM d, yyyy h:mm AP"));
}

OutOfStockScheduleRow::OutOfStockScheduleRow(const QString& label, std::function<void()> revert, QWidget* parent)
    : FieldRow(label, new QWidget, false, 110, std::move(revert), parent) {
  auto* line = new QHBoxLayout(control());
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  box_ = new QPushButton(control());
  box_->setObjectName(QStringLiteral("outOfStockBox"));
  ui::setRole(box_, "framedbox");
  box_->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 8px;"));
  line->addWidget(box_, 1);
  clear_ = new QToolButton(control());
  clear_->setObjectName(QStringLiteral("outOfStockClear"));
  clear_->setText(QStringLiteral("✕"));
  clear_->setToolTip(QStringLiteral("Clear schedule"));
  ui::setRole(clear_, "icon");
  line->addWidget(clear_);
  connect(box_, &QPushButton::clicked, this, &OutOfStockScheduleRow::tapped);
  connect(clear_, &QToolButton::clicked, this, &OutOfStockScheduleRow::clearRequested);
}

void OutOfStockScheduleRow::refresh(const Json& current, const Json& original) {
  const QString stored = outOfStockStored(current);
  const auto at = readEndTime(stored);
  box_->setText(at ? showEndTime(*at) : hint_);
  ui::setState(box_, "hint", !at);
  // Depends on the text, not on whether it reads as a time: "soon" shows the hint but can still be
  // cleared.
  clear_->setVisible(!stored.isEmpty());
  // Compares texts, so two spellings of the same minute count as a change.
  setDirty(stored != outOfStockStored(original));
}

OutOfStockScheduleRow* _buildOutOfStockScheduleRow(InspectorBase* inspector, const QString& label, EndTimeEnv env) {
  QPointer<InspectorBase> owner(inspector);
  auto* row = new OutOfStockScheduleRow(label, [owner] {
    if (owner) owner->applyPatch(Json{{kOutOfStockKey, outOfStockStored(owner->original()).toStdString()}});
  });
  QObject::connect(row, &OutOfStockScheduleRow::clearRequested, inspector, [owner] {
    if (owner) owner->applyPatch(Json{{kOutOfStockKey, ""}});
  });
  QObject::connect(row, &OutOfStockScheduleRow::tapped, inspector, [owner, env] {
    if (!owner) return;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame; captures would die with the temporary lambda at the first suspension.
    runDetached([](QPointer<InspectorBase> who, EndTimeEnv e) -> QCoro::Task<> {
      const auto picked =
          co_await _pickOutOfStockEndTime(QPointer<QWidget>(who.data()), outOfStockStored(who->current()), e);
      if (picked && who) who->applyPatch(Json{{kOutOfStockKey, picked->toStdString()}});
    }(owner, env));
  });
  return row;
}

QCoro::Task<std::optional<QString>> _pickOutOfStockEndTime(QPointer<QWidget> host, QString stored, EndTimeEnv env) {
  const QDateTime now = env.now ? env.now() : QDateTime::currentDateTime();
  // Near midnight this moves the date too: 23:30 gives 00:30 on the next day.
  QDateTime initial = now.addSecs(3600);
  if (const auto at = readEndTime(stored)) initial = *at;
  const QDate first = now.date();
  // A stored time past this day opens the calendar here; the clamp leaves its time of day alone.
  const QDate last = now.date().addDays(365);
  // An end time before today opens the calendar on today.
  const QDate initialDate = std::clamp(initial.date(), first, last);
  const auto date = co_await pickDate(host.data(), initialDate, first, last);
  // The host has to be tested before it becomes the time dialog's parent.
  if (!date || !host) co_return std::nullopt;
  const QTime start(initial.time().hour(), initial.time().minute());
  const auto time = env.pickTime ? env.pickTime(host.data(), start) : pickTimeDialog(host.data(), start);
  if (!time || !host) co_return std::nullopt;
  co_return writeEndTime(QDateTime(*date, QTime(time->hour(), time->minute())));
}

}  // namespace kestrio::menu_edit
