/*
 * Runs a modal dialog that sends a one-time code and accepts only after the code typed back is
 * verified. An OtpCodeFlow holds the state of sending, checking, errors and cooldown, while the
 * dialog builds the widgets, hands them to the flow and redraws itself on the flow's changed
 * signal. Every way of closing goes through done(), whose finished signal wakes the coroutine in
 * showOtpVerifyDialog(). The answer flags must therefore be set before the dialog closes.
 */
#include "app/apps/admin/store_share/otp_verify_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// The flow is a child of the dialog and goes with it. The widgets are collected in w and handed
// over by setWidgets() before the first refresh(), because refresh() reads them back from the
// flow.
_OtpVerifyDialog::_OtpVerifyDialog(OneTimeCodeClient* client, QWidget* parent, l10n::AppLocalizations texts)
    : QDialog(parent), client_(client), texts_(texts), otp_(new OtpCodeFlow(client, this)) {
  setModal(true);
  setObjectName(QStringLiteral("otpVerifyDialog"));
  setWindowTitle(texts_.text(QStringLiteral("otp_title")));
  otp_->setTexts(texts_);
  connect(otp_, &OtpCodeFlow::changed, this, &_OtpVerifyDialog::refresh);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(QStringLiteral("🛡"), this);
  icon->setStyleSheet(QStringLiteral("color:palette(highlight);font-size:22px;"));
  head->addWidget(icon);
  auto* title = new QLabel(texts_.text(QStringLiteral("otp_title")), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  column->addLayout(head);

  auto* content = new QWidget(this);
  content->setFixedWidth(360);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(10);
  OtpCodeWidgets w;
  line_ = new QLabel(content);
  line_->setObjectName(QStringLiteral("otpLine"));
  line_->setWordWrap(true);
  line_->setAlignment(Qt::AlignCenter);
  inner->addWidget(line_);
  w.errorBox = makeOtpErrorBox(content, w.errorText);
  inner->addWidget(w.errorBox);
  // The flow's retry and progress have no place here: Send Code stays the way to retry.
  w.retry = new QPushButton(content);
  w.retry->hide();
  auto* bar = new QProgressBar(content);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setMaximumHeight(4);
  w.progress = bar;
  inner->addWidget(bar);
  w.codeBox = new QWidget(content);
  auto* codeColumn = new QVBoxLayout(w.codeBox);
  codeColumn->setContentsMargins(0, 0, 0, 0);
  w.code = new QLineEdit(w.codeBox);
  w.code->setObjectName(QStringLiteral("otpCode"));
  w.code->setAlignment(Qt::AlignCenter);
  w.code->setMaxLength(6);
  w.code->setPlaceholderText(QStringLiteral("------"));
  // The hint only steers on-screen keyboards; letters from a physical keyboard are not filtered
  // here.
  w.code->setInputMethodHints(Qt::ImhDigitsOnly);
  QFont big = w.code->font();
  big.setPixelSize(24);
  big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  w.code->setFont(big);
  connect(w.code, &QLineEdit::returnPressed, this, [this] { (void)_verifyOtp(); });
  codeColumn->addWidget(w.code);
  addOtpCodeNotes(w.codeBox, codeColumn, w);
  // w.cooldown is supplied by addOtpCodeNotes() just above, so the two calls cannot be swapped.
  w.cooldown->setAlignment(Qt::AlignCenter);
  w.resend = new QPushButton(texts_.text(QStringLiteral("otp_resend_code")), w.codeBox);
  w.resend->setObjectName(QStringLiteral("otpResend"));
  ui::setRole(w.resend, "text");
  connect(w.resend, &QPushButton::clicked, this, [this] { (void)_sendOtp(); });
  codeColumn->addWidget(w.resend, 0, Qt::AlignHCenter);
  inner->addWidget(w.codeBox);
  column->addWidget(content, 0, Qt::AlignHCenter);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(texts_.text(QStringLiteral("dialog_cancel")), this);
  cancel_->setObjectName(QStringLiteral("otpCancel"));
  ui::setRole(cancel_, "text");
  // done() does not pass through reject(), so the same flags are set here. closed_ comes first so
  // that a check still running finds it when it resumes.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    closed_ = true;
    verified_ = false;
    otp_->stopCooldown();
    done(QDialog::Rejected);
  });
  w.send = new QPushButton(QStringLiteral("➤  ") + texts_.text(QStringLiteral("otp_send_code")), this);
  w.send->setObjectName(QStringLiteral("otpSend"));
  ui::setRole(w.send, "filled");
  connect(w.send, &QPushButton::clicked, this, [this] { (void)_sendOtp(); });
  w.verify = new QPushButton(texts_.text(QStringLiteral("otp_verify")), this);
  w.verify->setObjectName(QStringLiteral("otpVerify"));
  ui::setRole(w.verify, "filled");
  w.verify->setMinimumWidth(96);
  connect(w.verify, &QPushButton::clicked, this, [this] { (void)_verifyOtp(); });
  actions->addWidget(cancel_);
  actions->addWidget(w.send);
  actions->addWidget(w.verify);
  column->addLayout(actions);
  otp_->setWidgets(w);
  refresh();
}

