#include "host/terminal_bridge/terminal_groups.h"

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

namespace kestrio::host {

namespace {

// Each group's host object lives for the whole process: the channel handlers and
// detached workers refer to it.
void setUpSet(BinaryMessenger& messenger) {
  static auto* api = new POSLinkSet::POSLinkPluginSet(TerminalSession::process());
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, api);
}

void setUpLogSet(BinaryMessenger& messenger) {
  static auto* api = new POSLinkLogSet::POSLinkPluginLogSet(TerminalSession::process());
  POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, api);
}

void setUpGetReportStatus(BinaryMessenger& messenger) {
  static auto* api = new POSLinkGetReportStatus::POSLinkPluginGetReportStatus(TerminalSession::process());
  POSLinkGetReportStatus::POSLinkGetReportStatusApi::SetUpChannels(messenger, api);
}

void setUpBatch(BinaryMessenger& messenger) {
  static auto* api = new POSLinkBatch::POSLinkPluginBatch(TerminalSession::process());
  POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, api);
}

void setUpDevice(BinaryMessenger& messenger) {
  static auto* api = new POSLinkDevice::POSLinkPluginDevice(TerminalSession::process());
  POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, api);
}

void setUpForm(BinaryMessenger& messenger) {
  static auto* api = new POSLinkForm::POSLinkPluginForm(TerminalSession::process());
  POSLinkForm::POSLinkFormApi::SetUpChannels(messenger, api);
}

void setUpManage(BinaryMessenger& messenger) {
  static auto* api = new POSLinkManage::POSLinkPluginManage(TerminalSession::process());
  POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, api);
}

void setUpPayload(BinaryMessenger& messenger) {
  static auto* api = new POSLinkPayload::POSLinkPluginPayload(TerminalSession::process());
  POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, api);
}

void setUpPed(BinaryMessenger& messenger) {
  static auto* api = new POSLinkPed::POSLinkPluginPed(TerminalSession::process());
  POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, api);
}

void setUpReport(BinaryMessenger& messenger) {
  static auto* api = new POSLinkReport::POSLinkPluginReport(TerminalSession::process());
  POSLinkReport::POSLinkReportApi::SetUpChannels(messenger, api);
}

void setUpTransaction(BinaryMessenger& messenger) {
  static auto* api = new POSLinkTransaction::POSLinkPluginTransaction(TerminalSession::process());
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, api);
}

}  // namespace

const std::array<TerminalGroup, 11>& terminalGroups() {
  static const std::array<TerminalGroup, 11> groups = {{
      {"Set", &setUpSet},
      {"LogSet", &setUpLogSet},
      {"Batch", &setUpBatch},
      {"Device", &setUpDevice},
      {"Form", &setUpForm},
      {"Manage", &setUpManage},
      {"Payload", &setUpPayload},
      {"Ped", &setUpPed},
      {"Report", &setUpReport},
      {"Transaction", &setUpTransaction},
      {"GetReportStatus", &setUpGetReportStatus},
  }};
  return groups;
}

QStringList setUpTerminalChannels(BinaryMessenger& messenger) {
  QStringList bound;
  for (const TerminalGroup& group : terminalGroups()) {
    if (group.setUpChannels == nullptr) continue;
    group.setUpChannels(messenger);
    bound << QString::fromLatin1(group.name);
  }
  return bound;
}

}  // namespace kestrio::host
