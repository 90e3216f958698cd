#pragma once
// The station's side of the terminal console for tests and screenshots: the simulated
// terminal behind every group of the program's terminal bridge, the messenger between
// them, and the station's link preferences (TCP to 127.0.0.1:10009).
#include <QTemporaryDir>
#include <memory>

#include "app/platform/preferences.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/device/poslink_plugin_device.h"
#include "host/terminal_bridge/form/poslink_plugin_form.h"
#include "host/terminal_bridge/get_report_status/poslink_plugin_get_report_status.h"
#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"
#include "host/terminal_bridge/manage/poslink_plugin_manage.h"
#include "host/terminal_bridge/payload/poslink_plugin_payload.h"
#include "host/terminal_bridge/ped/poslink_plugin_ped.h"
#include "host/terminal_bridge/report/poslink_plugin_report.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::testing {

struct ConsoleTerminal {
  ConsoleTerminal();

  QTemporaryDir prefsDir;
  std::unique_ptr<Preferences> prefs;
  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkLogSet::POSLinkPluginLogSet logSetHost{session};
  POSLinkGetReportStatus::POSLinkPluginGetReportStatus statusHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  POSLinkDevice::POSLinkPluginDevice deviceHost{session};
  POSLinkForm::POSLinkPluginForm formHost{session};
  POSLinkManage::POSLinkPluginManage manageHost{session};
  POSLinkPayload::POSLinkPluginPayload payloadHost{session};
  POSLinkPed::POSLinkPluginPed pedHost{session};
  POSLinkReport::POSLinkPluginReport reportHost{session};
  host::HostMessenger messenger;  // after the hosts: shut down first, so late replies are dropped
};

}  // namespace kestrio::testing
