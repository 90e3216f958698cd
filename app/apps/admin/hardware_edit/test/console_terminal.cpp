/*
 * Sets up a terminal console that works at once: the constructor stores a TCP link in a fresh
 * preferences file, then registers the bridge's hosts on one messenger, so calls sent through it
 * reach the simulated library over their shared session.
 */
#include "app/apps/admin/hardware_edit/test/console_terminal.h"

#include "app/platform/local_box.h"

namespace kestrio::testing {

ConsoleTerminal::ConsoleTerminal() {
  prefs = std::make_unique<Preferences>(LocalBox::openFile(prefsDir.filePath("prefs.db"), "prefs"));
  // No TIMEOUT is stored, so a test that needs a certain value has to set it and load the link
  // again.
  prefs->setInt("TYPE", 1);
  prefs->setString("IP", "127.0.0.1");
  prefs->setString("PORT", "10009");
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
  POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, &logSetHost);
  POSLinkGetReportStatus::POSLinkGetReportStatusApi::SetUpChannels(messenger, &statusHost);
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
  POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &deviceHost);
  POSLinkForm::POSLinkFormApi::SetUpChannels(messenger, &formHost);
  POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, &manageHost);
  POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &payloadHost);
  POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &pedHost);
  POSLinkReport::POSLinkReportApi::SetUpChannels(messenger, &reportHost);
}

}  // namespace kestrio::testing
