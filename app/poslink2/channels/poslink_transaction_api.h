/*
 * Gives callers one awaitable method for each transaction command, pairing that command's request
 * record with its own response record. A call's result is either the response or a channel
 * failure, so success has to be checked before the response is read. A successful channel call can
 * still carry a declined transaction, which shows in the response's own code.
 */
#pragma once
// The module's client of the Transaction group: the eight terminal transaction
// commands. Holds no state: every call makes its channel, sends once, awaits once.
#include "app/poslink2/channels/channel_call.h"
#include "poslink/transaction_messages.h"

namespace kestrio::poslink {

class POSLinkTransactionApi {
 public:
  // Explicit, so a messenger is not silently turned into a client. The messenger is borrowed and
  // has to outlive the client and its unfinished calls.
  explicit POSLinkTransactionApi(BinaryMessenger& messenger) : messenger_(messenger) {}

  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoCreditResponse>> doCredit(
      POSLinkTransaction::TransactionDoCreditRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoEbtResponse>> doEbt(
      POSLinkTransaction::TransactionDoEbtRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoDebitResponse>> doDebit(
      POSLinkTransaction::TransactionDoDebitRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoCashResponse>> doCash(
      POSLinkTransaction::TransactionDoCashRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionGetCardInformationResponse>> getCardInformation(
      POSLinkTransaction::TransactionGetCardInformationRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoQrPaymentResponse>> doQrPayment(
      POSLinkTransaction::TransactionDoQrPaymentRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoLoyaltyResponse>> doLoyalty(
      POSLinkTransaction::TransactionDoLoyaltyRequest request);
  QCoro::Task<ChannelResult<POSLinkTransaction::TransactionDoGiftResponse>> doGift(
      POSLinkTransaction::TransactionDoGiftRequest request);

 private:
  // A reference member: the client can be copied, and the copies share the messenger, but it
  // cannot be assigned.
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::poslink
