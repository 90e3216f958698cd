#include "common/codec/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrio::codec {
namespace {

struct GoldenCase {
  const char* name;
  Value value;
  Bytes bytes;
};

class StandardCodecGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(StandardCodecGolden, EncodesToAndDecodesFromItsBytes) {
  const GoldenCase& c = GetParam();
  const StandardCodec& codec = StandardCodec::instance();
  EXPECT_EQ(codec.encodeMessage(c.value), c.bytes);
  EXPECT_EQ(codec.decodeMessage(c.bytes), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StandardCodecGolden,
    testing::Values(
        GoldenCase{"Null", Value(), {0}},
        GoldenCase{"True", Value(true), {1}},
        GoldenCase{"False", Value(false), {2}},
        // whole numbers take the 32-bit form when they fit
        GoldenCase{"IntZero", Value(0), {3, 0, 0, 0, 0}},
        GoldenCase{"IntMinusOne", Value(-1), {3, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"Int32Max", Value(std::int64_t{2147483647}), {3, 0xFF, 0xFF, 0xFF, 0x7F}},
        GoldenCase{"Int32Min", Value(std::int64_t{-2147483647 - 1}), {3, 0, 0, 0, 0x80}},
        GoldenCase{"JustAboveInt32", Value(std::int64_t{2147483648}), {4, 0, 0, 0, 0x80, 0, 0, 0, 0}},
        GoldenCase{"JustBelowInt32", Value(std::int64_t{-2147483649}),
                   {4, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"TwoTo32PlusOne", Value(std::int64_t{4294967297}), {4, 1, 0, 0, 0, 1, 0, 0, 0}},
        // a real number is aligned to 8 from the start of the message
        GoldenCase{"Float64", Value(1.5), {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        GoldenCase{"EmptyText", Value(std::string()), {7, 0}},
        GoldenCase{"TextWithAccent", Value("h\xC3\xA9"), {7, 3, 'h', 0xC3, 0xA9}},
        GoldenCase{"ByteArray", Value(Bytes{1, 2}), {8, 2, 1, 2}},
        GoldenCase{"Int32Array", Value(std::vector<std::int32_t>{1, -1}),
                   {9, 2, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        GoldenCase{"Int64Array", Value(std::vector<std::int64_t>{1}),
                   {10, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        GoldenCase{"EmptyFloat64ArrayStillPads", Value(std::vector<double>{}), {11, 0, 0, 0, 0, 0, 0, 0}},
        GoldenCase{"Float64Array", Value(std::vector<double>{2.0}),
                   {11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        GoldenCase{"Float32Array", Value(std::vector<float>{1.0f}), {14, 1, 0, 0, 0, 0, 0x80, 0x3F}},
        GoldenCase{"List", Value(List{Value(1), Value("a")}), {12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'}},
        GoldenCase{"EmptyList", Value(List{}), {12, 0}},
        GoldenCase{"Map", Value(Map{{Value("a"), Value()}, {Value(1), Value(true)}}),
                   {13, 2, 7, 1, 'a', 0, 3, 1, 0, 0, 0, 1}},
        // alignment counts from the message start, not from the enclosing list
        GoldenCase{"Float64InsideList", Value(List{Value(), Value(1.0)}),
                   {12, 2, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        GoldenCase{"Int32ArrayAfterText", Value(List{Value("ab"), Value(std::vector<std::int32_t>{7})}),
                   {12, 2, 7, 2, 'a', 'b', 9, 1, 7, 0, 0, 0}}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* name;
  std::size_t size;
  Bytes header;  // type byte and size prefix
};

class StandardCodecSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(StandardCodecSizes, TextAndListUseTheSizePrefixOfTheirLength) {
  const SizeCase& c = GetParam();
  const StandardCodec& codec = StandardCodec::instance();

  const std::string text(c.size, 'x');
  const Bytes textMessage = codec.encodeMessage(Value(text));
  Bytes expected = c.header;
  expected[0] = kString;
  ASSERT_EQ(textMessage.size(), expected.size() + c.size);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), textMessage.begin()));
  EXPECT_EQ(codec.decodeMessage(textMessage), Value(text));

  const Value list(List(c.size, Value(true)));
  const Bytes listMessage = codec.encodeMessage(list);
  expected[0] = kList;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), listMessage.begin()));
  EXPECT_EQ(codec.decodeMessage(listMessage), list);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, StandardCodecSizes,
    testing::Values(SizeCase{"OneByte253", 253, {0, 253}},
                    SizeCase{"TwoBytes254", 254, {0, 254, 254, 0}},
                    SizeCase{"TwoBytes65535", 65535, {0, 254, 0xFF, 0xFF}},
                    SizeCase{"FourBytes65536", 65536, {0, 255, 0, 0, 1, 0}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(StandardCodec, NumberArraysAlignAfterEachSizePrefix) {
  const StandardCodec& codec = StandardCodec::instance();
  // 254 elements take a three-byte size prefix: 1 + 3 = 4 bytes before the
  // padding, so an int64 array pads 4 more and a float32 array none.
  const Bytes longs = codec.encodeMessage(Value(std::vector<std::int64_t>(254, 5)));
  ASSERT_EQ(longs.size(), 8u + 254 * 8);
  EXPECT_EQ(longs[8], 5);
  const Bytes floats = codec.encodeMessage(Value(std::vector<float>(254, 1.0f)));
  ASSERT_EQ(floats.size(), 4u + 254 * 4);
  EXPECT_EQ(codec.decodeMessage(floats), Value(std::vector<float>(254, 1.0f)));
}

TEST(StandardCodec, RealNumbersKeepTheirBits) {
  const StandardCodec& codec = StandardCodec::instance();
  for (double d : {0.0, -0.0, 1e-310, std::numeric_limits<double>::max(), -3.25}) {
    const Value back = codec.decodeMessage(codec.encodeMessage(Value(d)));
    EXPECT_EQ(std::signbit(back.as<double>()), std::signbit(d));
    EXPECT_EQ(back.as<double>(), d);
  }
}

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
  EXPECT_THROW(StandardCodec::instance().decodeMessage(exact.get(), c.bytes.size()), DecodeError);
}

INSTANTIATE_TEST_SUITE_P(
    Corrupted, StandardCodecRejects,
    testing::Values(BadCase{"TruncatedInt32", {3, 1, 0}}, BadCase{"TruncatedInt64", {4, 1, 0, 0, 0}},
                    BadCase{"Float64WithoutPadding", {6, 0, 0}},
                    BadCase{"TextLongerThanMessage", {7, 5, 'a'}},
                    BadCase{"HugeTextSize", {7, 255, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
                    BadCase{"TruncatedSizePrefix", {7, 254, 1}},
                    BadCase{"ListLongerThanMessage", {12, 3, 0, 0}},
                    BadCase{"HugeList", {12, 255, 0xFF, 0xFF, 0xFF, 0xFF}},
                    BadCase{"HugeArray", {11, 255, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0}},
                    BadCase{"MapMissingValue", {13, 1, 0}},
                    BadCase{"UnusedTypeByte5", {5, 0}},
                    BadCase{"RecordTypeByteWithoutGroup", {128, 12, 0}},
                    BadCase{"BytesAfterTheValue", {0, 0}}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(StandardCodec, RecordsNeedTheirGroupsCodec) {
  struct Stray final : Record {
    const char* className() const override { return "Stray"; }
    bool equals(const Record&) const override { return false; }
  };
  EXPECT_THROW(StandardCodec::instance().encodeMessage(Value(std::make_shared<Stray>())), std::invalid_argument);
}

TEST(CodecValue, WrongKindIsATypeError) {
  EXPECT_THROW(Value(1).as<std::string>(), TypeError);
  EXPECT_THROW(Value().as<bool>(), TypeError);
  EXPECT_EQ(Value("x").as<std::string>(), "x");
  const Map map{{Value("result"), Value(7)}};
  EXPECT_EQ(mapValue(map, "result"), Value(7));
  EXPECT_TRUE(mapValue(map, "error").isNull());
}

}  // namespace
}  // namespace kestrio::codec
