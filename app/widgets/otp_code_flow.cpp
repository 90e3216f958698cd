/*
 * Sends a one-time code, counts down to the next resend and checks the typed code, all on one
 * state that present() copies to the widgets. send() and verify() set the busy flag before they
 * wait, so a second call made meanwhile returns at once. The owner must hand over the widgets
 * before it calls these, present() or forgetSent(), which use them directly.
 */
#include "app/widgets/otp_code_flow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

QFrame* makeOtpErrorBox(QWidget* parent, QLabel*& text) {
  auto* box = new QFrame(parent);
  ui::setRole(box, "errorbox");
  auto* row = new QHBoxLayout(box);
  row->addWidget(new QLabel(QStringLiteral("⚠"), box));
  text = new QLabel(box);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  return box;
}

void addOtpCodeNotes(QWidget* box, QVBoxLayout* column, OtpCodeWidgets& widgets) {
  widgets.codeError = new QLabel(box);
  ui::setRole(widgets.codeError, "error");
  widgets.codeError->setWordWrap(true);
  column->addWidget(widgets.codeError);
  widgets.cooldown = new QLabel(box);
  ui::setRole(widgets.cooldown, "caption");
  column->addWidget(widgets.cooldown);
}

OtpCodeFlow::OtpCodeFlow(OneTimeCodeClient* client, QObject* parent)
    : QObject(parent), client_(client), cooldownTimer_(new QTimer(this)) {
  cooldownTimer_->setInterval(1000);
  connect(cooldownTimer_, &QTimer::timeout, this, [this] {
    // The tick that finds 1 ends the countdown, so a start at 30 reaches 0 on the thirtieth tick.
    if (cooldown_ <= 1) {
      cooldownTimer_->stop();
      cooldown_ = 0;
    } else {
      --cooldown_;
    }
    emit changed();
  });
}

QString OtpCodeFlow::target() const { return otpTarget(client_, texts_); }

QCoro::Task<> OtpCodeFlow::send() {
  if (busy_) co_return;
  QPointer<OtpCodeFlow> self(this);
  busy_ = true;
  error_.clear();
  emit changed();
  const auto error = co_await sendOtpCode(client_, texts_);
  // The flow may be destroyed while the client is at work; no member may be touched before this
  // check.
  if (!self) co_return;
  if (!error) {
    sent_ = true;
    // A resend starts a full 30 seconds again.
    cooldownTimer_->stop();
    cooldown_ = 30;
    cooldownTimer_->start();
    QLineEdit* code = ui_.code;
    // The field is shown and enabled only when the owner handles changed() below, so the focus
    // waits for the next turn of the event loop. With the field as context, the call is dropped if
    // the field is gone by then.
    QTimer::singleShot(0, code, [code] { code->setFocus(); });
  } else {
    error_ = *error;
  }
  busy_ = false;
  emit changed();
}

QCoro::Task<bool> OtpCodeFlow::verify() {
  if (busy_) co_return false;
  const QString code = ui_.code->text().trimmed();
  if (code.isEmpty()) {
    error_ = texts_.text(QStringLiteral("otp_code_missing"));
    emit changed();
    co_return false;
  }
  QPointer<OtpCodeFlow> self(this);
  busy_ = true;
  error_.clear();
  emit changed();
  const auto error = co_await verifyOtpCode(client_, code, texts_);
  if (!self) co_return false;
  if (!error) co_return true;
  error_ = *error;
  busy_ = false;
  emit changed();
  co_return false;
}

void OtpCodeFlow::settle() {
  busy_ = false;
  emit changed();
}

void OtpCodeFlow::forgetSent() {
  sent_ = false;
  ui_.code->clear();
  cooldownTimer_->stop();
  cooldown_ = 0;
}

void OtpCodeFlow::stopCooldown() { cooldownTimer_->stop(); }

void OtpCodeFlow::present() const {
  // An error with no code sent belongs to the sending step and takes the place of the send button;
  // after a send it appears at the code instead. A retry clears the error first, so the progress
  // widget shows while it runs.
  const bool errorFirst = !error_.isEmpty() && !sent_;
  ui_.errorBox->setVisible(errorFirst);
  ui_.errorText->setText(error_);
  ui_.retry->setVisible(errorFirst);
  ui_.retry->setEnabled(!busy_);
  ui_.progress->setVisible(!errorFirst && busy_ && !sent_);
  ui_.send->setVisible(!errorFirst && !busy_ && !sent_);
  ui_.codeBox->setVisible(sent_);
  ui_.code->setEnabled(!busy_);
  ui_.codeError->setText(error_);
  ui_.cooldown->setVisible(cooldown_ > 0);
  ui_.cooldown->setText(
      texts_.text(QStringLiteral("otp_resend_in")).replace(QStringLiteral("{}"), QString::number(cooldown_)));
  ui_.resend->setEnabled(!busy_);
  ui_.verify->setEnabled(!busy_);
}

}  // namespace kestrio
