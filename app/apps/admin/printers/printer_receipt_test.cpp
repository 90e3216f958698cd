/*
 * Drives the receipt printer panel from the user's side and compares what it shows with the stored
 * JSON and with the printer the print service would pick. Most tests call open(), act on a widget
 * or call a panel coroutine, let the page settle so that pending writes land, and only then read.
 * The fixture shares one store context, one transport and one receipt service between the panel
 * and the checks, so both sides see the same documents. Remote jobs end in a recording queue, and
 * network prints go to a printer on the loopback address.
 */
#include "app/apps/admin/printers/printer_receipt.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"

namespace kestrio {
namespace {

struct QueuedJob {
  QString type;
  QString station;
  Json order;
};

// Holds the services the panel points at, together with helpers that read the result back through
// the session instead of through the panel.
class ReceiptPanel : public ::testing::Test {
 protected:
  PrintersSettingsSession& printers() { return f.context->documents().printers(); }
  // Both documents and the current station are set before the panel is built, so its constructor
  // already sees them. s1 becomes "this station" and S2 is the other one. A second call in the
  // same test replaces the panel; references taken from the earlier one are then dangling.
  PrintersReceiptPanel& open(Json printersData, Json users = Json::parse(R"({"s1":{"kind":"STATION"},
      "S2":{"kind":"STATION"}})")) {
    f.setData(f.context->documents().users(), std::move(users));
    f.setData(printers(), std::move(printersData));
    (void)awaitTask(f.context->setStation(QStringLiteral("s1")));
    PrinterPanelDeps deps;
    deps.printers = &printers();
    deps.users = &f.context->documents().users();
    deps.sync = f.sync.get();
    deps.context = f.context.get();
    deps.snack = [this](const QString& m) { messages << m; };
    deps.transport = &transport;
    deps.receipts = &receipts;
    panel = std::make_unique<PrintersReceiptPanel>(deps);
    panel->resize(900, 700);
    return *panel;
  }
  // Picks an entry by its exact visible text. A failed ASSERT leaves only this helper, not the
  // test that called it.
  void choose(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand.
    emit box->activated(index);
    settleAdminPage();
  }
  Json rows() { return printers().curr({"data", "receipt", "printers"}); }
  Json stored() { return printers().curr({"data", "receipt", "settings"}); }
  // Asks the print service which address a station's receipt goes to, or nullopt when it finds no
  // printer. The station is overridden, so the answer does not depend on the current one.
  std::optional<QString> receiptIp(const char* station) {
    ReceiptPrintContext c = ReceiptPrintContext::fromStore(*f.context);
    c.station = QString::fromLatin1(station);
    c.printers = &printers();
    auto resolved = ReceiptPrintService::resolve(c);
    if (!resolved) return std::nullopt;
    return resolved->printer.ip();
  }

  // Members are destroyed in reverse order: the panel goes first, while the transport, the receipt
  // service and the context it holds pointers to are still alive.
  AdminPageFixture f;
  IoPrinterTransport transport;
  std::vector<QueuedJob> queued;
  bool queueTakes = true;  // false: the remote queue refuses every job
  // Each call of this factory builds a new context from the store and swaps in the recording
  // queue. A refused job is recorded too, since the push comes before the answer.
  StoreReceiptPrinting receipts{[this] {
    ReceiptPrintContext c = ReceiptPrintContext::fromStore(*f.context);
    c.queue = [this](Json order, QString type, QString station, Json) -> QCoro::Task<bool> {
      queued.push_back({type, station, order});
      co_return queueTakes;
    };
    return c;
  }};
  QStringList messages;
  std::unique_ptr<PrintersReceiptPanel> panel;
};

Json receiptPool() {
  return Json::parse(R"([{"id":"p1","type":"network","name":"Front","ip":"10.0.0.1","port":9100,"station":"s1"},
      {"id":"p2","type":"network","name":"Bar","ip":"10.0.0.2","port":9100,"station":"s1"},
      {"id":"p3","type":"network","name":"Kitchen","ip":"10.0.0.3","port":9100,"station":"s1"}])");
}

