#pragma once
// The "Add Tip" pad of a card payment: the tip is keyed as whole cents.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

namespace kestrio {

namespace card_tip {
// The entry after a key ("0".."9", "00", "←", "CC").
std::int64_t entryAfterKey(std::int64_t cents, const QString& key);
// The field after that key: empty after "←" down to 0 and after "CC".
QString fieldAfterKey(std::int64_t cents, const QString& key);
}  // namespace card_tip

class TipAmountDialog : public QDialog {
  Q_OBJECT
 public:
  TipAmountDialog(const QString& transId, QWidget* parent);
  void press(const QString& key);  // also "OK"
  std::int64_t cents() const { return cents_; }
  QString fieldText() const;
  bool confirmed() const { return confirmed_; }

 private:
  std::int64_t cents_ = 0;
  bool confirmed_ = false;
  QLineEdit* field_;
};

// The tip in cents, or none when closed without "OK".
QCoro::Task<std::optional<std::int64_t>> showTipAmountDialog(QWidget* parent, QString transId);

}  // namespace kestrio
