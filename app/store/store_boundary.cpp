/*
 * Carries a store from its id to a running shell and back. openStore makes a session and starts
 * it; the session's stage changes pick the page, and the open stage leads to buildStore, which
 * provides the store's objects, builds the shell over them and starts the idle exit and the
 * business-day prompt. closeStore undoes this from the outside in: screens, then providers, then
 * the session they refer to. If tasks are still running, providers and session move into a
 * coroutine that keeps them alive until the last one ends, while this widget is free to open
 * another store or be destroyed.
 */
#include "app/store/store_boundary.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/biz_day_rollover_controller.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_parts.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/biz_day_dialog.h"
#include "app/store/boundary_pages.h"
#include "app/store/idle_exit.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kStoreBoundaryTag = QStringLiteral("StoreBoundary");

// The longest time limit of the station's terminals: the CodePay terminal's, the PAX
// link's default otherwise, and a moment for the answer to be recorded.
std::chrono::milliseconds storeBoundaryFinishLimit(const StoreContext* context) {
  // 60 seconds is the floor: a missing, non-integer or smaller setting gives 65000 ms in all, a
  // setting of 90000 gives 95000.
  std::int64_t ms = 60000;
  if (context) {
    const Json& wlan = context->documents().thirdparty().curr({"data", "codepay_wlan", "timeout"});
    if (wlan.is_number_integer()) ms = std::max<std::int64_t>(ms, wlan.get<std::int64_t>());
  }
  return std::chrono::milliseconds(ms + 5000);
}

// Shown over the window while a left store finishes its money.
QPointer<QDialog> storeBoundaryFinishingNotice() {
  // Without a parent, so it survives when the boundary that left the store is being destroyed.
  auto* notice = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
  notice->setObjectName(QStringLiteral("storeFinishingNotice"));
  notice->setWindowModality(Qt::ApplicationModal);
  auto* col = new QVBoxLayout(notice);
  col->setContentsMargins(24, 20, 24, 20);
  col->addWidget(new QLabel(QStringLiteral("Finishing card transaction…"), notice));
  // Shown without blocking: the event loop has to run on for the tasks to finish.
  notice->show();
  return notice;
}

// A left store's objects stay until the money it was moving is recorded: its tasks use
// them. Past the limit the screen is free again, and what the tasks still record goes to
// the station's box; the objects go once the last task has ended.
QCoro::Task<> storeBoundaryFinishThenRelease(std::unique_ptr<StoreProviders> providers,
                                             std::unique_ptr<StoreSession> session,
                                             std::chrono::milliseconds limit) {
  // Belongs to the session, so it must not be used once the session is released below.
  StoreTaskOwner& tasks = session->tasks();
  QPointer<QDialog> notice = storeBoundaryFinishingNotice();
  const bool finished = co_await tasks.finish(limit);
  if (notice) notice->deleteLater();
  if (!finished) {
    logw(kStoreBoundaryTag, QStringLiteral("Left the store with a terminal operation still running"));
    // From here the tasks can tell that the store's screens have been given up.
    tasks.setClosing();
    // Waits in rounds of a minute, with no upper limit: releasing the objects earlier would pull
    // them from under a running task.
    for (;;) {
      const bool done = co_await tasks.finish(std::chrono::minutes(1));
      if (done) break;
    }
  }
  // The providers refer to objects of the session, so they go first. The session is deleted from
  // the event loop, after calls still on the stack have returned.
  providers.reset();
  session->close();
  session.release()->deleteLater();
}

}  // namespace

