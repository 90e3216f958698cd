/*
 * Exercises the printer pool panel and its dialog against a live settings session, with real
 * sockets and a private CUPS scheduler standing in for the printers. A test usually loads a pool
 * through the fixture's open(), runs one of the panel's or dialog's coroutines to its end, then
 * reads back the stored pool, the collected snack texts or the bytes that reached the printer. The
 * clock is fixed, so pages that print the time can be compared exactly. Table-driven tests load a
 * new panel for a case where a case changes stored state.
 */
#include "app/apps/admin/printers/printer_pool.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/private_cups_scheduler.h"
#include "app/services/printing/tspl_label_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"

namespace kestrio {
namespace {

// Holds the panel together with the collaborators it points into. PrinterPanelDeps carries raw
// pointers and lambdas that capture this fixture, so these members must outlive the panel.
class PrinterPool : public ::testing::Test {
 protected:
  PrintersSettingsSession& printers() { return f.context->documents().printers(); }
  // Fills both documents before the panel is built, so its first cards already show the given
  // pool. A second call replaces the panel, and pointers taken from the earlier one (cards, frame,
  // buttons) must not be used afterwards. With the default empty users document the dialog offers
  // a station text field; pass STATION users to get the choice box.
  PrintersPoolPanel& open(Json pool, Json users = Json::object()) {
    f.setData(f.context->documents().users(), std::move(users));
    f.setData(printers(), Json{{"pool", {{"printers", std::move(pool)}}}});
    PrinterPanelDeps deps;
    deps.printers = &printers();
    deps.users = &f.context->documents().users();
    deps.sync = f.sync.get();
    deps.context = f.context.get();
    deps.snack = [this](const QString& m) { messages << m; };
    // Read only while the panel is being built: setting keepFailures after open() changes nothing
    // for that panel. With keptSnack unset, failures arrive in `messages` like any other text.
    if (keepFailures) deps.keptSnack = [this](const QString& m) { kept << m; };
    // Month, day, hour, minute and second are single digits, so the expected "2025-03-07 09:05:02"
    // also pins the zero padding.
    deps.clock = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2)); };
    deps.transport = &transport;
    panel = std::make_unique<PrintersPoolPanel>(deps);
    panel->resize(800, 600);
    return *panel;
  }
  // A copy of the pool as it stands at the call. Call it again after a save or removal to see the
  // new state.
  Json pool() { return printers().curr({"data", "pool", "printers"}); }
  // Blocks until the coroutine ends while the event loop keeps running, which the socket work
  // inside it relies on.
  void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
  // The panel's task can end before the printer has recorded the bytes, hence the wait of up to 5
  // seconds. A timeout gives an empty array, so the caller's comparison fails instead of front()
  // reading an empty list. Only the first print is returned; a test that prints twice needs a
  // second printer.
  QByteArray waitForPrint(testing::LoopbackPrinter& printer) {
    QTest::qWaitFor([&] { return !printer.prints().empty(); }, 5000);
    return printer.prints().empty() ? QByteArray() : printer.prints().front();
  }
  // Lets the page settle after the save, because callers then look at the rebuilt cards and at
  // dialog(), a QPointer that turns null once the dialog object is destroyed.
  void submit(PrinterPoolDialog& dialog) {
    run(dialog._submit());
    settleAdminPage();
  }

  AdminPageFixture f;
  IoPrinterTransport transport;
  QStringList messages;
  QStringList kept;  // failures kept until dismissed
  bool keepFailures = false;
  // Declared last and therefore destroyed first, while the context, the transport and the message
  // lists it refers to still exist.
  std::unique_ptr<PrintersPoolPanel> panel;
};

