#include "common/codec/value.h"

#include <ostream>

namespace kestrio::codec {

const char* Value::kindName() const {
  switch (storage_.index()) {
    case 0:
      return "null";
    case 1:
      return "flag";
    case 2:
      return "integer";
    case 3:
      return "real number";
    case 4:
      return "text";
    case 5:
      return "byte array";
    case 6:
      return "int32 array";
    case 7:
      return "int64 array";
    case 8:
      return "float64 array";
    case 9:
      return "float32 array";
    case 10:
      return "list";
    case 11:
      return "map";
    default:
      return std::get<RecordPtr>(storage_)->className();
  }
}

void Value::throwWrongKind(const char* wanted) const {
  throw TypeError(std::string("expected a ") + wanted + ", got a " + kindName());
}

bool operator==(const Value& a, const Value& b) {
  if (a.storage_.index() != b.storage_.index()) return false;
  if (const RecordPtr* ra = std::get_if<RecordPtr>(&a.storage_)) {
    const RecordPtr& rb = std::get<RecordPtr>(b.storage_);
    if (!*ra || !rb) return *ra == rb;
    return (*ra)->equals(*rb);
  }
  return a.storage_ == b.storage_;
}

namespace {

struct Printer {
  std::ostream& o;
  void operator()(std::monostate) const { o << "null"; }
  void operator()(bool v) const { o << (v ? "true" : "false"); }
  void operator()(std::int64_t v) const { o << v; }
  void operator()(double v) const { o << v; }
  void operator()(const std::string& v) const { o << '"' << v << '"'; }
  void operator()(const List& v) const {
    o << '[';
    for (std::size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << v[i];
    o << ']';
  }
  void operator()(const Map& v) const {
    o << '{';
    for (std::size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << v[i].key << ": " << v[i].value;
    o << '}';
  }
  void operator()(const RecordPtr& v) const { o << (v ? v->className() : "null record") << "{...}"; }
  template <typename Array>
  void operator()(const Array& v) const {
    o << "array(" << v.size() << ")";
  }
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const Value& value) {
  std::visit(Printer{out}, value.storage());
  return out;
}

std::ostream& operator<<(std::ostream& out, const Record& record) { return out << record.className() << "{...}"; }

const Value& mapValue(const Map& map, const std::string& key) {
  static const Value kNull;
  for (const MapEntry& entry : map) {
    if (entry.key.is<std::string>() && entry.key.as<std::string>() == key) return entry.value;
  }
  return kNull;
}

}  // namespace kestrio::codec
