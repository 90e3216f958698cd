/*
 * Runs one terminal call from request to outcome. The caller supplies a builder for the request
 * object and a member call that finds the group and slot, and callTerminal applies them in that
 * order to the session's current terminal. An exception from either, such as
 * LibraryObjectUnavailable, passes through to its caller.
 */
#include "host/terminal_bridge/core/terminal_call.h"

#include "host/terminal_bridge/core/terminal_session.h"

namespace kestrio::host {

RequestBuilder noLibraryRequest() {
  return [](terminal::TerminalLibrary&) { return std::shared_ptr<terminal::LibraryRecord>(); };
}

MemberCall groupMember(const char* accessor, int slot) {
  // Only the pointer `accessor` is captured, so its text must outlive the returned call.
  return [accessor, slot](
             terminal::Terminal& terminal,
             const std::shared_ptr<terminal::LibraryRecord>& request) -> std::optional<terminal::TransactionAnswer> {
    const std::shared_ptr<terminal::GroupObject> group = terminal.group(accessor);
    if (!group) return std::nullopt;
    return group->call(slot, request);
  };
}

MemberCall groupCommand(const char* accessor, int slot) {
  return [accessor, slot](
             terminal::Terminal& terminal,
             const std::shared_ptr<terminal::LibraryRecord>& request) -> std::optional<terminal::TransactionAnswer> {
    const auto group = terminal::queryInterface<terminal::CommandGroupObject>(terminal.group(accessor));
    if (!group) return std::nullopt;
    const std::shared_ptr<terminal::CommandObject> command = group->command(slot);
    if (!command) return std::nullopt;
    return command->run(request);
  };
}

CallOutcome callTerminal(TerminalSession& session, const RequestBuilder& build, const MemberCall& call,
                         const FailureShape& shape) {
  // The worker's own reference: a handshake may replace the session's terminal
  // meanwhile, and this call finishes on the one it started with.
  const std::shared_ptr<terminal::Terminal> current = session.currentTerminal();
  // Checked before the builder runs, so no library object is made without a terminal.
  if (!current) return {kNoTerminalText};
  const std::shared_ptr<terminal::LibraryRecord> request = build(session.library());
  const std::optional<terminal::TransactionAnswer> answer = call(*current, request);
  // The member calls above return nothing when the group or command is missing.
  if (!answer) return {shape.noGroup};
  CallOutcome outcome;
  // Without an execution result the outcome is unknown, which is no success.
  outcome.code = answer->result ? answer->result->code() : -1;
  // The response is handed on only for code 0; a failed call carries just its code.
  if (outcome.code == 0) outcome.response = answer->response;
  return outcome;
}

}  // namespace kestrio::host