// The name wins over the USB name or address in the title, and a placeholder stands in when both
// are absent. A network entry counts as configured only with an address and a numeric port: the
// string "9100" gives "(not configured)", as does a missing port. A type that is neither usb nor
// network takes "(IP)" as its title but "(device)" in the subtitle.
TEST(PrinterPoolDisplay, TitlesAndSubtitlesOfEveryKindOfEntry) {
  struct Case {
    const char* entry;
    const char* title;
    const char* subtitle;
  } cases[] = {
      {R"({"type":"usb","station":"s1"})", "(USB)", "USB • (USB) • s1"},
      {R"({"type":"usb","usb_name":"EPSON","station":"s1"})", "EPSON", "USB • EPSON • s1"},
      {R"({"type":"usb","name":"Bar","station":"s1"})", "Bar", "USB • Bar • s1"},
      {R"({"type":"network","station":"s2"})", "(IP)", "Network • (not configured) • s2"},
      {R"({"type":"network","ip":"10.0.0.5","port":9100,"station":"s2"})", "10.0.0.5", "Network • 10.0.0.5:9100 • s2"},
      {R"({"type":"network","ip":"10.0.0.5","port":"9100","station":"s2"})", "10.0.0.5",
       "Network • (not configured) • s2"},
      {R"({"type":"network","ip":"10.0.0.5"})", "10.0.0.5", "Network • (not configured) • -"},
      {R"({"type":"network","name":"Labels","ip":"10.0.0.9","port":9100,"station":"s1","protocol":"tspl"})", "Labels",
       "Network • 10.0.0.9:9100 • s1 [TSPL]"},
      {R"({"type":"serial","station":"s1"})", "(IP)", "(device) • s1"},
  };
  for (const Case& c : cases) {
    const Json entry = Json::parse(c.entry);
    EXPECT_EQ(printerPoolTitle(entry), QString::fromUtf8(c.title)) << c.entry;
    EXPECT_EQ(_subtitleFor(entry, l10n::AppLocalizations()), QString::fromUtf8(c.subtitle)) << c.entry;
  }
}

TEST_F(PrinterPool, EmptyPoolSaysSoAndEntriesBecomeCardsInOrder) {
  open(Json::array());
  EXPECT_EQ(panel->emptyText(), "No printers in pool");
  EXPECT_TRUE(panel->cards().isEmpty());
  // The first entry has no protocol and gets no HOME button; only the TSPL entry does.
  open(Json::parse(R"([{"id":"a","type":"usb","usb_name":"EPSON","station":"s1"},
      {"id":"b","type":"network","ip":"10.0.0.9","port":9100,"station":"s1","protocol":"tspl"}])"));
  ASSERT_EQ(panel->cards().size(), 2);
  EXPECT_EQ(panel->cards()[0]->findChild<QLabel*>("poolTitle")->text(), "EPSON");
  EXPECT_EQ(panel->cards()[0]->findChild<QToolButton*>("poolHome"), nullptr);
  EXPECT_NE(panel->cards()[1]->findChild<QToolButton*>("poolHome"), nullptr);
}

