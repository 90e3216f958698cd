/*
 * Runs the kitchen and packing services against loopback printers on real sockets and looks at the
 * bytes that arrive. The fixture keeps a printers document in a temporary store, and the stations
 * it hands out record queued jobs instead of sending them. A test loads its document, awaits a
 * service call, then lets the event loop run until the expected prints are in. The cases cover
 * grouping, routing, queueing to another station, packing slips, labels and jobs that break off
 * part-way.
 */
#include "app/services/kitchen/kitchen_print_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/kitchen/kitchen_job_printer.h"
#include "app/services/kitchen/pack_print_service.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;

// The await ends when the service has sent its data, but the loopback side takes it in through the
// event loop, so prints must be waited for. It gives up silently after 500 rounds; callers assert
// the count themselves.
void waitForPrints(const LoopbackPrinter& printer, size_t n) {
  for (int i = 0; i < 500 && printer.prints().size() < n; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Json net(quint16 port) { return Json{{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}; }

struct Queued {
  Json order;
  QString type;
  QString station;
};

class KitchenPrintFixture : public ::testing::Test {
 protected:
  // Called again, it puts a new document in place within the same test. A failed ASSERT here
  // leaves only load(), not the test that called it.
  void load(Json data) { ASSERT_TRUE(awaitTask(printers.load(Json{{"data", std::move(data)}}, false)).ok()); }
  KitchenStation station(const char* id) {
    KitchenStation s;
    s.stationId = QString::fromUtf8(id);
    s.storeData = {{"name", "Kestrio Grill"}};
    // Takes each job as accepted and keeps it in queued. The lambda holds the fixture's address,
    // so a station must not outlive its test.
    s.queue = [this](Json order, QString type, QString target) -> QCoro::Task<bool> {
      queued.push_back({std::move(order), std::move(type), std::move(target)});
      co_return true;
    };
    return s;
  }

  // Declared before printers on purpose: the session opens its file in this directory and is
  // destroyed first, before the directory is removed.
  QTemporaryDir dir;
  PrintersSettingsSession printers{LocalBox::openFile(dir.filePath("store.db"), "store")};
  std::vector<Queued> queued;
};

Json lineFor(const char* name, Json kitchens) {
  return Json{{"uuid", name}, {"name", name}, {"count", 1}, {"status", "PENDING"}, {"kitchen", std::move(kitchens)}};
}

// Two lines of one item go to three kitchens, so a kitchen shows 1 line where they merged and 2
// where they did not.
TEST_F(KitchenPrintFixture, AutoGroupComesFromTheEntryOverTheSharedSettings) {
  auto plain = [](const char* uuid, Json kitchens) {
    Json l = lineFor(uuid, std::move(kitchens));
    // The lines differ in uuid and name and share only the item, which is enough for them to
    // merge.
    l["item_id"] = "rice";
    return l;
  };
  const Json order = {{"data", {{"details", Json::array({plain("A", {"K1", "K2", "K3"}), plain("B", {"K1", "K2", "K3"})})}}}};
  // K3 has no entry in any case and so shows the shared settings alone. In the second case K1
  // inherits true, K2 refuses with its own false, and K3 merges: 1, 2, 1.
  struct Case {
    const char* name;
    Json settings;
    Json k1;  // auto_group of each entry; null: the key is absent
    Json k2;
    std::vector<size_t> lines;  // lines of K1, K2, K3
  } cases[] = {
      {"entries ask", Json::object(), true, false, {1, 2, 2}},
      {"shared settings ask", Json{{"auto_group", true}}, nullptr, false, {1, 2, 1}},
      {"nobody asks", Json::object(), nullptr, nullptr, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    Json k1 = {{"name", "K1"}, {"enable", true}};
    Json k2 = {{"name", "K2"}, {"enable", true}};
    // A null must leave the key out rather than store it, because a stored null would cover the
    // shared value.
    if (!c.k1.is_null()) k1["auto_group"] = c.k1;
    if (!c.k2.is_null()) k2["auto_group"] = c.k2;
    load({{"kitchen", {{"settings", c.settings}, {"printers", Json::array({k1, k2})}}}});
    const Json groups = KitchenPrintService::_groupDetailsByKitchen(order, &printers);
    EXPECT_EQ(groups["K1"].size(), c.lines[0]) << c.name;
    EXPECT_EQ(groups["K2"].size(), c.lines[1]) << c.name;
    EXPECT_EQ(groups["K3"].size(), c.lines[2]) << c.name;
    // The merged line's count is text: two lines of 1 become "2".
    if (groups["K1"].size() == 1) EXPECT_EQ(groups["K1"][0]["count"], "2") << c.name;
  }
  // Without the document nothing merges.
  EXPECT_EQ(KitchenPrintService::_groupDetailsByKitchen(order)["K1"].size(), 2u);
}

// One send meets a working printer, a second with another template, a closed port, an entry that
// is not enabled and a kitchen without an entry.
TEST_F(KitchenPrintFixture, EachKitchenPrintsItsLinesAndADownPrinterIsReported) {
  LoopbackPrinter grill, fry;
  const quint16 closed = LoopbackPrinter::closedPort();
  // Off has the text "true" for enable, which is not a boolean, so it gets no ticket although its
  // printer answers.
  load({{"kitchen",
         {{"printers", Json::array({
                           Json{{"name", "Grill"}, {"enable", true}, {"printer", net(grill.port())}},
                           Json{{"name", "Fry"}, {"enable", true}, {"printer", net(fry.port())}, {"template", "cut"}},
                           Json{{"name", "Bar"}, {"enable", true}, {"printer", net(closed)}},
                           Json{{"name", "Off"}, {"enable", "true"}, {"printer", net(grill.port())}},
                       })}}}});
  const Json order = {{"uuid", "o1"}, {"kind", "dinein"}, {"daily_seq", 5},
                      {"data", {{"details", {lineFor("Steak", {"Grill"}), lineFor("Chips", {"Fry", "Off", "Nowhere"}),
                                             lineFor("Beer", {"Bar"})}}}}};
  const KitchenPrintReport report =
      awaitTask(KitchenPrintService::printGrouped(order, &printers, station("front")));
  // Only Bar was tried and failed; Off and Nowhere appear in neither list. The names keep the
  // order in which the lines first mention them, Grill before Fry.
  EXPECT_EQ(report.printed, (std::vector<QString>{"Grill", "Fry"}));
  EXPECT_EQ(report.failed, (std::vector<QString>{"Bar"}));
  waitForPrints(grill, 1);
  waitForPrints(fry, 1);
  ASSERT_EQ(grill.prints().size(), 1u);
  ASSERT_EQ(fry.prints().size(), 1u);
  EXPECT_TRUE(grill.prints()[0].contains("Steak"));
  // Each ticket holds its own kitchen's lines only, under the store name taken from the station.
  EXPECT_FALSE(grill.prints()[0].contains("Chips"));
  EXPECT_TRUE(grill.prints()[0].contains("Kestrio Grill"));
  // The "cut" template numbers its tickets, so a single portion reads "1/1".
  EXPECT_TRUE(fry.prints()[0].contains("1/1 Chips"));
  // Network printers are reached directly, whichever station sends.
  EXPECT_TRUE(queued.empty());
}

// A guest's placing round as the backend stores it: its line, then its note of two lines.
// The note goes to the kitchen of the line before it and prints there line by line.
TEST_F(KitchenPrintFixture, AGuestsFirstRoundNotePrintsOnItsKitchenTicketLineByLine) {
  LoopbackPrinter grill;
  load({{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true}, {"printer", net(grill.port())}}})}}}});
  // The note names no kitchen of its own, so it can reach the grill only by following the wings.
  Json note = {{"uuid", "o1-note"}, {"kind", "NOTE"}, {"name", "PEANUT ALLERGY for the wings\nno nuts in the sauce please"},
               {"count", 1}, {"status", "PENDING"}, {"unit_price", "0.00"}};
  const Json order = {{"uuid", "o1"}, {"kind", "pickup"}, {"daily_seq", 600},
                      {"data", {{"details", {lineFor("Chicken Wings", {"Grill"}), note}},
                                {"customer", {{"name", "Gina"}, {"cust_msg", note["name"]}}}}}};
  const KitchenPrintReport report = awaitTask(KitchenPrintService::printGrouped(order, &printers, station("front")));
  EXPECT_EQ(report.printed, (std::vector<QString>{"Grill"}));
  waitForPrints(grill, 1);
  ASSERT_EQ(grill.prints().size(), 1u);
  const QByteArray ticket = grill.prints()[0];
  const qsizetype first = ticket.indexOf("[Note] PEANUT ALLERGY for the wings");
  const qsizetype second = ticket.indexOf("no nuts in the sauce please");
  // Both places are asserted first because indexOf() gives -1 for missing text, and mid() with a
  // negative length would return the whole rest of the ticket.
  ASSERT_GE(first, 0) << ticket.toStdString();
  ASSERT_GT(second, first) << ticket.toStdString();
  EXPECT_TRUE(ticket.mid(first, second - first).contains('\n')) << "the second line on a line of its own";
  // Had the note been printed above the wings, it would read as belonging to something else.
  EXPECT_GT(first, ticket.indexOf("Chicken Wings")) << "under the line it was sent with";
}

