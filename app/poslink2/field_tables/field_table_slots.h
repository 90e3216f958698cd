#pragma once
// One current field table per command group, built on first read from the group's
// default command's table; what the request and the response store share. The
// store never notifies its listeners itself.
#include <array>
#include <optional>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink {
enum class TableSide;
}

namespace kestrio::poslink {

class FieldTableSlots {
 public:
  // The slot's table, built on first read; later reads give the same list. A group
  // whose tables have not landed throws std::logic_error naming the group.
  Table& data(Command group);
  void setData(Command group, Table table);
  bool holds(Command group) const { return slots_[static_cast<std::size_t>(group)].has_value(); }

  Table& transactionData() { return data(Command::TRANSACTION); }
  Table& manageData() { return data(Command::MANAGE); }
  Table& batchData() { return data(Command::BATCH); }
  Table& reportData() { return data(Command::REPORT); }
  Table& deviceData() { return data(Command::DEVICE); }
  Table& formData() { return data(Command::FORM); }
  Table& payloadData() { return data(Command::PAYLOAD); }
  Table& pedData() { return data(Command::PED); }

 protected:
  explicit FieldTableSlots(TableSide side) : side_(side) {}

 private:
  TableSide side_;
  std::array<std::optional<Table>, kCommandCount> slots_;
};

}  // namespace kestrio::poslink
