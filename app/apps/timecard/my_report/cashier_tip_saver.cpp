/*
 * Saves the text in field_ as a money amount after a delay, with at most one save running at a
 * time. The timer's end or flush() starts a background task that owns a share of the saver, so the
 * object must be held by a shared_ptr, as make() provides. A save asked for during another one
 * sets again_ and waits for settled.
 */
#include "app/apps/timecard/my_report/cashier_tip_saver.h"

#include <QCoro/QCoroSignal>
#include <chrono>

#include "app/router/detached_task.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Keeps the saver alive to the end of its run, after the page has let go of it.
QCoro::Task<> cashierTipSaverRun(std::shared_ptr<CashierTipSaver> saver) { co_await saver->_saveCashierTipNow(); }

}  // namespace

std::shared_ptr<CashierTipSaver> CashierTipSaver::make(Save save, TimerFactory* timers, StoreTaskOwner* tasks) {
  return std::shared_ptr<CashierTipSaver>(new CashierTipSaver(std::move(save), timers, tasks));
}

CashierTipSaver::CashierTipSaver(Save save, TimerFactory* timers, StoreTaskOwner* tasks)
    : save_(std::move(save)), tasks_(tasks), timer_((timers ? timers : &qtTimers())->create()) {}

CashierTipSaver::~CashierTipSaver() = default;

bool CashierTipSaver::pending() const { return timer_->isActive(); }

void CashierTipSaver::_scheduleSaveCashierTip() {
  timer_->start(std::chrono::milliseconds(kDelayMs), false, [this] { startInBackground(); });
}

void CashierTipSaver::flush() {
  if (!timer_->isActive()) return;
  timer_->cancel();
  startInBackground();
}

void CashierTipSaver::startInBackground() {
  auto task = cashierTipSaverRun(shared_from_this());
  if (tasks_)
    tasks_->start(QStringLiteral("Cashier tip save"), std::move(task));
  else
    runDetached(std::move(task));
}

QCoro::Task<bool> CashierTipSaver::_saveCashierTipNow() {
  timer_->cancel();
  if (!saving_) co_return co_await run();
  // The running save ends first; then the field's value of that moment is saved.
  auto keep = shared_from_this();
  again_ = true;
  co_await qCoro(this, &CashierTipSaver::settled);
  co_return lastOk_;
}

QCoro::Task<bool> CashierTipSaver::run() {
  auto keep = shared_from_this();
  saving_ = true;
  bool ok = false;
  // Requests made during a pass merge: three of them lead to one more save, with the field's text
  // at that time.
  do {
    // Cleared before the wait below, so a request that comes during it is kept for the next pass.
    again_ = false;
    const QString amount =
        QString::fromStdString(moneyText(safeFloat(Json(field_.trimmed().toStdString()), 0.0)));
    try {
      ok = save_ ? co_await save_(amount) : false;
    } catch (...) {
      ok = false;
    }
    if (!ok && onFailed) onFailed();
  } while (again_);
  saving_ = false;
  // Set before the signal, because waiting callers return it when they resume.
  lastOk_ = ok;
  emit settled();
  co_return ok;
}

}  // namespace kestrio