// Rows with a message leave exactly one thing wrong, so the message shows which check refused. The
// USB name " " is trimmed to nothing and counts as missing; 0 and 91000 fall outside the ports 1
// to 65535. In the "label fields" row unparsable text falls back to the default instead of
// blocking the save: width "" becomes 2.0, height "1.2.3" becomes 1.0 and density "x" becomes 8.
TEST_F(PrinterPool, DialogChecksAndTheEntryItSaves) {
  struct Case {
    const char* name;
    QString type, station, usb, ip, port, protocol;
    std::map<std::string, QString> labels;
    const char* message;  // the check that fails; none: saved
    const char* saved;    // keys expected in the stored entry
  } cases[] = {
      {"network needs a station", "network", "", "", "10.0.0.5", "9100", "escpos", {}, "Station is required", ""},
      {"usb name", "usb", "s1", " ", "", "", "escpos", {}, "USB name is required", ""},
      {"ip", "network", "s1", "", "", "9100", "escpos", {}, "IP is required", ""},
      {"emptied port", "network", "s1", "", "10.0.0.5", "", "escpos", {}, "Port (int) is required", ""},
      {"port past 16 bits", "network", "s1", "", "10.0.0.5", "91000", "escpos", {}, "Port (int) is required", ""},
      {"port zero", "network", "s1", "", "10.0.0.5", "0", "escpos", {}, "Port (int) is required", ""},
      {"network",
       "network",
       " s1 ",
       "",
       " 10.0.0.5 ",
       "9101",
       "escpos",
       {},
       nullptr,
       R"({"type":"network","protocol":"escpos","name":null,"station":"s1","ip":"10.0.0.5","port":9101})"},
      {"label fields",
       "usb",
       "s1",
       "ZEBRA",
       "",
       "",
       "tspl",
       {{"width", ""}, {"gap_n", "-0.5"}, {"shift", "-3"}, {"speed", "4"}, {"height", "1.2.3"}, {"density", "x"}},
       nullptr,
       R"({"type":"usb","protocol":"tspl","name":null,"station":"s1","usb_name":"ZEBRA","width":2.0,"height":1.0,
           "gap_m":0.08,"gap_n":-0.5,"offset":0.0,"shift":-3,"direction":1,"reference_x":0,"reference_y":0,
           "speed":4.0,"density":8,"backfeed":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    open(Json::array());
    PrinterPoolDialog* d = panel->_showEditDialog(nullptr, c.type);
    ASSERT_NE(d->stationField(), nullptr);
    d->stationField()->setText(c.station);
    d->usbField()->setText(c.usb);
    d->ipField()->setText(c.ip);
    d->portField()->setText(c.port);
    d->protocolBox()->setCurrentIndex(d->protocolBox()->findData(c.protocol));
    // setText bypasses the filtering applied to typed keys, so text such as "1.2.3" or "x" can
    // reach the parsing.
    for (const auto& [key, text] : c.labels) d->labelField(key)->setText(text);
    submit(*d);
    // A refused entry must leave the pool untouched and the dialog open, so the user can correct
    // the value.
    if (c.message) {
      EXPECT_EQ(messages, QStringList{c.message});
      EXPECT_TRUE(pool().empty());
      EXPECT_TRUE(d->isVisible());
      continue;
    }
    ASSERT_EQ(pool().size(), 1u);
    Json stored = pool()[0];
    // The id is made during the save and can't be predicted; its type is checked, then it is
    // removed so the rest can be compared whole.
    EXPECT_TRUE(stored["id"].is_string());
    stored.erase("id");
    EXPECT_EQ(stored, Json::parse(c.saved));
    // Json treats 4 and 4.0 as equal, so the comparison above would also accept a whole number.
    // This pins that "4" typed into a decimal field is stored as a float.
    if (stored.contains("speed")) {
      EXPECT_TRUE(stored["speed"].is_number_float());
    }
    EXPECT_EQ(panel->dialog(), nullptr);
  }
}

// Keys are judged one at a time: a refused key is dropped and the following ones still count.
// "-3.5" in the whole-number shift field loses only its point and leaves "-35", while density
// refuses the minus as well, so "-8." leaves "8".
TEST_F(PrinterPool, WhatTheFieldsAcceptWhileTyping) {
  open(Json::array());
  PrinterPoolDialog* d = panel->_showEditDialog(nullptr, "network");
  d->protocolBox()->setCurrentIndex(1);
  struct Case {
    QLineEdit* field;
    const char* typed;
    const char* kept;
  } cases[] = {
      {d->portField(), "91a0-", "910"},         {d->labelField("width"), "1.5-x", "1.5"},
      {d->labelField("gap_n"), "-0.5", "-0.5"}, {d->labelField("shift"), "-3.5", "-35"},
      {d->labelField("density"), "-8.", "8"},   {d->labelField("backfeed"), "12", "12"},
  };
  for (const Case& c : cases) {
    // A new entry opens with default texts, which would otherwise mix with the typed keys.
    c.field->clear();
    QTest::keyClicks(c.field, c.typed);
    EXPECT_EQ(c.field->text(), c.kept) << c.typed;
  }
}

// The dialog builds only the keys of the chosen type and protocol, and the save lays them over the
// stored entry. Switching from TSPL to ESC/POS therefore leaves width, gap_n and even the stale
// usb_name in place.
TEST_F(PrinterPool, EditingKeepsWhatTheDialogDoesNotWriteAndABlankNameIsNull) {
  open(Json::parse(R"([{"id":"a","type":"network","name":"Labels","ip":"10.0.0.9","port":9100,"station":"s1",
      "protocol":"tspl","width":3.0,"gap_n":-0.25,"usb_name":"OLD"}])"),
       Json::parse(R"({"s1":{"kind":"STATION"},"S0":{"kind":"STATION"}})"));
  const Json entry = pool()[0];
  PrinterPoolDialog* d = panel->_showEditDialog(&entry, QString());
  EXPECT_EQ(d->windowTitle(), "Edit Printer");
  EXPECT_EQ(d->saveButton()->text(), "Save");
  ASSERT_NE(d->stationBox(), nullptr);
  EXPECT_EQ(d->stationBox()->currentText(), "s1");
  EXPECT_EQ(d->labelField("width")->text(), "3.0");
  EXPECT_EQ(d->labelField("gap_n")->text(), "-0.25");
  // The entry has no height, so the field shows the default.
  EXPECT_EQ(d->labelField("height")->text(), "1.0");
  // Blanks are trimmed to nothing and stored as an explicit null. Leaving the key out would keep
  // the old "Labels", since keys that aren't written survive; with null the card's title falls
  // back to the address.
  d->nameField()->setText("  ");
  d->protocolBox()->setCurrentIndex(d->protocolBox()->findData("escpos"));
  EXPECT_FALSE(d->labelBlock()->isVisibleTo(d));
  submit(*d);
  ASSERT_EQ(pool().size(), 1u);
  const Json stored = pool()[0];
  EXPECT_EQ(stored["protocol"], "escpos");
  EXPECT_TRUE(stored["name"].is_null());
  EXPECT_EQ(stored["width"], 3.0);
  EXPECT_EQ(stored["gap_n"], -0.25);
  EXPECT_EQ(stored["usb_name"], "OLD");
  EXPECT_EQ(stored["id"], "a");
  EXPECT_EQ(panel->cards()[0]->findChild<QLabel*>("poolTitle")->text(), "10.0.0.9");

  // Back to TSPL: the old label values come back.
  const Json again = pool()[0];
  // Opened from a fresh copy, because `entry` was taken before the save and still says TSPL.
  d = panel->_showEditDialog(&again, QString());
  d->protocolBox()->setCurrentIndex(d->protocolBox()->findData("tspl"));
  EXPECT_EQ(d->labelField("width")->text(), "3.0");
}

