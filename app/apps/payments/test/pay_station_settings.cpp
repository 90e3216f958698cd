// The settings side of the pay station; the settings documents and the order session
// declare types of the same name, so they live in separate files.
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/settings_documents.h"

namespace kestrio::testing {

std::function<Json(const std::string& key)> documentReader(StoreContext& context) {
  return [&context](const std::string& key) {
    SettingSession* doc = context.session(key);
    return doc ? doc->curr() : Json(nullptr);
  };
}

void PayStation::setDocument(const std::string& key, const JsonPath& path, Json value) {
  context->session(key)->set_curr(path, std::move(value));
}

void PayStation::pairDisplay(const char* payMode) {
  EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
  setDocument("cust_disp", {"data", "stations", "pos"},
              Json{{"enabled", true}, {"paired_station", "disp"}, {"pay_mode", payMode}});
}

}  // namespace kestrio::testing
