#pragma once
// The kiosk's options ("/s/<storeId>/admin/kiosk_admin"), the "kiosk_admin" document:
// the idle minutes before the cover screen, the menu grid's columns, the tip prompts and
// the receipt offers.
#include <QCoro/QCoroTask>

#include "app/apps/admin/common/options_page_frame.h"

class QCheckBox;
class QComboBox;

namespace kestrio {

class KioskAdminPage : public OptionsPageFrame {
  Q_OBJECT
 public:
  static constexpr int kAutoExitOptions[] = {1, 2, 3, 5, 10, 15, 20, 30};

  explicit KioskAdminPage(AdminPageDeps deps, QWidget* parent = nullptr);

  void _hydrate();
  QCoro::Task<bool> _save();

  int autoExitMinutes() const { return autoExit_; }
  int columns() const { return columns_; }
  QComboBox* autoExitBox() const { return autoExitBox_; }
  QComboBox* columnsBox() const { return columnsBox_; }
  // By key: prompt_tip, prompt_tip_after_pay, email_receipt, text_receipt, auto_receipt.
  QCheckBox* option(const char* key) const;

 private:
  int autoExit_ = 5;
  int columns_ = 2;
  QComboBox* autoExitBox_ = nullptr;
  QComboBox* columnsBox_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildKioskAdminPage(const AdminPageContext& context);

}  // namespace kestrio
