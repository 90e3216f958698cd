#pragma once
// A value of the standard message encoding that travels on the terminal channels:
// null, flag, whole number, real number, text, byte and number arrays, list, map,
// or a terminal message record of a group (type bytes from 128).
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kestrio::codec {

class Value;
using List = std::vector<Value>;
struct MapEntry;
using Map = std::vector<MapEntry>;
using Bytes = std::vector<std::uint8_t>;

// A terminal message record. Groups generate one final subclass per class; the
// group codec recognises a record by its exact class.
class Record {
 public:
  virtual ~Record() = default;
  virtual const char* className() const = 0;
  virtual bool equals(const Record& other) const = 0;
};
using RecordPtr = std::shared_ptr<const Record>;

class Value {
 public:
  using Storage =
      std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, std::vector<std::int32_t>,
                   std::vector<std::int64_t>, std::vector<double>, std::vector<float>, List, Map, RecordPtr>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : storage_(v) {}
  template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I v) : storage_(static_cast<std::int64_t>(v)) {}
  Value(double v) : storage_(v) {}
  Value(const char* v) : storage_(std::string(v)) {}
  Value(std::string v) : storage_(std::move(v)) {}
  Value(Bytes v) : storage_(std::move(v)) {}
  Value(std::vector<std::int32_t> v) : storage_(std::move(v)) {}
  Value(std::vector<std::int64_t> v) : storage_(std::move(v)) {}
  Value(std::vector<double> v) : storage_(std::move(v)) {}
  Value(std::vector<float> v) : storage_(std::move(v)) {}
  Value(List v) : storage_(std::move(v)) {}
  Value(Map v) : storage_(std::move(v)) {}
  Value(RecordPtr v) : storage_(std::move(v)) {}
  template <typename R, typename = std::enable_if_t<std::is_base_of_v<Record, R>>>
  Value(std::shared_ptr<R> v) : storage_(RecordPtr(std::move(v))) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  // The held value of kind T; a value of another kind throws TypeError.
  template <typename T>
  const T& as() const;
  // The held record as class R; null, another kind or another class throws TypeError.
  template <typename R>
  const R& record() const;

  const Storage& storage() const { return storage_; }

  // A whole number that came on the wire in the 64-bit form (an enumeration index
  // never does). It is the same number as the 32-bit form otherwise.
  static Value wideInteger(std::int64_t v) {
    Value out(v);
    out.wide_ = true;
    return out;
  }
  bool isWideInteger() const { return wide_ && std::holds_alternative<std::int64_t>(storage_); }
  // A short name of the held kind, for error texts.
  const char* kindName() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  [[noreturn]] void throwWrongKind(const char* wanted) const;
  Storage storage_;
  bool wide_ = false;
};

struct MapEntry {
  Value key;
  Value value;
  friend bool operator==(const MapEntry& a, const MapEntry& b) { return a.key == b.key && a.value == b.value; }
};

// A value of the wrong kind where another was expected.
class TypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A readable form, for test failures and logs. Records show only their class
// name: their fields may hold card data and credentials.
std::ostream& operator<<(std::ostream& out, const Value& value);
std::ostream& operator<<(std::ostream& out, const Record& record);

// The value under a text key of a map, or null when the key is missing.
const Value& mapValue(const Map& map, const std::string& key);

template <typename T>
const T& Value::as() const {
  if (const T* held = std::get_if<T>(&storage_)) return *held;
  if constexpr (std::is_same_v<T, bool>)
    throwWrongKind("flag");
  else if constexpr (std::is_same_v<T, std::int64_t>)
    throwWrongKind("integer");
  else if constexpr (std::is_same_v<T, double>)
    throwWrongKind("real number");
  else if constexpr (std::is_same_v<T, std::string>)
    throwWrongKind("text");
  else if constexpr (std::is_same_v<T, List>)
    throwWrongKind("list");
  else if constexpr (std::is_same_v<T, Map>)
    throwWrongKind("map");
  else
    throwWrongKind("array");
}

template <typename R>
const R& Value::record() const {
  if (const RecordPtr* held = std::get_if<RecordPtr>(&storage_)) {
    if (const R* typed = dynamic_cast<const R*>(held->get())) return *typed;
    throw TypeError(std::string("expected a ") + R::kClassName + ", got a " + (*held)->className());
  }
  throwWrongKind(R::kClassName);
}

}  // namespace kestrio::codec
