#pragma once
// What the command-group view models share: per group its commands in the order they
// are compared, each with the client call of its name, and the one run every group's
// start goes through: pick the command, build its request from the table, send it,
// fill the group's response table from the reply.
#include <memory>
#include <span>

#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/channel_result.h"
#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"
#include "common/codec/value.h"

namespace kestrio {
class BinaryMessenger;
}

namespace kestrio::poslink {

struct GroupTables;
class ResponseDataBase;

using RecordCall = QCoro::Task<ChannelResult<codec::RecordPtr>> (*)(BinaryMessenger& messenger,
                                                                    std::shared_ptr<codec::Record> request);

// One command: its value's name ("DeleteImageRequest") and the group client's method
// of the same name, over the built request.
struct CommandCall {
  const char* command;
  RecordCall send;
};

struct GroupCalls {
  Command group;
  std::span<const CommandCall> calls;  // in the order compared
};

const GroupCalls& groupCalls(Command group);

// Runs the command the request table's first entry names, with the builder and the
// fill of `tables` (the module's own in the program). Not a coroutine: a command the
// group does not handle throws std::runtime_error("undefined function"), and a table
// value of the wrong kind the builder's FieldTypeError, before anything is sent; a
// command whose response table (or, with the slot empty, the group's default one)
// has not landed throws std::logic_error naming it.
// The task completes with the reply, or the channel's failure, which leaves the
// response table as it was; an empty response slot gets the group's default table
// first. A fill that fails on the reply throws from the task.
QCoro::Task<ChannelResult<codec::RecordPtr>> runCommand(const GroupCalls& calls, const GroupTables& tables,
                                                        BinaryMessenger& messenger, ResponseDataBase& responses,
                                                        const Table& request);

}  // namespace kestrio::poslink
