/*
 * Checks the standard encoding against hand-written bytes in both directions, then at the counts
 * where the size prefix changes form, at each alignment offset, and on damaged input. The larger
 * tables feed parameterized fixtures, one test per row. Small messages are compared byte for byte;
 * large ones are built from a count and checked by length, header, padding and round trip. The
 * tests share one codec instance, which holds no state, so they can run in any order.
 */
#include "common/codec/standard_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kestrio::codec {
namespace {

// The name becomes part of the generated test name, so it must be unique in the table and use only
// letters, digits and underscores, or gtest refuses it.
struct GoldenCase {
  const char* name;
  Value value;
  Bytes bytes;
};

class StandardCodecGolden : public testing::TestWithParam<GoldenCase> {};

// Each direction is compared with the written bytes, not with the other direction. A round trip
// alone would still pass if writer and reader shared a mistake, such as the wrong byte order.
TEST_P(StandardCodecGolden, EncodesToAndDecodesFromItsBytes) {
  const GoldenCase& c = GetParam();
  const StandardCodec& codec = StandardCodec::instance();
  EXPECT_EQ(codec.encodeMessage(c.value), c.bytes);
  EXPECT_EQ(codec.decodeMessage(c.bytes), c.value);
}

// 2147483647 takes type byte 3 and four bytes, 2147483648 takes 4 and eight. 4294967297 has 1 in
// its low half, so a cut to 32 bits would come back as 1. In Int32ArrayAfterText the list header
// takes 2 bytes, the text 4 and the array header 2, so the elements start at 8 without padding;
// measured from the array's own type byte, 2 zeros would be needed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StandardCodecGolden,
    testing::Values(
        GoldenCase{"Null", Value(), {0}}, GoldenCase{"True", Value(true), {1}}, GoldenCase{"False", Value(false), {2}},
        // whole numbers take the 32-bit form when they fit
        GoldenCase{"IntZero", Value(0), {3, 0, 0, 0, 0}},
        GoldenCase{"IntMinusOne", Value(-1), {3, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"Int32Max", Value(std::int64_t{2147483647}), {3, 0xFF, 0xFF, 0xFF, 0x7F}},
        GoldenCase{"Int32Min", Value(std::int64_t{-2147483647 - 1}), {3, 0, 0, 0, 0x80}},
        GoldenCase{"JustAboveInt32", Value(std::int64_t{2147483648}), {4, 0, 0, 0, 0x80, 0, 0, 0, 0}},
        GoldenCase{
            "JustBelowInt32", Value(std::int64_t{-2147483649}), {4, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"TwoTo32PlusOne", Value(std::int64_t{4294967297}), {4, 1, 0, 0, 0, 1, 0, 0, 0}},
        // a real number is aligned to 8 from the start of the message
        GoldenCase{"Float64", Value(1.5), {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        GoldenCase{"EmptyText", Value(std::string()), {7, 0}},
        GoldenCase{"TextWithAccent", Value("h\xC3\xA9"), {7, 3, 'h', 0xC3, 0xA9}},
        GoldenCase{"ByteArray", Value(Bytes{1, 2}), {8, 2, 1, 2}},
        GoldenCase{
            "Int32Array", Value(std::vector<std::int32_t>{1, -1}), {9, 2, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{
            "Int64Array", Value(std::vector<std::int64_t>{1}), {10, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        GoldenCase{"EmptyFloat64ArrayStillPads", Value(std::vector<double>{}), {11, 0, 0, 0, 0, 0, 0, 0}},
        GoldenCase{
            "Float64Array", Value(std::vector<double>{2.0}), {11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        GoldenCase{"Float32Array", Value(std::vector<float>{1.0f}), {14, 1, 0, 0, 0, 0, 0x80, 0x3F}},
        GoldenCase{"List", Value(List{Value(1), Value("a")}), {12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'}},
        GoldenCase{"EmptyList", Value(List{}), {12, 0}},
        GoldenCase{"Map",
                   Value(Map{{Value("a"), Value()}, {Value(1), Value(true)}}),
                   {13, 2, 7, 1, 'a', 0, 3, 1, 0, 0, 0, 1}},
        // alignment counts from the message start, not from the enclosing list
        GoldenCase{"Float64InsideList",
                   Value(List{Value(), Value(1.0)}),
                   {12, 2, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        GoldenCase{"Int32ArrayAfterText",
                   Value(List{Value("ab"), Value(std::vector<std::int32_t>{7})}),
                   {12, 2, 7, 2, 'a', 'b', 9, 1, 7, 0, 0, 0}}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// One value kind at one element count: the size prefix after the type byte, the
// zero padding before the first element, and the bytes each element takes.
struct SizeCase {
  const char* name;
  std::uint8_t type;
  // 253 and 65535 are the last counts of the one-byte and 2-byte size forms, 254 and 65536 the
  // first of the next. 254 is thus written 254, 254, 0: the marker, then the count.
  std::size_t count;
  Bytes prefix;         // the size as written after the type byte
  std::size_t padding;  // zero bytes between the prefix and the elements
  std::size_t elementBytes;
};

// All elements of one value encode to the same width, so the test can compute the message length.
// No filler encodes to all zero bytes, which the test needs to tell the first element from
// padding; a new kind must keep to both.
Value valueOfKind(std::uint8_t type, std::size_t count) {
  switch (type) {
    case kString:
      return Value(std::string(count, 'x'));
    case kUint8List:
      return Value(Bytes(count, 0xAB));
    case kInt32List:
      return Value(std::vector<std::int32_t>(count, -7));
    case kInt64List:
      return Value(std::vector<std::int64_t>(count, std::int64_t{1} << 40));
    case kFloat64List:
      return Value(std::vector<double>(count, 0.25));
    case kFloat32List:
      return Value(std::vector<float>(count, 2.5f));
    case kList:
      return Value(List(count, Value(true)));
    case kMap: {
      Map map;
      // The keys are distinct and small enough for the 32-bit form: 5 bytes for the key and 1 for
      // the null make the table's 6. The first entry has key 0 but begins with type byte 3, so it
      // isn't all zero.
      for (std::size_t i = 0; i < count; ++i) map.push_back({Value(std::int64_t(i)), Value()});
      return Value(std::move(map));
    }
  }
  throw std::invalid_argument("no such kind");
}

class StandardCodecSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(StandardCodecSizes, SizePrefixAndPaddingFollowTheCount) {
  const SizeCase& c = GetParam();
  const StandardCodec& codec = StandardCodec::instance();
  const Value value = valueOfKind(c.type, c.count);
  const Bytes message = codec.encodeMessage(value);

  // Offset of the first element. For Int64Array254 it is 1 + 3 + 4 = 8, and the message is 8 + 254
  // * 8 = 2040 bytes long.
  const std::size_t head = 1 + c.prefix.size() + c.padding;
  // Has to stop the test on a mismatch: the iterators below use the expected offsets and would run
  // past the end of a shorter message.
  ASSERT_EQ(message.size(), head + c.count * c.elementBytes);
  EXPECT_EQ(message[0], c.type);
  EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), message.begin() + 1));
  EXPECT_TRUE(std::all_of(message.begin() + 1 + static_cast<std::ptrdiff_t>(c.prefix.size()),
                          message.begin() + static_cast<std::ptrdiff_t>(head), [](std::uint8_t b) { return b == 0; }));
  // The first element starts right after the padding.
  Bytes first(message.begin() + static_cast<std::ptrdiff_t>(head),
              message.begin() + static_cast<std::ptrdiff_t>(head + c.elementBytes));
  // An all-zero slot would mean padding where the first element belongs. The round trip can't show
  // that, as a reader with the same wrong alignment would skip the same bytes.
  EXPECT_NE(first, Bytes(c.elementBytes, 0));
  EXPECT_EQ(codec.decodeMessage(message), value);
}

// Elements: text 'x', byte 0xAB, list true, map int32 key and null (6 bytes).
INSTANTIATE_TEST_SUITE_P(Boundaries, StandardCodecSizes,
                         testing::Values(SizeCase{"Text253", kString, 253, {253}, 0, 1},
                                         SizeCase{"Text254", kString, 254, {254, 254, 0}, 0, 1},
                                         SizeCase{"Text65535", kString, 65535, {254, 0xFF, 0xFF}, 0, 1},
                                         SizeCase{"Text65536", kString, 65536, {255, 0, 0, 1, 0}, 0, 1},
                                         SizeCase{"Bytes253", kUint8List, 253, {253}, 0, 1},
                                         SizeCase{"Bytes254", kUint8List, 254, {254, 254, 0}, 0, 1},
                                         SizeCase{"Bytes65535", kUint8List, 65535, {254, 0xFF, 0xFF}, 0, 1},
                                         SizeCase{"Bytes65536", kUint8List, 65536, {255, 0, 0, 1, 0}, 0, 1},
                                         SizeCase{"List253", kList, 253, {253}, 0, 1},
                                         SizeCase{"List254", kList, 254, {254, 254, 0}, 0, 1},
                                         SizeCase{"List65535", kList, 65535, {254, 0xFF, 0xFF}, 0, 1},
                                         SizeCase{"List65536", kList, 65536, {255, 0, 0, 1, 0}, 0, 1},
                                         SizeCase{"Map253", kMap, 253, {253}, 0, 6},
                                         SizeCase{"Map254", kMap, 254, {254, 254, 0}, 0, 6},
                                         SizeCase{"Map65535", kMap, 65535, {254, 0xFF, 0xFF}, 0, 6},
                                         SizeCase{"Map65536", kMap, 65536, {255, 0, 0, 1, 0}, 0, 6},
                                         // number arrays pad to their element size from the message start:
                                         // the header is 2, 4 or 6 bytes long
                                         SizeCase{"Int32Array253", kInt32List, 253, {253}, 2, 4},
                                         SizeCase{"Int32Array254", kInt32List, 254, {254, 254, 0}, 0, 4},
                                         SizeCase{"Int32Array65535", kInt32List, 65535, {254, 0xFF, 0xFF}, 0, 4},
                                         SizeCase{"Int32Array65536", kInt32List, 65536, {255, 0, 0, 1, 0}, 2, 4},
                                         SizeCase{"Int64Array253", kInt64List, 253, {253}, 6, 8},
                                         SizeCase{"Int64Array254", kInt64List, 254, {254, 254, 0}, 4, 8},
                                         SizeCase{"Int64Array65535", kInt64List, 65535, {254, 0xFF, 0xFF}, 4, 8},
                                         SizeCase{"Int64Array65536", kInt64List, 65536, {255, 0, 0, 1, 0}, 2, 8},
                                         SizeCase{"Float64Array253", kFloat64List, 253, {253}, 6, 8},
                                         SizeCase{"Float64Array254", kFloat64List, 254, {254, 254, 0}, 4, 8},
                                         SizeCase{"Float64Array65535", kFloat64List, 65535, {254, 0xFF, 0xFF}, 4, 8},
                                         SizeCase{"Float64Array65536", kFloat64List, 65536, {255, 0, 0, 1, 0}, 2, 8},
                                         SizeCase{"Float32Array253", kFloat32List, 253, {253}, 2, 4},
                                         SizeCase{"Float32Array254", kFloat32List, 254, {254, 254, 0}, 0, 4},
                                         SizeCase{"Float32Array65535", kFloat32List, 65535, {254, 0xFF, 0xFF}, 0, 4},
                                         SizeCase{"Float32Array65536", kFloat32List, 65536, {255, 0, 0, 1, 0}, 2, 4}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A float64 array inside a list after a byte array of `before` bytes: its elements
// start at the next multiple of 8 from the message start, wherever the list began.
struct AlignmentCase {
  std::size_t before;
  // Equals (8 - (6 + before) % 8) % 8. For before = 3 the headers and bytes end at 9, and 7 zeros
  // lead to 16.
  std::size_t padding;
};

// The rows take `before` through all eight remainders. An encoder that aligned from the inner
// array's own start would write 6 zeros in every row, since that array's header is 2 bytes long.
TEST(StandardCodec, NestedArraysAlignFromTheMessageStart) {
  // list header 2 + byte array header 2 + `before` + array type and size 2
  const AlignmentCase cases[] = {{0, 2}, {1, 1}, {2, 0}, {3, 7}, {4, 6}, {5, 5}, {6, 4}, {7, 3}, {8, 2}};
  const StandardCodec& codec = StandardCodec::instance();
  for (const AlignmentCase& c : cases) {
    const Value value(List{Value(Bytes(c.before, 1)), Value(std::vector<double>{1.0, -2.0})});
    const Bytes message = codec.encodeMessage(value);
    const std::size_t start = 6 + c.before + c.padding;
    ASSERT_EQ(message.size(), start + 16) << c.before;
    EXPECT_EQ(start % 8, 0u) << c.before;
    EXPECT_EQ(message[start + 7], 0x3F) << c.before;   // high byte of 1.0
    EXPECT_EQ(message[start + 15], 0xC0) << c.before;  // high byte of -2.0
    EXPECT_EQ(codec.decodeMessage(message), value) << c.before;
  }
}

TEST(StandardCodec, RealNumbersKeepTheirBits) {
  const StandardCodec& codec = StandardCodec::instance();
  for (double d : {0.0, -0.0, 1e-310, std::numeric_limits<double>::max(), -3.25}) {
    const Value back = codec.decodeMessage(codec.encodeMessage(Value(d)));
    // Needed for -0.0: it compares equal to 0.0, so the next check would miss a lost sign.
    EXPECT_EQ(std::signbit(back.as<double>()), std::signbit(d));
    // Exact equality is right because the eight bytes are copied, not converted; 1e-310 is
    // subnormal and would reveal a flush to zero. A NaN row would fail here even if intact.
    EXPECT_EQ(back.as<double>(), d);
  }
}

// An empty message and the single byte 0 both decode to null, but null is encoded as the single
// byte. Only a whole message may be empty: a value missing inside a list is a DecodeError.
TEST(StandardCodec, NoBytesIsNull) { EXPECT_TRUE(StandardCodec::instance().decodeMessage(Bytes{}).isNull()); }

struct BadCase {
  const char* name;
  Bytes bytes;
};

class StandardCodecRejects : public testing::TestWithParam<BadCase> {};

TEST_P(StandardCodecRejects, CorruptedMessagesFailWithoutReadingPastTheEnd) {
  const BadCase& c = GetParam();
  // A copy on the heap of exactly the message's size, so the address sanitizer
  // sees any read past its end.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size()]);
  std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
  // Only DecodeError passes. An allocation failure caused by a huge declared size would be another
  // exception type and fail the test.
  EXPECT_THROW(StandardCodec::instance().decodeMessage(exact.get(), c.bytes.size()), DecodeError);
}

// `levels` lists (or one-entry maps) each inside the last: deep enough to run the
// reading thread out of stack were it read.
Bytes nestedLevels(std::uint8_t container, int levels) {
  // For two levels, kList gives 12 1 12 1 0 and kMap gives 13 1 0 13 1 0 0.
  Bytes bytes;
  for (int i = 0; i < levels; ++i) {
    bytes.push_back(container);
    bytes.push_back(1);
    if (container == kMap) bytes.push_back(kNull);  // the entry's key
  }
  // Completes the innermost container. The message is then well formed, so its depth is the only
  // reason to refuse it.
  bytes.push_back(kNull);
  return bytes;
}

// HugeArray claims 0x0FFFFFFF elements of 8 bytes, about 2 GB, in an 8-byte message.
// ListLongerThanMessage claims three values and holds two nulls. BytesAfterTheValue is a complete
// null with one byte left over. The nested rows go 200000 levels deep against a limit of 64, so
// losing the depth count could exhaust the stack here.
INSTANTIATE_TEST_SUITE_P(
    Corrupted, StandardCodecRejects,
    testing::Values(BadCase{"TruncatedInt32", {3, 1, 0}}, BadCase{"TruncatedInt64", {4, 1, 0, 0, 0}},
                    BadCase{"Float64WithoutPadding", {6, 0, 0}}, BadCase{"TextLongerThanMessage", {7, 5, 'a'}},
                    BadCase{"HugeTextSize", {7, 255, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
                    BadCase{"TruncatedSizePrefix", {7, 254, 1}}, BadCase{"ListLongerThanMessage", {12, 3, 0, 0}},
                    BadCase{"HugeList", {12, 255, 0xFF, 0xFF, 0xFF, 0xFF}},
                    BadCase{"HugeArray", {11, 255, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}},
                    BadCase{"MapMissingValue", {13, 1, 0}}, BadCase{"UnusedTypeByte5", {5, 0}},
                    BadCase{"RecordTypeByteWithoutGroup", {128, 12, 0}}, BadCase{"BytesAfterTheValue", {0, 0}},
                    BadCase{"ListsNestedTooDeeply", nestedLevels(kList, 200000)},
                    BadCase{"MapsNestedTooDeeply", nestedLevels(kMap, 200000)}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The base codec has no type byte for any record, so it must throw rather than write one.
TEST(StandardCodec, RecordsNeedTheirGroupsCodec) {
  struct Stray final : Record {
    const char* className() const override { return "Stray"; }
    bool equals(const Record&) const override { return false; }
  };
  EXPECT_THROW(StandardCodec::instance().encodeMessage(Value(std::make_shared<Stray>())), std::invalid_argument);
}

// Access does not convert: a number isn't turned into text, and null isn't read as false.
TEST(CodecValue, WrongKindIsATypeError) {
  EXPECT_THROW(Value(1).as<std::string>(), TypeError);
  EXPECT_THROW(Value().as<bool>(), TypeError);
  EXPECT_EQ(Value("x").as<std::string>(), "x");
  const Map map{{Value("result"), Value(7)}};
  EXPECT_EQ(mapValue(map, "result"), Value(7));
  // A missing key gives null and doesn't throw, so the result can't be told from a key that holds
  // null.
  EXPECT_TRUE(mapValue(map, "error").isNull());
}

}  // namespace
}  // namespace kestrio::codec
