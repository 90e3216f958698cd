#pragma once
// One current field table per command group, built on first read by the group's
// default builder; what the request and the response store share.
#include <array>
#include <optional>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink {

class FieldTableSlots {
 public:
  // The slot's table, built on first read; later reads give the same list. A group
  // whose tables are not built yet throws std::logic_error naming the group.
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
  using Builder = Table (*)();
  // `side` names the tables in errors ("request", "response").
  FieldTableSlots(const char* side, Builder transactionDefault) : side_(side), transactionDefault_(transactionDefault) {}

 private:
  const char* side_;
  Builder transactionDefault_;
  std::array<std::optional<Table>, kCommandCount> slots_;
};

}  // namespace kestrio::poslink
