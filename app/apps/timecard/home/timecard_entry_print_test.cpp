// The clock entry's print-out: which printer it goes to, and the bytes the loopback
// printer receives.
#include "app/apps/timecard/home/timecard_entry_print.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/apps/timecard/test/timecard_station.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/settings_documents.h"

namespace kestrio::timecard {
namespace {

// SetUp() stores this as the store's data and header() builds the expected heading from it, so the
// two sides agree whatever the heading looks like.
const Json kPrintStore{{"name", "Demo Store"}, {"phone", "555-0100"}, {"addr1", "1 Main St"},
                       {"city", "Austin"},     {"state", "TX"},       {"zip", "78701"}};

Json printRows(Json printer) { return Json::array({Json{{"name", "station1"}, {"printer", std::move(printer)}}}); }

TEST(TimecardEntryPrint, ThePrinterIsTheStationsFirstReceiptRow) {
  struct Case {
    const char* name;
    Json rows;
    Json printers;
    std::optional<QString> ip;
    // Compared only where an address is expected; in the cases without one the number has no
    // effect.
    int port;
  } cases[] = {
      {"nothing configured", Json::array(), Json::object(), std::nullopt, 9100},
      {"the store's receipt_ip", Json::array(), Json{{"receipt_ip", "10.0.0.5"}}, "10.0.0.5", 9100},
      {"an empty receipt_ip", Json::array(), Json{{"receipt_ip", ""}}, std::nullopt, 9100},
      {"the first of two rows",
       Json::array({Json{{"printer", {{"ip", "10.0.0.7"}, {"port", 9101}}}}, Json{{"printer", {{"ip", "10.0.0.8"}}}}}),
       Json{{"receipt_ip", "10.0.0.5"}}, "10.0.0.7", 9101},
      {"a port as text", printRows(Json{{"ip", "10.0.0.7"}, {"port", "9101"}}), Json::object(), "10.0.0.7", 9101},
      {"a port that is not a number", printRows(Json{{"ip", "10.0.0.7"}, {"port", "x"}}), Json::object(), "10.0.0.7",
       9100},
      {"a row without ip falls back", printRows(Json{{"port", 9101}}), Json{{"receipt_ip", "10.0.0.5"}}, "10.0.0.5",
       9101},
      {"a null ip falls back", printRows(Json{{"ip", nullptr}}), Json{{"receipt_ip", "10.0.0.5"}}, "10.0.0.5", 9100},
      {"an empty ip does not", printRows(Json{{"ip", ""}}), Json{{"receipt_ip", "10.0.0.5"}}, std::nullopt, 9100},
      {"a row without printer", Json::array({Json{{"name", "station1"}}}), Json{{"receipt_ip", "10.0.0.5"}},
       "10.0.0.5", 9100},
  };
  for (const Case& c : cases) {
    const auto address = timecardReceiptPrinter(c.rows, c.printers);
    // Stops at the first case where only one side has an address, so the values read below exist
    // on both sides.
    ASSERT_EQ(address.has_value(), c.ip.has_value()) << c.name;
    if (!address) continue;
    EXPECT_EQ(address->ip, *c.ip) << c.name;
    EXPECT_EQ(address->port, c.port) << c.name;
  }
}

class TimecardPrintOut : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a listening printer each later check would fail for the wrong reason, so the test
    // ends here.
    ASSERT_TRUE(printer.listening());
    station.context->documents().store().set_curr({"data"}, kPrintStore);
    // The port is the one the loopback printer got, and it is stored as text, so each print also
    // takes the path that reads a number from a string.
    useRow(Json{{"ip", "127.0.0.1"}, {"port", QString::number(printer.port()).toStdString()}});
  }
  // Replaces the whole printers document, so nothing of an earlier row is left. `extra` adds keys
  // beside the rows, such as the store's receipt_ip.
  void useRow(Json row, Json extra = Json::object()) {
    Json data{{"receipt", {{"printers", printRows(std::move(row))}}}};
    for (auto& [k, v] : extra.items()) data[k] = v;
    station.context->documents().printers().set_curr({"data"}, data);
  }
  QString print(TimecardPrintRequest request) {
    // Runs the event loop until the coroutine has finished. No transport is passed, so the default
    // one carries the text to the loopback printer.
    return QCoro::waitFor(_printTimecardEntry(*station.context, std::move(request), station.clock.now()));
  }
  // What the printer got after the reset, as text.
  QString printed() {
    // The sender can report success before the printer has taken in the whole job, so its arrival
    // is awaited.
    EXPECT_TRUE(supabase::testing::waitUntil([this] { return !printer.prints().empty(); }));
    // A failed EXPECT does not end the function, and back() on an empty list would be undefined.
    if (printer.prints().empty()) return {};
    const QByteArray& job = printer.prints().back();
    EXPECT_TRUE(job.startsWith("\x1b@"));
    // Drops the two reset bytes checked above. Latin-1 gives one character per byte, so the
    // commands can be compared along with the text.
    return QString::fromLatin1(job.mid(2));
  }
  static QString header() { return ReceiptPrinter().buildStoreHeader(kPrintStore, true); }