// The rows of a station stay packed, without gaps. With only p1 set, choosing p3 as tertiary makes
// it the secondary and the third picker returns to "None". With p1 and p2 set, "None" on the
// primary moves p2 up, and receipts then print on 10.0.0.2.
TEST_F(ReceiptPanel, SlotsFollowTheStationsRows) {
  struct Step {
    const char* name;
    int slot;
    const char* choice;
    std::vector<const char*> shown;  // the three pickers afterwards
    const char* printsOn;            // s1's receipt address afterwards
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> start;  // slots set before the panel opens
    std::vector<Step> steps;
  } cases[] = {
      {"tertiary of a primary-only station becomes secondary",
       {{0, "p1"}},
       {{"tertiary", 2, "10.0.0.3:9100 (s1)", {"10.0.0.1:9100 (s1)", "10.0.0.3:9100 (s1)", "None"}, "10.0.0.1"}}},
      {"none on primary moves the secondary up",
       {{0, "p1"}, {1, "p2"}},
       {{"none", 0, "None", {"10.0.0.2:9100 (s1)", "None", "None"}, "10.0.0.2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(Json{{"pool", {{"printers", receiptPool()}}}});
    // The starting rows are written through the session while the panel is already up, so it has
    // to pick them up by itself before the first step.
    for (const auto& [slot, id] : c.start) (void)awaitTask(printers().set_receipt_slot_copy("s1", slot, id));
    settleAdminPage();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.name);
      choose(panel->slotBox("s1", step.slot), step.choice);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->slotBox("s1", i)->currentText(), step.shown[i]) << i;
      EXPECT_EQ(receiptIp("s1"), std::optional<QString>(step.printsOn));
      // The slots of one station must not leak into another: S2 stays empty throughout.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->slotBox("S2", i)->currentText(), "None");
    }
  }
}

TEST_F(ReceiptPanel, RowsKeepTheirCopyOfThePoolEntry) {
  open(Json{{"pool", {{"printers", receiptPool()}}}});
  choose(panel->slotBox("s1", 0), "10.0.0.1:9100 (s1)");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]["printer"]["pool_id"], "p1");

  // A new address in the pool is not copied until the slot is chosen again.
  const Json edited = Json{{"ip", "10.0.0.9"}};
  ASSERT_TRUE(awaitTask(printers().update_printer("p1", edited)).ok());
  settleAdminPage();
  EXPECT_EQ(receiptIp("s1"), std::optional<QString>("10.0.0.1"));
  EXPECT_EQ(panel->slotBox("s1", 0)->currentText(), "10.0.0.9:9100 (s1)");
  // The picker already shows this entry, so setCurrentIndex changes nothing and the activated
  // signal alone makes the panel copy the new address.
  choose(panel->slotBox("s1", 0), "10.0.0.9:9100 (s1)");
  EXPECT_EQ(receiptIp("s1"), std::optional<QString>("10.0.0.9"));

  // Removed from the pool: the picker shows "None", the row still prints on its copy.
  (void)awaitTask(printers().remove_printer("p1"));
  settleAdminPage();
  EXPECT_EQ(panel->slotBox("s1", 0)->currentText(), "None");
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(receiptIp("s1"), std::optional<QString>("10.0.0.9"));
}

// An empty users document yields no stations. The shared settings do not depend on any station, so
// a chip must still store its value.
TEST_F(ReceiptPanel, WithoutStationsTheNoticeShowsAndSettingsStillWork) {
  open(Json::object(), Json::object());
  ASSERT_NE(panel->notice(), nullptr);
  EXPECT_TRUE(panel->stationCards().isEmpty());
  panel->settings()->chip("print_tax_rate")->click();
  settleAdminPage();
  EXPECT_EQ(stored()["print_tax_rate"], true);
}

// Nothing is stored until the first change; then the whole map is written, defaults included.
// tip_prompt is on by default, which is why one click stores false.
TEST_F(ReceiptPanel, TheFirstChangeStoresEveryDefault) {
  open(Json::object());
  EXPECT_TRUE(stored().is_null());
  panel->settings()->chip("tip_prompt")->click();
  settleAdminPage();
  const Json expected = Json::parse(R"({"kind_size":2,"online_time_size":1,"item_size":1,"mod_item_size":1,
      "lan2_size":1,"mod_item_size2":1,"phone_size":2,"cust_name_size":1,"cc_amount_size":1,"cd_cash_size":2,
      "pay_info_size":1,"cash_receipt_num":1,"bottom_margin":5,"item_indent":0,"mod_item_indent":2,
      "tip_prompt":false,"tip_prompt_with_checkbox":true,"tip_prompt_on_receipt":false,"tip_include_tax":false,
      "no_tip_line":false,"tip_qr":false,"tip_qr_text":"Scan to add tip","tip_qr_kinds":[]})");
  EXPECT_EQ(stored(), expected);
  // Checks the literal above as well: a key typed twice in it would collapse into one and lower
  // the count.
  EXPECT_EQ(stored().size(), 23u);
}

