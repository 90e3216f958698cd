/*
 * Pins down how printer text becomes bytes and how a layout line is split into commands and words.
 * The encoding tests pass their own converters to _encodeGb18030Safe, so they can count its calls,
 * record what it was asked and choose how it fails. Expected results are written as byte values,
 * which keeps command bytes and GB18030 pairs visible. No printer or socket is involved.
 */
#include <gtest/gtest.h>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/test/printer_test_support.h"

namespace kestrio {
namespace {

using testing::chars;
using testing::raw;
using testing::waitFor;

TEST(Gb18030Encoding, AsciiAsItIsAndTheRestThroughTheConverter) {
  const QString ascii = chars({0x1D, 0x21, 0x11}) + "Total" + chars({0x1B, 0x45, 0x00}) + "\n";
  int calls = 0;
  // Wraps the platform converter so that a skipped conversion shows up as a count of 0, not just
  // as equal bytes.
  const TextConverter counting = [&](const QString& t) {
    ++calls;
    return platformGb18030(t);
  };
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(ascii, counting), ascii.toLatin1());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(QString(), counting), QByteArray());

  // One character outside ASCII sends the whole text through the converter in a single call. The
  // ESC bytes must come back unchanged around 上, which is C9 CF.
  const QString mixed = chars({0x1B, 0x45, 0x01}) + QStringLiteral("上A\n");
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(mixed, counting), raw({0x1B, 0x45, 0x01, 0xC9, 0xCF, 'A', '\n'}));
  EXPECT_EQ(calls, 1);
}

TEST(Gb18030Encoding, FormatErrorsRetryCleanedThenFallBackToOneBytePerCodePoint) {
  std::vector<QString> asked;
  const TextConverter rejecting = [&](const QString& t) {
    asked.push_back(t);
    return ConvertedText{ConvertedText::Status::formatError, {}};
  };
  // Both attempts fail here, so the fallback writes é (U+00E9) as the single byte E9. The line
  // feed is missing because the fallback works on the cleaned text.
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(QStringLiteral("Café\n"), rejecting), raw({0x43, 0x61, 0x66, 0xE9}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], QStringLiteral("Café"));
  // Cleaning drops ESC and the control character U+0085. What is left, 上, lies above one byte and
  // becomes a question mark.
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(QStringLiteral("上\x1B") + QChar(0x85), rejecting), QByteArray("?"));

  // The retry succeeds once the control characters are gone.
  const TextConverter picky = [](const QString& t) {
    if (t.contains('\n')) return ConvertedText{ConvertedText::Status::formatError, {}};
    return platformGb18030(t);
  };
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(QStringLiteral("上\n"), picky), raw({0xC9, 0xCF}));

  // A lone surrogate is what the platform converter cannot encode.
  const QString lone = QStringLiteral("é") + QChar(0xD800) + QStringLiteral("\n");
  EXPECT_EQ(platformGb18030(lone).status, ConvertedText::Status::formatError);
  EXPECT_EQ(PrinterBase::_encodeGb18030Safe(lone), raw({0xE9, '?'}));

  const TextConverter missing = [](const QString&) { return ConvertedText{ConvertedText::Status::otherError, {}}; };
  // Only a format error leads to the retry and the fallback; another error gives no bytes at all,
  // which a caller has to check for.
  EXPECT_FALSE(PrinterBase::_encodeGb18030Safe(QStringLiteral("上"), missing).has_value());
}

TEST(SplitEscAndPrintable, CommandsFirstThenTheText) {
  struct Case {
    const char* name;
    QString line;
    QString control;
    QString printable;
  };
  const Case cases[] = {
      {"bold around text", chars({0x1B, 0x45, 0x01}) + "Total" + chars({0x1B, 0x45, 0x00}),
       chars({0x1B, 0x45, 0x01, 0x1B, 0x45, 0x00}), "Total"},
      {"initialise is two long", chars({0x1B, 0x40}) + "A", chars({0x1B, 0x40}), "A"},
      {"cut is four long", chars({0x1D, 0x56, 0x42, 0x00}) + "B", chars({0x1D, 0x56, 0x42, 0x00}), "B"},
      {"lone ESC at the end", QStringLiteral("x") + chars({0x1B}), chars({0x1B}), "x"},
      {"CR and TAB", QStringLiteral("a\rb\tc"), "\r\t", "abc"},
      {"FS sequence", chars({0x1C, 0x2E, 0x41}) + "中", chars({0x1C, 0x2E, 0x41}), "中"},
  };
  for (const Case& c : cases) {
    // Control sequences are gathered in their original order, so bold on and bold off end up side
    // by side and no longer enclose the text.
    const auto [control, printable] = PrinterBase::_splitEscAndPrintable(c.line);
    EXPECT_EQ(control, c.control) << c.name;
    EXPECT_EQ(printable, c.printable) << c.name;
  }
  // Raw bytes keep the low eight bits of a character: 0x101 becomes 0x01.
  EXPECT_EQ(PrinterBase::_rawBytes(chars({0x1B, 0x45, 0x101})), raw({0x1B, 0x45, 0x01}));
}

}  // namespace
}  // namespace kestrio
