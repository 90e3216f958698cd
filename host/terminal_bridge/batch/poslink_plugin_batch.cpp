/*
 * Runs a batch close on a terminal worker and hands the outcome to the caller's reply function.
 * The worker converts the request to a library record, calls the group member on the session's
 * current terminal and converts the answer back. Failures along the way, including standard
 * exceptions, become a normal response with only its message set, so callers do not get a
 * ChannelError from here.
 */
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"

#include "host/terminal_bridge/core/execution_result.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/core/terminal_worker.h"
#include "poslink/batch_command_converters.h"

namespace POSLinkBatch {

namespace terminal = kestrio::terminal;
using kestrio::host::ConverterObject;
using kestrio::host::TerminalSession;

namespace {

constexpr const char* kNoTerminal = "No terminal is open; shake hands first.";
constexpr const char* kNoBatchGroup = "The terminal has no Batch group.";

using Member = terminal::TransactionAnswer (terminal::BatchGroup::*)(const std::shared_ptr<terminal::LibraryRecord>&);

template <typename Response>
Response failureReply(const std::string& message) {
  Response response;
  response.responseMessage = message;
  return response;
}

// The converters fix the message types and the member pointer picks the command.
template <typename RequestConverter, typename ResponseConverter>
typename ResponseConverter::Message carryOut(TerminalSession& session,
                                             const typename RequestConverter::Message& request, Member member) {
  using Response = typename ResponseConverter::Message;
  try {
    ConverterObject<typename RequestConverter::Message> requestObject;
    // Conversion comes before the terminal lookup, so a request that cannot be converted reports
    // its own error even when no terminal is open.
    const std::shared_ptr<terminal::LibraryRecord> libraryRequest =
        RequestConverter::ToCom(session.library(), requestObject, request);
    // The worker keeps its own reference: a handshake may replace the session's
    // terminal meanwhile.
    const std::shared_ptr<terminal::Terminal> current = session.currentTerminal();
    if (!current) return failureReply<Response>(kNoTerminal);
    const std::shared_ptr<terminal::BatchGroup> group = current->batch();
    if (!group) return failureReply<Response>(kNoBatchGroup);
    const terminal::TransactionAnswer answer = ((*group).*member)(libraryRequest);
    // An answer without a result counts as -1, so it can never pass the check for 0 below.
    const std::int32_t code = answer.result ? answer.result->code() : -1;
    ConverterObject<Response> responseObject;
    const Response* read = ResponseConverter::FromCom(responseObject, answer.response);
    // Returned by value, so the response is copied out before responseObject goes out of scope.
    if (code == 0 && read != nullptr) return *read;
    return failureReply<Response>(kestrio::host::executionResultText(code));
  } catch (const std::exception& e) {
    return failureReply<Response>(e.what());
  }
}

}  // namespace

POSLinkPluginBatch::POSLinkPluginBatch(TerminalSession& session) : session_(session) {}

void POSLinkPluginBatch::batchClose(const BatchBatchCloseRequest& request, Reply<BatchBatchCloseResponse> reply) {
  TerminalSession* s = &session_;
  // The request is copied because the caller's reference may end before the worker runs. The
  // session is held by plain pointer and must outlive the worker.
  kestrio::host::startTerminalWorker([s, request, reply = std::move(reply)] {
    reply(carryOut<BatchCloseRequestConverter, BatchCloseResponseConverter>(*s, request,
                                                                            &terminal::BatchGroup::batchClose));
  });
}

}  // namespace POSLinkBatch
