#include "app/store/idle_exit.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/state/store/clock.h"

namespace kestrio {

int idleExitMinutes(const Json& workflowData) {
  if (!workflowData.is_object()) return 0;
  auto it = workflowData.find("idle_exit");
  if (it == workflowData.end() || it->is_null()) return 0;
  const QString text =
      it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
  bool ok = false;
  const int minutes = text.toInt(&ok);
  return ok && minutes > 0 ? minutes : 0;
}

QString storeHomeLocation(const QString& storeId) { return QStringLiteral("/s/") + storeId; }

IdleExitTimer::IdleExitTimer(QString storeId, Hooks hooks, TimerFactory& timers)
    : storeId_(std::move(storeId)), hooks_(std::move(hooks)), timer_(timers.create()) {}

IdleExitTimer::~IdleExitTimer() = default;

void IdleExitTimer::reset() {
  timer_->cancel();
  const int minutes = idleExitMinutes(hooks_.workflowData ? hooks_.workflowData() : Json::object());
  if (minutes <= 0) return;
  timer_->start(std::chrono::minutes(minutes), false, [this] { fire(); });
}

void IdleExitTimer::cancel() { timer_->cancel(); }

bool IdleExitTimer::isActive() const { return timer_->isActive(); }

void IdleExitTimer::fire() {
  // Leaving now would take the screen from under a payment the terminal is still taking.
  if (hooks_.busy && hooks_.busy()) {
    reset();
    return;
  }
  const QString home = storeHomeLocation(storeId_);
  if (hooks_.currentLocation && hooks_.currentLocation() == home) return;
  if (hooks_.go) hooks_.go(home);
}

PointerActivityFilter::PointerActivityFilter(QWidget* scope, std::function<void()> onActivity)
    : QObject(scope), scope_(scope), onActivity_(std::move(onActivity)) {
  // Application-wide, so that presses on any child (and on dialogs of the store) count.
  qApp->installEventFilter(this);
}

PointerActivityFilter::~PointerActivityFilter() {
  if (qApp) qApp->removeEventFilter(this);
}

bool PointerActivityFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
      break;
    default:
      return false;
  }
  // An ignored press travels on to the parents; counting it again only restarts the
  // timer once more. The parent chain crosses into dialogs opened over the store.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || scope_ == nullptr) return false;
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w == scope_) {
      if (onActivity_) onActivity_();
      break;
    }
  }
  return false;
}

}  // namespace kestrio
