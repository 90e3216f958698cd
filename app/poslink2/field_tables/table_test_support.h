#pragma once
// What the field-table tests share: a table entry written out key by key, and the
// made-up group's tables.
#include <string>

#include "app/poslink2/field_tables/field_table.h"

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

}  // namespace kestrio::poslink
