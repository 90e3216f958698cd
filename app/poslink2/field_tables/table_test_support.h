#pragma once
// What the field-table tests share: a table entry written out key by key, and the
// made-up group's tables.
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"
#include "common/codec/value.h"

namespace kestrio::poslink {

struct GroupTables;
struct TableSource;

namespace generated {
const TableSource& fixtureSource();
const GroupTables& fixtureFixtureTables();
}  // namespace generated

// "key=value, ..." in key order: texts quoted, kinds and enumeration values by their
// text forms, lists in brackets and entries in braces.
std::string describe(const FieldValue& value);
std::string describe(const Entry& entry);
std::string describe(const Table& table);

// The leaves of an encoded message (records are nested field lists), counted by
// kind and value: "null", "text:<text>", "int:<index>", "bool:true", "bool:false",
// "record" for an item of a record list.
std::map<std::string, int> leafCounts(const codec::List& fields);

// The entry's kID, then those of its menu options and of its list's template
// entries (with their options and nested templates), in order.
void collectIds(const Entry& entry, std::vector<std::string>& kIDs);

// Every entry of `table` whose path (the kID after its "-") is `path` or lies under
// it; "" matches none.
bool underPath(const Entry& entry, const std::string& path);
// The table without the entries under any of `paths`, described with `from`
// replaced by `to` in every text: what another command's table must equal.
// The entry with that kID; std::out_of_range without one.
Entry& entryAt(const Table& table, const std::string& kID);
// Of the entries of a kind under `path` (the path's own entry left out): how many,
// and how many of them hold no kValue.
std::pair<int, int> nullsUnder(const Table& table, const std::string& path, DataItemType kind);

// A record whose every field holds `text` but those at `nulls` (its records and lists).
template <typename R>
R allTexts(const char* text, const std::set<std::size_t>& nulls = {}) {
  codec::List fields;
  for (std::size_t i = 0; i < R::kFieldCount; ++i) fields.push_back(nulls.count(i) ? codec::Value() : codec::Value(text));
  return R::decode(fields);
}

// A cell of a list row: its name and value.
EntryPtr cell(const std::string& name, FieldValue value);
// A ModelList entry with the kID, holding `rows` as its data when given.
EntryPtr listEntry(const std::string& kID, std::optional<FieldList> rows);
// A row of a list entry made from its template: copies of the template's cells, those
// named in `values` set to them.
FieldValue templateRow(const Entry& list, const std::map<std::string, FieldValue>& values);

// Each group's two dispatchers, in the order the stores keep the groups.
struct GroupDispatch {
  Command group;
  std::optional<Table> (*request)(std::string_view);
  std::optional<Table> (*response)(std::string_view);
};
std::span<const GroupDispatch> everyGroupDispatch();

// The field-table generator run by hand over a copy of a test folder's data files
// (under app/poslink2/field_tables/) in which one file of `group` is replaced (none
// when `file` is empty): its exit code, what it printed, and the prototypes it wrote.
struct GeneratorFixture {
  const char* dir;       // "test"
  const char* commands;  // "fixture_commands.json"
  const char* group;     // "Fixture", whose files are under tables/fixture/ and messages in `messages`
  const char* messages;  // "fixture.json"
};
struct GeneratorRun {
  int exitCode;
  std::string output;
  std::string prototypes;  // <source>.json, empty when the run failed
};
// `commands`, when not empty, stands in for the fixture's command file.
GeneratorRun runGenerator(const GeneratorFixture& fixture, const std::string& file, const std::string& body,
                          const std::string& commands = {});

std::string describeWithout(const Table& table, const std::vector<std::string>& paths, const std::string& from,
                            const std::string& to);

// A table as built against its reference file under test/reference/ (one entry a line
// in table order: path after `prefix`, kind, level, default, digits, unit, options), entry
// by entry: one line per difference, empty when the table matches.
std::string referenceMismatches(const Table& table, const char* file, const std::string& prefix);

}  // namespace kestrio::poslink
