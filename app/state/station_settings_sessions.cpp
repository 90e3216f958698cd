/*
 * Reads and writes the station documents through the base session's curr() and
 * set_curr_and_save(), giving a path of keys each time. Readers check the type of what they find
 * and fall back to null, an empty map or list, or a fixed default, so a damaged or missing entry
 * does not throw. Nothing is cached, so each call sees the session's current values.
 */
#include "app/state/station_settings_sessions.h"

#include <algorithm>

#include "app/utils/json_utils.h"

namespace kestrio {

using namespace settings;

namespace {
// Matches by prefix: "station1" and plain "station" both count, "my_station" does not.
bool isStationKey(const std::string& key) { return !key.empty() && key.rfind("station", 0) == 0; }
}  // namespace

Json PaymentSettingsSession::getStationSettings(const std::string& stationId) const {
  const Json& entry = curr({"data", stationId});
  return entry.is_object() ? entry : Json();
}

// Only a stored boolean true counts. A missing station, a missing key or the text "true" all read
// as false.
bool PaymentSettingsSession::flag(const std::string& stationId, const char* key) const {
  return isTrue(member(curr({"data", stationId}), key));
}
bool PaymentSettingsSession::isPaxEnabled(const std::string& s) const { return flag(s, "pax"); }
bool PaymentSettingsSession::isCodePayEnabled(const std::string& s) const { return flag(s, "codepay"); }
bool PaymentSettingsSession::isCodePayWlanEnabled(const std::string& s) const { return flag(s, "codepay_wlan"); }
bool PaymentSettingsSession::isNoGateway(const std::string& s) const { return flag(s, "no_gateway"); }

std::vector<std::string> PaymentSettingsSession::getHiddenMethods(const std::string& stationId) const {
  // A value that is not a list reads the same as no hidden methods.
  return textList(member(curr({"data", stationId}), "hidden_methods")).value_or(std::vector<std::string>{});
}

Json PaymentSettingsSession::getAllStationSettings() const {
  Json out = Json::object();
  const Json& data = curr({"data"});
  if (!data.is_object()) return out;
  for (const auto& [key, value] : data.items()) {
    // Both tests are needed, as store-wide values share this map with the stations.
    if (isStationKey(key) && value.is_object()) out[key] = value;
  }
  return out;
}

Json PaymentSettingsSession::getStoreWideSettings() const {
  Json out = Json::object();
  const Json& data = curr({"data"});
  if (!data.is_object()) return out;
  for (const auto& [key, value] : data.items()) {
    // Decides by key alone, so a "station2" key holding plain text shows up neither here nor among
    // the stations.
    if (!isStationKey(key)) out[key] = value;
  }
  return out;
}

// The default picks the accepted type. With default false, a stored true is returned but a stored
// "yes" gives false; a default that is neither boolean nor text always comes back itself.
Json PaymentSettingsSession::getStoreWideSetting(const std::string& key, const Json& defaultValue) const {
  const Json& value = curr({"data", key});
  if (defaultValue.is_boolean() && value.is_boolean()) return value;
  if (defaultValue.is_string() && value.is_string()) return value;
  return defaultValue;
}

Json PaxSettingsSession::getAllStationSettings() const {
  Json out = Json::object();
  const Json& data = curr({"data"});
  if (!data.is_object()) return out;
  for (const auto& [key, value] : data.items()) {
    // Unlike the payment document, keys need no "station" prefix here: an entry counts when its
    // key is not empty and its value is a map.
    if (!key.empty() && value.is_object()) out[key] = value;
  }
  return out;
}

Json KdsSettingsSession::global_settings() const { return asMap(curr({"data", "settings"})); }

std::vector<DropdownItem> KdsSettingsSession::kds_station_dropdown_items() const {
  std::vector<DropdownItem> items;
  const Json& stations = curr({"data", "stations"});
  if (!stations.is_object()) return items;
  std::vector<std::string> keys;
  for (const auto& [key, value] : stations.items()) keys.push_back(key);
  // Fixes the order whatever the document's own order is. It compares text, so "station10" comes
  // before "station2".
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    // Indexing a const map needs a key that exists, which holds because the keys were taken from
    // this same map.
    const Json& entry = stations[key];
    if (!entry.is_object() || !isTrue(member(entry, "enabled"))) continue;
    // A station without a name shows its key. Name "Grill" and desc "Hot" give "Grill (Hot)", and
    // without a desc just "Grill".
    std::string label = textOf(member(entry, "name")).value_or(key);
    const std::string desc = textOr(member(entry, "desc"));
    if (!desc.empty()) label += " (" + desc + ")";
    items.push_back({key, label});
  }
  return items;
}

