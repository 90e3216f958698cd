#pragma once
// The right pane of the customer page, the selected customer's fields with their restore
// buttons, the balance and the update, cancel and delete buttons; and the add dialog.
// Views: the page keeps the baseline and decides what the buttons do.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrio {
namespace l10n {
class AppLocalizations;
}
namespace customer {

class CustomerInspector : public QWidget {
  Q_OBJECT
 public:
  explicit CustomerInspector(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);

  QLineEdit* field(const std::string& key) const { return fields_.at(key); }
  // The labels and buttons in the catalogue's current language.
  void retranslate(const l10n::AppLocalizations& texts);
  // The 13 texts, by key.
  std::map<std::string, QString> texts() const;
  void setTexts(const Json& row);

  // Restore buttons of the dirty fields, the buttons' enablement and the balance.
  void showState(const std::map<std::string, bool>& dirty, bool anyDirty, bool selected, std::int64_t rate);
  QLineEdit* balance() const { return balance_; }
  QLabel* balanceLabel() const { return balanceLabel_; }
  QToolButton* restore(const std::string& key) const { return restores_.at(key); }
  QPushButton* updateButton() const { return update_; }
  QPushButton* cancelButton() const { return cancel_; }
  QToolButton* deleteButton() const { return delete_; }

 signals:
  void edited();
  void revertRequested(const QString& key);
  void revertAllRequested();
  void updateRequested();
  void deleteRequested();

 private:
  void showBalance();

  const l10n::AppLocalizations* texts_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QLabel*> labels_;
  std::map<std::string, QToolButton*> restores_;
  QLabel* balanceLabel_;
  QLineEdit* balance_;
  QPushButton* update_;
  QPushButton* cancel_;
  QToolButton* delete_;
  std::int64_t rate_ = 10;
};

// Collects a new customer; accepted with form() filled, rejected when cancelled.
class _AddCustomerDialog : public QDialog {
  Q_OBJECT
 public:
  // `snack` shows the phone-required message.
  _AddCustomerDialog(const l10n::AppLocalizations& texts, const Json& initial, std::function<void(const QString&)> snack,
                     QWidget* parent = nullptr);

  QLineEdit* field(const std::string& key) const { return fields_.at(key); }
  // Closes with the form, unless the phone is blank.
  void _onSave();
  const Json& form() const { return form_; }

 private:
  const l10n::AppLocalizations& texts_;
  std::function<void(const QString&)> snack_;
  std::map<std::string, QLineEdit*> fields_;
  Json form_;
};

// The catalogue key of each field's label.
const char* customerFieldLabelKey(const std::string& key);

}  // namespace customer
}  // namespace kestrio
