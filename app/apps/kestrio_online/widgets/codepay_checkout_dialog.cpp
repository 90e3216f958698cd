/*
 * Opens a hosted payment page in the browser, polls for the outcome and turns it into one yes or
 * no for the caller. show() opens the dialog and suspends until ended is emitted; the constructor
 * queues the launch and starts the timers. An approval, a failed payment, a confirmed cancel or
 * closing the window all lead to QDialog::finished, which stops the polling and emits ended once.
 * The launching, launched, confirmed and timed-out flags are the shared state from which render()
 * derives the view. Coroutines that may outlive the dialog hold a copy of alive_ and test it after
 * each wait.
 */
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/url_launcher.h"
#include "app/router/detached_task.h"
#include "app/state/store/clock.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/log.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// A payment the backend settled without it being paid (declined, abandoned, refunded at a
// closed check, voided by the store): the catalogue's key of what the dialog ends with;
// empty while it is still pending.
QString endedPaymentKey(const QString& status) {
  // The comparison is exact and in upper case. readStatus() raises the backend's replies to upper
  // case but passes a custom checker's answer through, so such a checker has to return these
  // spellings itself.
  if (status == QLatin1String("DECLINED")) return QStringLiteral("guest_payment_status_declined");
  if (status == QLatin1String("CANCELLED")) return QStringLiteral("guest_payment_status_cancelled");
  if (status == QLatin1String("REFUNDED")) return QStringLiteral("guest_payment_status_refunded");
  if (status == QLatin1String("VOID") || status == QLatin1String("VOIDED"))
    return QStringLiteral("guest_payment_status_voided");
  // Unknown words, an empty status and APPROVED end here too; the caller tests for APPROVED before
  // it asks.
  return {};
}

// A check every 3 s within a 300 s window makes about 100 checks before polling gives up.
constexpr auto kCodePayPollEvery = std::chrono::seconds(3);
constexpr auto kCodePayPollWindow = std::chrono::seconds(300);
// Leaves the confirmation on screen for 0.8 s before the dialog closes.
constexpr auto kCodePayCloseAfter = std::chrono::milliseconds(800);
const QColor kCodePayRed(0xD3, 0x2F, 0x2F);

// The guest page's window keeps one snack bar for the guest side's messages.
SnackSink* codePayWindowSnacks(QWidget* context) {
  QWidget* window = context->window();
  if (auto* host = window->findChild<SnackBarHost*>(QStringLiteral("guestWindowSnacks"), Qt::FindDirectChildrenOnly))
    return host;
  auto* host = new SnackBarHost(window);
  // The name is what the lookup above searches for; without it each call would add another host to
  // the window.
  host->setObjectName(QStringLiteral("guestWindowSnacks"));
  return host;
}

}  // namespace

// The returned function keeps a reference to the client, so the client must outlive it and its
// use.
CodePayStatusQuery codePayStatusQuery(supabase::SupabaseClient& client) {
  return [&client](QString orderId, QString paymentId) -> QCoro::Task<Result<bool, Json>> {
    Json args{{"p_uuid", orderId.toStdString()}, {"p_payment_id", paymentId.toStdString()}};
    auto query = client.rpc(QStringLiteral("get_online_order_payment_status"), std::move(args));
    auto reply = co_await query.execute();
    // A failed call comes back as a failure value and not as an exception; readStatus() turns it
    // into one.
    if (!reply.ok()) co_return Result<bool, Json>::failure(false, reply.error().toString().toStdString());
    co_return Result<bool, Json>::success(true, reply->data);
  };
}