StoreBoundary::StoreBoundary(QString storeId, StoreSession::Deps deps, ShellFactory shell, Navigation navigation,
                             SnackSink* snacks, ExtraProviders extra, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      deps_(std::move(deps)),
      makeShell_(std::move(shell)),
      navigation_(std::move(navigation)),
      snacks_(snacks),
      extra_(std::move(extra)),
      stack_(new QStackedLayout(this)) {
  progressPage_ = makeOpeningPage(this);
  errorLabel_ = makeErrorPage(this);

  storePage_ = new QWidget(this);
  auto* storeLayout = new QVBoxLayout(storePage_);
  storeLayout->setContentsMargins(0, 0, 0, 0);
  storeLayout->setSpacing(0);
  offlineBanner_ = new QLabel(QStringLiteral("Offline: working from this station's saved data"), storePage_);
  offlineBanner_->setAlignment(Qt::AlignCenter);
  offlineBanner_->setVisible(false);
  storeLayout->addWidget(offlineBanner_);

  stack_->addWidget(progressPage_);
  stack_->addWidget(errorLabel_);
  stack_->addWidget(storePage_);

  // Back in the foreground: the business day may have changed while away.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // The session is absent between two stores, and its rollover may not exist yet while it opens.
    if (state == Qt::ApplicationActive && session_ && session_->rollover()) session_->rollover()->checkNow();
  });
  // Last, because the opening starts at once and its stages switch pages that must already exist.
  openStore();
}

// The search starts with the object itself, so a boundary finds itself; null gives null.
StoreBoundary* StoreBoundary::above(QObject* object) {
  for (QObject* o = object; o; o = o->parent())
    if (auto* boundary = qobject_cast<StoreBoundary*>(o)) return boundary;
  return nullptr;
}

StoreBoundary::~StoreBoundary() {
  // The timer's hooks use this widget, so it stops before anything is taken down.
  if (idle_) idle_->cancel();
  closeStore();
}

void StoreBoundary::setStoreId(const QString& storeId) {
  // The same id does nothing, even after a failure: it is no way to retry.
  if (storeId == storeId_) return;
  closeStore();
  storeId_ = storeId;
  openStore();
}

void StoreBoundary::openStore() {
  stack_->setCurrentWidget(progressPage_);
  session_ = std::make_unique<StoreSession>(storeId_, deps_);
  // Connected before open is called, since the coroutine runs at once up to its first wait and may
  // already report a stage.
  connect(session_.get(), &StoreSession::stageChanged, this, &StoreBoundary::onStageChanged);
  QCoro::connect(session_->open(), this, [] {});
}

void StoreBoundary::closeStore() {
  if (bizDayDialog_) bizDayDialog_->deleteLater();
  activity_.reset();
  // Deleted now, not later, because the shell reads the providers and the session that go below.
  if (shell_) delete shell_;
  // A session that is closing or still finishing must no longer switch the pages, which may belong
  // to the next store by then.
  if (session_) disconnect(session_.get(), nullptr, this, nullptr);
  if (session_ && session_->tasks().running() > 0) {
    // Money still moving (a sale at the terminal, a payment being recorded): the screens
    // go now, the store's objects once it is recorded.
    const auto limit = finishLimit_.value_or(storeBoundaryFinishLimit(session_->context()));
    // Both owners are moved into the coroutine, leaving the members null and ready for the next
    // store. Letting the task object go does not stop it.
    auto finishing = storeBoundaryFinishThenRelease(std::move(providers_), std::move(session_), limit);
    Q_UNUSED(finishing);
    return;
  }
  providers_.reset();
  if (session_) {
    session_->close();
    // An opening still in flight resumes into the closed session and stops there.
    session_.release()->deleteLater();
  }
}

// Empty on the progress page and over an open store alike; text comes from the error page alone.
QString StoreBoundary::pageText() const {
  return stack_->currentWidget() == errorLabel_ ? errorLabel_->text() : QString();
}

void StoreBoundary::onStageChanged() {
  if (!session_) return;
  switch (session_->stage()) {
    case StoreSession::Stage::failed:
      errorLabel_->setText(session_->errorText());
      stack_->setCurrentWidget(errorLabel_);
      break;
    case StoreSession::Stage::open:
      buildStore();
      break;
    case StoreSession::Stage::closed:
      break;
    // The stages not named here are steps of the opening.
    default:
      stack_->setCurrentWidget(progressPage_);
  }
}