// Plays both ends of a queued job: the front station queues it, then the same document name
// resolves to a reachable printer on the back station.
TEST_F(KitchenPrintFixture, AnotherStationsUsbPrinterGetsOneJobPrintedThereOnce) {
  LoopbackPrinter grill;
  // The pool copy names the owning station; the receiving station prints it over its
  // own address (the loopback stands in for its USB queue).
  Json usb = net(grill.port());
  usb["type"] = "usb";
  usb["station"] = "back";
  // Without an address the entry still resolves through its usb_name; otherwise the kitchen would
  // be skipped before its owner is looked at.
  usb.erase("ip");
  usb["usb_name"] = "GRILL_USB";
  load({{"kitchen",
         {{"printers", Json::array({
                           Json{{"name", "Grill"}, {"enable", true}, {"printer", usb}},
                           Json{{"name", "Fry"}, {"enable", true}, {"printer", net(grill.port())}},
                       })}}}});
  // Steak goes to both kitchens and Salad to Grill alone, so the queued job must hold two lines
  // and Fry's own ticket one.
  const Json order = {{"uuid", "o1"},
                      {"data", {{"details", {lineFor("Steak", {"Grill", "Fry"}), lineFor("Salad", {"Grill"})}}}}};
  const KitchenPrintReport report = awaitTask(KitchenPrintService::printGrouped(order, &printers, station("front")));
  // Grill is listed as printed because its job was queued, not because paper came out.
  EXPECT_EQ(report.printed, (std::vector<QString>{"Grill", "Fry"}));
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].type, "kitchen");
  EXPECT_EQ(queued[0].station, "back");
  EXPECT_EQ(queued[0].order["data"]["details"].size(), 2u);
  // The receiving side has nothing but this key to tell which kitchen the job is for.
  EXPECT_EQ(queued[0].order[kQueuedKitchenKey], "Grill");
  waitForPrints(grill, 1);
  ASSERT_EQ(grill.prints().size(), 1u);  // Fry's ticket

  // On the owning station the job prints on that kitchen only and queues nothing.
  const Json job = queued[0].order;
  // The job was copied out just before, since clearing the list destroys the order it came from.
  // The empty list then shows whether printing queues anything again.
  queued.clear();
  Json here = usb;
  here["type"] = "network";
  here["ip"] = "127.0.0.1";
  here.erase("usb_name");
  // Fry stays configured on the same loopback printer. Steak still names it, so routing the job
  // again would show up as a third print.
  load({{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true}, {"printer", here}},
                                                Json{{"name", "Fry"}, {"enable", true}, {"printer", net(grill.port())}}})}}}});
  EXPECT_TRUE(awaitTask(KitchenPrintService::printQueued(job, &printers, station("back"))).ok());
  waitForPrints(grill, 2);
  ASSERT_EQ(grill.prints().size(), 2u);
  EXPECT_TRUE(grill.prints()[1].contains("Salad"));
  EXPECT_TRUE(grill.prints()[1].contains("Steak"));
  EXPECT_TRUE(queued.empty());
  // Gives a surplus ticket time to arrive before the count is checked once more.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(grill.prints().size(), 2u);
}

