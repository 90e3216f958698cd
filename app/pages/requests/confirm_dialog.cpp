/*
 * Asks the user a yes/no question in a window-modal dialog and hands the answer to a coroutine as
 * a bool. askConfirmation has buildDialog assemble the widgets, opens the dialog and suspends
 * until it closes. The two functions at the end only fill in the wording and the button colour for
 * a particular question, so their results are meant to be passed to askConfirmation.
 */
#include "app/pages/requests/confirm_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/theme/theme_style.h"

namespace kestrio {

namespace {

QDialog* buildDialog(QWidget* parent, const Confirmation& c) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("confirmDialog"));
  dialog->setWindowTitle(c.title);
  auto* layout = new QVBoxLayout(dialog);
  auto* title = new QLabel(c.title, dialog);
  setThemeRole(title, theme_role::kTitleMedium);
  layout->addWidget(title);
  auto* text = new QLabel(c.text, dialog);
  text->setWordWrap(true);
  // Plain text keeps any markup in the question from being interpreted as formatting.
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  setThemeRole(cancel, theme_role::kTextButton);
  auto* confirm = new QPushButton(c.confirmLabel, dialog);
  confirm->setObjectName(QStringLiteral("confirm"));
  confirm->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(c.confirmColor.name()));
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

}  // namespace

QCoro::Task<bool> askConfirmation(QWidget* parent, Confirmation confirmation) {
  // The parent owns the dialog and may delete it while the answer is awaited; the QPointer then
  // turns null and deleteLater is skipped.
  QPointer<QDialog> dialog = buildDialog(parent, confirmation);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return result == QDialog::Accepted;
}

Confirmation withdrawConfirmation() {
  // QColor reads the number as red, green and blue and makes the colour opaque, although its top
  // byte is zero.
  return {QStringLiteral("Withdraw Request"),
          QStringLiteral("Are you sure you want to withdraw this store request? This cannot be undone."),
          QStringLiteral("Withdraw"), QColor(0xD32F2F)};
}

// Any status other than "approved" gets the reject wording. For "approved", action is "approve"
// and word is "Approve", so the title reads "Approve Request".
Confirmation reviewConfirmation(const QString& status) {
  const QString action = status == u"approved" ? QStringLiteral("approve") : QStringLiteral("reject");
  const QString word = action.left(1).toUpper() + action.mid(1);
  return {word + QStringLiteral(" Request"),
          QStringLiteral("Are you sure you want to %1 this store request?").arg(action), word,
          status == u"approved" ? QColor(0x2E7D32) : QColor(0xEF6C00)};
}

}  // namespace kestrio
