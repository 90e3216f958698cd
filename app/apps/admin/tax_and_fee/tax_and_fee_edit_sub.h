#pragma once
// The store's taxes, card fee and cash discount, tips and gratuity, delivery fees and
// radius: 34 rows of the "fees" document in four sections. Edits stay on the page until
// Save writes all of them at once.
#include "app/apps/admin/common/admin_settings_page.h"

class QPushButton;

namespace kestrio {

class FeesSettingsPage : public AdminSettingsPage {
  Q_OBJECT
 public:
  explicit FeesSettingsPage(AdminPageDeps deps, QWidget* parent = nullptr);

  QPushButton* saveButton() const { return save_; }
  // Writes the 34 keys over the document's data, marks it for sync and closes the
  // page when it lies above another; a rate above 100 % is refused with how to enter it.
  QCoro::Task<> _on_save();

 protected:
  void rowEdited(const QString&) override {}

 private:
  // The first rate key whose value is above 1 (100 %); null when none.
  const char* rateAboveWhole();

  QPushButton* save_;
};

// The page over the open store's "fees" document; null outside an open store.
QWidget* buildFeesSettingsPage(const AdminPageContext& context);

}  // namespace kestrio
