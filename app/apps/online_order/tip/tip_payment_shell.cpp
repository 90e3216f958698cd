/*
 * Takes the tip page from a progress page to either its content or an error. The constructor
 * starts prime(), which opens the store's box, loads the public context on it and ends in
 * showChild() or showError(); both emit settled(). What was opened is shared between the widget
 * and the coroutine, so a load outlives a shell that is closed meanwhile.
 */
#include "app/apps/online_order/tip/tip_payment_shell.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/boundary_pages.h"
#include "app/theme/online_order_theme.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

struct TipPaymentShell::Opened {
  std::shared_ptr<void> keep;  // first in, last out: the rest is built over it
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PublicStoreContext> context;
  bool forgotten = false;
};

TipPaymentShell::TipPaymentShell(QString storeId, Deps deps, ChildFactory child, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      deps_(std::move(deps)),
      makeChild_(std::move(child)),
      stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("TipPaymentShell"));
  progressPage_ = makeOpeningPage(this);
  errorLabel_ = makeErrorPage(this);
  stack_->addWidget(progressPage_);
  stack_->addWidget(errorLabel_);
  opened_ = std::make_shared<Opened>();
  // prime() runs up to its first suspension inside this call, so the stacked pages and opened_
  // must exist by now.
  QCoro::connect(prime(opened_), this, [] {});
}

TipPaymentShell::~TipPaymentShell() {
  // The page goes before the context it reads; the box closes once its opening is over.
  delete frame_;
  frame_ = nullptr;
  child_ = nullptr;
  providers_.reset();
  if (opened_) opened_->forgotten = true;
}

bool TipPaymentShell::isOpen() const { return frame_ && stack_->currentWidget() == frame_; }

QString TipPaymentShell::pageText() const {
  return stack_->currentWidget() == errorLabel_ ? errorLabel_->text() : QString();
}

PublicStoreContext* TipPaymentShell::context() const { return opened_ ? opened_->context.get() : nullptr; }

QCoro::Task<> TipPaymentShell::prime(std::shared_ptr<Opened> opened) {
  QPointer<TipPaymentShell> self(this);
  opened->keep = deps_.keep;
  const QString boxName = QStringLiteral("store_%1_tip").arg(storeId_);
  opened->box = deps_.openBox ? deps_.openBox(boxName) : box(boxName);
  if (!opened->box || !opened->box->isOpen()) {
    showError(QStringLiteral("Error: the box %1 could not be opened").arg(boxName));
    co_return;
  }
  opened->context = std::make_unique<PublicStoreContext>(opened->box, storeId_, deps_.backend);
  // The message is only kept here: showing it touches the shell, which may have gone during the
  // load, so the check for that comes first.
  QString failure;
  try {
    co_await opened->context->load();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self || opened->forgotten) co_return;
  if (!failure.isEmpty()) {
    showError(QStringLiteral("Error: ") + failure);
    co_return;
  }
  showChild();
}

void TipPaymentShell::showError(const QString& text) {
  logw(QStringLiteral("TipPaymentShell"), text);
  errorLabel_->setText(text);
  stack_->setCurrentWidget(errorLabel_);
  emit settled();
}

void TipPaymentShell::showChild() {
  providers_ = std::make_unique<StoreProviders>();
  // The context must be provided before the factory runs, since the page may read it while it is
  // being built.
  providers_->provide(*opened_->context);
  if (deps_.client) providers_->provide(*deps_.client);
  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("tipPageFrame"));
  // A plain QWidget paints a style sheet's background only with this attribute.
  frame_->setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(frame_);
  v->setContentsMargins(0, 0, 0, 0);
  restyle();
  if (makeChild_) {
    child_ = makeChild_(*providers_, frame_);
    if (child_) v->addWidget(child_);
  }
  // A change of the context (language, settings, the store's theme) keeps the site's look.
  connect(opened_->context.get(), &PublicStoreContext::changed, frame_, [this] { restyle(); });
  restyle();
  stack_->addWidget(frame_);
  stack_->setCurrentWidget(frame_);
  emit settled();
}

void TipPaymentShell::restyle() {
  if (!frame_) return;
  // The palette comes from the site's theme and not from the context, so a store's own theme
  // cannot change the look.
  const ThemeData& theme = onlineOrderTheme();
  ui::applyStyle(frame_, ui::paletteFor(theme),
                 QStringLiteral("#tipPageFrame { background: %1; }").arg(ui::css(theme.pageBackground())));
}

}  // namespace kestrio
