#include "app/poslink2/console/toast_util.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "app/utils/log.h"

namespace kestrio::poslink {

QPointer<QWidget> ToastUtil::screen_;
QPointer<QLabel> ToastUtil::toast_;
ToastUtil::Scheduler ToastUtil::scheduler_;

namespace {

constexpr int kBottomMargin = 50;

}  // namespace

void ToastUtil::init(QWidget* screen) { screen_ = screen; }

std::chrono::milliseconds ToastUtil::durationOf(ToastLength length) {
  return length == ToastLength::LONG ? std::chrono::milliseconds(4000) : std::chrono::milliseconds(2000);
}

void ToastUtil::setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

QLabel* ToastUtil::shownToast() { return toast_; }

void ToastUtil::showToast(const QString& message, ToastLength length) {
  if (!screen_) {
    logi(QStringLiteral("ToastUtil"), QStringLiteral("Toast: ") + message);
    return;
  }
  // One toast at a time: a new one takes the place of the one shown.
  delete toast_;
  QWidget* host = screen_->window();
  auto* toast = new QLabel(message, host);
  toast->setObjectName(QStringLiteral("consoleToast"));
  toast->setAttribute(Qt::WA_TransparentForMouseEvents);
  toast->setWordWrap(true);
  toast->setAlignment(Qt::AlignCenter);
  toast->setStyleSheet(
      QStringLiteral("QLabel#consoleToast{color:white;font-size:16px;padding:12px 24px;border-radius:25px;"
                     "background:rgba(0,0,0,170);}"));
  toast->setMaximumWidth(qMax(100, host->width() - 40));
  toast->adjustSize();
  toast->move((host->width() - toast->width()) / 2, host->height() - toast->height() - kBottomMargin);
  toast->show();
  toast->raise();
  toast_ = toast;
  QPointer<QLabel> shown(toast);
  auto done = [shown] { delete shown.data(); };
  if (scheduler_)
    scheduler_(durationOf(length), toast, done);
  else
    QTimer::singleShot(durationOf(length), toast, done);
}

}  // namespace kestrio::poslink
