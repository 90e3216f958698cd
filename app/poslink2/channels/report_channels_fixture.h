#pragma once
// The Report group's end-to-end fixture: the module's Report, Batch and Transaction
// clients on the program's messenger, the bridge's plugins and the simulated terminal.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_report_api.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/report/poslink_plugin_report.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink::testing {

class ReportChannelsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkReport::POSLinkReportApi::SetUpChannels(messenger, &reportHost);
    POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  }
  void openTerminal() {
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // A credit sale with a full card number typed in; the terminal keeps it masked.
  void sale(const char* cents, const char* expectedCode) {
    POSLinkTransaction::TransactionDoCreditRequest request;
    request.transactionType = POSLinkTransaction::TransactionTransactionType::Sale;
    request.amountInformation = POSLinkTransaction::TransactionAmountRequest();
    request.amountInformation->transactionAmount = cents;
    request.accountInformation = POSLinkTransaction::TransactionAccountRequest();
    request.accountInformation->account = "4111111111111111";
    const auto r = QCoro::waitFor(transaction.doCredit(request));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().responseCode, expectedCode);
  }
  // Credit sales of 12.50 and 7.50 approved, one of 4.00 declined.
  void twoSalesAndADecline() {
    sale("1250", "000000");
    sale("750", "000000");
    terminal::SimulatedTerminalLibrary::TransactionScript decline;
    decline.outcome = terminal::SimulatedTerminalLibrary::TransactionScript::Outcome::Decline;
    library.setTransactionScript(decline);
    sale("400", "100000");
    library.setTransactionScript({});
  }

  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkReport::POSLinkPluginReport reportHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkReportApi report{messenger};
  POSLinkBatchApi batch{messenger};
  POSLinkTransactionApi transaction{messenger};
};

}  // namespace kestrio::poslink::testing
