#include "app/poslink2/field_tables/table_test_support.h"

namespace kestrio::poslink {

std::string describe(const FieldValue& value) {
  if (value.isNull()) return "null";
  if (const auto* t = value.get<std::string>()) return "\"" + *t + "\"";
  if (const auto* b = value.get<bool>()) return *b ? "true" : "false";
  if (const auto* n = value.get<std::int64_t>()) return std::to_string(*n);
  if (const auto* k = value.get<DataItemType>()) return dataItemTypeName(*k);
  if (const auto* e = value.get<EnumValue>()) return e->textForm();
  if (const auto* list = value.get<FieldList>()) {
    std::string out = "[";
    for (std::size_t i = 0; i < list->size(); ++i) out += (i ? ", " : "") + describe((*list)[i]);
    return out + "]";
  }
  const auto* entry = value.get<EntryPtr>();
  return *entry ? describe(**entry) : "{}";
}

std::string describe(const Entry& entry) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entry.values()) {
    out += (first ? "" : ", ") + key + "=" + describe(value);
    first = false;
  }
  return out + "}";
}

std::string describe(const Table& table) {
  std::string out;
  for (const EntryPtr& e : table) out += describe(*e) + "\n";
  return out;
}

}  // namespace kestrio::poslink