// All entries share one physical printer, so the slips are told apart by the entry's name printed
// on them.
TEST_F(KitchenPrintFixture, PackingSlipsGoToThePrintersOfTheOrdersKind) {
  LoopbackPrinter slips;
  // The package entries refer to their printer by name only; address and port come from the pool.
  load({{"pool", {{"printers", Json::array({Json{{"id", "p1"}, {"name", "Pack"}, {"type", "network"},
                                                 {"ip", "127.0.0.1"}, {"port", slips.port()}}})}}},
        {"package",
         {{"printers", Json::array({
                           Json{{"name", "Bag"}, {"enable", true}, {"printer", {{"name", "Pack"}}}},
                           Json{{"name", "Caps"}, {"enable", true}, {"printer", {{"name", "Pack"}}},
                                {"pack_kinds", {"DineIn"}}},
                           Json{{"name", "Dine"}, {"enable", true}, {"printer", {{"name", "Pack"}}},
                                {"pack_kinds", {"dinein"}}},
                           Json{{"name", "Off"}, {"enable", false}, {"printer", {{"name", "Pack"}}}},
                       })}}}});
  struct Case {
    const char* name;
    Json kind;
    std::vector<std::string> printers;
  };
  // The order's "DineIn" matches the entry listing "dinein" and not the one listing "DineIn", so
  // entries have to list kinds in lower case. Bag lists none and takes the default kinds, which
  // include togo but not dinein. An order without a kind passes every filter, yet Off stays out
  // because it is not enabled.
  const std::vector<Case> cases = {
      {"togo: default kinds", "togo", {"Bag"}},
      {"dinein: only the printer listing it", "DineIn", {"Dine"}},
      {"no kind: every enabled printer", Json(), {"Bag", "Caps", "Dine"}},
      {"a kind nobody serves", "catering", {}},
  };
  for (const Case& c : cases) {
    // The printer keeps its prints across the cases, so each case counts from where the last one
    // ended.
    const size_t before = slips.prints().size();
    // The line names no kitchen at all: packing slips do not depend on kitchen routing.
    Json order = {{"uuid", "o1"}, {"data", {{"details", {lineFor("Pho", Json::array())}}}}};
    if (!c.kind.is_null()) order["kind"] = c.kind;
    const bool any = awaitTask(PackPrintService::print(order, &printers, station("front")));
    EXPECT_EQ(any, !c.printers.empty()) << c.name;
    // For a case without slips the wanted count is already reached and this returns at once.
    waitForPrints(slips, before + c.printers.size());
    ASSERT_EQ(slips.prints().size(), before + c.printers.size()) << c.name;
    // Slips come out in the order of the entries, so the position alone tells which entry each one
    // belongs to.
    for (size_t i = 0; i < c.printers.size(); ++i)
      EXPECT_TRUE(slips.prints()[before + i].contains(QByteArray::fromStdString(c.printers[i]))) << c.name;
  }
}

