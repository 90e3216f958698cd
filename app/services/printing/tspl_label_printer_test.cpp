#include "app/services/printing/tspl_label_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/test/printer_test_support.h"

namespace kestrio {
namespace {

using testing::chars;
using testing::raw;
using testing::waitFor;

using testing::LoopbackPrinter;

// The address and port are set after the pool entry is read, so nothing in the entry can lead the
// job away from the loopback device.
TsplSettings loopback(const LoopbackPrinter& printer, Json entry = Json::object()) {
  TsplSettings s = TsplSettings::fromPoolEntry(entry);
  s.ip = QStringLiteral("127.0.0.1");
  s.port = printer.port();
  return s;
}

// The TEXT lines of one label, as sent.
QStringList textLines(const QByteArray& label) {
  QStringList out;
  // Latin-1 maps each byte to exactly one character, so a stray byte would stay visible in the
  // compared text instead of being merged or dropped.
  for (const QString& line : QString::fromLatin1(label).split('\n'))
    if (line.startsWith(QLatin1String("TEXT "))) out << line;
  return out;
}

TEST(TsplLabelPrinter, SetupBlockWithPoolDefaults) {
  TsplLabelPrinter printer(TsplSettings::fromPoolEntry(Json::object()));
  EXPECT_EQ(printer._writeSetup(),
            "SIZE 2.0,1.0\nGAP 0.08,0.0\nSPEED 4.0\nDENSITY 8\nDIRECTION 1\nSHIFT 0\nREFERENCE 0,0\nOFFSET 0.0\n"
            "SET TEAR OFF\nSET PEEL OFF\nSET CUTTER OFF\nSET PARTIAL_CUTTER OFF\n");
  // Pool entries may hold numbers or numeric text. Inches and speed keep a decimal, so 3 is sent
  // as 3.0, while the reference point is in whole dots, so 5.7 becomes 5. The missing gap_n keeps
  // its default of 0.0.
  TsplLabelPrinter custom(TsplSettings::fromPoolEntry(
      {{"width", 1.5}, {"height", "1.25"}, {"gap_m", 0.1}, {"speed", 3}, {"density", "12"}, {"reference_x", 5.7}}));
  const QString setup = custom._writeSetup();
  EXPECT_TRUE(setup.startsWith("SIZE 1.5,1.25\nGAP 0.1,0.0\nSPEED 3.0\nDENSITY 12\n")) << setup.toStdString();
  EXPECT_TRUE(setup.contains("REFERENCE 5,0\n"));
}

TEST(TsplLabelPrinter, LabelContentOnATwoInchLabel) {
  TsplSettings s = TsplSettings::fromPoolEntry(Json::object());
  s.backfeed = 24;
  TsplLabelPrinter printer(s);
  const QString label = printer.labelCommands(57, QString(30, 'N'), 3, "T4", 5, {"Ice", "No salt"});
  const QString content = label.mid(printer._writeSetup().size());
  // The header's x fits centring on 406 dots (2 inches at 203 dpi): 12 characters at 12 dots take
  // 144, and (406 - 144) / 2 = 131. The 30-letter name is cut to 23 so that it stays on one line.
  EXPECT_EQ(content, "BACKFEED 24\nCLS\n"
                     "TEXT 131,8,\"3\",0,1,1,\"T4 (3/5) #57\"\n"
                     "BAR 8,36,390,2\n"
                     "TEXT 8,44,\"3\",0,1,1,\"" + QString(23, 'N') + "\"\n"
                     "TEXT 8,72,\"2\",0,1,1,\"Ice, No salt\"\n"
                     "PRINT 1\nEOP\n");
  TsplLabelPrinter plain(TsplSettings::fromPoolEntry(Json::object()));
  // This header is 49 characters long, wider than the label, so it starts at 0 instead of a
  // negative position and keeps its full text. A backfeed of 0 sends no BACKFEED, and an empty
  // modifier list leaves two TEXT lines.
  const QString noMods = plain.labelCommands(1, "Tea", 1, QString(40, 'H'), 1, {});
  EXPECT_FALSE(noMods.contains("BACKFEED"));
  EXPECT_TRUE(noMods.contains("TEXT 0,8,\"3\",0,1,1,\"" + QString(40, 'H') + " (1/1) #1\"\n"));
  EXPECT_EQ(textLines(noMods.toLatin1()).size(), 2);
}

TEST(TsplLabelPrinter, OrderLabelsOnePerUnitOverTheWholeOrder) {
  LoopbackPrinter device;
  TsplLabelPrinter printer(loopback(device));
  // Only the ITEM lines give labels: "2" Lemonade gives two and 1.7 Bun is cut to one, three in
  // all; the counts of the NOTE and the SEPARATOR add nothing. Among the subs, the discount is
  // left out, a count above one leads the name ("3 Ice"), and Mint's 1.9, read from inside its
  // node, counts as one.
  const Json order = {
      {"daily_seq", "57"},
      {"table_name", " T4 "},
      {"data",
       {{"details", Json::array({
                        Json{{"kind", "ITEM"}, {"name", "Lemonade"}, {"count", "2"},
                             {"subs", Json::array({Json{{"name", "Ice"}, {"count", 3}},
                                                   Json{{"kind", "DISC"}, {"name", "10% off"}},
                                                   Json{{"node", {{"name", "Mint"}, {"count", "1.9"}}}}})}},
                        Json{{"kind", "NOTE"}, {"name", "no rush"}, {"count", 1}},
                        Json{{"kind", "ITEM"}, {"name", "Bun"}, {"lan", "包"}, {"count", 1.7}},
                        Json{{"kind", "SEPARATOR"}, {"count", 4}},
                    })}}}};
  TicketsSent result = awaitTask(printer.printOrderLabels(Json{{"store", {{"name", "Kiko"}}}}, order));
  ASSERT_TRUE(result.ok()) << result.last.message();
  EXPECT_EQ(result.sent, 3);
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 3; }));
  // Numbering runs through the whole order and does not restart per item, so the single Bun is
  // 3/3. The spaces around the table name are trimmed.
  const QString headers[] = {"T4 (1/3) #57", "T4 (2/3) #57", "T4 (3/3) #57"};
  for (int i = 0; i < 3; ++i) {
    const QStringList texts = textLines(device.prints()[i]);
    ASSERT_GE(texts.size(), 2) << i;
    EXPECT_TRUE(texts[0].endsWith("\"" + headers[i] + "\"")) << texts[0].toStdString();
    EXPECT_TRUE(device.prints()[i].startsWith("SIZE 2.0,1.0\n")) << i;
  }
  EXPECT_TRUE(textLines(device.prints()[0]).at(2).endsWith("\"3 Ice, Mint\""));
  EXPECT_TRUE(textLines(device.prints()[1]).at(2).endsWith("\"3 Ice, Mint\""));
  EXPECT_TRUE(textLines(device.prints()[2]).at(1).endsWith("\"Bun\""));
  EXPECT_EQ(textLines(device.prints()[2]).size(), 2);

  LoopbackPrinter second;
  TsplLabelPrinter lan2(loopback(second));
  Json untitled = order;
  // Without a table name the store's name heads the label. The flag lan2_only swaps the item name
  // for its "lan" text.
  untitled.erase("table_name");
  ASSERT_TRUE(awaitTask(lan2.printOrderLabels(Json{{"lan2_only", true}, {"store", {{"name", "Kiko"}}}}, untitled)).ok());
  ASSERT_TRUE(waitFor([&] { return second.prints().size() == 3; }));
  EXPECT_TRUE(textLines(second.prints()[2]).at(0).endsWith("\"Kiko (3/3) #57\""));
  // The second-language name is CJK, which cannot travel as TSPL bytes.
  EXPECT_TRUE(textLines(second.prints()[2]).at(1).endsWith("\"?\""));

  // Not numbered by the backend yet: the station's own number heads the labels.
  LoopbackPrinter third;
  TsplLabelPrinter local(loopback(third));
  Json unnumbered = order;
  // A daily_seq of -1 counts as no number. The local number is text and is printed unchanged after
  // the "#".
  unnumbered["daily_seq"] = -1;
  unnumbered["local_seq"] = "L3-K1";
  ASSERT_TRUE(awaitTask(local.printOrderLabels(Json::object(), unnumbered)).ok());
  ASSERT_TRUE(waitFor([&] { return third.prints().size() == 3; }));
  EXPECT_TRUE(textLines(third.prints()[0]).at(0).endsWith("\"T4 (1/3) #L3-K1\"")) << textLines(third.prints()[0]).at(0).toStdString();
}

