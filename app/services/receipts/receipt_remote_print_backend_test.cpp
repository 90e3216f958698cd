// A receipt for a USB printer on another station, over the real gateway: queued by one
// station, printed by the other as the real receipt with the overrides it was sent with.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/print_jobs/print_job_service.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/receipts/receipt_print_job_printer.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;
using testing::LoopbackPrinter;

// Adds nothing to the backend fixture; it gives these tests a suite name of their own.
class RemoteReceipt : public events_test::BackendTest {};

// Follows one job the whole way: the counter resolves its printer to a USB one on kitchen-pc and
// queues the receipt, the kitchen's session picks the job up from the backend, and the kitchen
// prints it on its own network printer and marks the row served.
TEST_F(RemoteReceipt, AVoidReceiptQueuedForTheUsbPrintersStationPrintsThereWithItsOverrides) {
  LoopbackPrinter atKitchen;
  LoopbackPrinter atCounter;
  Member counter = signIn("remote-counter");
  Member kitchen = signIn("remote-kitchen");
  const QString storeId = createStore({&counter, &kitchen});

  // One printers document for both stations: the counter's receipt printer is the USB
  // printer on the kitchen PC; the kitchen PC's own receipt printer is a network one.
  QTemporaryDir dir;
  auto box = LocalBox::openFile(dir.filePath("store.db"), "store");
  PrintersSettingsSession printers(box);
  // The row's name is the station that prints receipts with it; the station inside the printer
  // entry is the PC it is plugged into. As the two differ, the counter must queue.
  const Json usb = {{"name", "counter"}, {"printer", {{"type", "usb"}, {"usb_name", "Star"}, {"station", "kitchen-pc"}}}};
  const Json own = {{"name", "kitchen-pc"},
                    {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", atKitchen.port()}}}};
  ASSERT_TRUE(awaitTask(printers.load(
                            Json{{"data", {{"receipt", {{"printers", Json::array({usb, own})}}},
                                           {"receipt_ip", "127.0.0.1"}}}},
                            false))
                  .ok());
  // Both stations read the same printers session, and only the station name and the client set
  // them apart. The transport stays null, which selects the shared one.
  auto contextFor = [&](const QString& station, supabase::SupabaseClient& client) {
    ReceiptPrintContext c;
    c.storeId = storeId;
    c.station = station;
    c.storeData = {{"name", "Kiko"}};
    c.printers = &printers;
    auto queue = std::make_shared<PrintJobService>(client, storeId, [] { return Json::object(); });
    // The shared pointer keeps the job service alive for as long as any copy of the context holds
    // this function. A unique pointer would not do, because std::function needs a copyable
    // callable.
    c.queue = [queue](Json order, QString type, QString target, Json extra) {
      return queue->queue(std::move(order), std::move(type), std::move(target), std::move(extra));
    };
    return c;
  };

  StoreEventsService events(storeId, *kitchen.client);
  // The context is handed over as a function that builds it on demand. The TCP printer beside it
  // finds no address for any name, so the output expected at atKitchen has to come from the
  // receipt path.
  auto executing = std::make_unique<ReceiptPrintJobPrinter>(
      [&] { return contextFor("kitchen-pc", *kitchen.client); },
      std::make_unique<TcpPrintJobPrinter>([](const QString&) { return std::nullopt; }));
  PrintJobSession session(events, *kitchen.client, "kitchen-pc", storeId, std::move(executing));
  QCoro::waitFor(events.start());
  // The return of start is not taken as proof of a live connection, so the test waits up to 15
  // seconds for it before it queues anything.
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(events); }, 15000));

  const Json order = {{"uuid", "order-remote-1"},
                      {"kind", "togo"},
                      {"daily_seq", 77},
                      {"data", {{"details", Json::array({Json{{"name", "Tea"}, {"count", 1}, {"unit_price", 2}},
                                                         Json{{"name", "Soup"}, {"status", "VOID"}, {"unit_price", 5}}})}}}};
  // The kitchen's own context holds neither value, so the trailer and the struck line can appear
  // on its paper only if the overrides travelled with the job.
  const Json overrides = {{"print_void_item", true}, {"cust_trailer", "Voided at the counter"}};
  PrintResult queued = awaitTask(ReceiptPrintService::printReceipt(contextFor("counter", *counter.client), order, overrides));
  // Success here means that the job was queued. Whether it printed shows only at the kitchen's
  // device, which gets up to 20 seconds below.
  ASSERT_TRUE(queued.ok()) << queued.message();

  ASSERT_TRUE(waitUntil([&] { return atKitchen.prints().size() == 1; }, 20000));
  const QByteArray printed = atKitchen.prints().front();
  EXPECT_TRUE(printed.contains("Togo # 77"));
  EXPECT_TRUE(printed.contains("Voided at the counter"));
  // The void line is there, struck as an image, so its text is not.
  EXPECT_TRUE(printed.contains(QByteArray("\x1D\x76\x30\x00", 4)));
  EXPECT_FALSE(printed.contains("[VOID] Soup"));
  EXPECT_TRUE(atCounter.prints().empty());

  const Json rows = events_test::rows(counter.client->from("kds_jobs").select("job_type,station_id,daily_seq,order_id,status").eq("order_id", "order-remote-1"));
  // The rows are selected by order id, so a count of one also shows that the receipt was not
  // queued twice.
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0].at("job_type"), "receipt");
  EXPECT_EQ(rows[0].at("station_id"), "kitchen-pc");
  EXPECT_EQ(rows[0].at("daily_seq"), 77);
  // The paper can arrive before the row is updated, so the status is read afresh on each try, for
  // up to 10 seconds, until it says served.
  EXPECT_TRUE(waitUntil([&] {
    const Json now = events_test::rows(counter.client->from("kds_jobs").select("status").eq("order_id", "order-remote-1"));
    return now.size() == 1 && now[0].at("status") == "served";
  }, 10000));
}

}  // namespace
}  // namespace kestrio
