#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/state/setting_session.h"

namespace kestrio::testing {

SettingSession* newSettingSession(const char* key) { return new SettingSession(key, nullptr); }
void deleteSettingSession(SettingSession* session) { delete session; }

void TicketViewStage::setWorkflow(const Json& data) { workflow_->set_curr({"data"}, data); }
void TicketViewStage::setMenuDisplay(const Json& data) { menu_->set_curr({"data", "settings", "data"}, data); }

}  // namespace kestrio::testing
