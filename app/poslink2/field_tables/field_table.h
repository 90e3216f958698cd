#pragma once
// The terminal field tables: an ordered list of shared, mutable entries, each a map
// from keys ("type", "kID", "name", "level", "kValue", ...) to typed values. A copy
// of a table shares its entries; deepCopy does not.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/codec/enumeration_info.h"

namespace kestrio::poslink {

// The kinds of entry ("Boolen" is the given spelling).
enum class DataItemType { CellInput, Group, Menu, ModelList, StringList, Boolen, ExpandButton };
const char* dataItemTypeName(DataItemType type);
// "DataItemType.<Name>".
std::string textForm(DataItemType type);

// A value of an enumeration that keeps its enumeration: a menu shows its name and
// a form builder checks that it belongs to the field's enumeration.
struct EnumValue {
  const codec::EnumerationInfo* enumeration = nullptr;
  std::int32_t index = 0;

  const char* name() const;
  std::string textForm() const;
  bool operator==(const EnumValue& other) const {
    return enumeration == other.enumeration && index == other.index;
  }
};
template <typename E>
EnumValue enumValueOf(E value) {
  return EnumValue{&enumerationOf(value), static_cast<std::int32_t>(value)};
}

class Entry;
using EntryPtr = std::shared_ptr<Entry>;

// Nothing, a text, a flag, a number, an entry kind, an enumeration value, a list
// (of values, entries or rows) or an entry (a menu option, a template cell).
class FieldValue {
 public:
  using List = std::vector<FieldValue>;
  using Storage = std::variant<std::monostate, std::string, bool, std::int64_t, DataItemType, EnumValue, List, EntryPtr>;

  FieldValue() = default;
  FieldValue(std::nullptr_t) {}
  FieldValue(const char* text) : storage_(std::string(text)) {}
  FieldValue(std::string text) : storage_(std::move(text)) {}
  FieldValue(bool flag) : storage_(flag) {}
  FieldValue(int number) : storage_(std::int64_t{number}) {}
  FieldValue(std::int64_t number) : storage_(number) {}
  FieldValue(DataItemType type) : storage_(type) {}
  FieldValue(EnumValue value) : storage_(value) {}
  FieldValue(List list) : storage_(std::move(list)) {}
  FieldValue(EntryPtr entry) : storage_(std::move(entry)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&storage_);
  }
  const Storage& storage() const { return storage_; }
  // A short name of the held kind, for error texts.
  const char* kindName() const;
  // Values compare by content; entries by identity.
  bool operator==(const FieldValue& other) const { return storage_ == other.storage_; }

 private:
  Storage storage_;
};
using FieldList = FieldValue::List;

// One entry: keys in the order they were first set.
class Entry {
 public:
  Entry() = default;
  Entry(std::initializer_list<std::pair<std::string, FieldValue>> values);

  // Nothing when the key is missing.
  const FieldValue& operator[](std::string_view key) const;
  bool has(std::string_view key) const;
  void set(std::string_view key, FieldValue value);
  const std::vector<std::pair<std::string, FieldValue>>& values() const { return values_; }

  // The text under "kID" (or "name"), empty when there is none.
  std::string kID() const;
  std::string name() const;
  std::int64_t level() const;
  // The entry kind; nullopt when "type" holds none.
  const DataItemType* type() const;

 private:
  std::vector<std::pair<std::string, FieldValue>> values_;
};

using Table = std::vector<EntryPtr>;

// A copy whose entries (and the entries inside them: options, templates, rows)
// are copies too.
Table deepCopy(const Table& table);
EntryPtr deepCopy(const EntryPtr& entry);

// A value of the wrong kind where a field of another kind was read.
class FieldTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first entry whose kID equals `kID`, or nullptr.
EntryPtr findEntry(const Table& table, std::string_view kID);

}  // namespace kestrio::poslink
