#pragma once
// The edits the console makes to a table: folding a group and switching a bitmap
// group; and the shown rows.
#include <string>

#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink {

// Inverts the Group entry `groupID`'s kGroupArrowOpen and shows or hides the
// entries below it: closing hides every deeper entry whose kID contains the
// group's; opening shows its members and nested group headings, and the members
// of a nested group only while that group is itself open. Level-1 entries are
// always shown.
void toggleGroup(Table& table, std::int64_t level, const std::string& groupID);

// Switches a bitmap group on or off: its record goes into the next request only
// while it is on, and its flags are shown only then; the flags keep their values.
void switchBitmap(Table& table, Entry& group, bool on);

// The entries whose kShow is true, in table order.
Table shownRows(const Table& table);

}  // namespace kestrio::poslink
