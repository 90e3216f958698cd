#include "app/widgets/exit_store_auth_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/one_time_code_client.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

ExitStoreAuthDialog::ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent)
    : QDialog(parent), client_(client), cooldownTimer_(new QTimer(this)) {
  setModal(true);
  setWindowTitle(QStringLiteral("Confirm Exit Store"));
  setMinimumWidth(440);
  cooldownTimer_->setInterval(1000);
  connect(cooldownTimer_, &QTimer::timeout, this, [this] {
    if (cooldown_ <= 1) {
      cooldownTimer_->stop();
      cooldown_ = 0;
    } else {
      --cooldown_;
    }
    refresh();
  });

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

  line_ = new QLabel(this);
  line_->setWordWrap(true);
  line_->setTextFormat(Qt::RichText);
  col->addWidget(line_);
  errorBox_ = new QFrame(this);
  ui::setRole(errorBox_, "errorbox");
  auto* eb = new QHBoxLayout(errorBox_);
  eb->addWidget(new QLabel(QStringLiteral("⚠"), errorBox_));
  errorText_ = new QLabel(errorBox_);
  errorText_->setWordWrap(true);
  eb->addWidget(errorText_, 1);
  col->addWidget(errorBox_);
  retry_ = new QPushButton(QStringLiteral("➤  Retry Send Code"), this);
  ui::setRole(retry_, "tonal");
  connect(retry_, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(retry_, 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  progress_ = bar;
  col->addWidget(progress_);
  send_ = new QPushButton(QStringLiteral("➤  Send Code"), this);
  ui::setRole(send_, "filled");
  connect(send_, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(send_, 0, Qt::AlignHCenter);

  codeBox_ = new QWidget(this);
  auto* cb = new QVBoxLayout(codeBox_);
  cb->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("6-digit code"), codeBox_);
  ui::setRole(label, "caption");
  cb->addWidget(label);
  code_ = new QLineEdit(codeBox_);
  code_->setPlaceholderText(QStringLiteral("#  ······"));
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(code_, &QLineEdit::returnPressed, this, [this] { (void)verify(); });
  cb->addWidget(code_);
  codeError_ = new QLabel(codeBox_);
  ui::setRole(codeError_, "error");
  codeError_->setWordWrap(true);
  cb->addWidget(codeError_);
  cooldownLabel_ = new QLabel(codeBox_);
  ui::setRole(cooldownLabel_, "caption");
  cb->addWidget(cooldownLabel_);
  col->addWidget(codeBox_);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel_, "text");
  connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(ExitStoreResult::cancelled); });
  resend_ = new QPushButton(QStringLiteral("Resend Code"), this);
  ui::setRole(resend_, "text");
  connect(resend_, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  verify_ = new QPushButton(QStringLiteral("Verify"), this);
  ui::setRole(verify_, "filled");
  verify_->setMinimumWidth(96);
  connect(verify_, &QPushButton::clicked, this, [this] { (void)verify(); });
  actions->addWidget(cancel_);
  actions->addWidget(resend_);
  actions->addWidget(verify_);
  col->addLayout(actions);
  refresh();
}

void ExitStoreAuthDialog::refresh() {
  const QString target = QStringLiteral("<b>%1</b>").arg(otpTarget(client_).toHtmlEscaped());
  if (sent_)
    line_->setText(QStringLiteral("Enter the verification code sent to ") + target);
  else if (!error_.isEmpty())
    line_->setText(QStringLiteral("Failed to send verification code"));
  else if (busy_)
    line_->setText(QStringLiteral("Sending verification code to ") + target + QStringLiteral("..."));
  else
    line_->setText(QStringLiteral("A verification code will be sent to ") + target);
  const bool errorFirst = !error_.isEmpty() && !sent_;
  fullLogout_->setEnabled(!busy_);
  errorBox_->setVisible(errorFirst);
  errorText_->setText(error_);
  retry_->setVisible(errorFirst);
  retry_->setEnabled(!busy_);
  progress_->setVisible(!errorFirst && busy_ && !sent_);
  send_->setVisible(!errorFirst && !busy_ && !sent_);
  codeBox_->setVisible(sent_);
  code_->setEnabled(!busy_);
  codeError_->setVisible(sent_ && !error_.isEmpty());
  codeError_->setText(error_);
  cooldownLabel_->setVisible(cooldown_ > 0);
  cooldownLabel_->setText(QStringLiteral("Resend code in %1s").arg(cooldown_));
  cancel_->setEnabled(!busy_);
  resend_->setVisible(sent_ && cooldown_ == 0);
  resend_->setEnabled(!busy_);
  verify_->setVisible(sent_);
  verify_->setEnabled(!busy_);
  verify_->setText(busy_ && sent_ ? QStringLiteral("…") : QStringLiteral("Verify"));
  adjustSize();
}

QCoro::Task<> ExitStoreAuthDialog::sendCode() {
  if (busy_) co_return;
  QPointer<ExitStoreAuthDialog> self(this);
  busy_ = true;
  error_.clear();
  refresh();
  const auto error = co_await sendOtpCode(client_);
  if (!self) co_return;
  if (!error) {
    sent_ = true;
    cooldownTimer_->stop();
    cooldown_ = 30;
    cooldownTimer_->start();
    QTimer::singleShot(0, this, [this] { code_->setFocus(); });
  } else {
    error_ = *error;
  }
  busy_ = false;
  refresh();
}

QCoro::Task<> ExitStoreAuthDialog::verify() {
  if (busy_) co_return;
  const QString code = code_->text().trimmed();
  if (code.isEmpty()) {
    error_ = QStringLiteral("Please enter the verification code");
    refresh();
    co_return;
  }
  QPointer<ExitStoreAuthDialog> self(this);
  busy_ = true;
  error_.clear();
  refresh();
  const auto error = co_await verifyOtpCode(client_, code);
  if (!self) co_return;
  if (!error) {
    closeWith(ExitStoreResult::verified);  // busy stays set while it closes
    co_return;
  }
  error_ = *error;
  busy_ = false;
  refresh();
}

void ExitStoreAuthDialog::closeWith(ExitStoreResult result) {
  answer_ = result;
  cooldownTimer_->stop();
  done(result == ExitStoreResult::cancelled ? QDialog::Rejected : QDialog::Accepted);
}

void ExitStoreAuthDialog::reject() {
  // Escape or the window's close: no answer, unless a send or check is running.
  if (busy_) return;
  answer_ = ExitStoreResult::cancelled;
  QDialog::reject();
}

QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client) {
  QPointer<ExitStoreAuthDialog> dialog = new ExitStoreAuthDialog(client, host);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  ui::applyStyle(dialog, ui::paletteOf(host));
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  co_return dialog ? dialog->answer() : ExitStoreResult::cancelled;
}

}  // namespace kestrio
