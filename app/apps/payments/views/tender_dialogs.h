#pragma once
// The one-question dialogs of the online and on-house tenders.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QPushButton;

namespace kestrio {

// The delivery platform that already charged the guest: "UberEat", "DoorDash" or "GrubHub".
class OnlinePayDialog : public QDialog {
  Q_OBJECT
 public:
  static const QStringList& platforms();
  explicit OnlinePayDialog(QWidget* parent = nullptr);
  const std::optional<QString>& platform() const { return platform_; }
  QPushButton* button(const QString& label) const;

 protected:
  void reject() override;

 private:
  std::optional<QString> platform_;
};

// Marks the amount as complimentary.
class OnHousePayDialog : public QDialog {
  Q_OBJECT
 public:
  OnHousePayDialog(const QString& orderNumber, double amount, QWidget* parent = nullptr);
  bool confirmed() const { return confirmed_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void reject() override;

 private:
  bool confirmed_ = false;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

// One row of the on-house dialog: the label in a column 100 wide, the value right-aligned.
QWidget* _buildOnHouseInfoRow(const QString& label, const QString& value, std::optional<QColor> valueColor,
                              QWidget* parent);

// None when cancelled.
QCoro::Task<std::optional<QString>> showOnlinePayDialog(QWidget* parent);
QCoro::Task<bool> showOnHousePayDialog(QWidget* parent, QString orderNumber, double amount);

}  // namespace kestrio