// Text that is not a whole number is stored as null, yet the field keeps what was typed: "1-5"
// stays visible while tip1 becomes null. A leading minus is valid, so "-2" stores -2.
TEST_F(ReceiptPanel, NumberFieldsStoreWholeNumbersOrNull) {
  struct Case {
    const char* key;
    const char* typed;
    Json stored;
  } cases[] = {
      {"bottom_margin", "", nullptr}, {"bottom_margin", "-", nullptr}, {"bottom_margin", "8", 8},
      {"item_indent", "-2", -2},      {"tip1", "1-5", nullptr},        {"tip2", "18", 18},
  };
  open(Json::object());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    QLineEdit* field = panel->settings()->field(c.key);
    ASSERT_NE(field, nullptr);
    field->selectAll();
    field->del();
    // An empty case sends no key events, so the commit is called directly.
    if (*c.typed) QTest::keyClicks(field, c.typed);
    else panel->settings()->_commit(c.key);
    settleAdminPage();
    EXPECT_EQ(stored()[c.key], c.stored);
    EXPECT_EQ(field->text(), c.typed);
  }
  // A bottom margin that is not a number feeds 5 lines.
  QLineEdit* margin = panel->settings()->field("bottom_margin");
  margin->clear();
  panel->settings()->_commit("bottom_margin");
  settleAdminPage();
  ASSERT_TRUE(stored()["bottom_margin"].is_null());
  EXPECT_EQ(margin->text(), "");
  // setData gets the complete document, so the current receipt part is carried over to keep the
  // null margin, and the pool is added because the slot is filled from it by id.
  f.setData(printers(), Json{{"pool", {{"printers", receiptPool()}}}, {"receipt", printers().curr({"data", "receipt"})}});
  (void)awaitTask(printers().set_receipt_slot_copy("s1", 0, "p1"));
  // The station is not overridden here as it is in receiptIp(), so this resolves for the station
  // set by open().
  ReceiptPrintContext c = ReceiptPrintContext::fromStore(*f.context);
  c.printers = &printers();
  auto resolved = ReceiptPrintService::resolve(c);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->printer.bottomMargin(), 5);
}