// The snack sink is used without a null check, so callers must pass one. Members are initialised
// in the order the class declares them, and pollRow_ has to stay declared before the spinner, icon
// and text that take it as parent.
CodePayCheckoutDialog::CodePayCheckoutDialog(QString checkoutUrl, QString paymentId, CodePayCheckoutOptions options,
                                             CodePayCheckoutDeps deps, SnackSink* snacks, QWidget* parent)
    : QDialog(parent),
      checkoutUrl_(std::move(checkoutUrl)),
      paymentId_(std::move(paymentId)),
      options_(std::move(options)),
      deps_(std::move(deps)),
      snacks_(snacks),
      alive_(std::make_shared<bool>(true)),
      badge_(new QLabel(this)),
      title_(new QLabel(this)),
      text_(new QLabel(this)),
      launchingBar_(new QProgressBar(this)),
      pollRow_(new QWidget(this)),
      spinner_(new QProgressBar(pollRow_)),
      pollIcon_(new QLabel(pollRow_)),
      pollText_(new QLabel(pollRow_)),
      reopen_(new QPushButton(iconGlyph("refresh") + " " + tr("Reopen Payment Page"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("CodePayCheckoutDialog"));
  ui::setRole(this, "surface");
  // The defaults must be filled in before polling starts and before the queued launch runs, as
  // both use these pointers unchecked.
  if (!deps_.timers) deps_.timers = &qtTimers();
  if (!deps_.launcher) deps_.launcher = &systemUrlLauncher();

  const int screenWidth = parent ? parent->window()->width() : 1024;
  // A window 1000 wide gives 380, one 360 wide gives 324. Without a parent 1024 is assumed, which
  // also gives 380.
  setFixedWidth(screenWidth > 400 ? 380 : screenWidth * 9 / 10);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 16);
  col->setSpacing(12);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFixedSize(72, 72);
  col->addWidget(badge_, 0, Qt::AlignHCenter);
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
  col->addWidget(title_);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  col->addWidget(text_);

  // A range from 0 to 0 makes Qt show a busy indicator instead of a percentage.
  launchingBar_->setRange(0, 0);
  launchingBar_->setTextVisible(false);
  launchingBar_->setFixedHeight(4);
  col->addWidget(launchingBar_);

  auto* row = new QHBoxLayout(pollRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  spinner_->setRange(0, 0);
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(24, 4);
  row->addWidget(spinner_);
  pollIcon_->setText(iconGlyph("info"));
  pollIcon_->setStyleSheet(QStringLiteral("color: #EF6C00;"));
  row->addWidget(pollIcon_);
  row->addWidget(pollText_);
  row->addStretch();
  col->addWidget(pollRow_);

  col->addWidget(reopen_);
  ui::setRole(cancel_, "text");
  col->addWidget(cancel_);

  auto* secure = new QLabel(iconGlyph("lock") + " " + tr("Payments are processed securely by CodePay"), this);
  ui::setRole(secure, "caption");
  secure->setAlignment(Qt::AlignCenter);
  col->addWidget(secure);

  connect(reopen_, &QPushButton::clicked, this, &CodePayCheckoutDialog::launchPaymentPage);
  connect(cancel_, &QPushButton::clicked, this, [this] { runDetached(showCancelConfirmation()); });
  // Runs for accept, reject and a closed window alike. Clearing alive_ stops coroutines that
  // resume later, and ended_ keeps the destructor from emitting the signal a second time.
  connect(this, &QDialog::finished, this, [this] {
    *alive_ = false;
    if (pollTimer_) pollTimer_->cancel();
    if (timeoutTimer_) timeoutTimer_->cancel();
    if (!ended_) {
      ended_ = true;
      emit ended();
    }
  });

  render();
  // The page opens just after the first frame; the checks start at once.
  QMetaObject::invokeMethod(this, &CodePayCheckoutDialog::launchPaymentPage, Qt::QueuedConnection);
  startStatusPolling();
}

// Covers a dialog destroyed without finishing, for example together with its parent window.
// Without this signal the coroutine in show() would wait forever.
CodePayCheckoutDialog::~CodePayCheckoutDialog() {
  *alive_ = false;
  if (!ended_) {
    ended_ = true;
    emit ended();
  }
}

// The timer does not exist when there was nothing to poll with, hence the null test.
bool CodePayCheckoutDialog::polling() const { return pollTimer_ && pollTimer_->isActive(); }

QString CodePayCheckoutDialog::titleText() const { return title_->text(); }

// isVisibleTo asks whether the row would show if the dialog did, so the text can be read before
// the dialog itself is on screen.
QString CodePayCheckoutDialog::statusText() const { return pollRow_->isVisibleTo(this) ? pollText_->text() : QString(); }

void CodePayCheckoutDialog::launchPaymentPage() {
  // Ignores a second request that arrives while the launcher is still at work.
  if (launching_) return;
  launching_ = true;
  render();
  const QUrl url(checkoutUrl_);
  if (deps_.launcher->canLaunchUrl(url)) {
    if (deps_.launcher->launchUrl(url)) {
      // Never reset, so a reopen that fails later leaves the waiting view in place.
      launched_ = true;
    } else {
      snacks_->showSnackBar(SnackBar{tr("Error: %1").arg(tr("the browser did not open the page")), kCodePayRed, 4000});
    }
  } else {
    snacks_->showSnackBar(SnackBar{tr("Could not open payment page"), kCodePayRed, 4000});
  }
  launching_ = false;
  render();
}

void CodePayCheckoutDialog::startStatusPolling() {
  // With neither a custom checker nor an order id there is nothing to ask. No timers are created
  // then, and only the guest can end the dialog.
  if (!options_.customStatusChecker && !options_.orderId) return;
  pollTimer_ = deps_.timers->create();
  // The timer does not wait for a reply, so slow checks can overlap; checkPaymentStatus()
  // therefore tests the state again after its await.
  pollTimer_->start(kCodePayPollEvery, true, [this] { runDetached(checkPaymentStatus()); });
  timeoutTimer_ = deps_.timers->create();
  // Fires once and stops only the polling. The dialog stays open, and a check already under way
  // can still confirm the payment.
  timeoutTimer_->start(kCodePayPollWindow, false, [this] {
    if (!isVisible() || confirmed_) return;
    pollTimer_->cancel();
    timedOut_ = true;
    logw("CodePay poll", "Polling timed out after 5 minutes");
    render();
  });
}

// Three kinds of result: no value means there is nothing to report, an empty string means the
// reply had no usable status, and an exception means the read failed. Polling continues after all
// of them. A custom checker takes precedence over the order id.
QCoro::Task<std::optional<QString>> CodePayCheckoutDialog::readStatus() {
  if (options_.customStatusChecker) co_return co_await options_.customStatusChecker();
  if (!options_.orderId || !deps_.statusQuery) co_return std::nullopt;
  const auto reply = co_await deps_.statusQuery(*options_.orderId, paymentId_);
  if (!reply.ok()) throw std::runtime_error(reply.message());
  const Json& data = reply.value();
  if (data.is_null()) co_return std::nullopt;
  if (!data.is_object()) throw std::runtime_error("the status reply is not a map");
  // The default turns a missing key into null, so a missing status and one that is not text take
  // the same path.
  const Json status = data.value("status", Json(nullptr));
  if (!status.is_string()) co_return QString();
  co_return QString::fromStdString(status.get<std::string>()).toUpper();
}

QCoro::Task<> CodePayCheckoutDialog::checkPaymentStatus() {
  if (confirmed_) co_return;
  // Copied before the await: the dialog may be deleted while the reply is pending, and the copy in
  // the coroutine can still be read then.
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> status;
  try {
    status = co_await readStatus();
  } catch (const std::exception& e) {
    if (*alive) logd("CodePay poll error", QString::fromUtf8(e.what()));
    // A failed read is only logged; the repeating timer tries again at the next tick.
    co_return;
  }
  // Must come before members are touched, since the dialog may be gone by now.
  if (!*alive || !status) co_return;
  if (*status == "APPROVED") {
    logd("CodePay poll", QStringLiteral("Payment %1 confirmed as APPROVED").arg(paymentId_));
    if (pollTimer_) pollTimer_->cancel();
    // An overlapping check may have confirmed the payment during the await; the second test keeps
    // onSuccess() from running twice.
    if (isVisible() && !confirmed_) onSuccess();
  } else if (const QString key = endedPaymentKey(*status); !key.isEmpty()) {
    logd("CodePay poll", QStringLiteral("Payment %1 status: %2").arg(paymentId_, *status));
    if (pollTimer_) pollTimer_->cancel();
    if (isVisible()) {
      const l10n::AppLocalizations texts = l10n::isSupportedLocale(locale()) ? l10n::lookupAppLocalizations(locale())
                                                                              : l10n::AppLocalizations();
      // The sink is separate from the dialog, so the message can stay up after onCancel() closes
      // it.
      snacks_->showSnackBar(SnackBar{texts.text(key), kCodePayRed, 4000});
      onCancel();
    }
  }
}

void CodePayCheckoutDialog::onSuccess() {
  // Set before the open confirmation is rejected, so that its coroutine already finds the payment
  // confirmed when it resumes.
  confirmed_ = true;
  // An open cancel confirmation goes: the payment went through.
  if (confirmation_) confirmation_->reject();
  render();
  closeTimer_ = deps_.timers->create();
  closeTimer_->start(kCodePayCloseAfter, false, [this] {
    if (isVisible()) finishWith(true);
  });
}

void CodePayCheckoutDialog::onCancel() { finishWith(false); }

void CodePayCheckoutDialog::finishWith(bool answer) {
  // Stored first because accept() and reject() emit finished at once, and show() reads the answer
  // in that signal.
  answer_ = answer;
  if (answer) accept();
  else reject();
}

QCoro::Task<> CodePayCheckoutDialog::showCancelConfirmation() {
  // The QPointer clears itself when the box is deleted, so this blocks a second box only while the
  // first still exists.
  if (confirmation_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  auto* box = new QDialog(this);
  box->setObjectName(QStringLiteral("CodePayCancelConfirmation"));
  ui::setRole(box, "surface");
  box->setWindowModality(Qt::WindowModal);
  auto* col = new QVBoxLayout(box);
  auto* title = new QLabel(tr("Cancel Payment?"), box);
  ui::setRole(title, "heading");
  col->addWidget(title);
  auto* text = new QLabel(options_.isPendingPayment
                              ? tr("Your order has not been placed yet. You can try again later.")
                              : tr("Your order has been placed. You can pay later at the counter if you cancel."),
                          box);
  text->setWordWrap(true);
  col->addWidget(text);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* keep = new QPushButton(tr("Continue Payment"), box);
  ui::setRole(keep, "text");
  auto* cancel = new QPushButton(tr("Cancel"), box);
  ui::setRole(cancel, "filled");
  actions->addWidget(keep);
  actions->addWidget(cancel);
  col->addLayout(actions);
  connect(keep, &QPushButton::clicked, box, &QDialog::reject);
  connect(cancel, &QPushButton::clicked, box, &QDialog::accept);
  box->setAttribute(Qt::WA_DeleteOnClose);
  confirmation_ = box;
  GuestDialogEnd end;
  bool yes = false;
  // yes changes only through finished. If the box is destroyed without that signal, the destroyed
  // connection below still wakes the coroutine and yes stays false, which counts as keeping the
  // payment.
  connect(box, &QDialog::finished, &end, [&end, &yes](int result) {
    yes = result == QDialog::Accepted;
    end.fire();
  });
  connect(box, &QObject::destroyed, &end, &GuestDialogEnd::fire);
  box->open();
  // A signal that has already fired would not come again, so the flag is tested before waiting.
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
  // alive comes first, because the tests after it read members of a dialog that may no longer
  // exist.
  if (!*alive || !yes || confirmed_ || !isVisible()) co_return;
  if (timedOut_) {
    // The checks stopped at the time-out; the guest may have paid since.
    std::optional<QString> status;
    try {
      // One last query decides: APPROVED ends the dialog with true, while another status or a
      // failed read falls through to the cancel.
      status = co_await readStatus();
    } catch (const std::exception& e) {
      if (*alive) logd("CodePay poll error", QString::fromUtf8(e.what()));
    }
    if (!*alive || !isVisible()) co_return;
    if (status && *status == "APPROVED") {
      logd("CodePay poll", QStringLiteral("Payment %1 confirmed as APPROVED").arg(paymentId_));
      finishWith(true);
      co_return;
    }
  }
  onCancel();
}

// Works out the whole view from the flags, so it can be called after any change to them. It reads
// the layout's margins at the end and therefore needs the layout to be installed.
void CodePayCheckoutDialog::render() {
  const ui::Palette& pal = ui::paletteOf(this);
  QString glyph, title, text;
  QString badge = ui::css(pal.primaryContainer), badgeText = ui::css(pal.onPrimaryContainer);
  // Confirmed is tested before launched because both are true after a normal payment.
  if (confirmed_) {
    glyph = iconGlyph("check");
    badge = "#E8F5E9";
    badgeText = "#2E7D32";
    title = tr("Payment Confirmed!");
    text = tr("Your payment has been processed successfully.");
  } else if (launched_) {
    glyph = iconGlyph("open_in_new");
    title = tr("Complete Your Payment");
    text = tr("A new window has opened for you to complete your payment securely. This dialog will close "
              "automatically once payment is confirmed.");
  } else {
    glyph = iconGlyph("payments");
    title = tr("Opening Payment Page...");
    text = tr("Please wait while we open the secure payment page...");
  }
  badge_->setText(glyph);
  badge_->setStyleSheet(
      QStringLiteral("font-size: 32px; border-radius: 36px; background: %1; color: %2;").arg(badge, badgeText));
  title_->setText(title);
  text_->setText(text);
  launchingBar_->setVisible(!confirmed_ && launching_);
  // The polling row and the reopen button share this condition: the page was opened, no launch is
  // running and the payment is not confirmed.
  const bool waiting = !confirmed_ && !launching_ && launched_;
  pollRow_->setVisible(waiting);
  spinner_->setVisible(!timedOut_);
  pollIcon_->setVisible(timedOut_);
  pollText_->setText(timedOut_ ? tr("Status check timed out") : tr("Waiting for payment..."));
  reopen_->setVisible(waiting);
  reopen_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 20px; padding: 8px 16px; "
                                        "background: transparent; color: %2; }")
                             .arg(ui::css(pal.outline), ui::css(pal.primary)));
  cancel_->setVisible(!confirmed_ && !launching_);
  // A dialog window does not grow to fit wrapped text by itself.
  const int textWidth = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
  // With a width of 380 and side margins of 24 the text has 332 to wrap in; the height needed for
  // that becomes the minimum before the dialog is resized.
  text_->setMinimumHeight(text_->heightForWidth(textWidth));
  adjustSize();
}

