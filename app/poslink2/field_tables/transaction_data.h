#pragma once
// The Transaction group's field tables (generated from their data files: the
// credit request and response tables, the dispatch from a command's text form to
// its tables, the request form builder and the fill of a response table from a
// reply), the command enumerations, and the walk of a fill over a table.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/poslink2/field_tables/field_table.h"
#include "poslink/transaction_field_tables.h"

namespace kestrio::poslink {

// The command enumerations of the eight groups ("TransactionCommand", ...), and any
// enumeration a table's menus use, by name.
std::span<const codec::EnumerationInfo> commandEnumerations();
const codec::EnumerationInfo& enumerationNamed(std::string_view name);

// Applies `fill` to every entry in order. An error comes back as its text (and is
// logged), never thrown: the reply is already in hand, and a table that cannot
// show it must not turn an approved payment into a failed one. A fill that adds or
// removes entries is a broken walk and reported the same way.
std::optional<std::string> fillResponseTable(Table& table, const std::function<void(Entry&)>& fill);

}  // namespace kestrio::poslink
