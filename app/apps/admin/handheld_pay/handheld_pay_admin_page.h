#pragma once
// The handheld payment app's options ("/s/<storeId>/admin/handheld_pay_admin"), the
// "handheld_pay_admin" document: tip prompts, cash and gift cards beside the card, and
// the receipt offers.
#include <QCoro/QCoroTask>

#include "app/apps/admin/common/options_page_frame.h"

class QCheckBox;

namespace kestrio {

class HandheldPayAdminPage : public OptionsPageFrame {
  Q_OBJECT
 public:
  explicit HandheldPayAdminPage(AdminPageDeps deps, QWidget* parent = nullptr);

  void _hydrate();
  QCoro::Task<bool> _save();

  // By key: prompt_tip, prompt_tip_after_pay, allow_cash, allow_giftcard, email_receipt,
  // text_receipt.
  QCheckBox* option(const char* key) const;
};

// The page over the open store; null outside an open store.
QWidget* buildHandheldPayAdminPage(const AdminPageContext& context);

}  // namespace kestrio
