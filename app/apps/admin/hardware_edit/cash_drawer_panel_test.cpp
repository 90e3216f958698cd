// The cash drawer test on a loopback printer, over a store's printers document.
#include "app/apps/admin/hardware_edit/cash_drawer_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// The last two rows show that a port alone is not enough to name a printer, and that a missing row
// is accepted as JSON null.
TEST(CashDrawerPrinterText, AddressThenNameThenNone) {
  struct Case {
    const char* name;
    const char* printer;
    std::optional<QString> shown;
  } cases[] = {
      {"address and port", R"({"ip":"192.168.1.50","port":9100,"printerName":"Star"})", "192.168.1.50:9100"},
      {"usb name", R"({"ip":null,"port":9100,"printerName":"Star TSP"})", "Star TSP"},
      {"empty name", R"({"ip":null,"port":9100,"printerName":""})", std::nullopt},
      {"no row", "null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cashDrawerPrinterText(Json::parse(c.printer)), c.shown);
  }
}

// Runs the panel against a printer that listens on this machine. The panel is declared after the
// store fixture, the transport and the printer, so it is destroyed before the things it points to.
class CashDrawer : public ::testing::Test {
 protected:
  // Fills the printers document and sets the station before building the panel, so the first
  // rebuild() already sees both. The reference is valid until the next open(), which replaces the
  // panel.
  CashDrawerPanel& open(Json printers, std::optional<QString> station = QStringLiteral("S1")) {
    f.setData(f.context->documents().printers(), std::move(printers));
    (void)awaitTask(f.context->setStation(station));
    DevicePanelDeps deps;
    deps.context = f.context.get();
    deps.transport = &transport;
    deps.tonedSnack = [this](const QString& m, DeviceMessageKind k) {
      messages << m;
      kinds.push_back(k);
    };
    panel = std::make_unique<CashDrawerPanel>(std::move(deps));
    return *panel;
  }
  // Gives the station two rows, the first leading to the loopback printer and the second to
  // another address. A job that arrives therefore proves that the first matching row was used.
  Json rowTo(quint16 port, const char* station = "S1") {
    return Json{{"receipt",
                 {{"printers", Json::array({Json{{"name", station}, {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}}},
                                            Json{{"name", station}, {"printer", {{"ip", "127.0.0.2"}, {"port", 1}}}}})}}}};
  }
  // Waits for the loopback printer to have taken a job.
  bool printed(int count) {
    // Accepts more jobs than asked for, so a test that must rule out an extra one has to compare
    // the exact count itself.
    return QTest::qWaitFor([&] { return static_cast<int>(printer.prints().size()) >= count; }, 5000);
  }

  AdminPageFixture f;
  IoPrinterTransport transport;
  testing::LoopbackPrinter printer;
  std::unique_ptr<CashDrawerPanel> panel;
  QStringList messages;
  std::vector<DeviceMessageKind> kinds;
};

TEST_F(CashDrawer, SendsThePulseToTheFirstRowsPrinter) {
  CashDrawerPanel& p = open(rowTo(printer.port()));
  EXPECT_EQ(p.stationValue()->text(), "S1");
  EXPECT_EQ(p.printerValue()->text(), QStringLiteral("127.0.0.1:%1").arg(printer.port()));
  QCoro::waitFor(p._testDrawer());
  ASSERT_TRUE(printed(1));
  // Compares the whole job, so any receipt text sent along with the pulse would fail the test.
  EXPECT_EQ(printer.prints()[0], QByteArray::fromHex("1b700019fa"));
  EXPECT_EQ(messages, QStringList{"Cash drawer opened"});
  EXPECT_EQ(kinds, std::vector{DeviceMessageKind::success});
  EXPECT_FALSE(p.testing());
  EXPECT_EQ(p.testButton()->text(), "🔓 Test Cash Drawer");
}

TEST_F(CashDrawer, WithoutAStationNothingIsConfigured) {
  // The document does hold a reachable printer, but for S1; with no station set, neither the
  // display nor the pulse may borrow that row.
  CashDrawerPanel& p = open(rowTo(printer.port()), std::nullopt);
  EXPECT_EQ(p.stationValue()->text(), "Not selected");
  EXPECT_EQ(p.printerValue()->text(), "Not configured");
  QCoro::waitFor(p._testDrawer());
  EXPECT_EQ(messages, QStringList{"No receipt printer configured for this station"});
  EXPECT_EQ(kinds, std::vector{DeviceMessageKind::warning});
  EXPECT_TRUE(printer.prints().empty());
}

TEST_F(CashDrawer, ARowWithoutAddressShowsNotConfiguredYetOpensThroughTheStoreAddress) {
  // The row keeps a port but no address: the store-wide address is used with it.
  Json printers = Json{
      {"receipt", {{"printers", Json::array({Json{{"name", "S1"}, {"printer", {{"port", printer.port()}}}}})}}},
      {"receipt_ip", "127.0.0.1"}};
  CashDrawerPanel& p = open(std::move(printers));
  // The display reads the station's row alone, while the test resolves its printer through the
  // print service, so the two can differ.
  EXPECT_EQ(p.printerValue()->text(), "Not configured");
  QCoro::waitFor(p._testDrawer());
  ASSERT_TRUE(printed(1));
  EXPECT_EQ(printer.prints()[0], QByteArray::fromHex("1b700019fa"));
  EXPECT_EQ(messages, QStringList{"Cash drawer opened"});
}

TEST_F(CashDrawer, ARefusedConnectionIsAFailureNotAnOpenedDrawer) {
  // Nothing accepts connections on this port, so the connection fails rather than the printing.
  CashDrawerPanel& p = open(rowTo(testing::LoopbackPrinter::closedPort()));
  QCoro::waitFor(p._testDrawer());
  ASSERT_EQ(messages.size(), 1);
  // Only the fixed beginning is compared; the rest is the reason reported by the print service.
  EXPECT_TRUE(messages[0].startsWith("Failed to open drawer: ")) << messages[0].toStdString();
  EXPECT_EQ(kinds, std::vector{DeviceMessageKind::failure});
}

TEST_F(CashDrawer, ASecondPressWhileOpeningDoesNothing) {
  CashDrawerPanel& p = open(rowTo(printer.port()));
  // A QCoro task starts running at the call, so testing_ is already set when the first wait hands
  // control back.
  QCoro::Task<> first = p._testDrawer();
  EXPECT_TRUE(p.testing());
  EXPECT_EQ(p.testButton()->text(), "Opening...");
  EXPECT_FALSE(p.testButton()->isEnabled());
  // Returns at once through the testing_ guard, while the first test is still open and is awaited
  // next.
  QCoro::waitFor(p._testDrawer());
  QCoro::waitFor(std::move(first));
  ASSERT_TRUE(printed(1));
  // Leaves time for a stray second job to arrive; without it the exact count below could pass too
  // early.
  QTest::qWait(100);
  EXPECT_EQ(printer.prints().size(), 1u);
  EXPECT_EQ(messages, QStringList{"Cash drawer opened"});
}

}  // namespace
}  // namespace kestrio
