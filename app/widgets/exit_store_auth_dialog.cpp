#include "app/widgets/exit_store_auth_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_barrier.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

ExitStoreAuthDialog::ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent)
    : QDialog(parent), otp_(new OtpCodeFlow(client, this)) {
  setModal(true);
  setWindowTitle(QStringLiteral("Confirm Exit Store"));
  setMinimumWidth(440);
  connect(otp_, &OtpCodeFlow::changed, this, &ExitStoreAuthDialog::refresh);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Confirm Exit Store"), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  fullLogout_ = new QPushButton(QStringLiteral("Full Logout"), this);
  ui::setRole(fullLogout_, "dangertext");
  connect(fullLogout_, &QPushButton::clicked, this, [this] { closeWith(ExitStoreResult::fullLogout); });
  head->addWidget(fullLogout_);
  col->addLayout(head);

  OtpCodeWidgets w;
  line_ = new QLabel(this);
  line_->setWordWrap(true);
  line_->setTextFormat(Qt::RichText);
  col->addWidget(line_);
  w.errorBox = makeOtpErrorBox(this, w.errorText);
  col->addWidget(w.errorBox);
  w.retry = new QPushButton(QStringLiteral("➤  Retry Send Code"), this);
  ui::setRole(w.retry, "tonal");
  connect(w.retry, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.retry, 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  w.progress = bar;
  col->addWidget(w.progress);
  w.send = new QPushButton(QStringLiteral("➤  Send Code"), this);
  ui::setRole(w.send, "filled");
  connect(w.send, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.send, 0, Qt::AlignHCenter);

  w.codeBox = new QWidget(this);
  auto* cb = new QVBoxLayout(w.codeBox);
  cb->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("6-digit code"), w.codeBox);
  ui::setRole(label, "caption");
  cb->addWidget(label);
  w.code = new QLineEdit(w.codeBox);
  w.code->setPlaceholderText(QStringLiteral("#  ······"));
  w.code->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(w.code, &QLineEdit::returnPressed, this, [this] { (void)verify(); });
  cb->addWidget(w.code);
  addOtpCodeNotes(w.codeBox, cb, w);
  col->addWidget(w.codeBox);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel_, "text");
  connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(ExitStoreResult::cancelled); });
  w.resend = new QPushButton(QStringLiteral("Resend Code"), this);
  ui::setRole(w.resend, "text");
  connect(w.resend, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  w.verify = new QPushButton(QStringLiteral("Verify"), this);
  ui::setRole(w.verify, "filled");
  w.verify->setMinimumWidth(96);
  connect(w.verify, &QPushButton::clicked, this, [this] { (void)verify(); });
  actions->addWidget(cancel_);
  actions->addWidget(w.resend);
  actions->addWidget(w.verify);
  col->addLayout(actions);
  otp_->setWidgets(w);
  refresh();
}

bool ExitStoreAuthDialog::busy() const { return otp_->busy(); }
bool ExitStoreAuthDialog::sent() const { return otp_->sent(); }
QString ExitStoreAuthDialog::error() const { return otp_->error(); }
int ExitStoreAuthDialog::cooldownSeconds() const { return otp_->cooldownSeconds(); }

void ExitStoreAuthDialog::refresh() {
  const QString target = QStringLiteral("<b>%1</b>").arg(otp_->target().toHtmlEscaped());
  if (otp_->sent())
    line_->setText(QStringLiteral("Enter the verification code sent to ") + target);
  else if (!otp_->error().isEmpty())
    line_->setText(QStringLiteral("Failed to send verification code"));
  else if (otp_->busy())
    line_->setText(QStringLiteral("Sending verification code to ") + target + QStringLiteral("..."));
  else
    line_->setText(QStringLiteral("A verification code will be sent to ") + target);
  fullLogout_->setEnabled(!otp_->busy());
  cancel_->setEnabled(!otp_->busy());
  otp_->present();
  // "Resend" and "Verify" sit in the action row, outside the code box.
  const OtpCodeWidgets& w = otp_->widgets();
  const bool sent = otp_->sent();
  w.codeError->setVisible(sent && !otp_->error().isEmpty());
  w.resend->setVisible(sent && otp_->cooldownSeconds() == 0);
  w.verify->setVisible(sent);
  w.verify->setText(otp_->busy() && sent ? QStringLiteral("…") : QStringLiteral("Verify"));
  adjustSize();
}

QCoro::Task<> ExitStoreAuthDialog::sendCode() { return otp_->send(); }

QCoro::Task<> ExitStoreAuthDialog::verify() {
  // The answer is taken into a named value first: g++ 12 resumes a co_await written as an
  // if-condition through a wrong frame address once the awaited task ends.
  const bool accepted = co_await otp_->verify();
  // Closed while the check ran: the flow went with it and answers false.
  if (accepted) closeWith(ExitStoreResult::verified);  // busy stays set while it closes
}

void ExitStoreAuthDialog::closeWith(ExitStoreResult result) {
  answer_ = result;
  otp_->stopCooldown();
  done(result == ExitStoreResult::cancelled ? QDialog::Rejected : QDialog::Accepted);
}

void ExitStoreAuthDialog::reject() {
  // Escape or the window's close: no answer, unless a send or check is running.
  if (otp_->busy()) return;
  answer_ = ExitStoreResult::cancelled;
  QDialog::reject();
}

QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client) {
  // Deleted here once its answer is read, not on close: the resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  QPointer<ExitStoreAuthDialog> dialog = new ExitStoreAuthDialog(client, host);
  ui::applyStyle(dialog, ui::paletteOf(host));
  // Outlined over the dimmed station: the register draws no frame around a dialog. A tap
  // beside it does not cancel, since a code may be on its way.
  dialog->setStyleSheet(dialog->styleSheet() + QStringLiteral("QDialog { border: 1px solid %1; }")
                                                   .arg(ui::css(ui::paletteOf(host).outlineVariant)));
  ui::dimBehind(dialog);
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return ExitStoreResult::cancelled;
  const ExitStoreResult answer = dialog->answer();
  dialog->deleteLater();
  co_return answer;
}

}  // namespace kestrio
