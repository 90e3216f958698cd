#pragma once
// The one runner of terminal calls every group's plugin uses. Per call, on a
// detached worker of its own: take the current terminal (the worker's own
// reference, under the session's guard, so a handshake cannot release it under
// the call), build the library request, call the group member, read the code and
// the response, and answer once: the response when the code is 0 and one came,
// else a failure response whose only field is `responseMessage`.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/terminal_bridge/core/channel_error.h"
#include "host/terminal_bridge/core/converter_object.h"
#include "host/terminal_bridge/core/execution_result.h"
#include "host/terminal_bridge/core/terminal_worker.h"

namespace kestrio::host {

class TerminalSession;

// What a call answers when the library did not carry it out.
struct FailureShape {
  // The Transaction group's failures carry their text in `responseCode` too, so no
  // failure reads as an approval: the result's text, or "Unknown Error" for a call
  // that never got a result.
  bool withResponseCode = false;
  // The text for a terminal that gives no object of the call's group.
  const char* noGroup = "Unknown Error";
};

inline constexpr const char* kNoTerminalText = "No terminal is open; shake hands first.";

// Makes the library request object of one call (none for a member without one);
// throws LibraryObjectUnavailable when the library cannot make it.
using RequestBuilder = std::function<std::shared_ptr<terminal::LibraryRecord>(terminal::TerminalLibrary& library)>;
// Calls the member on the terminal; nothing when the terminal has no such group.
using MemberCall = std::function<std::optional<terminal::TransactionAnswer>(
    terminal::Terminal& terminal, const std::shared_ptr<terminal::LibraryRecord>& request)>;

template <typename RequestConverter>
RequestBuilder requestBuilder(const typename RequestConverter::Message& request) {
  return [request](terminal::TerminalLibrary& library) {
    ConverterObject<typename RequestConverter::Message> converter;
    return RequestConverter::ToCom(library, converter, request);
  };
}
RequestBuilder noLibraryRequest();
// Member `slot` (from 0, in the library's order) of the group object behind `accessor`.
MemberCall groupMember(const char* accessor, int slot);
// The command object of member `slot` of that group object, run: the Device group's
// extra layer. No command object answers as no group object.
MemberCall groupCommand(const char* accessor, int slot);

// How far a call came before its response is read.
struct CallOutcome {
  std::optional<std::string> failure;                 // it ended before the member answered
  std::int32_t code = -1;                             // the execution result's code; -1 without one
  std::shared_ptr<terminal::LibraryRecord> response;  // set only with code 0
};
CallOutcome callTerminal(TerminalSession& session, const RequestBuilder& build, const MemberCall& call,
                         const FailureShape& shape);

template <typename Response>
Response failureResponse(const std::string& text, bool fromResult, const FailureShape& shape) {
  Response response;
  response.responseMessage = text;
  if (shape.withResponseCode) response.responseCode = fromResult && !text.empty() ? text : "Unknown Error";
  return response;
}

template <typename ResponseConverter>
typename ResponseConverter::Message runTerminalCall(TerminalSession& session, const RequestBuilder& build,
                                                    const MemberCall& call, const FailureShape& shape) {
  using Response = typename ResponseConverter::Message;
  try {
    const CallOutcome outcome = callTerminal(session, build, call, shape);
    if (outcome.failure) return failureResponse<Response>(*outcome.failure, false, shape);
    ConverterObject<Response> responseObject;
    if (const Response* read = ResponseConverter::FromCom(responseObject, outcome.response)) return *read;
    return failureResponse<Response>(executionResultText(outcome.code), true, shape);
  } catch (const std::exception& e) {
    return failureResponse<Response>(e.what(), false, shape);
  }
}

// Starts the call on its worker and returns; `reply` is called once, from the worker.
template <typename ResponseConverter>
void startTerminalCall(TerminalSession& session, RequestBuilder build,
                       std::function<void(ErrorOr<typename ResponseConverter::Message>)> reply, MemberCall call,
                       FailureShape shape = {}) {
  TerminalSession* s = &session;
  startTerminalWorker([s, build = std::move(build), reply = std::move(reply), call = std::move(call), shape] {
    reply(runTerminalCall<ResponseConverter>(*s, build, call, shape));
  });
}

}  // namespace kestrio::host
