// The test reader of printed lines against jobs written byte by byte, so it is checked
// apart from the layouts it judges.
#include <gtest/gtest.h>

#include "app/services/printing/test/paper_width_check.h"

namespace kestrio {
namespace {

using testing::linesWiderThanPaper;

// The reset in front puts each job at normal size, so no case inherits a size from another.
QByteArray paperJob(std::initializer_list<QByteArray> parts) {
  QByteArray job("\x1B\x40", 2);
  for (const QByteArray& part : parts) job += part;
  return job;
}

// The lengths are spelled out because some of these commands end in a zero byte, which a C string
// would drop.
const QByteArray kPaperBig("\x1D\x21\x11", 3);
const QByteArray kPaperNormal("\x1D\x21\x00", 3);
const QByteArray kPaperEscWide("\x1B\x21\x20", 3);
const QByteArray kPaperEscPlain("\x1B\x21\x00", 3);

TEST(PaperWidthCheck, MeasuresEachLineWithTheSizeInForce) {
  struct Case {
    const char* name;
    QByteArray job;
    std::vector<int> wideColumns;  // the widths of the lines found too wide, in order
  };
  const QByteArray gbTwo("\xD6\xD0", 2);           // one ideograph in GB18030
  const QByteArray gbFour("\x81\x30\x89\x38", 4);  // a four-byte GB18030 character
  // The header announces 2 bytes per row and 2 rows, so 2 x 2 = 4 data bytes follow. They are
  // letters, so a reader that took image data for text would count them.
  const QByteArray raster = QByteArray("\x1D\x76\x30\x00\x02\x00\x02\x00", 8) + QByteArray(4, '\x41');
  // Widths are judged against 48 columns. Double size makes 25 letters 50 wide, and a change
  // inside a line counts from there on: 40 + 5 x 2 = 50. 24 ideographs fill the line exactly, and
  // one more letter makes 49. An overprinted line counts its longer pass, 49 rather than 10 + 49.
  const std::vector<Case> cases = {
      {"a full line", paperJob({QByteArray(48, 'a') + "\n"}), {}},
      {"one column over", paperJob({QByteArray(49, 'a') + "\n"}), {49}},
      {"double size", paperJob({kPaperBig + QByteArray(25, 'a') + "\n"}), {50}},
      {"the size lasts over lines", paperJob({kPaperBig + "ab\n" + QByteArray(30, 'a') + "\n"}), {60}},
      {"normal again", paperJob({kPaperBig + "ab\n" + kPaperNormal + QByteArray(30, 'a') + "\n"}), {}},
      {"a size change inside the line", paperJob({QByteArray(40, 'a') + kPaperBig + "abcde\n"}), {50}},
      {"the print mode's double width",
       paperJob({kPaperEscWide + QByteArray(25, 'a') + "\n" + kPaperEscPlain + "a\n"}),
       {50}},
      {"bold is no width", paperJob({QByteArray("\x1B\x45\x01", 3) + QByteArray(48, 'a') + "\n"}), {}},
      {"wide characters count two", paperJob({gbTwo.repeated(24) + "\n" + gbTwo.repeated(24) + "a\n"}), {49}},
      {"a four-byte character is one glyph", paperJob({gbFour.repeated(25) + "\n"}), {50}},
      {"an overprint takes the longer pass", paperJob({QByteArray(10, 'a') + "\r" + QByteArray(49, '-') + "\n"}), {49}},
      {"an image is no text", paperJob({raster + "\n" + QByteArray(48, 'a') + "\n"}), {}},
      {"the last line needs no feed", paperJob({QByteArray(50, 'a')}), {50}},
      {"the cut ends the job", paperJob({"abc\n", QByteArray("\x1D\x56\x42\x00", 4)}), {}},
  };
  // A mismatch does not stop the loop, so one run reports each failing case by name.
  for (const Case& c : cases) {
    std::vector<int> found;
    for (const testing::PrintedLine& line : linesWiderThanPaper(c.job, 48)) found.push_back(line.columns);
    EXPECT_EQ(found, c.wideColumns) << c.name;
  }
  // With 32 columns the 33 letters are one too many, and "ok" before them shows that line numbers
  // start at 1.
  const auto narrow = linesWiderThanPaper(paperJob({"ok\n", QByteArray(33, 'b') + "\n"}), 32);
  // Stops the test here if the list is empty, since narrow[0] would then be invalid.
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].number, 2);
  EXPECT_EQ(narrow[0].text, QByteArray(33, 'b'));
}

}  // namespace
}  // namespace kestrio
