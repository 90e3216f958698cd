/*
 * Shows a question with one button; a press signs out, clears the station's sessions and then
 * opens the landing page. The work runs as a coroutine started detached from the click, so no
 * caller receives its result. Either the auth source or the station access may be null, and its
 * step is then skipped. A sign-out that comes back not ok is only logged, and the station is still
 * cleared.
 */
#include "app/pages/dev/clear_session_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/guards/auth_session_source.h"
#include "app/guards/station_session_access.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/theme/theme_style.h"
#include "app/utils/log.h"

namespace kestrio {

ClearSessionPage::ClearSessionPage(AuthSessionSource* auth, StationSessionAccess* station, Router& router,
                                   QWidget* parent)
    : QWidget(parent), auth_(auth), station_(station), router_(router) {
  setObjectName(QStringLiteral("clearSessionPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppBar(QStringLiteral("Clear Session"), true, this));
  layout->addStretch();
  auto* question = new QLabel(QStringLiteral("Clear all sessions and return to landing page?"), this);
  question->setAlignment(Qt::AlignCenter);
  layout->addWidget(question);
  layout->addSpacing(24);
  button_ = new QPushButton(QStringLiteral("Clear All & Go to Landing"), this);
  setThemeRole(button_, theme_role::kFilledButton);
  layout->addWidget(button_, 0, Qt::AlignCenter);
  layout->addStretch();
  connect(button_, &QPushButton::clicked, this, [this] { runDetached(clearAll()); });
}

QCoro::Task<void> ClearSessionPage::clearAll() {
  // The page may be deleted during a co_await, so what is needed later is copied into the
  // coroutine's own frame first; no member may be read after the first wait.
  QPointer<ClearSessionPage> self(this);
  // The wipe goes on even if the page goes away meanwhile; only the navigation needs it.
  AuthSessionSource* auth = auth_;
  StationSessionAccess* station = station_;
  Router& router = router_;
  // Done before the first wait, so a second click can't start a second run. Nothing here enables
  // the button again.
  button_->setEnabled(false);
  if (auth) {
    const SignOutResult signedOut = co_await auth->signOut();
    // The local session is gone either way.
    if (!signedOut.ok()) {
      logw(QStringLiteral("ClearSessionPage"), QStringLiteral("Sign-out not confirmed by the backend"),
           QString::fromStdString(signedOut.message()));
    }
  }
  if (station) co_await station->clearAll();
  if (!self) co_return;
  router.go(QStringLiteral("/landing"));
}

}  // namespace kestrio
