/*
 * Wires the whole path in one process: the clients write to the messenger, the two group hosts
 * serve its channels, and both hosts share one session on the simulated library. SetUp() registers
 * the hosts, and a test then calls openTerminal() before its first sale().
 */
#pragma once
// For the Batch group's end-to-end tests: the module's Batch and Transaction
// clients → the program's messenger → the bridge's groups → the simulated
// terminal, with a handshake and an approved credit sale.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink::testing {

// Declaration order matters. A member that takes a reference takes it to one declared above, so
// members are built in that order and torn down in reverse: clients, messenger, hosts, session,
// library.
class BatchTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  }
  // Kept out of SetUp() so that a test can also run with no terminal.
  void openTerminal() {
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // Returns once the terminal has approved, so the sale is in the batch before the next step. The
  // amount is text in cents: "500" is 5.00. A failed ASSERT ends only this helper, not the test
  // that called it.
  void sale(const char* cents, const char* ecrReference) {
    POSLinkTransaction::TransactionDoCreditRequest request;
    request.transactionType = POSLinkTransaction::TransactionTransactionType::Sale;
    request.amountInformation = POSLinkTransaction::TransactionAmountRequest();
    request.amountInformation->transactionAmount = cents;
    request.traceInformation = POSLinkTransaction::TransactionTraceRequest();
    request.traceInformation->ecrReferenceNumber = ecrReference;
    const auto r = QCoro::waitFor(transaction.doCredit(request));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().responseCode, "000000");
  }

  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkBatchApi batch{messenger};
  POSLinkTransactionApi transaction{messenger};
};

}  // namespace kestrio::poslink::testing