// Needs a session whose context, box, rollover, events, messages and sync exist, as they are
// dereferenced unchecked.
void StoreBoundary::buildStore() {
  StoreSession& s = *session_;
  StoreContext& ctx = *s.context();
  providers_ = std::make_unique<StoreProviders>();
  providers_->provide(*s.box());
  providers_->provide(ctx);
  providers_->provide(*s.rollover());
  providers_->provide(*s.events());
  providers_->provide(*s.msg());
  // The store's own messages (a kitchen ticket that did not print) float over every screen.
  if (snacks_) providers_->provide<SnackSink>(*snacks_);
  SettingsDocuments& docs = ctx.documents();
  providers_->provide(docs.store());
  providers_->provide(docs.users());
  providers_->provide(docs.fees());
  providers_->provide(docs.payment());
  providers_->provide(docs.config());
  providers_->provide(docs.workflow());
  providers_->provide(docs.report());
  providers_->provide(docs.pax());
  providers_->provide(docs.printers());
  providers_->provide(docs.kds());
  providers_->provide(docs.customer());
  providers_->provide(docs.house());
  providers_->provide(docs.reasons());
  providers_->provide(docs.zelmora());
  providers_->provide(docs.thirdparty());
  providers_->provide(docs.kitchenhub());
  providers_->provide(docs.db());
  providers_->provide(docs.tableSideAdmin());
  providers_->provide(docs.scanAndOrderAdmin());
  providers_->provide(docs.kioskAdmin());
  providers_->provide(docs.handheldPayAdmin());
  providers_->provide(docs.callerid());
  providers_->provide(docs.custDisp());
  providers_->provide(docs.messaging());
  providers_->provide(docs.menu());
  providers_->provide(*s.sync());
  // The parts and the extra entries come before the shell is made, so its factory can already read
  // them.
  deps_.parts.provide(*providers_, s);
  if (extra_) extra_(*providers_, s);

  offlineBanner_->setVisible(s.offline());
  if (makeShell_) {
    shell_ = makeShell_(*providers_, storePage_);
    if (shell_) storePage_->layout()->addWidget(shell_);
  }
  stack_->setCurrentWidget(storePage_);

  idle_ = std::make_unique<IdleExitTimer>(
      storeId_,
      IdleExitTimer::Hooks{[this]() -> Json {
                             // Checked at each call, as the timer can still be there while no
                             // session is.
                             if (!session_ || !session_->context()) return Json::object();
                             return session_->context()->documents().workflow().curr({"data"});
                           },
                           navigation_.currentLocation, navigation_.go,
                           [this] { return session_ && session_->tasks().moneyRunning(); }},
      deps_.timers);
  activity_ = std::make_unique<PointerActivityFilter>(storePage_, [this] { resetIdleTimer(); });
  resetIdleTimer();

  BizDayRolloverController* rollover = s.rollover();
  // Removes an earlier connection first, so building twice over one session does not call the slot
  // twice per change.
  disconnect(rollover, &BizDayRolloverController::changed, this, &StoreBoundary::maybeShowBizDayDialog);
  connect(rollover, &BizDayRolloverController::changed, this, &StoreBoundary::maybeShowBizDayDialog);
}

void StoreBoundary::resetIdleTimer() {
  if (idle_) idle_->reset();
}

// Runs at each change of the rollover, countdown ticks included, so an existing dialog blocks a
// second one. The pointer clears itself when the dialog is deleted, which lets a later prompt open
// a new one.
void StoreBoundary::maybeShowBizDayDialog() {
  if (!session_ || !session_->rollover() || bizDayDialog_) return;
  if (!session_->rollover()->promptVisible()) return;
  bizDayDialog_ = new BizDayDialog(*session_->rollover(), snacks_, this);
  bizDayDialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(bizDayDialog_, &QDialog::finished, bizDayDialog_, &QObject::deleteLater);
  bizDayDialog_->open();
}

}  // namespace kestrio