// Width and height show the two sources: the pool copy's 2.5 is a number and is used, while its
// text height gives way to the entry's 1.2.
TEST_F(KitchenPrintFixture, TsplKitchenLabelsTakeTheirSettingsFromThePoolCopy) {
  LoopbackPrinter labels;
  Json pool = net(labels.port());
  pool["protocol"] = "tspl";
  pool["width"] = 2.5;
  pool["height"] = "1.5";  // not a number in the pool copy: the entry's own value is read
  load({{"kitchen", {{"printers", Json::array({Json{{"name", "Labels"}, {"enable", true}, {"printer", pool},
                                                     {"template", "tspl_label"}, {"height", 1.2}}})}}}});
  const Json order = {{"uuid", "o1"}, {"daily_seq", 8}, {"data", {{"details", {lineFor("Boba tea", {"Labels"})}}}}};
  EXPECT_EQ(awaitTask(KitchenPrintService::printGrouped(order, &printers, station("front"))).printed,
            std::vector<QString>{"Labels"});
  waitForPrints(labels, 1);
  // At least one print is enough here, as the label's commands are looked for in the first one.
  ASSERT_GE(labels.prints().size(), 1u);
  const QByteArray all = labels.prints()[0];
  EXPECT_TRUE(all.contains("SIZE 2.5")) << all.toStdString();
  EXPECT_TRUE(all.contains("1.2")) << all.toStdString();
  // Neither the pool copy nor the entry sets a density: 0, not the label printer's own default.
  EXPECT_TRUE(all.contains("DENSITY 0")) << all.toStdString();
}

