#include "common/codec/value.h"

namespace kestrio::codec {

const char* Value::kindName() const {
  switch (storage_.index()) {
    case 0: return "null";
    case 1: return "flag";
    case 2: return "integer";
    case 3: return "real number";
    case 4: return "text";
    case 5: return "byte array";
    case 6: return "int32 array";
    case 7: return "int64 array";
    case 8: return "float64 array";
    case 9: return "float32 array";
    case 10: return "list";
    case 11: return "map";
    default: return std::get<RecordPtr>(storage_)->className();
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

const Value& mapValue(const Map& map, const std::string& key) {
  static const Value kNull;
  for (const MapEntry& entry : map) {
    if (entry.key.is<std::string>() && entry.key.as<std::string>() == key) return entry.value;
  }
  return kNull;
}

}  // namespace kestrio::codec
