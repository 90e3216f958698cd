/*
 * Follows a print job from raw ESC/POS bytes to its readable rendering, its picture on paper and
 * the files kept for it, and checks that a loopback printer hands each connection on as one job.
 * Jobs are built from the application's command bytes, with literal bytes for alignment, raster
 * data and broken input. The picture tests compare painted jobs with each other or examine pixels,
 * so they carry no line height or margin of their own.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_commands.h"
#include "app/services/printing/test/printer_test_support.h"
#include "tools/demo_printer/escpos_rendering.h"
#include "tools/demo_printer/job_archive.h"
#include "tools/demo_printer/job_paper.h"

namespace kestrio::demo_printer {
namespace {

QByteArray cmd(EscPos id) {
  // The length is passed on because a command may contain zero bytes, at which a plain C string
  // would end.
  const std::string_view bytes = escPosBytes(id);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
QByteArray gb18030(const QString& text) { return QStringEncoder("GB18030").encode(text); }

// A GS v 0 block, 2 bytes a row and 3 rows: the first dot of row 0 and the last of row 2.
QByteArray rasterBlock() {
  QByteArray block = cmd(EscPos::rasterImage);
  // Width in bytes and height in rows, low byte first: 02 00 is 2 bytes or 16 dots, 03 00 is 3
  // rows. The explicit lengths keep the zero bytes.
  block += QByteArray("\x02\x00\x03\x00", 4);
  // Rows follow one another and the high bit is the leftmost dot, so 0x80 in the first byte is x 0
  // of row 0 and 0x01 in the sixth is x 15 of row 2.
  block += QByteArray("\x80\x00\x00\x00\x00\x01", 6);
  return block;
}

struct Case {
  const char* name;
  QByteArray job;
  QString text;
  // The defaults make a row that names no kick or cut assert that there was none.
  bool drawerKick = false;
  int cuts = 0;
};

TEST(EscPosRendering, CommandsReadAsTagsAndTextAsPrinted) {
  // The last two rows end inside a command: ESC E lacks its parameter, and the raster block keeps
  // 2 of its 6 data bytes. The text before the break must survive, with a tag standing for the
  // rest.
  const Case cases[] = {
      {"init and text", cmd(EscPos::initialize) + "Table 1\n", "[init]Table 1\n"},
      {"bold", cmd(EscPos::boldOn) + "Total" + cmd(EscPos::boldOff), "[bold on]Total[bold off]"},
      {"sizes", cmd(EscPos::sizeDouble) + "#12" + cmd(EscPos::sizeNormal), "[size 2x2]#12[size 1x1]"},
      {"cut", "end\n" + cmd(EscPos::cutPartial), "end\n[cut]\n", false, 1},
      {"drawer kick", cmd(EscPos::drawerKick), "[drawer kick]", true},
      {"second language", gb18030(QStringLiteral("牛肉面 x1\n")), QStringLiteral("牛肉面 x1\n")},
      {"alignment", QByteArray("\x1B\x61\x01", 3) + "Demo Store", "[align center]Demo Store"},
      {"unknown command", QByteArray("\x1Bz", 2) + "a", "[ESC z]a"},
      {"stray control byte", QByteArray("a\x07", 2), "a[0x07]"},
      {"command cut short", QByteArray("ok\x1B\x45", 4), "ok[truncated command]"},
      {"image cut short", "x" + rasterBlock().left(10), "x[truncated image]"},
  };
  for (const Case& c : cases) {
    const EscPosRendering r = renderEscPos(c.job);
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.drawerKick, c.drawerKick) << c.name;
    EXPECT_EQ(r.cuts, c.cuts) << c.name;
  }
}

TEST(EscPosRendering, RasterBlocksBecomeImagesDotForDot) {
  const EscPosRendering r = renderEscPos("top\n" + rasterBlock() + "after\n" + rasterBlock());
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.text, "top\n[image 1: 16x3]\nafter\n[image 2: 16x3]\n");
  const QImage& image = r.images[0];
  ASSERT_EQ(image.size(), QSize(16, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) {
      // The 46 unset dots are compared as well as the two set ones, so a reversed bit order, a
      // shifted row or an inverted image fails.
      const bool black = (x == 0 && y == 0) || (x == 15 && y == 2);
      EXPECT_EQ(qGray(image.pixel(x, y)) == 0, black) << x << "," << y;
    }
}

TEST(EscPosRendering, PiecesCarryTheStyleTheTextPrintsIn) {
  const EscPosRendering r =
      renderEscPos(cmd(EscPos::initialize) + QByteArray("\x1B\x61\x01", 3) + cmd(EscPos::sizeDouble) +
                   cmd(EscPos::boldOn) + "Total" + cmd(EscPos::boldOff) + cmd(EscPos::sizeNormal) + "\n" +
                   rasterBlock() + cmd(EscPos::drawerKick) + cmd(EscPos::cutPartial));
  using Kind = PrintedPiece::Kind;
  // Initialising and style commands make no piece of their own; they set the style of what
  // follows. The line break comes after bold and double size are switched off, so it is a second
  // text piece rather than the end of "Total".
  ASSERT_EQ(r.pieces.size(), 5u);
  EXPECT_EQ(r.pieces[0].kind, Kind::text);
  EXPECT_EQ(r.pieces[0].text, "Total");
  EXPECT_TRUE(r.pieces[0].bold);
  EXPECT_EQ(r.pieces[0].width, 2);
  EXPECT_EQ(r.pieces[0].height, 2);
  EXPECT_EQ(r.pieces[0].align, Qt::AlignHCenter);
  EXPECT_EQ(r.pieces[1].text, "\n");
  EXPECT_FALSE(r.pieces[1].bold);
  EXPECT_EQ(r.pieces[1].width, 1);
  EXPECT_EQ(r.pieces[2].kind, Kind::image);
  EXPECT_EQ(r.pieces[2].image, 0);
  EXPECT_EQ(r.pieces[3].kind, Kind::drawerKick);
  EXPECT_EQ(r.pieces[4].kind, Kind::cut);
}

TEST(JobPaper, ColumnsAsThePrinterCountsThem) {
  const struct {
    const char* text;
    // A character that GB18030 writes in two bytes counts 2: "芝士 1.00" is 2 + 2 for the first two,
    // 1 for the space and 4 for the figure, 9 in all.
    int columns;
  } cases[] = {{"", 0}, {"Iced Tea", 8}, {"牛肉面", 6}, {"□ 15%", 6}, {"芝士 1.00", 9}};
  for (const auto& c : cases) EXPECT_EQ(printColumns(QString::fromUtf8(c.text)), c.columns) << c.text;
}

// The pixels of the picture that are pure black (text is drawn smoothed, images are not).
QRect blackBox(const QImage& image, int* count) {
  // A null rectangle united with a pixel is that pixel, so the box starts at the first black one.
  // With none black it stays null and the count is 0.
  QRect box;
  *count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(0, 0, 0)) {
        ++*count;
        box |= QRect(x, y, 1, 1);
      }
  return box;
}

TEST(JobPaper, ImagesPrintDotForDotWhereTheyAreAligned) {
  QByteArray block = cmd(EscPos::rasterImage) + QByteArray("\x02\x00\x03\x00", 4) + QByteArray(6, '\xFF');
  // An empty job still gives a paper of full width, so what exceeds the 48 columns is the two
  // margins: (608 - 576) / 2 = 16.
  const int margin = (paintJob(renderEscPos(QByteArray())).width() - 48 * kCellWidth) / 2;
  const struct {
    const char* name;
    QByteArray align;
    // The x expected for the image's first dot: 16 at the left, 16 + (576 - 16) / 2 = 296 centred
    // and 16 + 576 - 16 = 576 at the right.
    int left;
  } cases[] = {{"left", {}, margin},
               {"centred", QByteArray("\x1B\x61\x01", 3), margin + (48 * kCellWidth - 16) / 2},
               {"right", QByteArray("\x1B\x61\x02", 3), margin + 48 * kCellWidth - 16}};
  for (const auto& c : cases) {
    int dots = 0;
    const QRect box = blackBox(paintJob(renderEscPos(c.align + block)), &dots);
    EXPECT_EQ(dots, 16 * 3) << c.name;
    EXPECT_EQ(box.size(), QSize(16, 3)) << c.name;
    EXPECT_EQ(box.left(), c.left) << c.name;
  }
}

TEST(JobPaper, SizesAndWrappingTakeTheirRows) {
  auto height = [](const QByteArray& job) { return paintJob(renderEscPos(job)).height(); };
  // The heights below are measured against these two, so the margins cancel out: one line is 32 +
  // 24 = 56 pixels, two are 80, and a row is 24.
  const int one = height("A\n");
  const int row = height("A\nB\n") - one;
  ASSERT_GT(row, 0);
  EXPECT_EQ(height(cmd(EscPos::sizeDouble) + "A\n"), one + row) << "double height takes two rows";
  EXPECT_EQ(height(QByteArray(48, 'x') + "\n"), one) << "a full line fits";
  EXPECT_EQ(height(QByteArray(49, 'x') + "\n"), one + row) << "one more column wraps";
  // 25 characters of double width need 50 columns, so the 25th wraps; two rows of double height
  // are four normal ones, three more than the single line.
  EXPECT_EQ(height(cmd(EscPos::sizeDouble) + QByteArray(25, 'x') + "\n"), one + 3 * row)
      << "double width wraps at half the columns";
  EXPECT_EQ(paintJob(renderEscPos("A\n"), 48).width() - paintJob(renderEscPos("A\n"), 32).width(),
            16 * kCellWidth);
}

TEST(JobPaper, BoldTextCarriesMoreInk) {
  auto ink = [](const QByteArray& job) {
    const QImage image = paintJob(renderEscPos(job));
    // The grey frame around the paper is lighter than the limit used here, so an empty paper
    // counts 0 and the dark pixels come from the text.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
  };
  const int normal = ink("WWWW\n");
  EXPECT_GT(normal, 0) << "the text is drawn";
  EXPECT_GT(ink(cmd(EscPos::boldOn) + "WWWW\n"), normal);
}

TEST(JobArchive, KeepsBytesRenderingAndImagesUnderDistinctNames) {
  QTemporaryDir root;
  const QString dir = root.filePath("printed");
  const QByteArray job = cmd(EscPos::initialize) + "Receipt\n" + rasterBlock() + cmd(EscPos::drawerKick);
  // A fixed time makes the file names predictable, and using it twice makes both jobs want the
  // same name.
  const QDateTime when(QDate(2026, 12, 17), QTime(8, 15, 0, 123));
  QString error;
  const auto first = archiveJob(dir, "receipt", job, when, &error);
  ASSERT_TRUE(first) << error.toStdString();
  const auto second = archiveJob(dir, "receipt", job, when, &error);
  ASSERT_TRUE(second) << error.toStdString();
  EXPECT_EQ(first->bin, "20261217-081500-123-receipt.bin");
  EXPECT_NE(second->bin, first->bin);
  EXPECT_NE(second->images, first->images);

  QFile bin(dir + "/" + first->bin);
  ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
  EXPECT_EQ(bin.readAll(), job);
  QFile text(dir + "/" + first->text);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(text.readAll()),
            "[init]Receipt\n[image " + first->images.value(0) + ": 16x3]\n[drawer kick]");
  ASSERT_EQ(first->images.size(), 1);
  EXPECT_EQ(QImage(dir + "/" + first->images[0]).size(), QSize(16, 3));
  EXPECT_EQ(first->paper, "20261217-081500-123-receipt.png");
  EXPECT_EQ(QImage(dir + "/" + first->paper).size(), paintJob(renderEscPos(job)).size()) << "the paper beside the text";
  EXPECT_EQ(jobLine(dir, "receipt", *first),
            "receipt printed: printed/20261217-081500-123-receipt.bin (readable: printed/20261217-081500-123-receipt.txt "
            "and printed/20261217-081500-123-receipt.png, 1 image(s), drawer kick)");
}

TEST(JobArchive, AFolderThatCannotBeMadeIsReported) {
  QTemporaryDir root;
  // A plain file standing where the folder should be makes creating the folder fail.
  QFile blocker(root.filePath("printed"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(archiveJob(root.filePath("printed"), "kitchen", "x", QDateTime::currentDateTime(), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(DemoPrinter, EachConnectionIsHandedOnAsOneJob) {
  testing::LoopbackPrinter printer(testing::LoopbackPrinter::closedPort());
  ASSERT_TRUE(printer.listening()) << printer.errorString().toStdString();
  std::vector<QByteArray> jobs;
  printer.onPrint = [&jobs](const QByteArray& job) { jobs.push_back(job); };
  for (const QByteArray& job : {QByteArray("first\n"), cmd(EscPos::initialize) + "second\n" + cmd(EscPos::cutPartial)}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, printer.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Written in two parts, such as "fir" and "st\n", a job must still arrive as one.
    socket.write(job.left(3));
    socket.flush();
    socket.write(job.mid(3));
    socket.disconnectFromHost();
    // The socket may already be closed by now, and an unconnected one cannot be waited on.
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(5000);
  }
  ASSERT_TRUE(testing::waitFor([&] { return jobs.size() == 2; }));
  EXPECT_EQ(jobs[0], "first\n");
  EXPECT_EQ(renderEscPos(jobs[1]).text, "[init]second\n[cut]\n");
  EXPECT_TRUE(printer.prints().empty()) << "jobs handed on are not kept";
}

}  // namespace
}  // namespace kestrio::demo_printer
