#pragma once
// The guest's card for a Magensa charge: number, expiry, security code and name, checked on
// the device and handed back cleaned up. The charge is the caller's.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <map>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrio {

using CardFormResult = std::map<QString, QString>;

class MagensaCardFormDialog : public QDialog {
  Q_OBJECT
 public:
  MagensaCardFormDialog(double amount, QWidget* parent = nullptr);
  ~MagensaCardFormDialog() override;

  // The result map (card_number, expiration, cvv, card_holder_name), or nothing when the
  // guest cancels. Modal; a tap outside does not close it.
  static QCoro::Task<std::optional<CardFormResult>> show(QWidget* context, double amount);

  const std::optional<CardFormResult>& result() const { return result_; }
  QLineEdit* numberField() const { return number_; }
  QLineEdit* expiryField() const { return expiry_; }
  QLineEdit* cvvField() const { return cvv_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* payButton() const { return pay_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The message under a field, empty while it is accepted.
  QString messageOf(const QLineEdit* field) const;

 signals:
  // Closed, or destroyed with the page.
  void ended();

 private:
  void submit();
  QLineEdit* number_;
  QLineEdit* expiry_;
  QLineEdit* cvv_;
  QLineEdit* name_;
  QLabel* numberMsg_;
  QLabel* expiryMsg_;
  QLabel* cvvMsg_;
  QLabel* nameMsg_;
  QPushButton* pay_;
  QPushButton* cancel_;
  std::optional<CardFormResult> result_;
  bool ended_ = false;
};

}  // namespace kestrio
