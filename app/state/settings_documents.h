#pragma once
// The 26 settings documents of an open store, created in a fixed order over the
// store's box and kept by key for as long as the store is open.
#include <memory>
#include <string>
#include <vector>

#include "app/state/debug_settings_session.h"
#include "app/state/house_settings_session.h"
#include "app/state/menu_session.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/printers_settings_session.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"

namespace kestrio {

class SettingsDocuments {
 public:
  explicit SettingsDocuments(std::shared_ptr<LocalBox> box);
  ~SettingsDocuments();

  // Document keys in creation order.
  static const std::vector<std::string>& keys();

  // The session of the key, or nullptr for an unknown key.
  SettingSession* session(const std::string& key) const;
  const std::vector<SettingSession*>& all() const { return ordered_; }

  // Loads "debug" first with {"data": {}} (not persisted), then every entry of the seed
  // in its order as that document's default (persisted), then every other document the
  // box holds, so a key the seed lacks is still loaded and never overwritten unseen.
  QCoro::Task<SettingSaveResult> load(const Json& seed);
  // The first-run seed: "assets/demo/settings.json" with the demo menu as menu.data.
  static Json demoSeed();

  void setSyncService(SettingsSyncSink* sync);

  StoreSettingsSession& store() const { return *store_; }
  UsersSettingsSession& users() const { return *users_; }
  FeesSettingsSession& fees() const { return *fees_; }
  PaymentSettingsSession& payment() const { return *payment_; }
  ConfigSettingsSession& config() const { return *config_; }
  WorkflowSettingsSession& workflow() const { return *workflow_; }
  ReportSettingsSession& report() const { return *report_; }
  PaxSettingsSession& pax() const { return *pax_; }
  PrintersSettingsSession& printers() const { return *printers_; }
  KdsSettingsSession& kds() const { return *kds_; }
  CustomerSettingsSession& customer() const { return *customer_; }
  HouseSettingsSession& house() const { return *house_; }
  ReasonsSettingsSession& reasons() const { return *reasons_; }
  ZelmoraSettingsSession& zelmora() const { return *zelmora_; }
  ThirdPartySettingsSession& thirdparty() const { return *thirdparty_; }
  KitchenhubSettingsSession& kitchenhub() const { return *kitchenhub_; }
  DbSettingsSession& db() const { return *db_; }
  TableSideAdminSettingsSession& tableSideAdmin() const { return *tableSideAdmin_; }
  ScanAndOrderAdminSettingsSession& scanAndOrderAdmin() const { return *scanAndOrderAdmin_; }
  KioskAdminSettingsSession& kioskAdmin() const { return *kioskAdmin_; }
  HandheldPayAdminSettingsSession& handheldPayAdmin() const { return *handheldPayAdmin_; }
  CalleridSettingsSession& callerid() const { return *callerid_; }
  CustDispSettingsSession& custDisp() const { return *custDisp_; }
  MessagingSettingsSession& messaging() const { return *messaging_; }
  DebugSettingsSession& debug() const { return *debug_; }
  MenuSession& menu() const { return *menu_; }

 private:
  template <typename T>
  std::unique_ptr<T> make(const std::shared_ptr<LocalBox>& box);

  std::vector<SettingSession*> ordered_;
  std::unique_ptr<StoreSettingsSession> store_;
  std::unique_ptr<UsersSettingsSession> users_;
  std::unique_ptr<FeesSettingsSession> fees_;
  std::unique_ptr<PaymentSettingsSession> payment_;
  std::unique_ptr<ConfigSettingsSession> config_;
  std::unique_ptr<WorkflowSettingsSession> workflow_;
  std::unique_ptr<ReportSettingsSession> report_;
  std::unique_ptr<PaxSettingsSession> pax_;
  std::unique_ptr<PrintersSettingsSession> printers_;
  std::unique_ptr<KdsSettingsSession> kds_;
  std::unique_ptr<CustomerSettingsSession> customer_;
  std::unique_ptr<HouseSettingsSession> house_;
  std::unique_ptr<ReasonsSettingsSession> reasons_;
  std::unique_ptr<ZelmoraSettingsSession> zelmora_;
  std::unique_ptr<ThirdPartySettingsSession> thirdparty_;
  std::unique_ptr<KitchenhubSettingsSession> kitchenhub_;
  std::unique_ptr<DbSettingsSession> db_;
  std::unique_ptr<TableSideAdminSettingsSession> tableSideAdmin_;
  std::unique_ptr<ScanAndOrderAdminSettingsSession> scanAndOrderAdmin_;
  std::unique_ptr<KioskAdminSettingsSession> kioskAdmin_;
  std::unique_ptr<HandheldPayAdminSettingsSession> handheldPayAdmin_;
  std::unique_ptr<CalleridSettingsSession> callerid_;
  std::unique_ptr<CustDispSettingsSession> custDisp_;
  std::unique_ptr<MessagingSettingsSession> messaging_;
  std::unique_ptr<DebugSettingsSession> debug_;
  std::unique_ptr<MenuSession> menu_;
};

}  // namespace kestrio
