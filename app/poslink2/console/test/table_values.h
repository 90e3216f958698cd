#pragma once
// The text value of a table's first entry with a name, for checks of what a run wrote.
#include <string>

#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink::testing {

// Empty when the value is no text; "(no entry)" when no entry has the name.
inline std::string valueOf(const Table& table, const char* name) {
  for (const EntryPtr& e : table)
    if (e && e->name() == name) {
      const auto* s = (*e)["kValue"].get<std::string>();
      return s ? *s : std::string();
    }
  return "(no entry)";
}

}  // namespace kestrio::poslink::testing
