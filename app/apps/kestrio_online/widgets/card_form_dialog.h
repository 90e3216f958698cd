#pragma once
// The guest's card for a Magensa charge: number, expiry, security code and name, checked on
// the device and handed back cleaned up. The charge is the caller's.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <optional>

#include "app/apps/online_order/widgets/card_fields_widget.h"

class QLineEdit;
class QPushButton;

namespace kestrio {

class MagensaCardFormDialog : public QDialog {
  Q_OBJECT
 public:
  MagensaCardFormDialog(double amount, QWidget* parent = nullptr);
  ~MagensaCardFormDialog() override;

  // The result map (card_number, expiration, cvv, card_holder_name), or nothing when the
  // guest cancels. Modal; a tap outside does not close it.
  static QCoro::Task<std::optional<CardFormResult>> show(QWidget* context, double amount);

  const std::optional<CardFormResult>& result() const { return result_; }
  QLineEdit* numberField() const { return fields_->numberField(); }
  QLineEdit* expiryField() const { return fields_->expiryField(); }
  QLineEdit* cvvField() const { return fields_->cvvField(); }
  QLineEdit* nameField() const { return fields_->nameField(); }
  QPushButton* payButton() const { return pay_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The message under a field, empty while it is accepted.
  QString messageOf(const QLineEdit* field) const { return fields_->messageOf(field); }

 signals:
  // Closed, or destroyed with the page.
  void ended();

 private:
  void submit();
  CardFieldsWidget* fields_;
  QPushButton* pay_;
  QPushButton* cancel_;
  std::optional<CardFormResult> result_;
  bool ended_ = false;
};

}  // namespace kestrio