// A package printer's reference is matched against the pool by name, by address or by USB name. A
// full address that no pool entry has is still accepted as a printer of its own.
TEST(PackPrintService, PoolResolution) {
  const Json pool = Json::array({
      Json{{"type", "network"}, {"name", "Front"}, {"ip", "10.0.0.9"}, {"port", "9101"}},
      Json{{"type", "usb"}, {"name", "Back"}, {"usb_name", "EPSON_TM"}},
  });
  struct Case {
    const char* name;
    Json ref;
    std::optional<QString> ip;
    int port;
    std::optional<QString> printerName;
  };
  // The spaces around " Front " do not hinder the match. A USB entry gives a printer name and no
  // address, a network entry the reverse.
  const std::vector<Case> cases = {
      {"network by name, text port", Json{{"name", " Front "}}, "10.0.0.9", 9100, std::nullopt},
      {"network by ip", Json{{"name", "10.0.0.9"}}, "10.0.0.9", 9100, std::nullopt},
      {"usb by usb name", Json{{"name", "EPSON_TM"}}, std::nullopt, 9100, "EPSON_TM"},
      {"bare address", Json{{"name", "192.168.1.20"}}, "192.168.1.20", 9100, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto conn = PackPrintService::_resolvePoolPrinterConn(pool, c.ref);
    // Has to be an ASSERT, since the checks below read through the optional.
    ASSERT_TRUE(conn.has_value()) << c.name;
    EXPECT_EQ(conn->ip, c.ip) << c.name;
    EXPECT_EQ(conn->port, c.port) << c.name;
    EXPECT_EQ(conn->printerName, c.printerName) << c.name;
  }
  // An unknown name, a null reference and an address of only three parts give no connection,
  // rather than one to a guessed host.
  for (const Json& ref : {Json{{"name", "Nope"}}, Json{{"name", ""}}, Json(), Json{{"name", "1.2.3"}}})
    EXPECT_FALSE(PackPrintService::_resolvePoolPrinterConn(pool, ref).has_value()) << ref.dump();
}

// The receipts of a kitchen job printer these tests never reach.
class KitchenPrintNoReceipts final : public PrintJobPrinter {
 public:
  // Its noPrinter outcome is none of those the cases expect, so a kitchen job sent to the receipts
  // by mistake fails the test.
  QCoro::Task<PrintResult> print(QString, Json, Json) override {
    co_return PrintResult::failure(PrintOutcome::noPrinter, "no receipts here");
  }
};

// What matters is whether anything came out. Once one ticket has printed, the outcome is
// partlyPrinted with the count in the message; when none has, it is unreachable, as there is
// nothing a new attempt would repeat.
TEST_F(KitchenPrintFixture, AQueuedJobThatFailedPartWayFailsForGoodNamingTheRest) {
  struct Case {
    const char* name;
    const char* layout;
    int accepted;  // connections the printer takes before it refuses; -1: none at all
    PrintOutcome outcome;
    const char* message;  // how the message starts
  };
  // The line has a count of 3, which makes three tickets or three labels. A printer that takes 1
  // connection and then refuses gives "printed 1 of 3 tickets", one that takes 2 gives "printed 2
  // of 3 labels".
  const Case cases[] = {
      {"cut tickets", "cut", 1, PrintOutcome::partlyPrinted, "printed 1 of 3 tickets: "},
      {"labels", "label", 2, PrintOutcome::partlyPrinted, "printed 2 of 3 labels: "},
      {"nothing printed yet", "cut", 0, PrintOutcome::unreachable, "the kitchen job did not print: "},
      {"all printed", "cut", 3, PrintOutcome::printed, ""},
  };
  for (const Case& c : cases) {
    LoopbackPrinter grill;
    // For no ticket at all a closed port is used, so that already the first connection fails.
    const quint16 port = c.accepted == 0 ? LoopbackPrinter::closedPort() : grill.port();
    if (c.accepted > 0) grill.refuseAfter(c.accepted);
    load(
        {{"kitchen",
          {{"printers", Json::array({Json{
                            {"name", "Grill"}, {"enable", true}, {"template", c.layout}, {"printer", net(port)}}})}}}});
    // Both lambdas are asked when a job is printed, not when the printer is built. The station
    // comes with a queue function, which the job printer drops before it prints.
    KitchenJobPrinter printer([this]() -> const PrintersSettingsSession* { return &printers; },
                              [this] { return station("back"); }, std::make_unique<KitchenPrintNoReceipts>());
    // The line names no kitchen. A queued job is not routed, so the key at the top of the order is
    // enough to bring it to Grill.
    Json order = {
        {"uuid", "o1"},
        {"daily_seq", 7},
        {kQueuedKitchenKey, "Grill"},
        {"data", {{"details", {Json{{"uuid", "a"}, {"name", "Steak"}, {"count", 3}, {"status", "PENDING"}}}}}}};
    const PrintResult result = awaitTask(printer.print(QStringLiteral("kitchen"), order, Json::object()));
    EXPECT_EQ(result.outcome(), c.outcome) << c.name << ": " << result.message();
    // rfind() with position 0 tests only the start of the message, leaving the printer's own
    // wording after it open.
    EXPECT_EQ(result.message().rfind(c.message, 0), 0u) << c.name << ": " << result.message();
    if (c.accepted > 0) {
      waitForPrints(grill, static_cast<size_t>(c.accepted));
      // Exactly the accepted connections became prints: no ticket was sent a second time after the
      // refusal.
      EXPECT_EQ(grill.prints().size(), static_cast<size_t>(c.accepted)) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrio
