#pragma once
// The loyalty settings sheet over the customer page: the five rates, the four switches
// and the VIP coupon of the "customer" document. It edits the page's editor state in
// place; "Update" is enabled once something was edited in this opening.
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrio {
namespace l10n {
class AppLocalizations;
}
namespace customer {

class LoyaltySettingsEditor;

struct CustomerSettingsSheetInputs {
  LoyaltySettingsEditor* editor = nullptr;  // the page's, edited in place
  std::vector<Json> coupons;                // the store's coupons as loaded now
  const l10n::AppLocalizations* texts = nullptr;
  std::function<void()> changed;  // the page redraws (its dirty marks changed)
  std::function<void()> save;     // the page saves; the sheet closes after it
};

class CustomerSettingsSheet : public QDialog {
  Q_OBJECT
 public:
  CustomerSettingsSheet(CustomerSettingsSheetInputs inputs, QWidget* parent);

  QLineEdit* field(const std::string& key) const { return fields_.at(key); }
  QCheckBox* toggle(const std::string& key) const { return switches_.at(key); }
  QComboBox* couponPicker() const { return coupons_; }
  QToolButton* restore(const std::string& key) const { return restores_.at(key); }
  QPushButton* updateButton() const { return update_; }
  bool edited() const { return edited_; }

 private:
  void showState();
  void markEdited();

  CustomerSettingsSheetInputs in_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QCheckBox*> switches_;
  std::map<std::string, QToolButton*> restores_;
  QComboBox* coupons_;
  QPushButton* update_;
  bool edited_ = false;
  bool showing_ = false;
};

// Opens the sheet over the bottom of `page` without blocking; it deletes itself when closed.
CustomerSettingsSheet* showCustomerSettingsSheet(QWidget* page, CustomerSettingsSheetInputs inputs);

}  // namespace customer
}  // namespace kestrio
