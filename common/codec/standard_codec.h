#pragma once
// The standard message encoding of the terminal channels, the same in the program
// and in the module. A message is one value; a value is one type byte and its body:
//
//   0 null | 1 true | 2 false
//   3 int32 (4 bytes) | 4 int64 (8 bytes); whole numbers use the 32-bit form when they fit
//   6 float64: padding to a multiple of 8, then 8 bytes
//   7 UTF-8 text: size, bytes | 8 byte array: size, bytes
//   9 int32 array | 10 int64 array | 11 float64 array | 14 float32 array:
//     size (element count), padding to a multiple of the element size, elements
//   12 list: size, values | 13 map: size, then key and value for each entry
//   128 and up: a record of the channel's group (see GroupCodec), never in the
//     standard encoding itself
//
// Sizes are one byte below 254; 254 is followed by a 2-byte size, 255 by a 4-byte
// size. Every number is little-endian. Padding is zero bytes and is measured from
// the start of the message, so a message must be decoded from its first byte.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/codec/value.h"

namespace kestrio::codec {

// A message that cannot be read: it ends early, has an unknown type byte, or has
// bytes after its value.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum StandardType : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};
inline constexpr std::uint8_t kFirstRecordType = 128;

class Writer {
 public:
  void putByte(std::uint8_t b) { bytes_.push_back(b); }
  void putSize(std::size_t size);
  void putInt32(std::int32_t v) { putRaw(&v, 4); }
  void putInt64(std::int64_t v) { putRaw(&v, 8); }
  void putFloat32(float v) { putRaw(&v, 4); }
  void putFloat64(double v) { putRaw(&v, 8); }
  void putRaw(const void* data, std::size_t size);
  void align(std::size_t alignment);
  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t getByte();
  std::size_t getSize();
  std::int32_t getInt32();
  std::int64_t getInt64();
  float getFloat32();
  double getFloat64();
  void getRaw(void* out, std::size_t size);
  const std::uint8_t* take(std::size_t size);
  void align(std::size_t alignment);
  std::size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ == size_; }

  // Lists and maps read inside one another. Reading recurses per level, so a
  // corrupted message of nested lists would otherwise run the reading thread out
  // of stack; past kMaxNesting the message is refused. Real terminal messages
  // nest a few levels.
  static constexpr std::size_t kMaxNesting = 64;
  class Nested {
   public:
    explicit Nested(Reader& reader);
    ~Nested() { --reader_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Reader& reader_;
  };

 private:
  void need(std::size_t size) const;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

// The standard encoding. Group codecs derive from it and extend the two virtual
// operations with their record type bytes. Codecs hold no state; one instance
// may serve any number of threads.
class StandardCodec {
 public:
  virtual ~StandardCodec() = default;

  Bytes encodeMessage(const Value& value) const;
  // The value of a whole message; no bytes is null. Throws DecodeError, or the
  // record decoders' TypeError and std::out_of_range.
  Value decodeMessage(const std::uint8_t* data, std::size_t size) const;
  Value decodeMessage(const Bytes& bytes) const { return decodeMessage(bytes.data(), bytes.size()); }

  virtual void writeValue(Writer& writer, const Value& value) const;
  Value readValue(Reader& reader) const { return readValueOfType(reader.getByte(), reader); }
  virtual Value readValueOfType(std::uint8_t type, Reader& reader) const;

  static const StandardCodec& instance();
};

}  // namespace kestrio::codec
