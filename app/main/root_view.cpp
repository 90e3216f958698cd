#include "app/main/root_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/caller_id/store_caller_id.h"
#include "app/guards/auth_session_source.h"
#include "app/guards/station_session_access.h"
#include "app/pages/app_router.h"
#include "app/pages/store_boundary_factory.h"
#include "app/platform/preferences.h"
#include "app/platform/secure_storage.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/services/logging/file_logger_service.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/shell/app_frame.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/startup.h"
#include "app/state/store/clock.h"
#include "app/state/store/station_session_service.h"
#include "app/state/store/store_backend.h"
#include "app/store/store_parts_factory.h"
#include "app/utils/log.h"

namespace kestrio::app {

RootView::RootView(QWidget* parent, BinaryMessenger* messenger) : QWidget(parent), messenger_(messenger) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setBody(new QWidget);
}

RootView::~RootView() {
  // Pages go before the router and the services they refer to.
  delete frame_;
  frame_ = nullptr;
}

void RootView::setBody(QWidget* body) {
  if (frame_) {
    layout()->removeWidget(frame_);
    frame_->deleteLater();
  }
  frame_ = new AppFrame(appWindowHandle(), body, this);
  layout()->addWidget(frame_);
}

QCoro::Task<void> RootView::start() {
  QPointer<RootView> self(this);
  // Records go to the file logger, which keeps them once an open store turns it on.
  FileLoggerService::installAsLogSink();
  StartupResult result = co_await runStartup(defaultEnvPath());
  if (!self) co_return;
  if (!result.ok()) {
    // Start-up stopped: the window still opens, with the reason on it.
    setBody(createStartupErrorView(QString::fromStdString(result.message())));
    windowReady();
    co_return;
  }
  started_ = std::make_unique<StartedApp>(std::move(result).value());
  services_ = std::make_unique<AppServices>();
  services_->auth = started_->auth.get();
  services_->station = started_->station.get();
  services_->backend = started_->backend.get();
  services_->makeGuestClient = [options = started_->backend->options()]() mutable {
    supabase::SupabaseOptions guest = options;
    guest.sessionStore = nullptr;  // a guest's sign-in ends with the guest pages
    return std::make_unique<supabase::SupabaseClient>(std::move(guest));
  };
  services_->publicWebBase = started_->publicWebBase;
  createCallerId();
  router_ = createRouter(*services_);
  enableStores();
  auto* outlet = new RouterOutlet;
  setBody(outlet);
  router_->attach(outlet);
  router_->go(QStringLiteral("/"));
  windowReady();
}

// The modem service of the whole program; each open store's shell shows its banner.
void RootView::createCallerId() { callerId_ = makeAppCallerIdService(QCoreApplication::instance()); }

void RootView::enableStores() {
  storeBackend_ = makeSupabaseStoreBackend(*started_->backend);
  auto parts = std::make_unique<SupabaseStoreParts>(*started_->backend, systemClock(), qtTimers());
  parts->setTerminalSdk(messenger_, &preferences());
  parts->setPublicWebBase(started_->publicWebBase);
  parts->setZelmoraEndpoints(started_->zelmora);
  storeParts_ = std::move(parts);
  lastStore_ = std::make_unique<StationSessionService>(secureStorage());
  otp_ = std::make_unique<SupabaseOneTimeCodeClient>(*started_->backend);
  services_->otp = otp_.get();
  Router* router = router_.get();
  services_->storeBoundary =
      makeStoreBoundaryFactory(StoreBoundaryWiring{*storeParts_,
                                                   *storeBackend_,
                                                   systemClock(),
                                                   qtTimers(),
                                                   lastStore_.get(),
                                                   otp_.get(),
                                                   callerId_.get(),
                                                   {},
                                                   [router] { return router->location(); },
                                                   [router](const QString& location) { router->go(location); },
                                                   [router](const QString& location) { router->push(location); }});
}

void RootView::windowReady() {
  AppWindowHandle& window = appWindowHandle();
  window.setMinSize({200, 100});
  // The window comes back at the size and place it was left at (1024 x 768, centred, the
  // first time).
  Preferences& prefs = preferences();
  const int width = prefs.getInt(QString::fromLatin1(kWindowWidthKey)).value_or(0);
  const int height = prefs.getInt(QString::fromLatin1(kWindowHeightKey)).value_or(0);
  const bool kept = width >= 200 && height >= 100 && width <= 16384 && height <= 16384;
  window.setSize(kept ? QSize(width, height) : QSize(1024, 768));
  const std::optional<int> x = prefs.getInt(QString::fromLatin1(kWindowXKey));
  const std::optional<int> y = prefs.getInt(QString::fromLatin1(kWindowYKey));
  // A place on a monitor that is no longer attached gives way to the centre.
  if (!x || !y || !window.setPosition({*x, *y})) window.center();
  window.setTitle(QStringLiteral("Kestrio"));
  window.show();  // the host shows it once its first frame is rendered
  if (prefs.getBool(QString::fromLatin1(kWindowMaximizedKey)).value_or(false)) window.maximize();
  windowShown_ = true;
  // Moves and the close come to the top-level window, not to this view.
  if (QWidget* top = this->window(); top != nullptr) top->installEventFilter(this);
}

void RootView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  keepWindowSoon();
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window()) {
    if (event->type() == QEvent::Move) keepWindowSoon();
    // A close keeps it at once: no later timer runs.
    if (event->type() == QEvent::Close && windowShown_) {
      if (keepWindow_) keepWindow_->stop();
      keepWindow();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void RootView::keepWindowSoon() {
  if (!windowShown_) return;
  if (!keepWindow_) {
    // Kept once the resizing or moving has settled, not with every step of a drag.
    keepWindow_ = new QTimer(this);
    keepWindow_->setSingleShot(true);
    keepWindow_->setInterval(400);
    connect(keepWindow_, &QTimer::timeout, this, [this] { keepWindow(); });
  }
  keepWindow_->start();
}

void RootView::keepWindow() {
  Preferences& prefs = preferences();
  const AppWindowHandle& handle = appWindowHandle();
  const bool maximized = handle.isMaximized();
  prefs.setBool(QString::fromLatin1(kWindowMaximizedKey), maximized);
  // A maximised or full-screen window keeps the size and place it is restored to.
  if (maximized || handle.isFullScreen()) return;
  prefs.setInt(QString::fromLatin1(kWindowWidthKey), width());
  prefs.setInt(QString::fromLatin1(kWindowHeightKey), height());
  if (const std::optional<QPoint> place = handle.position()) {
    prefs.setInt(QString::fromLatin1(kWindowXKey), place->x());
    prefs.setInt(QString::fromLatin1(kWindowYKey), place->y());
  }
}

}  // namespace kestrio::app
