/*
 * Implements the entries and values that field tables are made of. An entry stores its keys in a
 * plain vector searched from the front, so lookups are linear and the order of first setting is
 * kept; kID(), name(), level() and type() are typed reads through operator[] that tolerate a
 * missing key. Tables hold shared pointers, so edits reach every table sharing an entry unless
 * deepCopy() was called first.
 */
#include "app/poslink2/field_tables/field_table.h"

#include <array>

namespace kestrio::poslink {

const char* dataItemTypeName(DataItemType type) {
  // Indexed by the enumerator's number, so the order must follow DataItemType.
  static constexpr std::array<const char*, 7> kNames = {"CellInput",  "Group",   "Menu",        "ModelList",
                                                        "StringList", "Boolen", "ExpandButton"};
  return kNames[static_cast<std::size_t>(type)];
}

std::string textForm(DataItemType type) { return std::string("DataItemType.") + dataItemTypeName(type); }

const char* EnumValue::name() const {
  // A missing enumeration or an index outside it gives an empty name, so textForm() then ends in a
  // bare dot.
  if (enumeration == nullptr || index < 0 || static_cast<std::size_t>(index) >= enumeration->count) return "";
  return enumeration->values[index];
}

std::string EnumValue::textForm() const {
  return std::string(enumeration ? enumeration->name : "") + "." + name();
}

const char* FieldValue::kindName() const {
  // The numbers are positions in FieldValue::Storage; reordering that variant would shift these
  // names.
  switch (storage_.index()) {
    case 0: return "nothing";
    case 1: return "text";
    case 2: return "flag";
    case 3: return "number";
    case 4: return "entry kind";
    case 5: return "enumeration value";
    case 6: return "list";
    default: return "entry";
  }
}

Entry::Entry(std::initializer_list<std::pair<std::string, FieldValue>> values) {
  for (const auto& [key, value] : values) set(key, value);
}

const FieldValue& Entry::operator[](std::string_view key) const {
  // Static, so that the reference returned for a missing key stays valid.
  static const FieldValue kNothing;
  for (const auto& [k, v] : values_) {
    if (k == key) return v;
  }
  return kNothing;
}

bool Entry::has(std::string_view key) const {
  for (const auto& [k, v] : values_) {
    if (k == key) return true;
  }
  return false;
}

void Entry::set(std::string_view key, FieldValue value) {
  for (auto& [k, v] : values_) {
    if (k == key) {
      // Replacing in place keeps the key's original position.
      v = std::move(value);
      return;
    }
  }
  values_.emplace_back(std::string(key), std::move(value));
}

std::string Entry::kID() const {
  const auto* text = (*this)["kID"].get<std::string>();
  return text ? *text : std::string();
}

std::string Entry::name() const {
  const auto* text = (*this)["name"].get<std::string>();
  return text ? *text : std::string();
}

std::int64_t Entry::level() const {
  const auto* level = (*this)["level"].get<std::int64_t>();
  return level ? *level : 0;
}

const DataItemType* Entry::type() const { return (*this)["type"].get<DataItemType>(); }

namespace {

FieldValue deepCopyValue(const FieldValue& value) {
  // Entries nested in values, such as menu options, are copied recursively; other plain values
  // fall through to the ordinary copy below.
  if (const auto* entry = value.get<EntryPtr>()) return FieldValue(deepCopy(*entry));
  if (const auto* list = value.get<FieldList>()) {
    FieldList copy;
    copy.reserve(list->size());
    for (const FieldValue& item : *list) copy.push_back(deepCopyValue(item));
    return FieldValue(std::move(copy));
  }
  return value;
}

}  // namespace

EntryPtr deepCopy(const EntryPtr& entry) {
  if (!entry) return nullptr;
  auto copy = std::make_shared<Entry>();
  for (const auto& [key, value] : entry->values()) copy->set(key, deepCopyValue(value));
  return copy;
}

Table deepCopy(const Table& table) {
  Table copy;
  copy.reserve(table.size());
  for (const EntryPtr& entry : table) copy.push_back(deepCopy(entry));
  return copy;
}

EntryPtr findEntry(const Table& table, std::string_view kID) {
  for (const EntryPtr& entry : table) {
    if (!entry) continue;
    const auto* id = (*entry)["kID"].get<std::string>();
    if (id && *id == kID) return entry;
  }
  return nullptr;
}

}  // namespace kestrio::poslink
