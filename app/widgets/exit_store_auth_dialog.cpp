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

ExitStoreAuthDialog::ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent,
                                         const l10n::AppLocalizations& texts)
    : QDialog(parent), texts_(texts), otp_(new OtpCodeFlow(client, this)) {
  otp_->setTexts(texts_);
  setModal(true);
  setWindowTitle(texts_.text(QStringLiteral("exit_store_title")));
  setMinimumWidth(440);
  connect(otp_, &OtpCodeFlow::changed, this, &ExitStoreAuthDialog::refresh);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(texts_.text(QStringLiteral("exit_store_title")), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  fullLogout_ = new QPushButton(texts_.text(QStringLiteral("exit_store_full_logout")), this);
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
  w.retry = new QPushButton(QStringLiteral("➤  ") + texts_.text(QStringLiteral("exit_store_retry_send")), this);
  ui::setRole(w.retry, "tonal");
  connect(w.retry, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.retry, 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  w.progress = bar;
  col->addWidget(w.progress);
  w.send = new QPushButton(QStringLiteral("➤  ") + texts_.text(QStringLiteral("otp_send_code")), this);
  ui::setRole(w.send, "filled");
  connect(w.send, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.send, 0, Qt::AlignHCenter);

  w.codeBox = new QWidget(this);
  auto* cb = new QVBoxLayout(w.codeBox);
  cb->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(texts_.text(QStringLiteral("exit_store_code_label")), w.codeBox);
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
  cancel_ = new QPushButton(texts_.text(QStringLiteral("dialog_cancel")), this);
  ui::setRole(cancel_, "text");
  connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(ExitStoreResult::cancelled); });
  w.resend = new QPushButton(texts_.text(QStringLiteral("otp_resend_code")), this);
  ui::setRole(w.resend, "text");
  connect(w.resend, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  w.verify = new QPushButton(texts_.text(QStringLiteral("otp_verify")), this);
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
  const auto with = [&](const char* key) {
    return texts_.text(QString::fromLatin1(key)).replace(QStringLiteral("{}"), target);
  };
  if (otp_->sent())
    line_->setText(with("exit_store_code_sent_to"));
  else if (!otp_->error().isEmpty())
    line_->setText(texts_.text(QStringLiteral("exit_store_send_failed")));
  else if (otp_->busy())
    line_->setText(with("exit_store_sending_to"));
  else
    line_->setText(with("otp_code_goes_to"));
  fullLogout_->setEnabled(!otp_->busy());
  cancel_->setEnabled(!otp_->busy());
  otp_->present();
  // "Resend" and "Verify" sit in the action row, outside the code box.
  const OtpCodeWidgets& w = otp_->widgets();
  const bool sent = otp_->sent();
  w.codeError->setVisible(sent && !otp_->error().isEmpty());
  w.resend->setVisible(sent && otp_->cooldownSeconds() == 0);
  w.verify->setVisible(sent);
  w.verify->setText(otp_->busy() && sent ? QStringLiteral("…") : texts_.text(QStringLiteral("otp_verify")));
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

QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client,
                                                     l10n::AppLocalizations texts) {
  // Deleted here once its answer is read, not on close: the resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  QPointer<ExitStoreAuthDialog> dialog = new ExitStoreAuthDialog(client, host, texts);
  ui::applyStyle(dialog, ui::paletteOf(host));
  // Outlined over the dimmed station: the register draws no frame around a dialog. A tap
  // beside it does not cancel, since a code may be on its way.
  dialog->setStyleSheet(
      dialog->styleSheet() +
      QStringLiteral("QDialog { border: 1px solid %1; }").arg(ui::css(ui::paletteOf(host).outlineVariant)));
  ui::dimBehind(dialog);
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return ExitStoreResult::cancelled;
  const ExitStoreResult answer = dialog->answer();
  dialog->deleteLater();
  co_return answer;
}

}  // namespace kestrio
