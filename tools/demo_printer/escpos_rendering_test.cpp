#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_commands.h"
#include "app/services/printing/test/printer_test_support.h"
#include "tools/demo_printer/escpos_rendering.h"
#include "tools/demo_printer/job_archive.h"

namespace kestrio::demo_printer {
namespace {

QByteArray cmd(EscPos id) {
  const std::string_view bytes = escPosBytes(id);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
QByteArray gb18030(const QString& text) { return QStringEncoder("GB18030").encode(text); }

// A GS v 0 block, 2 bytes a row and 3 rows: the first dot of row 0 and the last of row 2.
QByteArray rasterBlock() {
  QByteArray block = cmd(EscPos::rasterImage);
  block += QByteArray("\x02\x00\x03\x00", 4);
  block += QByteArray("\x80\x00\x00\x00\x00\x01", 6);
  return block;
}

struct Case {
  const char* name;
  QByteArray job;
  QString text;
  bool drawerKick = false;
  int cuts = 0;
};

TEST(EscPosRendering, CommandsReadAsTagsAndTextAsPrinted) {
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
      const bool black = (x == 0 && y == 0) || (x == 15 && y == 2);
      EXPECT_EQ(qGray(image.pixel(x, y)) == 0, black) << x << "," << y;
    }
}

TEST(JobArchive, KeepsBytesRenderingAndImagesUnderDistinctNames) {
  QTemporaryDir root;
  const QString dir = root.filePath("printed");
  const QByteArray job = cmd(EscPos::initialize) + "Receipt\n" + rasterBlock() + cmd(EscPos::drawerKick);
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
  EXPECT_EQ(jobLine(dir, "receipt", *first),
            "receipt printed: printed/20261217-081500-123-receipt.bin (readable: printed/20261217-081500-123-receipt.txt, "
            "1 image(s), drawer kick)");
}

TEST(JobArchive, AFolderThatCannotBeMadeIsReported) {
  QTemporaryDir root;
  QFile blocker(root.filePath("printed"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(archiveJob(root.filePath("printed"), "kitchen", "x", QDateTime::currentDateTime(), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(DemoPrinter, EachConnectionIsHandedOnAsOneJob) {
  int argc = 1;
  char name[] = "demo_printer_test";
  char* argv[] = {name};
  QCoreApplication app(argc, argv);
  testing::LoopbackPrinter printer(testing::LoopbackPrinter::closedPort());
  ASSERT_TRUE(printer.listening()) << printer.errorString().toStdString();
  std::vector<QByteArray> jobs;
  printer.onPrint = [&jobs](const QByteArray& job) { jobs.push_back(job); };
  for (const QByteArray& job : {QByteArray("first\n"), cmd(EscPos::initialize) + "second\n" + cmd(EscPos::cutPartial)}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, printer.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(job.left(3));
    socket.flush();
    socket.write(job.mid(3));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(5000);
  }
  ASSERT_TRUE(testing::waitFor([&] { return jobs.size() == 2; }));
  EXPECT_EQ(jobs[0], "first\n");
  EXPECT_EQ(renderEscPos(jobs[1]).text, "[init]second\n[cut]\n");
  EXPECT_TRUE(printer.prints().empty()) << "jobs handed on are not kept";
}

}  // namespace
}  // namespace kestrio::demo_printer
