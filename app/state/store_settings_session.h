#pragma once
// The "store" document: home-page tiles, snack-message duration, the second language.
#include <string>
#include <vector>

#include "app/state/setting_session.h"

namespace kestrio {

class StoreSettingsSession : public SettingSession {
 public:
  explicit StoreSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("store", std::move(box)) {}

  std::vector<std::string> get_store_init_page() const;
  QCoro::Task<SettingSaveResult> set_store_init_page(std::vector<std::string> keys);
  int get_snackbar_duration() const;
  QCoro::Task<SettingSaveResult> set_snackbar_duration(int seconds);
  std::string get_selected_lan2() const;
  QCoro::Task<SettingSaveResult> set_selected_lan2(std::string code);
  // Language code to label, in stored order.
  Json get_supported_languages() const;
};

}  // namespace kestrio
