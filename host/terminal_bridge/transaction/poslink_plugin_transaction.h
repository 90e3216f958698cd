#pragma once
#include <cstdint>
#include <string>

#include "host/terminal_bridge/transaction/poslink_transaction_api.h"

namespace kestrio::host {
class TerminalSession;
}

namespace POSLinkTransaction {

// Serves the Transaction channels over a terminal session: each command runs on a
// detached worker of its own, which builds the library's request, calls the
// current terminal's Transaction group and answers exactly once, with the
// response read from the library or, when the call did not succeed, a failure
// reply that never reads as an approval.
class POSLinkPluginTransaction final : public POSLinkTransactionApi {
 public:
  explicit POSLinkPluginTransaction(kestrio::host::TerminalSession& session);

  void doCredit(const TransactionDoCreditRequest& request, Reply<TransactionDoCreditResponse> reply) override;
  void doEbt(const TransactionDoEbtRequest& request, Reply<TransactionDoEbtResponse> reply) override;
  void doDebit(const TransactionDoDebitRequest& request, Reply<TransactionDoDebitResponse> reply) override;
  void doCash(const TransactionDoCashRequest& request, Reply<TransactionDoCashResponse> reply) override;
  void getCardInformation(const TransactionGetCardInformationRequest& request,
                          Reply<TransactionGetCardInformationResponse> reply) override;
  void doQrPayment(const TransactionDoQrPaymentRequest& request, Reply<TransactionDoQrPaymentResponse> reply) override;
  void doLoyalty(const TransactionDoLoyaltyRequest& request, Reply<TransactionDoLoyaltyResponse> reply) override;
  void doGift(const TransactionDoGiftRequest& request, Reply<TransactionDoGiftResponse> reply) override;

  // The responseCode of a failure reply: the execution result's text, or
  // "Unknown Error" where that text is empty; never empty, "000000" or "00".
  static std::string failureCode(const std::string& resultText);

 private:
  kestrio::host::TerminalSession& session_;
};

}  // namespace POSLinkTransaction
