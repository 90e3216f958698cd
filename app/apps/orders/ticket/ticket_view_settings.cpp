// The settings documents as the ticket views read them.
#include "app/apps/orders/ticket/ticket_view_env.h"
#include "app/state/setting_session.h"

namespace kestrio {

void connectSettingChanged(SettingSession* session, QObject* receiver, const std::function<void()>& fn) {
  if (session) QObject::connect(session, &SettingSession::changed, receiver, fn);
}

const Json* TicketViewEnv::menuDocument() const { return menu ? &menu->curr() : nullptr; }
const Json* TicketViewEnv::workflowDocument() const { return workflow ? &workflow->curr() : nullptr; }

}  // namespace kestrio
