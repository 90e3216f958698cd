#pragma once
// The Transaction group on the program's side: the eight terminal transaction
// commands, each answered later, from a worker, through its reply callback.
#include <functional>

#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"
#include "poslink/transaction_messages.h"

namespace POSLinkTransaction {

using kestrio::host::ChannelError;
using kestrio::host::ErrorOr;

template <typename Response>
using Reply = std::function<void(ErrorOr<Response>)>;

class POSLinkTransactionApi {
 public:
  virtual ~POSLinkTransactionApi() = default;
  virtual void doCredit(const TransactionDoCreditRequest& request, Reply<TransactionDoCreditResponse> reply) = 0;
  virtual void doEbt(const TransactionDoEbtRequest& request, Reply<TransactionDoEbtResponse> reply) = 0;
  virtual void doDebit(const TransactionDoDebitRequest& request, Reply<TransactionDoDebitResponse> reply) = 0;
  virtual void doCash(const TransactionDoCashRequest& request, Reply<TransactionDoCashResponse> reply) = 0;
  virtual void getCardInformation(const TransactionGetCardInformationRequest& request,
                                  Reply<TransactionGetCardInformationResponse> reply) = 0;
  virtual void doQrPayment(const TransactionDoQrPaymentRequest& request,
                           Reply<TransactionDoQrPaymentResponse> reply) = 0;
  virtual void doLoyalty(const TransactionDoLoyaltyRequest& request, Reply<TransactionDoLoyaltyResponse> reply) = 0;
  virtual void doGift(const TransactionDoGiftRequest& request, Reply<TransactionDoGiftResponse> reply) = 0;

  // The group's codec, made once for the process.
  static const kestrio::codec::StandardCodec& GetCodec();
  // Registers the eight channels served by `api`, or removes them when it is null.
  static void SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkTransactionApi* api);
};

}  // namespace POSLinkTransaction
