#pragma once
// "/admin/settings": the platform-wide settings of super administrators, with add,
// edit and delete; sensitive values are masked in the list and in the edit field.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/domain/console/console_settings.h"
#include "app/pages/admin_console/admin_home_page.h"

namespace kestrio {

class ConsoleListArea;
class PlatformSettingsRepo;

class PlatformSettingsPage : public QWidget {
  Q_OBJECT
 public:
  PlatformSettingsPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent = nullptr);
  ~PlatformSettingsPage() override;

  ConsoleListArea* listArea() const { return list_; }
  const std::vector<PlatformSetting>& settings() const { return settings_; }

 public slots:
  void loadSettings();
  void addSetting();
  void editSetting(const kestrio::PlatformSetting& setting);
  void deleteSetting(const kestrio::PlatformSetting& setting);

 signals:
  // A load finished, shown or failed (for tests).
  void loaded();

 private:
  QCoro::Task<void> fetchAllSettings(int load);
  QCoro::Task<void> runAdd();
  QCoro::Task<void> runEdit(PlatformSetting setting);
  QCoro::Task<void> runDelete(PlatformSetting setting);
  void showSettings();

  std::unique_ptr<PlatformSettingsRepo> repo_;
  ConsoleNav nav_;
  ConsoleListArea* list_ = nullptr;
  std::vector<PlatformSetting> settings_;
  int loads_ = 0;
};

}  // namespace kestrio
