#pragma once
// For the runners' tests: the module's command groups (their commands, command
// menus and message classes) with response tables made from each reply class, so
// every command can be run and filled whatever data files have landed.
#include <string>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink {
struct GroupTables;
struct MessageClass;
}  // namespace kestrio::poslink

namespace kestrio::poslink::testing {

// A command's response table here: no entry for the reply class's first field (its
// value has nowhere to go), one per other top-level field by its kind (a text or
// number a CellInput holding "stale", an enumeration a Menu on its second value, a
// flag a Boolen false and hidden, a record list a ModelList, a text list a
// StringList, a record a Group with a CellInput per text field under it), and a
// last CellInput "<prefix>noSuchField" holding "stale".
const GroupTables& runnerTables(Command group);

// "<Group>_Response_<Cmd>Response-" for a command value name "<Cmd>Request".
std::string responsePrefix(const char* group, const std::string& command);
// The client method of a command value name: "deleteImage" for "DeleteImageRequest".
std::string methodOf(const std::string& command);
// The message class of that name among the module's.
const MessageClass& messageClass(const char* name);
// A request table that holds only its command menu, on `command` of the group.
Table commandOnly(Command group, const std::string& command);

}  // namespace kestrio::poslink::testing