// "gone" isn't among the users, so no item can be selected. Saving without touching the box must
// write the old station back, neither failing as missing nor switching to s1.
TEST_F(PrinterPool, AStationOutsideTheUsersDocumentOpensUnselectedAndIsKept) {
  open(Json::parse(R"([{"id":"a","type":"usb","usb_name":"EPSON","station":"gone"}])"),
       Json::parse(R"({"s1":{"kind":"STATION"}})"));
  const Json entry = pool()[0];
  PrinterPoolDialog* d = panel->_showEditDialog(&entry, QString());
  EXPECT_EQ(d->stationBox()->currentIndex(), -1);
  submit(*d);
  EXPECT_EQ(pool()[0]["station"], "gone");
}

TEST_F(PrinterPool, RefusalsStayInTheOpenDialogAndDeleteWithoutIdSaysSo) {
  open(Json::parse(R"([{"id":"a","type":"usb","usb_name":"EPSON","station":"s1"},
      {"type":"usb","usb_name":"NOID","station":"s1"}])"));
  // A copy that still carries id "a" after the entry has left the pool; this is what makes the
  // dialog's save stale.
  const Json first = pool()[0];
  PrinterPoolDialog* d = panel->_showEditDialog(&first, QString());
  // Removed meanwhile, for instance by a sync.
  (void)awaitTask(printers().remove_printer("a"));
  d->usbField()->setText("TM-T88");
  submit(*d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->refusal(), "Printer not found: a");
  EXPECT_EQ(d->usbField()->text(), "TM-T88");

  // With "a" removed, the entry without an id has moved to index 0.
  const Json noId = pool()[0];
  run(panel->_delete(noId));
  // The prefix is 15 characters long; the reason after it is left open.
  EXPECT_EQ(messages.back().left(15), "Delete failed: ");
  EXPECT_EQ(pool().size(), 1u);
}

TEST_F(PrinterPool, TheTestPageArrivesByteForByte) {
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  const QString port = QString::number(printer.port());
  open(Json::parse(QStringLiteral(R"([{"id":"a","type":"network","name":"Bar","ip":"127.0.0.1","port":%1,
      "station":"s1"}])")
                       .arg(port)
                       .toStdString()));
  run(panel->_testPrint(pool()[0]));
  const QByteArray rule(32, '=');
  // Lengths are given explicitly because some command sequences contain zero bytes, at which a
  // plain C string would end.
  const QByteArray expected =
      QByteArray("\x1B\x40\x1D\x21\x11\x1B\x45\x01", 8) + " TEST PRINT\n" + QByteArray("\x1D\x21\x00\x1B\x45\x00", 6) +
      "        " + rule + "\nPrinter: Bar\nStation: s1\nType: network\nIP: 127.0.0.1:" + port.toLatin1() +
      "\nTime: 2025-03-07 09:05:02\n" + "        " + rule + "\n" + QByteArray("\x1D\x21\x11\x1B\x45\x01", 6) +
      "     OK\n" + QByteArray("\x1D\x21\x00\x1B\x45\x00", 6) + "\n" + "\n\n\n\n\n" + QByteArray("\x1D\x56\x42\x00", 4);
  EXPECT_EQ(waitForPrint(printer), expected);
  EXPECT_EQ(messages, QStringList{"Test print sent to Bar"});
}

