#include "app/apps/kestrio_online/widgets/card_form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

MagensaCardFormDialog::MagensaCardFormDialog(double amount, QWidget* parent)
    : QDialog(parent),
      // Made before the buttons, so Tab walks the fields first.
      fields_(
          new CardFieldsWidget({CardFieldsWidget::Arrangement::numberFirst, false, tr("Invalid month")}, parent, this)),
      pay_(new QPushButton(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setObjectName("MagensaCardFormDialog");
  setWindowTitle(tr("Secure Payment"));
  auto* root = new QVBoxLayout(this);
  auto* title = new QLabel(iconGlyph("lock") + "  " + tr("Secure Payment"), this);
  ui::setRole(title, "heading");
  root->addWidget(title);

  fields_->setFixedWidth(360);
  root->addWidget(fields_);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  ui::setRole(cancel_, "text");
  actions->addWidget(cancel_);
  pay_->setText(iconGlyph("lock") + " " + tr("Pay $%1").arg(amount, 0, 'f', 2));
  ui::setRole(pay_, "filled");
  pay_->setDefault(true);
  actions->addWidget(pay_);
  root->addLayout(actions);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(pay_, &QPushButton::clicked, this, &MagensaCardFormDialog::submit);
  connect(this, &QDialog::finished, this, [this] {
    if (!ended_) {
      ended_ = true;
      emit ended();
    }
  });
}

MagensaCardFormDialog::~MagensaCardFormDialog() {
  if (!ended_) {
    ended_ = true;
    emit ended();
  }
}

void MagensaCardFormDialog::submit() {
  if (!fields_->check()) return;
  result_ = fields_->values();
  accept();
}

QCoro::Task<std::optional<CardFormResult>> MagensaCardFormDialog::show(QWidget* context, double amount) {
  if (!context) co_return std::nullopt;
  QWidget* window = context->window();
  auto* dialog = new MagensaCardFormDialog(amount, window);
  ui::applyStyle(dialog, ui::paletteOf(context));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // The result is taken before the dialog deletes itself.
  auto result = std::make_shared<std::optional<CardFormResult>>();
  GuestDialogEnd end;
  QObject::connect(dialog, &QDialog::accepted, &end, [dialog, result] { *result = dialog->result(); });
  QObject::connect(dialog, &MagensaCardFormDialog::ended, &end, &GuestDialogEnd::fire);
  dialog->open();
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
  co_return *result;
}

}  // namespace kestrio
