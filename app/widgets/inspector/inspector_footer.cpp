/*
 * Builds the bar with Delete and Save, and the dialog that confirms a deletion. StickyFooter
 * supplies the row layout and InspectorFooter fills it. A Delete click runs the supplied
 * confirmation coroutine and emits deleteConfirmed on a yes; a Save click emits saveRequested at
 * once. confirmDeleteDialog opens the dialog and hands back its answer.
 */
#include "app/widgets/inspector/inspector_footer.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

StickyFooter::StickyFooter(QWidget* child, QWidget* parent) : QFrame(parent) {
  ui::setRole(this, "footer");
  setMinimumHeight(ui::metrics::footerHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  if (child) row->addWidget(child);
}

InspectorFooter::InspectorFooter(FooterTexts texts, bool showDelete, std::function<QCoro::Task<bool>()> confirmDelete,
                                 QWidget* parent)
    : StickyFooter(nullptr, parent), texts_(std::move(texts)) {
  // The cast relies on the base constructor having installed a QHBoxLayout; another layout type
  // there would break it.
  auto* row = static_cast<QHBoxLayout*>(layout());
  if (showDelete) {
    delete_ = new QPushButton(QStringLiteral("🗑  ") + texts_.del, this);
    ui::setRole(delete_, "danger");
    connect(delete_, &QPushButton::clicked, this, [this, confirmDelete] {
      // The coroutine gets what it needs as parameters, not captures: they are copied into its
      // frame, while this closure is gone once the click handler returns. The guarded pointer
      // covers a footer destroyed while the question is still open.
      [](QPointer<InspectorFooter> self, std::function<QCoro::Task<bool>()> confirm) -> QCoro::Task<> {
        // A missing confirm function counts as a no, so nothing is emitted.
        const bool yes = confirm ? co_await confirm() : false;
        if (self && yes) emit self->deleteConfirmed();
      }(this, confirmDelete);
    });
    row->addWidget(delete_);
  }
  row->addStretch();
  save_ = new QPushButton(this);
  ui::setRole(save_, "filled");
  save_->setFixedHeight(44);
  save_->setMinimumWidth(120);
  connect(save_, &QPushButton::clicked, this, &InspectorFooter::saveRequested);
  row->addWidget(save_);
  // Starts as unchanged, so Save stays disabled until the owner reports a change.
  setState(false, false);
}

void InspectorFooter::setState(bool dirty, bool saving) {
  save_->setText(QStringLiteral("💾  ") + (saving ? texts_.saving : texts_.save));
  save_->setEnabled(dirty && !saving);
}

QDialog* makeConfirmDeleteDialog(QWidget* host, const QString& title, const QString& message, const QString& cancelText,
                                 const QString& deleteText) {
  auto* dialog = new QDialog(host);
  dialog->setWindowTitle(title);
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(24, 20, 24, 16);
  auto* t = new QLabel(title, dialog);
  ui::setRole(t, "title");
  col->addWidget(t);
  auto* m = new QLabel(message, dialog);
  m->setWordWrap(true);
  col->addWidget(m);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* cancel = new QPushButton(cancelText, dialog);
  ui::setRole(cancel, "text");
  auto* del = new QPushButton(deleteText, dialog);
  ui::setRole(del, "dangerfilled");
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(del, &QPushButton::clicked, dialog, &QDialog::accept);
  actions->addWidget(cancel);
  actions->addWidget(del);
  col->addLayout(actions);
  return dialog;
}

QCoro::Task<bool> confirmDeleteDialog(QWidget* host, QString title, QString message, QString cancelText,
                                      QString deleteText) {
  QPointer<QDialog> dialog = makeConfirmDeleteDialog(host, title, message, cancelText, deleteText);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  // open() does not block; the answer arrives with finished, which accept and reject both emit.
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  // The host owns the dialog and may already have destroyed it.
  if (dialog) dialog->deleteLater();
  co_return result == QDialog::Accepted;
}

}  // namespace kestrio