QCoro::Task<bool> CodePayCheckoutDialog::show(QString checkoutUrl, QWidget* context, QString paymentId,
                                              CodePayCheckoutOptions options, CodePayCheckoutDeps deps) {
  if (!context) co_return false;
  QWidget* window = context->window();
  // Chosen before deps is moved into the dialog; afterwards the pointer should not be read from
  // it.
  SnackSink* snacks = deps.snacks ? deps.snacks : codePayWindowSnacks(context);
  auto* dialog = new CodePayCheckoutDialog(std::move(checkoutUrl), std::move(paymentId), std::move(options),
                                           std::move(deps), snacks, window);
  ui::applyStyle(dialog, ui::paletteOf(context));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog deletes itself on close, so its answer is copied out in finished and not read after
  // the wait. It stays false if the dialog is destroyed without finishing.
  auto answer = std::make_shared<bool>(false);
  GuestDialogEnd end;
  QObject::connect(dialog, &QDialog::finished, &end, [dialog, answer] { *answer = dialog->answer(); });
  // Waits on ended and not on finished, because the destructor emits ended as well.
  QObject::connect(dialog, &CodePayCheckoutDialog::ended, &end, &GuestDialogEnd::fire);
  dialog->open();
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
  co_return *answer;
}

}  // namespace kestrio