TEST(TsplLabelPrinter, EveryByteOfAnItemNameIsSafeInsideTheQuotes) {
  LoopbackPrinter device;
  TsplLabelPrinter printer(loopback(device));
  // U+4E0A's low byte is a line feed and U+4E22's a double quote.
  ASSERT_TRUE(awaitTask(printer.printLabel(7, QStringLiteral("Say \"hi\" a\\b 上丢é"), 1, "Bar", 1, {"x\"y"})).ok());
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  const QByteArray sent = device.prints().front();
  const QStringList texts = textLines(sent);
  ASSERT_EQ(texts.size(), 3);
  // Double quotes turn into single ones and the backslash into a slash, so nothing in a name can
  // end the quoted string early. Each character past ASCII becomes one "?", the é included,
  // although Latin-1 could hold it.
  EXPECT_EQ(texts[1], "TEXT 8,44,\"3\",0,1,1,\"Say 'hi' a/b ???\"");
  EXPECT_EQ(texts[2], "TEXT 8,72,\"2\",0,1,1,\"x'y\"");
  for (const char byte : sent) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
  // The setup block has 12 lines. The content adds 7: CLS, the header, the bar, the name, the
  // modifiers, PRINT and EOP. One more line feed would mean that a name had broken out of its
  // line.
  EXPECT_EQ(sent.count('\n'), 12 + 7);

  // With neither an address nor a printer name the job ends with a result the caller can show, not
  // with an exception.
  TsplLabelPrinter nowhere(TsplSettings{});
  PrintResult none = awaitTask(nowhere.sendHome());
  EXPECT_EQ(none.outcome(), PrintOutcome::noPrinter);
  EXPECT_EQ(none.message(), "No printer configured (IP or name).");
}

TEST(TsplLabelPrinter, HomeIsTheSetupBlockAndHome) {
  LoopbackPrinter device;
  TsplLabelPrinter printer(loopback(device));
  ASSERT_TRUE(awaitTask(printer.sendHome()).ok());
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  // The whole print is compared, so a CLS or PRINT slipping into the homing job would fail here.
  EXPECT_EQ(device.prints().front(), (printer._writeSetup() + "HOME\n").toLatin1());
}

}  // namespace
}  // namespace kestrio
