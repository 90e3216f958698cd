#pragma once
// The report options of the "report" document: whether the daily dashboard leaves tips
// out of its sales. The page reads the document once and writes only on its own Save;
// pushing is left to the sync of the other pages.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <map>
#include <string>

#include "app/apps/admin/card_frame/admin_card_frame.h"
#include "app/apps/admin/common/admin_page_context.h"
#include "kestrio/json.h"

class QCheckBox;
class QPushButton;

namespace kestrio {

class ReportSettingsSession;
class SettingsSyncMixin;
class SettingsSyncService;

class ReportSettingsPage : public QWidget {
  Q_OBJECT
 public:
  ReportSettingsPage(AdminPageContext context, ReportSettingsSession& report, SettingsSyncService* sync,
                     QWidget* parent = nullptr);

  // The value of key in data when it has the wanted type; as text when text is wanted;
  // the fallback otherwise.
  static Json _get(Json::value_t wanted, const Json& data, const std::string& key, Json fallback);

  void _hydrate_from_cache();
  void _mark_dirty(bool value);
  // The write, awaited: the flag clears only once it went through, and a refused write
  // shows "Save failed: <error>".
  QCoro::Task<> _save();
  bool saving() const { return saving_; }
  void _revert();

  bool excludeTip() const { return excludeTip_; }
  bool isDirty(const std::string& key) const;
  QCheckBox* excludeTipSwitch() const { return switch_; }
  QPushButton* revertButton() const { return revert_; }
  QPushButton* saveButton() const { return save_; }

 private:
  QWidget* _toggleRow(const QString& title, const QString& subtitle, QWidget* parent);
  void redraw();

  AdminPageContext context_;
  ReportSettingsSession& report_;
  SettingsSyncMixin* sync_;
  AdminCardFrame frame_;
  Json stored_ = Json::object();
  Json edited_ = Json::object();
  bool excludeTip_ = false;
  std::map<std::string, bool> dirty_;
  QCheckBox* switch_ = nullptr;
  QPushButton* revert_ = nullptr;
  QPushButton* save_ = nullptr;
  bool saving_ = false;
};

// The page over the open store's "report" document; null outside an open store.
QWidget* buildReportSettingsPage(const AdminPageContext& context);

}  // namespace kestrio
