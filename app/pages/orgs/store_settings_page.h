/*
 * Declares a page that keeps the last list it loaded and leaves navigation to two callbacks. The
 * public slots return at once and hand their work to the private coroutines; loaded() tells when a
 * load has ended.
 */
#pragma once
// "/orgs/<orgId>/stores/<storeId>/settings": one store's organisation-level settings
// (payment gateway, Magensa credentials, CodePay numbers and any others), listed,
// edited, added and deleted; the four defaults are created on the first visit.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/domain/console/console_settings.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class ConsoleListArea;
class ConsoleTitleBar;
class OrgStoreSettingsRepo;

// go must be set, as it is called without a check when back is empty or answers false.
struct StoreSettingsNav {
  std::function<void(const QString&)> go;
  std::function<bool()> back;  // false when nothing is behind the page
};

class StoreSettingsPage : public QWidget {
  Q_OBJECT
 public:
  StoreSettingsPage(supabase::SupabaseClient& client, QString orgId, QString storeId, std::optional<QString> name,
                    StoreSettingsNav nav, QWidget* parent = nullptr);
  ~StoreSettingsPage() override;

  ConsoleListArea* listArea() const { return list_; }
  ConsoleTitleBar* titleBar() const { return bar_; }
  const std::vector<OrgStoreSetting>& settings() const { return settings_; }
  const QString& storeId() const { return storeId_; }
  // Owned by the page, so the reference must not be kept beyond it.
  OrgStoreSettingsRepo& repo() const { return *repo_; }

 public slots:
  void loadSettings();
  void addSetting();
  void editSetting(const kestrio::OrgStoreSetting& setting);
  void deleteSetting(const kestrio::OrgStoreSetting& setting);

 signals:
  // Emitted after success and failure alike, but not by a load that a newer one has replaced.
  void loaded();

 private:
  QCoro::Task<void> fetchSettings(int load);
  QCoro::Task<void> ensureDefaultSettings(std::vector<OrgStoreSetting> settings);
  QCoro::Task<void> loadStoreName();
  QCoro::Task<void> runAdd();
  QCoro::Task<void> runEdit(OrgStoreSetting setting);
  QCoro::Task<void> runDelete(OrgStoreSetting setting);
  void showSettings();

  std::unique_ptr<OrgStoreSettingsRepo> repo_;
  QString orgId_;
  QString storeId_;
  StoreSettingsNav nav_;
  ConsoleTitleBar* bar_ = nullptr;
  QWidget* refresh_ = nullptr;
  ConsoleListArea* list_ = nullptr;
  std::vector<OrgStoreSetting> settings_;
  // Number of the newest load; an older one compares its own number with this and stops.
  int loads_ = 0;
};

}  // namespace kestrio
