/*
 * Forwards the terminal transaction commands to the Transaction group's channels. Each public
 * method names its response type and its channel method, then moves the request into the shared
 * command helper, which adds the codec and the group name. The methods are plain functions that
 * return the helper's task, so they add no coroutine of their own and a failure reaches the caller
 * as callRecordChannel reports it.
 */
#include "app/poslink2/channels/poslink_transaction_api.h"

namespace kestrio::poslink {

using namespace POSLinkTransaction;

namespace {

// The one place that picks the serializer; requests and responses of the group's records are coded
// with the same instance.
const codec::StandardCodec& transactionCodec() { return POSLinkTransactionApiCodecSerializer::instance(); }

// Response comes first because it has to be spelled out, while Request is deduced from the
// argument. Nothing in the template ties the two types to the method's name, so a new command must
// name all three to match.
template <typename Response, typename Request>
QCoro::Task<ChannelResult<Response>> command(BinaryMessenger& messenger, const char* method, Request request) {
  return callRecordChannel<Response>(messenger, transactionCodec(), "Transaction", method, std::move(request));
}

}  // namespace

// The request is taken by value and moved on, so a caller that wants to send it again passes a
// copy.
QCoro::Task<ChannelResult<TransactionDoCreditResponse>> POSLinkTransactionApi::doCredit(
    TransactionDoCreditRequest request) {
  return command<TransactionDoCreditResponse>(messenger_, "doCredit", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoEbtResponse>> POSLinkTransactionApi::doEbt(TransactionDoEbtRequest request) {
  return command<TransactionDoEbtResponse>(messenger_, "doEbt", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoDebitResponse>> POSLinkTransactionApi::doDebit(
    TransactionDoDebitRequest request) {
  return command<TransactionDoDebitResponse>(messenger_, "doDebit", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoCashResponse>> POSLinkTransactionApi::doCash(TransactionDoCashRequest request) {
  return command<TransactionDoCashResponse>(messenger_, "doCash", std::move(request));
}

QCoro::Task<ChannelResult<TransactionGetCardInformationResponse>> POSLinkTransactionApi::getCardInformation(
    TransactionGetCardInformationRequest request) {
  return command<TransactionGetCardInformationResponse>(messenger_, "getCardInformation", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoQrPaymentResponse>> POSLinkTransactionApi::doQrPayment(
    TransactionDoQrPaymentRequest request) {
  return command<TransactionDoQrPaymentResponse>(messenger_, "doQrPayment", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoLoyaltyResponse>> POSLinkTransactionApi::doLoyalty(
    TransactionDoLoyaltyRequest request) {
  return command<TransactionDoLoyaltyResponse>(messenger_, "doLoyalty", std::move(request));
}

QCoro::Task<ChannelResult<TransactionDoGiftResponse>> POSLinkTransactionApi::doGift(TransactionDoGiftRequest request) {
  return command<TransactionDoGiftResponse>(messenger_, "doGift", std::move(request));
}

}  // namespace kestrio::poslink
