/*
 * Carries out the eight Transaction commands by passing each to startCommand with its request
 * converter, its response converter and the TransactionGroup member to call. startCommand packs
 * these into one startTerminalCall on the shared session, together with the failure wording in
 * kFailures. The library group is looked up when the call runs on its terminal, not when the
 * command is accepted. The outcome goes back through the reply callback, as the commands
 * themselves return nothing.
 */
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"

#include "host/terminal_bridge/core/terminal_call.h"
#include "poslink/transaction_command_converters.h"

namespace POSLinkTransaction {

namespace terminal = kestrio::terminal;
using kestrio::host::TerminalSession;

namespace {

// Takes the place of an empty result text, so that failureCode never returns an empty string.
constexpr const char* kUnknownError = "Unknown Error";

// A failure answer never reads as an approval: its text stands in the response code too.
constexpr kestrio::host::FailureShape kFailures{true, "The terminal has no Transaction group."};

using Member = terminal::TransactionAnswer (terminal::TransactionGroup::*)(
    const std::shared_ptr<terminal::LibraryRecord>&);

// Captures the member pointer by value, so the returned callable stays usable after startCommand
// has returned.
kestrio::host::MemberCall transactionMember(Member member) {
  return
      [member](terminal::Terminal& terminal,
               const std::shared_ptr<terminal::LibraryRecord>& request) -> std::optional<terminal::TransactionAnswer> {
        // The local shared pointer keeps the group alive until the library call below has
        // returned.
        const std::shared_ptr<terminal::TransactionGroup> group = terminal.transaction();
        // An empty optional means that no library call was made, which keeps a terminal without
        // the group apart from one that gave an answer. kFailures carries the text for this case.
        if (!group) return std::nullopt;
        return ((*group).*member)(request);
      };
}

// Both converters must be named by the caller, since neither can be deduced from the arguments. A
// converter whose Message differs from the command's request or response does not compile. The
// member is not checked that way: all members share one signature, so doCredit's converters with
// doDebit's member would still build.
template <typename RequestConverter, typename ResponseConverter>
void startCommand(TerminalSession& session, const typename RequestConverter::Message& request,
                  Reply<typename ResponseConverter::Message> reply, Member member) {
  kestrio::host::startTerminalCall<ResponseConverter>(session, kestrio::host::requestBuilder<RequestConverter>(request),
                                                      std::move(reply), transactionMember(member), kFailures);
}

}  // namespace

// Keeps a reference only, so the session must outlive this object.
POSLinkPluginTransaction::POSLinkPluginTransaction(TerminalSession& session) : session_(session) {}

std::string POSLinkPluginTransaction::failureCode(const std::string& resultText) {
  return resultText.empty() ? kUnknownError : resultText;
}

// The other seven commands follow this pattern. To be reachable over a channel, a new command also
// needs a pure virtual in POSLinkTransactionApi and its own line in SetUpChannels.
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
