#pragma once
// The store-wide tab of the payment page: four switches and three texts of the
// "payment" document, each row marked and undoable while it differs from what the tab
// loaded, written together by Save.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <map>
#include <string>

#include "app/apps/admin/common/settings_rows.h"
#include "app/apps/admin/payment/payment_panel_deps.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrio {

class SettingsSyncMixin;

// The seven rows in display order; texts default to "15", "50" and "0.50".
admin::SettingsTable storeWidePaymentTable();
// Dropped from the document at every save: older names of the same options.
extern const char* const kStoreWidePaymentLegacyKeys[6];

class StoreWidePaymentPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StoreWidePaymentPanel(PaymentPanelDeps deps, QWidget* parent = nullptr);
  ~StoreWidePaymentPanel() override;

  void _hydrate_from_cache();
  // Writes the form; "saved" only once the write went through, "Save failed: <error>"
  // with the edits kept otherwise.
  QCoro::Task<> _on_save();
  bool saving() const { return saving_; }

  const admin::SettingsForm& form() const { return form_; }
  QCheckBox* checkBox(const std::string& key) const;
  QLineEdit* field(const std::string& key) const;
  QToolButton* undoButton(const std::string& key) const;
  QPushButton* saveButton() const { return save_; }
  // Whether the save bar is up.
  bool saveBarShown() const;

 private:
  struct Row {
    QFrame* shell = nullptr;
    QCheckBox* box = nullptr;
    QLineEdit* field = nullptr;
    QToolButton* undo = nullptr;
  };
  void _row_shell(const std::string& key);
  void refresh();

  PaymentPanelDeps deps_;
  admin::SettingsForm form_;
  std::map<std::string, Row> rows_;
  QFrame* saveBar_;
  QPushButton* save_;
  SettingsSyncMixin* sync_;
  bool saving_ = false;
};

}  // namespace kestrio
