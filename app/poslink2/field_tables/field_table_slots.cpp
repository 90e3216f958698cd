/*
 * Keeps one current table per command group, addressed by the group's number. data() hands out a
 * reference into the slot, and setData() replaces the content.
 */
#include "app/poslink2/field_tables/field_table_slots.h"

#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

const char* commandGroupName(Command command) {
  static constexpr std::array<const char*, kCommandCount> kNames = {"Transaction", "Manage",  "Batch",   "Report",
                                                                    "Device",      "Form",    "Payload", "Ped"};
  return kNames[static_cast<std::size_t>(command)];
}

Table& FieldTableSlots::data(Command group) {
  auto& slot = slots_[static_cast<std::size_t>(group)];
  // Only an empty slot is built, so edits to a table survive later reads.
  if (!slot) slot = defaultTable(groupTables(group), side_);
  return *slot;
}

void FieldTableSlots::setData(Command group, Table table) { slots_[static_cast<std::size_t>(group)] = std::move(table); }

}  // namespace kestrio::poslink