// Covers a refused connection for the page, the label and HOME, then a port stored as a string and
// a USB entry without a printer name. Each must give exactly one message, longer than its prefix,
// so that a reason follows.
TEST_F(PrinterPool, ATestThatDoesNotArriveSaysWhy) {
  const quint16 closed = testing::LoopbackPrinter::closedPort();
  struct Case {
    std::string entry;
    bool home;
    const char* prefix;
  } cases[] = {
      {R"({"id":"a","type":"network","ip":"127.0.0.1","port":)" + std::to_string(closed) + "}", false,
       "Test print failed: "},
      {R"({"id":"a","type":"network","ip":"127.0.0.1","port":)" + std::to_string(closed) + R"(,"protocol":"tspl"})",
       false, "Test print failed: "},
      {R"({"id":"a","type":"network","ip":"127.0.0.1","port":)" + std::to_string(closed) + R"(,"protocol":"tspl"})",
       true, "HOME failed: "},
      {R"({"id":"a","type":"network","ip":"127.0.0.1","port":"9100"})", false, "Test print failed: "},
      {R"({"id":"a","type":"usb","station":"s1"})", false, "Test print failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    messages.clear();
    open(Json::array({Json::parse(c.entry)}));
    run(c.home ? panel->_sendHome(pool()[0]) : panel->_testPrint(pool()[0]));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(c.prefix)) << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), static_cast<int>(strlen(c.prefix)));
  }
  // Where the page keeps failures on screen, a failed test print goes there.
  keepFailures = true;
  messages.clear();
  open(Json::array({Json::parse(cases[0].entry)}));
  run(panel->_testPrint(pool()[0]));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].startsWith("Test print failed: ")) << kept[0].toStdString();
}

TEST_F(PrinterPool, TheTestLabelAndHomeCarryTheEntrysValues) {
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  // Values such as width 3.0, density 12 and direction 0 differ from the dialog's defaults of 2.0,
  // 8 and 1, so one lost on the way to the printer changes the commands.
  open(Json::parse(QStringLiteral(R"([{"id":"a","type":"network","name":"Labels","ip":"127.0.0.1","port":%1,
      "station":"s1","protocol":"tspl","width":3.0,"height":2.0,"gap_m":0.12,"gap_n":-0.5,"speed":6.0,
      "density":12,"direction":0,"shift":-3,"reference_x":5,"reference_y":7,"offset":0.1,"backfeed":0}])")
                       .arg(printer.port())
                       .toStdString()));
  run(panel->_testPrint(pool()[0]));
  // The label printer made with every value of the entry writes exactly this.
  TsplSettings all;
  all.width = 3.0;
  all.height = 2.0;
  all.gapM = 0.12;
  all.gapN = -0.5;
  all.speed = 6.0;
  all.density = 12;
  all.direction = 0;
  all.shift = -3;
  all.referenceX = 5;
  all.referenceY = 7;
  all.offset = 0.1;
  const QString expected = TsplLabelPrinter(all).labelCommands(0, "TEST PRINT", 1, "Labels", 1, {});
  EXPECT_EQ(waitForPrint(printer), TsplLabelPrinter::_wireBytes(expected));
  // The expected text comes from the label printer itself, so matching it proves only that the
  // panel handed over the right settings. These literal lines tie it to actual commands.
  for (const char* line : {"SPEED 6", "DENSITY 12", "SHIFT -3", "REFERENCE 5,7", "Labels (1/1) #0", "TEST PRINT"}) {
    EXPECT_TRUE(expected.contains(QLatin1String(line))) << line;
  }
  EXPECT_EQ(messages, QStringList{"Test print sent to Labels"});

  // HOME: the entry's size and gap, the label printer's own defaults for the rest.
  testing::LoopbackPrinter homePrinter;
  // Only this copy gets the new port; the stored entry still points at the first printer. HOME
  // must therefore use the entry it is given.
  Json entry = pool()[0];
  entry["port"] = homePrinter.port();
  run(panel->_sendHome(entry));
  TsplSettings sized;
  sized.width = 3.0;
  sized.height = 2.0;
  sized.gapM = 0.12;
  sized.gapN = -0.5;
  const QByteArray setup = TsplLabelPrinter::_wireBytes(TsplLabelPrinter(sized)._writeSetup());
  const QByteArray home = waitForPrint(homePrinter);
  EXPECT_TRUE(home.startsWith(setup)) << home.toStdString();
  EXPECT_TRUE(home.mid(setup.size()).trimmed() == "HOME") << home.toStdString();
  // The entry says speed 6, density 12 and shift -3, so these lines show that HOME leaves those
  // values out.
  EXPECT_TRUE(setup.contains("SPEED 4") && setup.contains("DENSITY 8") && setup.contains("SHIFT 0"));
  EXPECT_EQ(messages.back(), "HOME sent");
}