Json MessagingSettingsSession::getTemplates() const {
  Json out = Json::object();
  const Json& templates = curr({"data", "templates"});
  if (!templates.is_object()) return out;
  for (const auto& [id, templ] : templates.items()) {
    // Entries that are not maps are dropped, which matches getTemplate() answering null for them.
    if (templ.is_object()) out[id] = templ;
  }
  return out;
}

Json MessagingSettingsSession::getTemplate(const std::string& id) const {
  const Json& templ = curr({"data", "templates", id});
  return templ.is_object() ? templ : Json();
}

QCoro::Task<SettingSaveResult> MessagingSettingsSession::setTemplate(std::string id, Json templ) {
  return set_curr_and_save({"data", "templates", id}, std::move(templ));
}

QCoro::Task<SettingSaveResult> MessagingSettingsSession::setTemplateActive(std::string id, bool active) {
  // The path ends at the flag itself, so the caller need not have the rest of the template at
  // hand.
  return set_curr_and_save({"data", "templates", id, "is_active"}, active);
}

// The default has the same four fields setOperation() writes, all off or empty. A stored map is
// returned as it is, with no missing fields filled in.
Json MessagingSettingsSession::getOperation(const std::string& name) const {
  const Json& op = curr({"data", "operations", name});
  if (op.is_object()) return op;
  return Json{{"enabled", false}, {"email", ""}, {"sms_enabled", false}, {"phone", ""}};
}

QCoro::Task<SettingSaveResult> MessagingSettingsSession::setOperation(std::string name, bool enabled, std::string email,
                                                               std::string phone, bool smsEnabled) {
  Json op = {
      {"enabled", enabled}, {"email", std::move(email)}, {"sms_enabled", smsEnabled}, {"phone", std::move(phone)}};
  return set_curr_and_save({"data", "operations", name}, std::move(op));
}

Json CustDispSettingsSession::getStationConfig(const std::string& stationId) const {
  const Json& config = curr({"data", "stations", stationId});
  return config.is_object() ? config : Json();
}

bool CustDispSettingsSession::isEnabled(const std::string& s) const {
  // The config is a temporary copy that lives to the end of this statement, long enough for the
  // reference member() returns.
  return isTrue(member(getStationConfig(s), "enabled"));
}

std::optional<std::string> CustDispSettingsSession::pairedStation(const std::string& s) const {
  return textOf(member(getStationConfig(s), "paired_station"));
}

std::string CustDispSettingsSession::payMode(const std::string& s) const {
  // An entry without a mode means "host", so isCustomerPay() is false until "customer" is stored
  // in exactly that spelling.
  return textOf(member(getStationConfig(s), "pay_mode")).value_or("host");
}

bool CustDispSettingsSession::isCustomerPay(const std::string& s) const { return payMode(s) == "customer"; }

std::string CustDispSettingsSession::welcomeMessage(const std::string& s) const {
  // The default applies only when no text is stored; a stored empty text is returned and leaves
  // the greeting blank.
  return textOf(member(getStationConfig(s), "welcome_msg")).value_or("Welcome!");
}

}  // namespace kestrio