  timecard_test::TimecardStation station;
  testing::LoopbackPrinter printer;
};

TEST_F(TimecardPrintOut, AnOpenEntryWithoutGroupOrNote) {
  TimecardPrintRequest request;
  request.entry = Json{{"start", "2026-03-10 09:55:00"}, {"end", ""}, {"group_name", ""}};
  // The row carries no cashier_tip, which is what leads to the 0.00 below.
  request.row = Json{{"employee_id", "e1"}, {"data", {{"data", Json::array()}}}};
  request.userId = QString("e1");
  request.userName = QString("Ann");
  EXPECT_EQ(print(request), "Timecard entry sent to printer");
  const QString rule(48, '=');
  // The literal is split after \x1b because E is a hex digit and would be read as part of the
  // escape. The zero bytes are added as QChar(0), since a plain literal would end at them. The
  // indents are (48 - 16) / 2 = 16 for the date, (48 - 18) / 2 = 15 for the employee and (48 - 28)
  // / 2 = 10 for the print time.
  const QString expected = header() + QString("\x1d!\x11\x1b" "E\x01") + "        TIMECARD\n" +
                           QString("\x1b" "E") + QChar(0) + QString("\x1d!") + QChar(0) + "\n" +
                           QString(16, ' ') + "Date: 2026-03-10\n" + QString(15, ' ') + "Employee: Ann (e1)\n" +
                           rule + "\n" + "Clock In : 2026-03-10 09:55:00\n" + "Clock Out: OPEN\n" +
                           "Duration : 2 Hours 5 Minutes\n" + "Cashier Tip: 0.00\n" + QString(48, '-') + "\n" +
                           "Notes: -\n" + rule + "\n" + QString(10, ' ') + "Printed: 2026-03-10 12:00:00\n" + "\n";
  // Only the start is compared, because the printer class may add bytes of its own after the text.
  EXPECT_TRUE(printed().startsWith(expected)) << printed().toStdString();
}

TEST_F(TimecardPrintOut, AFullLineKeepsItsFirstColumnAndTheRowsTipIsPrinted) {
  TimecardPrintRequest request;
  // From 08:00:00 to 11:30:59 is 3:30:59, and the seconds are dropped in the printed duration.
  request.entry = Json{{"start", "2026-03-10 08:00:00"}, {"end", "2026-03-10 11:30:59"}, {"group_name", "Bar"},
                       {"note", "late start"}};
  request.row = Json{{"employee_id", "e7"}, {"data", {{"cashier_tip", 12.5}}}};
  const QString name(33, 'N');  // "Employee: " + name + " (e7)" is 48 characters
  request.userId = QString("e7");
  request.userName = name;
  EXPECT_EQ(print(request), "Timecard entry sent to printer");
  const QString text = printed();
  // The line break directly before "Employee" shows that a line of exactly 48 characters gets no
  // padding.
  EXPECT_TRUE(text.contains("\nEmployee: " + name + " (e7)\n"));
  // "Group: Bar" has 10 characters, so (48 - 10) / 2 = 19 spaces stand before it.
  EXPECT_TRUE(text.contains("\n" + QString(19, ' ') + "Group: Bar\n"));
  EXPECT_TRUE(text.contains("\nClock Out: 2026-03-10 11:30:59\nDuration : 3 Hours 30 Minutes\nCashier Tip: 12.5\n"));
  EXPECT_TRUE(text.contains("\nNotes: late start\n"));
}

TEST_F(TimecardPrintOut, NoPrinterOrAFailedSendIsSaid) {
  TimecardPrintRequest request;
  request.entry = Json{{"start", "2026-03-10 09:00:00"}, {"end", ""}};
  request.userId = QString("e1");
  // An empty document has neither rows nor a receipt_ip, so both sources of an address are gone.
  station.context->documents().printers().set_curr({"data"}, Json::object());
  EXPECT_EQ(print(request), "No receipt printer configured");
  // The receipt_ip is a usable address here, so a wrong fallback would not give this message.
  useRow(Json{{"ip", ""}, {"port", 9100}}, Json{{"receipt_ip", "127.0.0.1"}});
  EXPECT_EQ(print(request), "No receipt printer configured") << "an empty ip in the row does not fall back";
  // Checked before the last case, so it covers both refusals: neither may have sent anything.
  EXPECT_TRUE(printer.prints().empty());
  // Nothing listens on this port, so an address is found but the send fails. Only the start of the
  // message is compared, as the rest is the error's own text.
  useRow(Json{{"ip", "127.0.0.1"}, {"port", testing::LoopbackPrinter::closedPort()}});
  EXPECT_TRUE(print(request).startsWith("Print failed: "));
}

}  // namespace
}  // namespace kestrio::timecard
