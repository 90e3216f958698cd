/*
 * Converts between loosely typed table values and C++ types, keeping "nothing there" apart from
 * "wrong kind". A null value becomes nullopt, while a value of another kind goes to wrongKind,
 * which throws with the kID in its text. Lookups by kID treat a missing entry like a null value,
 * so a caller cannot tell the two apart. Nested data is unpacked from a list of lists into tables
 * that share the original entries, and a reply's value is packed the other way into a new entry.
 */
#include "app/poslink2/field_tables/form_fields.h"

namespace kestrio::poslink::field {

void wrongKind(const std::string& kID, const char* wanted, const FieldValue& got) {
  throw FieldTypeError(kID + ": expected " + wanted + ", got a " + got.kindName());
}

std::optional<std::string> asText(const FieldValue& value, const std::string& kID) {
  if (value.isNull()) return std::nullopt;
  if (const auto* text = value.get<std::string>()) return *text;
  wrongKind(kID, "a text", value);
}

std::optional<bool> asFlag(const FieldValue& value, const std::string& kID) {
  if (value.isNull()) return std::nullopt;
  if (const auto* flag = value.get<bool>()) return *flag;
  wrongKind(kID, "a flag", value);
}

std::optional<EnumValue> asEnumValue(const FieldValue& value, const std::string& kID,
                                     const codec::EnumerationInfo& enumeration) {
  if (value.isNull()) return std::nullopt;
  const auto* v = value.get<EnumValue>();
  if (v == nullptr) wrongKind(kID, (std::string("a value of ") + enumeration.name).c_str(), value);
  // Enumerations are told apart by the address of their EnumerationInfo, not by name. Without this
  // check asEnumeration would cast an index of one enumeration to a member of another.
  if (v->enumeration != &enumeration) {
    throw FieldTypeError(kID + ": expected a value of " + enumeration.name + ", got " + v->textForm());
  }
  return *v;
}

std::optional<std::vector<std::string>> asTexts(const FieldValue& value, const std::string& kID) {
  if (value.isNull()) return std::nullopt;
  const auto* list = value.get<FieldList>();
  if (list == nullptr) wrongKind(kID, "a list of texts", value);
  std::vector<std::string> texts;
  for (const FieldValue& item : *list) {
    const auto* text = item.get<std::string>();
    if (text == nullptr) wrongKind(kID, "a list of texts", item);
    texts.push_back(*text);
  }
  return texts;
}

const FieldValue& valueOf(const Table& table, const std::string& kID) {
  // Static because the function returns a reference, which must still refer to something after a
  // failed lookup.
  static const FieldValue kNothing;
  const EntryPtr entry = findEntry(table, kID);
  // The reference points into an entry that the table also owns, so it must not be kept beyond the
  // table's hold on that entry.
  return entry ? (*entry)["kValue"] : kNothing;
}

std::optional<std::vector<Table>> rows(const Table& table, const std::string& kID) {
  const EntryPtr entry = findEntry(table, kID);
  if (!entry) return std::nullopt;
  return rowsOf((*entry)["data"], kID);
}

std::optional<std::vector<Table>> rowsOf(const FieldValue& data, const std::string& kID) {
  if (data.isNull()) return std::nullopt;
  const auto* list = data.get<FieldList>();
  if (list == nullptr) wrongKind(kID, "a list of rows", data);
  std::vector<Table> result;
  result.reserve(list->size());
  for (const FieldValue& row : *list) {
    const auto* cells = row.get<FieldList>();
    if (cells == nullptr) wrongKind(kID, "a row", row);
    Table cellTable;
    for (const FieldValue& cell : *cells) {
      const auto* entryCell = cell.get<EntryPtr>();
      // A cell holding a null entry pointer is refused here too, so whoever reads the resulting
      // table can dereference its entries.
      if (entryCell == nullptr || !*entryCell) wrongKind(kID, "a row cell", cell);
      cellTable.push_back(*entryCell);
    }
    result.push_back(std::move(cellTable));
  }
  return result;
}

std::string cellName(const Entry& cell, const std::string& kID) {
  const auto* name = cell["name"].get<std::string>();
  if (name == nullptr) throw FieldTypeError(kID + ": a row cell without a name");
  return *name;
}

FieldValue responseCell(const std::string& kID, FieldValue value, const char* name, DataItemType type) {
  auto cell = std::make_shared<Entry>();
  cell->set("kID", kID);
  cell->set("kValue", std::move(value));
  cell->set("type", type);
  cell->set("kEnable", false);
  cell->set("level", 1);
  cell->set("name", name);
  cell->set("kShow", true);
  return FieldValue(std::move(cell));
}

}  // namespace kestrio::poslink::field
