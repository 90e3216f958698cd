/*
 * Gives the customisation panels their texts, their snacks and the two questions they may ask, all
 * taken from the environment they are handed. A function set in the environment answers a question
 * in place of the built-in dialog, which is how a test can reply without a window. The questions
 * are coroutines, so a panel awaits the answer while the event loop goes on running.
 */
#include "app/apps/admin/customization/customization_env.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/admin/store_share/otp_verify_dialog.h"
#include "app/shell/store_shell.h"
#include "app/state/store/snack.h"
#include "app/widgets/ui_style.h"

namespace kestrio::customization {

l10n::AppLocalizations texts(const CustomizationEnv& env) {
  return env.shell ? env.shell->localizations() : l10n::AppLocalizations();
}

// Fills every "{}" in the text with the same argument; a text without one comes back unchanged and
// the argument is not shown.
QString text(const CustomizationEnv& env, const QString& name, const QString& argument) {
  return texts(env).text(name).replace(QStringLiteral("{}"), argument);
}

// Without a sink the message is dropped silently, so callers need not check for one.
void plainSnack(const CustomizationEnv& env, const QString& message, std::optional<QColor> background) {
  if (!env.snacks) return;
  SnackBar bar;
  bar.message = message;
  bar.background = background;
  bar.durationMs = 4000;
  env.snacks->showSnackBar(std::move(bar));
}

QColor successColor() { return QColor(0x2e, 0x7d, 0x32); }
QColor failureColor() { return QColor(0xc6, 0x28, 0x28); }

namespace {

// Takes its texts by value, since the coroutine is still using them after the caller's temporaries
// are gone.
QCoro::Task<bool> customizationAskInDialog(QWidget* over, ConfirmText text, QString cancelText) {
  // Becomes null if the dialog is deleted along with the widget it stands over, so the clean-up
  // below does not touch it again.
  QPointer<QDialog> dialog = new QDialog(over);
  dialog->setModal(true);
  dialog->setWindowTitle(text.title);
  dialog->setMinimumWidth(380);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 20, 24, 16);
  auto* title = new QLabel(text.title, dialog);
  ui::setRole(title, "title");
  column->addWidget(title);
  auto* body = new QLabel(text.body, dialog);
  body->setWordWrap(true);
  column->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(cancelText, dialog);
  ui::setRole(cancel, "text");
  auto* accept = new QPushButton(text.accept, dialog);
  ui::setRole(accept, text.danger ? "dangerfilled" : "filled");
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
  row->addWidget(cancel);
  row->addWidget(accept);
  column->addLayout(row);
  if (over) ui::applyStyle(dialog, ui::paletteOf(over));
  // Returns at once, unlike exec(), so no nested event loop runs; the wait is the co_await below.
  dialog->open();
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return result == QDialog::Accepted;
}

}  // namespace

QCoro::Task<bool> confirm(const CustomizationEnv& env, QWidget* over, ConfirmText text) {
  // Copies: the panel holding env may go while the question is open.
  if (auto ask = env.confirm) co_return co_await ask(over, std::move(text));
  co_return co_await customizationAskInDialog(over, std::move(text), texts(env).text(QStringLiteral("dialog_cancel")));
}

// True only if the account proved itself again. The code client is passed on as it is, null
// included.
QCoro::Task<bool> reverify(const CustomizationEnv& env, QWidget* over) {
  if (auto ask = env.reverify) co_return co_await ask(over);
  OneTimeCodeClient* otp = env.otp;
  co_return co_await showOtpVerifyDialog(over, otp, texts(env));
}

}  // namespace kestrio::customization
