/*
 * Typed getters and setters over the "data" part of one settings document. The getters read
 * through curr() and answer with a default when the value is missing or of the wrong type, without
 * storing that default; the setters pass the new value to set_curr_and_save() and return its task.
 */
#include "app/state/store_settings_session.h"

#include <cmath>

#include "app/state/settings_values.h"

namespace kestrio {

using namespace settings;

std::vector<std::string> StoreSettingsSession::get_store_init_page() const {
  return textList(curr({"data", "store_init_page"})).value_or(std::vector<std::string>{});
}

QCoro::Task<SettingSaveResult> StoreSettingsSession::set_store_init_page(std::vector<std::string> keys) {
  return set_curr_and_save({"data", "store_init_page"}, Json(std::move(keys)));
}

int StoreSettingsSession::get_snackbar_duration() const {
  const Json& value = curr({"data", "snackbar_duration"});
  if (value.is_number_integer()) return value.get<int>();
  // The cast drops the fraction, so a stored 3.7 gives 3. Infinity and NaN have no integer value
  // and fall through to the default.
  if (value.is_number_float() && std::isfinite(value.get<double>())) return static_cast<int>(value.get<double>());
  return 2;
}

QCoro::Task<SettingSaveResult> StoreSettingsSession::set_snackbar_duration(int seconds) {
  return set_curr_and_save({"data", "snackbar_duration"}, seconds);
}

std::string StoreSettingsSession::get_selected_lan2() const {
  const Json& value = curr({"data", "selected_lan2"});
  // Empty text counts as not set.
  if (value.is_string() && !value.get<std::string>().empty()) return value.get<std::string>();
  return "zh";
}

QCoro::Task<SettingSaveResult> StoreSettingsSession::set_selected_lan2(std::string code) {
  return set_curr_and_save({"data", "selected_lan2"}, std::move(code));
}

Json StoreSettingsSession::get_supported_languages() const {
  const Json& stored = curr({"data", "supported_languages"});
  // The built-in list stands in only when no object is stored; a stored empty object gives an
  // empty list of languages.
  if (!stored.is_object()) {
    return Json{{"zh", "Chinese"}, {"ko", "Korean"}, {"ja", "Japanese"}, {"vi", "Vietnamese"}};
  }
  Json out = Json::object();
  for (const auto& [code, label] : stored.items()) out[code] = textOr(label);
  return out;
}

}  // namespace kestrio