TEST_F(PrinterPool, AUsbEntrysPageGoesToThatQueueOnThisStation) {
  testing::PrivateCupsScheduler cups;
  if (!cups.problem().isEmpty()) GTEST_SKIP() << "No private CUPS scheduler: " << cups.problem().toStdString();
  // Sends this process's CUPS calls to the private scheduler, and must come before the print.
  cupsSetServer(cups.socketPath().toUtf8().constData());
  // Another station's USB printer: the test still prints here, not through the remote queue.
  open(Json::parse(R"([{"id":"a","type":"usb","usb_name":"kestrio-raw","station":"other"}])"));
  run(panel->_testPrint(pool()[0]));
  QElapsedTimer waited;
  waited.start();
  while (!cups.printed().contains("OK") && waited.elapsed() < 20000) QTest::qWait(50);
  // Restores the default server, so later CUPS calls don't go to a scheduler that ends with this
  // test.
  cupsSetServer(nullptr);
  const QByteArray printed = cups.printed();
  EXPECT_TRUE(printed.contains("Printer: kestrio-raw\nStation: other\nType: usb\nTime: 2025-03-07 09:05:02\n"));
  EXPECT_FALSE(printed.contains("IP: "));
  EXPECT_EQ(messages, QStringList{"Test print sent to kestrio-raw"});
}

TEST_F(PrinterPool, InsideAScrollingParentThePanelIsAColumnWithTheInlineUpload) {
  open(Json::array());
  QWidget window;
  window.resize(800, 600);
  auto* scroll = new QScrollArea(&window);
  scroll->resize(800, 600);
  scroll->setWidgetResizable(true);
  // The scroll area takes ownership of its widget, so the fixture has to let go of the panel;
  // otherwise it would be deleted twice.
  scroll->setWidget(panel.release());
  window.show();
  QCoreApplication::processEvents();
  auto* shown = qobject_cast<PrintersPoolPanel*>(scroll->widget());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->frame()->columnLayout());
  ASSERT_NE(shown->frame()->uploadControl(), nullptr);
  EXPECT_EQ(shown->frame()->uploadControl()->objectName(), "upload_pool_inline");
  EXPECT_TRUE(shown->frame()->uploadControl()->isVisible());

  // Standing alone it layers the floating button over the scrolling list.
  open(Json::array());
  panel->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel->frame()->columnLayout());
  EXPECT_EQ(panel->frame()->uploadControl()->objectName(), "upload_pool");
  EXPECT_TRUE(panel->frame()->uploadControl()->isVisible());
}

TEST_F(PrinterPool, UploadReportsTheSyncResult) {
  open(Json::array());
  run(panel->frame()->_uploadToServer());
  EXPECT_EQ(messages, QStringList{"Printer settings uploaded to server"});
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["id"], "printers");
  // The push carries the whole data of the printers document, not just the pool.
  EXPECT_EQ(f.remote->pushed.back()["data"], printers().curr({"data"}));
}

// The exception must not escape the upload: its text goes into the message, and the uploading flag
// is cleared even on this path.
TEST_F(PrinterPool, AThrowingPushSaysSoAndEndsTheUpload) {
  open(Json::array());
  f.remote->beforePush = [] { throw std::runtime_error("network down"); };
  run(panel->frame()->_uploadToServer());
  EXPECT_EQ(messages, QStringList{"Upload error: network down"});
  EXPECT_FALSE(panel->frame()->uploading());
}

}  // namespace
}  // namespace kestrio
