#pragma once
// The steps the generated request builders and list conversions are made of:
// reading an entry's value as a field's kind (a value of another kind throws
// FieldTypeError naming the kID), the rows of a model list, and the cells of a
// reply's rows.
#include <optional>
#include <string>
#include <vector>

#include "app/poslink2/field_tables/field_table.h"

namespace kestrio::poslink::field {

[[noreturn]] void wrongKind(const std::string& kID, const char* wanted, const FieldValue& got);

std::optional<std::string> asText(const FieldValue& value, const std::string& kID);
std::optional<bool> asFlag(const FieldValue& value, const std::string& kID);
std::optional<EnumValue> asEnumValue(const FieldValue& value, const std::string& kID,
                                     const codec::EnumerationInfo& enumeration);
std::optional<std::vector<std::string>> asTexts(const FieldValue& value, const std::string& kID);

template <typename E>
std::optional<E> asEnumeration(const FieldValue& value, const std::string& kID) {
  const std::optional<EnumValue> v = asEnumValue(value, kID, enumerationOf(E{}));
  if (!v) return std::nullopt;
  return static_cast<E>(v->index);
}

// The kValue of the first entry with the kID; nothing when there is none.
const FieldValue& valueOf(const Table& table, const std::string& kID);

inline std::optional<std::string> text(const Table& t, const std::string& kID) { return asText(valueOf(t, kID), kID); }
inline std::optional<bool> flag(const Table& t, const std::string& kID) { return asFlag(valueOf(t, kID), kID); }
template <typename E>
std::optional<E> enumeration(const Table& t, const std::string& kID) {
  return asEnumeration<E>(valueOf(t, kID), kID);
}

// The rows in the data of the first entry with the kID, each as a list of cells;
// nullopt when there is no such entry or it has no data. Rows that are not lists
// of entries throw FieldTypeError.
std::optional<std::vector<Table>> rows(const Table& table, const std::string& kID);
// The same for a data value itself: nullopt when it is nothing.
std::optional<std::vector<Table>> rowsOf(const FieldValue& data, const std::string& kID);
// A row cell's name; a cell without a text name throws FieldTypeError.
std::string cellName(const Entry& cell, const std::string& kID);

// A read-only cell of a row built from a reply.
FieldValue responseCell(const std::string& kID, FieldValue value, const char* name, DataItemType type);

}  // namespace kestrio::poslink::field
