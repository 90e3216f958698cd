#pragma once
// The field tables as data: per command group its commands in menu order with the
// names of their request and response tables, the prototypes those names stand
// for (a generated resource, parsed once), and the generic code every command's
// entry points run on: a fresh table, the dispatch of a command's text form, the
// request builder, the reply reader and the fill.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"
#include "app/poslink2/field_tables/reply_value.h"

namespace kestrio::poslink {

struct MessageClass;
struct TableSource;

enum class TableSide { Request, Response };

// One command of a group. A table name is nullptr until the command's data file
// lands; a class name is nullptr while the group has no message table.
struct CommandTables {
  const char* command;  // the command value's name, "DoCreditRequest"
  const char* requestTable;
  const char* responseTable;
  const char* requestClass;
  const char* responseClass;
  const char* requestPrefix;  // the kIDs the request builder reads: "<Group>_Request_<Command>-"
};

struct GroupTables {
  const char* group;  // "Transaction"
  const codec::EnumerationInfo* commands;
  int defaultCommand;  // what every request table's command menu shows as built
  std::span<const CommandTables> entries;  // in menu order
  const TableSource& (*source)();
};

struct TableSource {
  const char* resource;  // the prototypes: ":/kestrio/field_tables/<source>.json"
  void (*initResource)();
  const codec::EnumerationInfo* (*findEnumeration)(std::string_view name);
  const MessageClass* (*findClass)(std::string_view name);
  std::span<const GroupTables> groups;
  std::span<const codec::EnumerationInfo> commandEnumerations;
};

// The module's own tables.
const TableSource& builtInTables();
const GroupTables& groupTables(Command group);

// A fresh copy of a table's prototype: new entries, option lists and templates.
// A name the source lacks is a broken invariant (std::logic_error).
Table buildTable(const GroupTables& group, std::string_view table);
// The table of the command named by the second part of `text`: nullopt with fewer
// than two parts, an empty table for a name the group lacks; a command without
// its tables throws std::logic_error naming it.
std::optional<Table> queryDataByString(const GroupTables& group, TableSide side, std::string_view text);
// The table of the group's default command; throws std::logic_error naming the
// group while that table has not landed.
Table defaultTable(const GroupTables& group, TableSide side);

// The command's request message from a table (read through a shallow copy, never
// changed); an entry value of another kind than its field throws FieldTypeError
// naming the kID, and nothing is built.
std::shared_ptr<codec::Record> formRequest(const GroupTables& group, const CommandTables& command, const Table& table);
// The reply's value at the path of one of the response table's own kIDs; nothing for
// any other text or through an absent record.
ReplyValue parseResponse(const GroupTables& group, std::string_view table, std::string_view kID,
                         const codec::Record& reply);
// The fill of one entry of a response table from the reply, by the entry's kind.
std::function<void(Entry&)> fillStep(const GroupTables& group, std::string_view table, codec::RecordPtr reply);

// A table whose length changed while a walk went over it.
class ConcurrentModificationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Applies a fill to every entry in order, first to last. An error of the fill stops
// the walk and reaches the caller (the entries before keep their new values); a fill
// that adds or removes entries throws ConcurrentModificationError naming the table.
void fillTable(Table& table, const std::function<void(Entry&)>& fill, std::string_view tableName);

// Where a command value leads: its group and its tables; nullopt for a value that is
// no command of the module's groups.
struct CommandRoute {
  const GroupTables* group;
  const CommandTables* tables;
};
std::optional<CommandRoute> routeOf(const FieldValue& command);

// The field names of a kID's path ("a_b_c" gives a, b, c).
std::vector<std::string> pathSegments(std::string_view path);

// The item class of a list kID of the module's response tables, or nullptr.
const MessageClass* responseListClass(std::string_view kID);
// One record per row of the list entry with that kID (absent while it has no data).
std::optional<std::vector<codec::RecordPtr>> requestRecords(const Table& table, const std::string& kID,
                                                            const MessageClass& item);
// One row per record: each text and flag field a CellInput cell, each enumeration a
// Menu cell, kIDs "<list kID>-<field>"; with no item class, one empty row per record.
FieldList responseRows(const std::string& kID, const std::vector<codec::RecordPtr>& records, const MessageClass* item);

}  // namespace kestrio::poslink
