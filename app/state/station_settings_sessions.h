/*
 * Each class ties the base session to one document key and adds named readers over its paths. The
 * classes hold no fields of their own, so what they return follows the session's current values,
 * unsaved edits included. Results are copies, and changing one does not change the document.
 */
#pragma once
// Typed views over the per-station hardware and messaging documents: "payment", "pax",
// "kds", "messaging" and "cust_disp".
#include <optional>
#include <string>
#include <vector>

#include "app/state/setting_session.h"
#include "app/state/settings_values.h"

namespace kestrio {

// Station entries and store-wide values sit side by side under "data" and are told apart by the
// key's prefix.
class PaymentSettingsSession : public SettingSession {
 public:
  explicit PaymentSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("payment", std::move(box)) {}
  // Null when the station has no entry, so check before reading members.
  Json getStationSettings(const std::string& stationId) const;
  bool isPaxEnabled(const std::string& stationId) const;
  bool isCodePayEnabled(const std::string& stationId) const;
  bool isCodePayWlanEnabled(const std::string& stationId) const;
  bool isNoGateway(const std::string& stationId) const;
  std::vector<std::string> getHiddenMethods(const std::string& stationId) const;
  Json getAllStationSettings() const;
  Json getStoreWideSettings() const;
  // The stored value when it has the default's type (boolean or text), else the default.
  Json getStoreWideSetting(const std::string& key, const Json& defaultValue) const;

 private:
  bool flag(const std::string& stationId, const char* key) const;
};

// Holds its entries directly under "data", with no store-wide part split off.
class PaxSettingsSession : public SettingSession {
 public:
  explicit PaxSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("pax", std::move(box)) {}
  Json getAllStationSettings() const;
};

class KdsSettingsSession : public SettingSession {
 public:
  explicit KdsSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("kds", std::move(box)) {}
  Json global_settings() const;
  // Enabled stations only, sorted by key; the key is the item's value.
  std::vector<DropdownItem> kds_station_dropdown_items() const;
};

// The one class here that writes. Its setters change the current values and save in one step;
// await the task to learn whether the save succeeded.
class MessagingSettingsSession : public SettingSession {
 public:
  explicit MessagingSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("messaging", std::move(box)) {}
  Json getTemplates() const;
  Json getTemplate(const std::string& id) const;
  QCoro::Task<SettingSaveResult> setTemplate(std::string id, Json templ);
  QCoro::Task<SettingSaveResult> setTemplateActive(std::string id, bool active);
  Json getOperation(const std::string& name) const;
  QCoro::Task<SettingSaveResult> setOperation(std::string name, bool enabled, std::string email, std::string phone,
                                       bool smsEnabled);
};

// Entries sit under "data", "stations". A station without one reads as disabled, unpaired, in
// "host" mode and with the default greeting.
class CustDispSettingsSession : public SettingSession {
 public:
  explicit CustDispSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("cust_disp", std::move(box)) {}
  Json getStationConfig(const std::string& stationId) const;
  bool isEnabled(const std::string& stationId) const;
  // None when nothing is stored, which keeps "not paired" apart from any stored value.
  std::optional<std::string> pairedStation(const std::string& stationId) const;
  std::string payMode(const std::string& stationId) const;
  bool isCustomerPay(const std::string& stationId) const;
  std::string welcomeMessage(const std::string& stationId) const;
};

}  // namespace kestrio