// A stored size reads as a number, and from 2 upwards it shows as "Double": 3, 2.7 and the text
// "2" all do. 0, null and text that is no number show as "Normal".
TEST_F(ReceiptPanel, FontSizesShowNormalOrDouble) {
  struct Case {
    Json stored;
    const char* shown;
  } cases[] = {{"2", "Double"}, {3, "Double"}, {0, "Normal"}, {2.7, "Double"}, {"x", "Normal"}, {nullptr, "Normal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    open(Json{{"receipt", {{"settings", {{"item_size", c.stored}}}}}});
    EXPECT_EQ(panel->settings()->sizeBox("item_size")->currentText(), c.shown);
  }
  // Works on the panel left by the last case. The first entry is "Normal", and it is stored as
  // size 1, not as its index 0.
  QComboBox* box = panel->settings()->sizeBox("phone_size");
  box->setCurrentIndex(0);
  emit box->activated(0);
  settleAdminPage();
  EXPECT_EQ(stored()["phone_size"], 1);
}

TEST_F(ReceiptPanel, KindChipsOnlyWhileTipQrIsOn) {
  open(Json::object());
  ReceiptSettingsPanel& s = *panel->settings();
  // The section has to be open first. In a closed section the row would count as hidden whatever
  // tip_qr says, and the check below would prove nothing.
  s.sectionHeader("Tip & Prompts")->click();
  EXPECT_FALSE(s.kindRow()->isVisibleTo(&s));
  s.chip("tip_qr")->click();
  settleAdminPage();
  EXPECT_TRUE(s.kindRow()->isVisibleTo(&s));
  s.kindChip("togo")->click();
  settleAdminPage();
  s.kindChip("dinein")->click();
  settleAdminPage();
  // Kinds are kept in the order they were clicked, and a second click removes only that kind.
  EXPECT_EQ(stored()["tip_qr_kinds"], Json::parse(R"(["togo","dinein"])"));
  s.kindChip("togo")->click();
  settleAdminPage();
  EXPECT_EQ(stored()["tip_qr_kinds"], Json::parse(R"(["dinein"])"));
  s.chip("tip_qr")->click();
  settleAdminPage();
  EXPECT_FALSE(s.kindRow()->isVisibleTo(&s));
}

TEST_F(ReceiptPanel, FieldsFollowOutsideChangesOnlyWhileUntouched) {
  open(Json{{"receipt", {{"settings", {{"cust_trailer", "Thanks"}, {"cust_qr", "https://a"}}}}}});
  QLineEdit* trailer = panel->settings()->field("cust_trailer");
  QLineEdit* qr = panel->settings()->field("cust_qr");
  EXPECT_EQ(trailer->text(), "Thanks");
  // The user is typing in the QR field when another station's change arrives.
  qr->setText("https://mine");
  Json changed = Json{{"cust_trailer", "Come again"}, {"cust_qr", "https://theirs"}};
  (void)awaitTask(printers().set_receipt_settings(changed));
  settleAdminPage();
  EXPECT_EQ(trailer->text(), "Come again");
  EXPECT_EQ(qr->text(), "https://mine");
}

// Each limit belongs to the narrower layout: 1000 still gives three columns and 1001 gives four.
TEST_F(ReceiptPanel, GridColumnsFollowTheWidth) {
  struct Case {
    int width;
    int columns;
  } cases[] = {{1001, 4}, {1000, 3}, {701, 3}, {700, 2}, {481, 2}, {480, 1}};
  for (const Case& c : cases) EXPECT_EQ(receiptGridColumns(c.width), c.columns) << c.width;
}

// Walks one slot through each outcome: no printer, a listening one, a closed port, a printer on
// another station, and a queue that refuses.
TEST_F(ReceiptPanel, TheTestReceiptFollowsDelivery) {
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  Json pool = Json::parse(QStringLiteral(R"([{"id":"p1","type":"network","name":"Front","ip":"127.0.0.1",
      "port":%1,"station":"s1"},
      {"id":"p2","type":"network","name":"Off","ip":"127.0.0.1","port":%2,"station":"s1"},
      {"id":"p3","type":"usb","name":"Counter","usb_name":"EPSON","station":"S2"}])")
                              .arg(printer.port())
                              .arg(testing::LoopbackPrinter::closedPort())
                              .toStdString());
  open(Json{{"pool", {{"printers", pool}}}});
  ASSERT_NE(panel->testButton(), nullptr);
  EXPECT_EQ(panel->stationCards().size(), 2);
  // Cards come in station order, s1 before S2, and only the current station's card carries the
  // test button.
  EXPECT_EQ(panel->stationCards()[0]->findChild<QToolButton*>("receiptTest") == nullptr, false);
  EXPECT_EQ(panel->stationCards()[1]->findChild<QToolButton*>("receiptTest"), nullptr);

  QCoro::waitFor(panel->_testPrint("s1"));
  EXPECT_EQ(messages.back(), "No receipt printer configured for s1");

  (void)awaitTask(printers().set_receipt_slot_copy("s1", 0, "p1"));
  QCoro::waitFor(panel->_testPrint("s1"));
  EXPECT_EQ(messages.back(), "Test receipt sent for s1");
  // The message can arrive before the loopback printer has finished reading, so the page is
  // awaited for up to five seconds.
  QTest::qWaitFor([&] { return !printer.prints().empty(); }, 5000);
  ASSERT_EQ(printer.prints().size(), 1u);
  const QByteArray page = printer.prints()[0];
  EXPECT_TRUE(page.contains("Test Item A"));
  EXPECT_TRUE(page.contains("Extra Sauce"));
  EXPECT_TRUE(page.contains("Test Item B"));

  (void)awaitTask(printers().set_receipt_slot_copy("s1", 0, "p2"));
  QCoro::waitFor(panel->_testPrint("s1"));
  EXPECT_TRUE(messages.back().startsWith("Test print failed: ")) << messages.back().toStdString();

  // Another station's USB printer: one queued receipt job for that station counts as sent.
  (void)awaitTask(printers().set_receipt_slot_copy("s1", 0, "p3"));
  QCoro::waitFor(panel->_testPrint("s1"));
  EXPECT_EQ(messages.back(), "Test receipt sent for s1");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].type, "receipt");
  EXPECT_EQ(queued[0].station, "S2");
  // The job goes to S2, which owns the USB printer, while the order still names s1 as its station.
  EXPECT_EQ(queued[0].order["station"], "s1");
  // Still the single page from the first print: the queued job did not reach the loopback printer.
  EXPECT_EQ(printer.prints().size(), 1u);
  // The queue refuses: this station has no printer that takes its receipt.
  queueTakes = false;
  QCoro::waitFor(panel->_testPrint("s1"));
  EXPECT_EQ(messages.back(), "No receipt printer configured for s1");
}

}  // namespace
}  // namespace kestrio
