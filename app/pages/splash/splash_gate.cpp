#include "app/pages/splash/splash_gate.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/guards/auth_session_source.h"
#include "app/guards/station_session_access.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/utils/log.h"

namespace kestrio {

SplashGate::SplashGate(StationSessionAccess* station, AuthSessionSource* auth, Router& router, QWidget* parent)
    : QWidget(parent), station_(station), auth_(auth), router_(router) {
  setObjectName(QStringLiteral("splashGate"));
  auto* layout = new QVBoxLayout(this);
  auto* progress = new QProgressBar(this);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(160);
  layout->addStretch();
  layout->addWidget(progress, 0, Qt::AlignCenter);
  layout->addStretch();
  // Decided once the page is in place, not while the router is still building it.
  QTimer::singleShot(0, this, [this] { runDetached(decide()); });
}

QCoro::Task<void> SplashGate::decide() {
  QPointer<SplashGate> self(this);
  std::optional<QString> storeId;
  if (station_) storeId = co_await station_->loadLastStore();
  if (!self) co_return;
  if (storeId && !storeId->isEmpty()) {
    router_.go(R::store(*storeId));
    co_return;
  }
  // Without a kept store nobody stays signed in from an earlier run.
  if (auth_) {
    const SignOutResult signedOut = co_await auth_->signOut();
    if (!self) co_return;
    // The local session is gone either way; the landing page is for signed-out users.
    if (!signedOut.ok()) {
      logw(QStringLiteral("SplashGate"), QStringLiteral("Sign-out not confirmed by the backend"),
           QString::fromStdString(signedOut.message()));
    }
  }
  router_.go(QStringLiteral("/landing"));
}

}  // namespace kestrio
