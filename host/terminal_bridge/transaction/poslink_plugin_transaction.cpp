#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"

#include "host/terminal_bridge/core/execution_result.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/core/terminal_worker.h"
#include "poslink/transaction_command_converters.h"

namespace POSLinkTransaction {

namespace terminal = kestrio::terminal;
using kestrio::host::ConverterObject;
using kestrio::host::TerminalSession;

namespace {

constexpr const char* kUnknownError = "Unknown Error";
constexpr const char* kNoTerminal = "No terminal is open; shake hands first.";
constexpr const char* kNoTransactionGroup = "The terminal has no Transaction group.";

using Member = terminal::TransactionAnswer (terminal::TransactionGroup::*)(
    const std::shared_ptr<terminal::LibraryRecord>&);

template <typename Response>
Response failureReply(const std::string& code, const std::string& message) {
  Response response;
  response.responseCode = code;
  response.responseMessage = message;
  return response;
}

// One command on the current terminal; every path ends in one response.
template <typename RequestConverter, typename ResponseConverter>
typename ResponseConverter::Message carryOut(TerminalSession& session, const typename RequestConverter::Message& request,
                                             Member member) {
  using Response = typename ResponseConverter::Message;
  try {
    ConverterObject<typename RequestConverter::Message> requestObject;
    const std::shared_ptr<terminal::LibraryRecord> libraryRequest =
        RequestConverter::ToCom(session.library(), requestObject, request);
    // The worker's own reference: a handshake may replace the session's terminal
    // meanwhile, and this call finishes on the one it started with.
    const std::shared_ptr<terminal::Terminal> current = session.currentTerminal();
    if (!current) return failureReply<Response>(kUnknownError, kNoTerminal);
    const std::shared_ptr<terminal::TransactionGroup> group = current->transaction();
    if (!group) return failureReply<Response>(kUnknownError, kNoTransactionGroup);
    const terminal::TransactionAnswer answer = ((*group).*member)(libraryRequest);
    // Without an execution result the outcome is unknown, which is no success.
    const std::int32_t code = answer.result ? answer.result->code() : -1;
    ConverterObject<Response> responseObject;
    const Response* read = ResponseConverter::FromCom(responseObject, answer.response);
    if (code == 0 && read != nullptr) return *read;
    const std::string text = kestrio::host::executionResultText(code);
    return failureReply<Response>(POSLinkPluginTransaction::failureCode(text), text);
  } catch (const std::exception& e) {
    return failureReply<Response>(kUnknownError, e.what());
  }
}

template <typename RequestConverter, typename ResponseConverter>
void startCommand(TerminalSession& session, const typename RequestConverter::Message& request,
                  Reply<typename ResponseConverter::Message> reply, Member member) {
  TerminalSession* s = &session;
  kestrio::host::startTerminalWorker([s, request, reply = std::move(reply), member] {
    reply(carryOut<RequestConverter, ResponseConverter>(*s, request, member));
  });
}

}  // namespace

POSLinkPluginTransaction::POSLinkPluginTransaction(TerminalSession& session) : session_(session) {}

std::string POSLinkPluginTransaction::failureCode(const std::string& resultText) {
  return resultText.empty() ? kUnknownError : resultText;
}

void POSLinkPluginTransaction::doCredit(const TransactionDoCreditRequest& request,
                                        Reply<TransactionDoCreditResponse> reply) {
  startCommand<DoCreditRequestConverter, DoCreditResponseConverter>(session_, request, std::move(reply),
                                                                    &terminal::TransactionGroup::doCredit);
}

void POSLinkPluginTransaction::doEbt(const TransactionDoEbtRequest& request, Reply<TransactionDoEbtResponse> reply) {
  startCommand<DoEbtRequestConverter, DoEbtResponseConverter>(session_, request, std::move(reply),
                                                              &terminal::TransactionGroup::doEbt);
}

void POSLinkPluginTransaction::doDebit(const TransactionDoDebitRequest& request,
                                       Reply<TransactionDoDebitResponse> reply) {
  startCommand<DoDebitRequestConverter, DoDebitResponseConverter>(session_, request, std::move(reply),
                                                                  &terminal::TransactionGroup::doDebit);
}

void POSLinkPluginTransaction::doCash(const TransactionDoCashRequest& request, Reply<TransactionDoCashResponse> reply) {
  startCommand<DoCashRequestConverter, DoCashResponseConverter>(session_, request, std::move(reply),
                                                                &terminal::TransactionGroup::doCash);
}

void POSLinkPluginTransaction::getCardInformation(const TransactionGetCardInformationRequest& request,
                                                  Reply<TransactionGetCardInformationResponse> reply) {
  startCommand<GetCardInformationRequestConverter, GetCardInformationResponseConverter>(
      session_, request, std::move(reply), &terminal::TransactionGroup::getCardInformation);
}

void POSLinkPluginTransaction::doQrPayment(const TransactionDoQrPaymentRequest& request,
                                           Reply<TransactionDoQrPaymentResponse> reply) {
  startCommand<DoQrPaymentRequestConverter, DoQrPaymentResponseConverter>(session_, request, std::move(reply),
                                                                          &terminal::TransactionGroup::doQrPayment);
}

void POSLinkPluginTransaction::doLoyalty(const TransactionDoLoyaltyRequest& request,
                                         Reply<TransactionDoLoyaltyResponse> reply) {
  startCommand<DoLoyaltyRequestConverter, DoLoyaltyResponseConverter>(session_, request, std::move(reply),
                                                                      &terminal::TransactionGroup::doLoyalty);
}

void POSLinkPluginTransaction::doGift(const TransactionDoGiftRequest& request, Reply<TransactionDoGiftResponse> reply) {
  startCommand<DoGiftRequestConverter, DoGiftResponseConverter>(session_, request, std::move(reply),
                                                                &terminal::TransactionGroup::doGift);
}

}  // namespace POSLinkTransaction