// Asked again on each refresh, so the line follows the client's current account.
QString _OtpVerifyDialog::_destination() const { return otpTarget(client_, texts_); }

// Redraws from sent, busy, error and cooldown. Before a send, Send Code shows, with an hourglass
// and disabled while busy; after it, Verify takes its place.
void _OtpVerifyDialog::refresh() {
  const QString target = _destination();
  line_->setText(texts_.text(otp_->sent() ? QStringLiteral("otp_code_sent_to") : QStringLiteral("otp_code_goes_to"))
                     .replace(QStringLiteral("{}"), target));
  // present() runs first so that the settings below have the last word on widgets both may touch,
  // such as the progress bar.
  otp_->present();
  const OtpCodeWidgets& w = otp_->widgets();
  const bool sent = otp_->sent();
  const bool busy = otp_->busy();
  w.progress->setVisible(false);
  w.send->setVisible(!sent);
  w.send->setEnabled(!busy);
  w.send->setText((busy && !sent ? QStringLiteral("⏳  ") : QStringLiteral("➤  ")) +
                  texts_.text(QStringLiteral("otp_send_code")));
  w.codeError->setVisible(sent && !otp_->error().isEmpty());
  // With 29 seconds left Resend stays hidden; it appears once the count is 0.
  w.resend->setVisible(sent && otp_->cooldownSeconds() == 0);
  w.verify->setVisible(sent);
  w.verify->setText(busy && sent ? QStringLiteral("⏳") : texts_.text(QStringLiteral("otp_verify")));
  // Cancel works even while a request runs; nobody has to wait for the network to leave.
  cancel_->setEnabled(true);
  adjustSize();
}

QCoro::Task<> _OtpVerifyDialog::_sendOtp() { return otp_->send(); }

QCoro::Task<> _OtpVerifyDialog::_verifyOtp() {
  QPointer<_OtpVerifyDialog> self(this);
  const bool ok = co_await otp_->verify();
  // Cancelled while the check ran: its outcome is dropped.
  if (!self || !ok || closed_) co_return;
  verified_ = true;
  // verified_ is already set here, because done() emits finished and the waiting caller then reads
  // verified().
  otp_->stopCooldown();
  done(QDialog::Accepted);
}

void _OtpVerifyDialog::reject() {
  // Escape or the window's close answer no, as Cancel does.
  closed_ = true;
  verified_ = false;
  otp_->stopCooldown();
  // QDialog::reject() ends in done(), so the waiting caller wakes on this path as well.
  QDialog::reject();
}

QCoro::Task<bool> showOtpVerifyDialog(QWidget* host, OneTimeCodeClient* client, l10n::AppLocalizations texts) {
  QPointer<_OtpVerifyDialog> dialog = new _OtpVerifyDialog(client, host, texts);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  if (host) ui::applyStyle(dialog, ui::paletteOf(host));
  // open() returns at once, so the wait is a suspended coroutine and not a nested event loop. The
  // pointer is tested again afterwards, and a dialog that is gone by then counts as a no.
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return false;
  const bool verified = dialog->verified();
  dialog->deleteLater();
  co_return verified;
}

}  // namespace kestrio
