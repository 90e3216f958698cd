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
  T* make(const std::shared_ptr<LocalBox>& box);

  // Owns every session in creation order; the typed pointers below point into it. One
  // owning list rather than a smart pointer per document type, each of which every file
  // that includes this header would compile again.
  std::vector<std::unique_ptr<SettingSession>> owned_;
  std::vector<SettingSession*> ordered_;
  StoreSettingsSession* store_;
  UsersSettingsSession* users_;
  FeesSettingsSession* fees_;
  PaymentSettingsSession* payment_;
  ConfigSettingsSession* config_;
  WorkflowSettingsSession* workflow_;
  ReportSettingsSession* report_;
  PaxSettingsSession* pax_;
  PrintersSettingsSession* printers_;
  KdsSettingsSession* kds_;
  CustomerSettingsSession* customer_;
  HouseSettingsSession* house_;
  ReasonsSettingsSession* reasons_;
  ZelmoraSettingsSession* zelmora_;
  ThirdPartySettingsSession* thirdparty_;
  KitchenhubSettingsSession* kitchenhub_;
  DbSettingsSession* db_;
  TableSideAdminSettingsSession* tableSideAdmin_;
  ScanAndOrderAdminSettingsSession* scanAndOrderAdmin_;
  KioskAdminSettingsSession* kioskAdmin_;
  HandheldPayAdminSettingsSession* handheldPayAdmin_;
  CalleridSettingsSession* callerid_;
  CustDispSettingsSession* custDisp_;
  MessagingSettingsSession* messaging_;
  DebugSettingsSession* debug_;
  MenuSession* menu_;
};

}  // namespace kestrio
