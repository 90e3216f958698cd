#include "common/codec/standard_codec.h"

#include <bit>
#include <cstring>
#include <limits>

namespace kestrio::codec {

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(float) == 4);

void Writer::putSize(std::size_t size) {
  if (size < 254) {
    putByte(static_cast<std::uint8_t>(size));
  } else if (size <= 0xFFFF) {
    putByte(254);
    const std::uint16_t v = static_cast<std::uint16_t>(size);
    putRaw(&v, 2);
  } else {
    if (size > 0xFFFFFFFFu) throw std::length_error("value too large for a message");
    putByte(255);
    const std::uint32_t v = static_cast<std::uint32_t>(size);
    putRaw(&v, 4);
  }
}

// The encoding is little-endian; so are the machines the program runs on.
static_assert(std::endian::native == std::endian::little);

void Writer::putRaw(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void Writer::align(std::size_t alignment) {
  while (bytes_.size() % alignment != 0) bytes_.push_back(0);
}

void Reader::need(std::size_t size) const {
  if (size > size_ - pos_) throw DecodeError("message ends before its value does");
}

std::uint8_t Reader::getByte() {
  need(1);
  return data_[pos_++];
}

std::size_t Reader::getSize() {
  const std::uint8_t first = getByte();
  if (first < 254) return first;
  if (first == 254) {
    std::uint16_t v;
    getRaw(&v, 2);
    return v;
  }
  std::uint32_t v;
  getRaw(&v, 4);
  return v;
}

std::int32_t Reader::getInt32() {
  std::int32_t v;
  getRaw(&v, 4);
  return v;
}

std::int64_t Reader::getInt64() {
  std::int64_t v;
  getRaw(&v, 8);
  return v;
}

float Reader::getFloat32() {
  float v;
  getRaw(&v, 4);
  return v;
}

double Reader::getFloat64() {
  double v;
  getRaw(&v, 8);
  return v;
}

void Reader::getRaw(void* out, std::size_t size) {
  need(size);
  std::memcpy(out, data_ + pos_, size);
  pos_ += size;
}

const std::uint8_t* Reader::take(std::size_t size) {
  need(size);
  const std::uint8_t* p = data_ + pos_;
  pos_ += size;
  return p;
}

Reader::Nested::Nested(Reader& reader) : reader_(reader) {
  if (reader_.depth_ >= kMaxNesting) throw DecodeError("corrupted message: values nested too deeply");
  ++reader_.depth_;
}

void Reader::align(std::size_t alignment) {
  const std::size_t pad = (alignment - pos_ % alignment) % alignment;
  need(pad);
  pos_ += pad;
}

namespace {

template <typename T>
void writeArray(Writer& writer, std::uint8_t type, const std::vector<T>& items) {
  writer.putByte(type);
  writer.putSize(items.size());
  writer.align(sizeof(T));
  if (!items.empty()) writer.putRaw(items.data(), items.size() * sizeof(T));
}

template <typename T>
std::vector<T> readArray(Reader& reader) {
  const std::size_t count = reader.getSize();
  reader.align(sizeof(T));
  if (count > reader.remaining() / sizeof(T)) throw DecodeError("message ends before its array does");
  std::vector<T> items(count);
  if (count > 0) reader.getRaw(items.data(), count * sizeof(T));
  return items;
}

}  // namespace

void StandardCodec::writeValue(Writer& writer, const Value& value) const {
  struct Visitor {
    const StandardCodec& codec;
    Writer& w;
    void operator()(std::monostate) const { w.putByte(kNull); }
    void operator()(bool v) const { w.putByte(v ? kTrue : kFalse); }
    void operator()(std::int64_t v) const {
      if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        w.putByte(kInt32);
        w.putInt32(static_cast<std::int32_t>(v));
      } else {
        w.putByte(kInt64);
        w.putInt64(v);
      }
    }
    void operator()(double v) const {
      w.putByte(kFloat64);
      w.align(8);
      w.putFloat64(v);
    }
    void operator()(const std::string& v) const {
      w.putByte(kString);
      w.putSize(v.size());
      w.putRaw(v.data(), v.size());
    }
    void operator()(const Bytes& v) const { writeArray(w, kUint8List, v); }
    void operator()(const std::vector<std::int32_t>& v) const { writeArray(w, kInt32List, v); }
    void operator()(const std::vector<std::int64_t>& v) const { writeArray(w, kInt64List, v); }
    void operator()(const std::vector<double>& v) const { writeArray(w, kFloat64List, v); }
    void operator()(const std::vector<float>& v) const { writeArray(w, kFloat32List, v); }
    void operator()(const List& v) const {
      w.putByte(kList);
      w.putSize(v.size());
      for (const Value& item : v) codec.writeValue(w, item);
    }
    void operator()(const Map& v) const {
      w.putByte(kMap);
      w.putSize(v.size());
      for (const MapEntry& entry : v) {
        codec.writeValue(w, entry.key);
        codec.writeValue(w, entry.value);
      }
    }
    void operator()(const RecordPtr& v) const {
      throw std::invalid_argument(std::string("no codec of this channel writes a ") +
                                  (v ? v->className() : "null record"));
    }
  };
  std::visit(Visitor{*this, writer}, value.storage());
}

Value StandardCodec::readValueOfType(std::uint8_t type, Reader& reader) const {
  switch (type) {
    case kNull:
      return Value();
    case kTrue:
      return Value(true);
    case kFalse:
      return Value(false);
    case kInt32:
      return Value(std::int64_t{reader.getInt32()});
    case kInt64:
      return Value::wideInteger(reader.getInt64());
    case kFloat64:
      reader.align(8);
      return Value(reader.getFloat64());
    case kString: {
      const std::size_t size = reader.getSize();
      const std::uint8_t* p = reader.take(size);
      return Value(std::string(reinterpret_cast<const char*>(p), size));
    }
    case kUint8List:
      return Value(readArray<std::uint8_t>(reader));
    case kInt32List:
      return Value(readArray<std::int32_t>(reader));
    case kInt64List:
      return Value(readArray<std::int64_t>(reader));
    case kFloat64List:
      return Value(readArray<double>(reader));
    case kFloat32List:
      return Value(readArray<float>(reader));
    case kList: {
      const Reader::Nested nested(reader);
      const std::size_t count = reader.getSize();
      // Every value takes at least one byte: a larger count is a corrupted message.
      if (count > reader.remaining()) throw DecodeError("message ends before its list does");
      List items;
      items.reserve(count);
      for (std::size_t i = 0; i < count; ++i) items.push_back(readValue(reader));
      return Value(std::move(items));
    }
    case kMap: {
      const Reader::Nested nested(reader);
      const std::size_t count = reader.getSize();
      if (count > reader.remaining() / 2) throw DecodeError("message ends before its map does");
      Map entries;
      entries.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        Value key = readValue(reader);
        Value value = readValue(reader);
        entries.push_back({std::move(key), std::move(value)});
      }
      return Value(std::move(entries));
    }
    default:
      throw DecodeError("corrupted message: unknown type byte " + std::to_string(type));
  }
}

Bytes StandardCodec::encodeMessage(const Value& value) const {
  Writer writer;
  writeValue(writer, value);
  return writer.take();
}

Value StandardCodec::decodeMessage(const std::uint8_t* data, std::size_t size) const {
  if (size == 0) return Value();
  Reader reader(data, size);
  Value value = readValue(reader);
  if (!reader.atEnd()) throw DecodeError("corrupted message: bytes after its value");
  return value;
}

const StandardCodec& StandardCodec::instance() {
  static const StandardCodec codec;
  return codec;
}

}  // namespace kestrio::codec
