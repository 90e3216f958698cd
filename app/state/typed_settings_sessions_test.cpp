/*
 * Exercises the typed settings sessions by loading literal JSON into them and comparing what their
 * readers and setters give back. Each session is built over the local box of a TempStore, and its
 * asynchronous calls are run to their end with awaitTask. Many inputs are deliberately odd, such
 * as nulls, wrong types or unlisted ids, so the expected values record the fallback rules that
 * callers rely on. The printer tests also follow edits through to the saved document and the
 * messages of rejected entries.
 */
#include <gtest/gtest.h>

#include "app/state/debug_settings_session.h"
#include "app/state/house_settings_session.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_test_support.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store_settings_session.h"

namespace kestrio {
namespace {

// Wraps the given JSON under "data", the level the readers start from, and loads it into a fresh
// session. A failed load is reported with EXPECT because the ASSERT macros need a function
// returning void; the session is returned either way.
template <typename T>
std::unique_ptr<T> loaded(TempStore& store, Json data) {
  auto s = std::make_unique<T>(store.box());
  auto r = awaitTask(s->load(Json{{"data", std::move(data)}}, false));
  EXPECT_TRUE(r.ok());
  return s;
}

TEST(StoreSettings, ReadsWithDefaults) {
  TempStore store;
  struct Case {
    const char* name;
    Json value;
    int expected;
  };
  // The absent case stores a null and gets 2, so 2 is the default. Text "3" gets it too, which
  // shows text is not parsed, and 2.9 must not round up to 3.
  const Case cases[] = {
      {"fraction truncated", 2.9, 2}, {"text ignored", "3", 2}, {"integer", 5, 5}, {"absent", nullptr, 2}};
  for (const auto& c : cases) {
    auto s = loaded<StoreSettingsSession>(store, {{"snackbar_duration", c.value}, {"selected_lan2", ""}});
    EXPECT_EQ(s->get_snackbar_duration(), c.expected) << c.name;
    EXPECT_EQ(s->get_selected_lan2(), "zh");
  }
  // A label that is not text is turned into text instead of being dropped, so the number 1 comes
  // back as "1".
  auto s = loaded<StoreSettingsSession>(store, {{"supported_languages", {{"ja", "Japanese"}, {"x", 1}}}});
  EXPECT_EQ(s->get_supported_languages(), (Json{{"ja", "Japanese"}, {"x", "1"}}));
}

TEST(HouseSettings, TablesAndRooms) {
  TempStore store;
  // The subs of POS list the rooms that count, here r1 and r2. Room r9 exists but is not in that
  // list, and a room's kind is accepted as "Room" as well as "ROOM". Table t2 sits in both listed
  // rooms to show how a duplicate is handled.
  auto h = loaded<HouseSettingsSession>(store, {{"POS", {{"subs", {"r1", "r2"}}}},
                                                {"r1", {{"kind", "Room"}, {"name", "Main"}, {"subs", {"t1", "t2"}}}},
                                                {"r2", {{"kind", "ROOM"}, {"subs", {"t2", "t3"}}}},
                                                {"r9", {{"kind", "ROOM"}, {"name", "Unlisted"}, {"subs", {"t4"}}}},
                                                {"t1", {{"kind", "TABLE"}, {"name", "b"}}},
                                                {"t2", {{"kind", "TABLE"}, {"name", ""}}},
                                                {"t3", {{"kind", "TABLE"}, {"name", "A"}}},
                                                {"t4", {{"kind", "table"}, {"name", "x"}}}});
  // Tables come in room order and a repeated one keeps its first place: r1 gives t1 and t2, then
  // r2 adds just t3.
  EXPECT_EQ(h->table_ids(), (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_EQ(h->table_names(), (std::vector<std::string>{"A", "b", "t2"}));
  // Of the two rooms that hold t2, the first one wins.
  EXPECT_EQ(h->getRoomIdForTable("t2"), std::optional<std::string>("r1"));
  // The pair is room id, then room name. Room r2 has no name, so the id is still given and the
  // second half is empty.
  EXPECT_EQ(h->getRoomInfoForTable("t3"),
            std::make_pair(std::optional<std::string>("r2"), std::optional<std::string>()));
  // Room r9 does hold t4 but is not listed under POS, so neither half is found.
  EXPECT_EQ(h->getRoomInfoForTable("t4"), std::make_pair(std::optional<std::string>(), std::optional<std::string>()));
}

TEST(PrintersSettings, PoolLabels) {
  struct Case {
    const char* name;
    Json entry;
    const char* expected;
  };
  // A label is a device part followed by the station in brackets. A usb printer goes by usb_name,
  // then by its trimmed name, then by "USB". A network printer shows its port just when that is a
  // number, so "9100" as text is left out. Another type falls back to the bare id, without a
  // station.
  const Case cases[] = {
      {"usb by usb_name", {{"type", "usb"}, {"usb_name", "EPSON"}, {"station", "s1"}}, "EPSON (s1)"},
      {"usb by name", {{"type", "usb"}, {"name", " Bar "}, {"station", "s1"}}, "Bar (s1)"},
      {"usb bare", {{"type", "usb"}, {"station", "s1"}}, "USB (s1)"},
      {"network with port",
       {{"type", "network"}, {"ip", "10.0.0.5"}, {"port", 9100}, {"station", "s2"}},
       "10.0.0.5:9100 (s2)"},
      {"network text port",
       {{"type", "network"}, {"ip", "10.0.0.5"}, {"port", "9100"}, {"station", "s2"}},
       "10.0.0.5 (s2)"},
      {"network bare", {{"type", "network"}, {"station", "s2"}}, "Network (s2)"},
      {"other type", {{"type", "bt"}, {"id", "p9"}}, "p9"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintersSettingsSession::pool_label(c.entry), c.expected) << c.name;
}

TEST(PrintersSettings, AddValidatesAndDefaultsThePort) {
  TempStore store;
  auto p = loaded<PrintersSettingsSession>(store, Json::object());
  // The entry has no port on purpose, so that the default is filled in.
  auto added = awaitTask(p->add_printer({{"id", "p1"}, {"type", "network"}, {"ip", "1.2.3.4"}, {"station", "s1"}}));
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(p->pool()[0]["port"], 9100);
  // The box already holds the new printer, so add_printer saves by itself and needs no save call
  // after it.
  EXPECT_EQ(store.box()->get("printers").value()["data"]["pool"]["printers"][0]["id"], "p1");

  struct Case {
    const char* name;
    Json entry;
    const char* reason;
  };
  // A missing port is given a default, as above, but a port that is present must be an integer.
  // The duplicate case depends on p1 from the first add still being in the pool.
  const Case cases[] = {
      {"text port",
       {{"type", "network"}, {"ip", "1.2.3.4"}, {"port", "9100"}, {"station", "s1"}},
       "Invalid printer: port (int) is required"},
      {"bad type", {{"type", "bt"}, {"station", "s1"}}, "Invalid printer: type must be \"usb\" or \"network\""},
      {"no station", {{"type", "usb"}, {"usb_name", "X"}}, "Invalid printer: station is required"},
      {"no usb name", {{"type", "usb"}, {"station", "s1"}}, "Invalid printer: usb_name is required"},
      {"duplicate", {{"id", "p1"}, {"type", "usb"}, {"usb_name", "X"}, {"station", "s1"}}, "Duplicate id: p1"},
  };
  for (const auto& c : cases) {
    auto r = awaitTask(p->add_printer(c.entry));
    EXPECT_EQ(r.outcome(), PrinterEditOutcome::invalid) << c.name;
    EXPECT_EQ(r.message(), c.reason) << c.name;
  }
  // None of the rejected entries may leave a trace: the pool still holds p1 alone.
  EXPECT_EQ(p->pool().size(), 1u);
  // An unknown id and a bad value are told apart by the message, and a refused update has its own
  // prefix, "Invalid update", in place of "Invalid printer".
  EXPECT_EQ(awaitTask(p->update_printer("nope", Json::object())).message(), "Printer not found: nope");
  EXPECT_EQ(awaitTask(p->update_printer("p1", {{"ip", ""}})).message(), "Invalid update: ip is required");
}

TEST(PrintersSettings, ReceiptSlotsAndResolution) {
  TempStore store;
  // Station s1 starts without a receipt row; the one row present belongs to s2 and must not count
  // towards the slots of s1.
  auto p = loaded<PrintersSettingsSession>(
      store, {{"pool",
               {{"printers",
                 {{{"id", "u1"}, {"type", "usb"}, {"usb_name", ""}, {"name", "Front"}, {"station", "s1"}},
                  {{"id", "n1"}, {"type", "network"}, {"ip", "10.0.0.9"}, {"port", "9101"}, {"station", "s1"}}}}}},
              {"receipt", {{"printers", {{{"name", "s2"}, {"printer", Json::object()}}}}}}});
  ASSERT_TRUE(awaitTask(p->set_receipt_slot_copy("s1", 0, std::string("n1"))).ok());
  // Slot 2 of a station with one row becomes its slot 1.
  ASSERT_TRUE(awaitTask(p->set_receipt_slot_copy("s1", 2, std::string("u1"))).ok());
  // Rows are counted per station and each slot remembers the pool printer it was set from in
  // pool_id.
  const Json rows = p->receipt_rows_for_station("s1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["printer"]["pool_id"], "u1");
  // Slot 0 decides the station's printer, here n1. Its port is stored as the text "9101" and is
  // resolved to the number 9101, although a label leaves a text port out.
  const Json resolved = p->receiptPrinterForStation("s1");
  EXPECT_EQ(resolved["ip"], "10.0.0.9");
  EXPECT_EQ(resolved["port"], 9101);
  // Passing no id clears slot 0, after which the station resolves to u1 from the remaining row.
  // That printer has no port of its own, so 9100 is expected below.
  ASSERT_TRUE(awaitTask(p->set_receipt_slot_copy("s1", 0, std::nullopt)).ok());
  const Json left = p->receiptPrinterForStation("s1");
  EXPECT_EQ(left["printerName"], nullptr);  // usb_name present but empty: name is not consulted
  EXPECT_EQ(left["port"], 9100);
  EXPECT_TRUE(p->receiptPrinterForStation("s9").is_null());

  // One option is written, yet the stored settings then hold 23 keys, so a write fills in the
  // options that were not given.
  ASSERT_TRUE(awaitTask(p->set_receipt_settings({{"kind_size", 3}})).ok());
  EXPECT_EQ(p->curr({"data", "receipt", "settings"}).size(), 23u);
}

TEST(PrintersSettings, KitchenEntriesMatchByNameOrId) {
  TempStore store;
  // The number 7 between the two entries stands for a malformed element, which readers have to
  // pass over.
  auto p = loaded<PrintersSettingsSession>(
      store, {{"kitchen",
               {{"printers",
                 {{{"id", "grill"}, {"printer", {{"ip", "1.1.1.1"}}}},
                  7,
                  {{"name", "Wok"},
                   {"enable", true},
                   {"printer", {{"ip", "2.2.2.2"}, {"port", "x"}, {"name", "P"}, {"station", "s1"}}}}}}}}});
  // The lookup gives null for grill, which has neither a name nor an enable flag, although the
  // drop-down and the removal below both accept its id.
  EXPECT_TRUE(p->lookupKitchenPrinter("grill").is_null());
  const Json wok = p->lookupKitchenPrinter("Wok");
  // A port that cannot be read as a number resolves to null here and does not become 9100.
  EXPECT_EQ(wok["port"], nullptr);
  // The result also carries the matched entry itself under "entry", so a caller can reach its
  // flags.
  EXPECT_EQ(wok["entry"]["enable"], true);
  // The item value is the name or else the id. The label adds the printer's name and station when
  // there are any: Wok has P at s1, grill has neither.
  EXPECT_EQ(p->kitchen_printer_dropdown_items(),
            (std::vector<DropdownItem>{{"grill", "grill"}, {"Wok", "Wok (P @s1)"}}));
  ASSERT_TRUE(awaitTask(p->remove_kitchen_printer("grill")).ok());
  EXPECT_EQ(p->kitchen_printers().size(), 1u);  // the number element is dropped on write
  // An empty list of pack kinds does not mean none; it is replaced by the six default kinds.
  EXPECT_EQ(PrintersSettingsSession::packKindsFor({{"pack_kinds", Json::array()}}).size(), 6u);
}

TEST(PrintersSettings, ANullNameReadsAsMissing) {
  TempStore store;
  // The keys are present here but hold null, unlike the previous test, where the name key is
  // missing. Both have to read the same way.
  auto p = loaded<PrintersSettingsSession>(
      store,
      {{"kitchen",
        {{"printers",
          {{{"name", nullptr}, {"id", "grill"}, {"printer", {{"ip", "1.1.1.1"}, {"name", "G"}}}},
           {{"name", "Wok"}, {"printer", {{"ip", "2.2.2.2"}}}}}}}},
       {"receipt",
        {{"printers", {{{"name", "s1"}, {"printer", {{"usb_name", nullptr}, {"name", "Front"}, {"type", "usb"}}}}}}}}});
  // The entry without a name goes by its id, in the drop-down and when it is removed.
  EXPECT_EQ(p->kitchen_printer_dropdown_items(), (std::vector<DropdownItem>{{"grill", "grill (G)"}, {"Wok", "Wok"}}));
  ASSERT_TRUE(awaitTask(p->remove_kitchen_printer("grill")).ok());
  ASSERT_EQ(p->kitchen_printers().size(), 1u);
  EXPECT_EQ(p->kitchen_printers()[0]["name"], "Wok");
  // A null USB name leaves the printer's own name in charge.
  EXPECT_EQ(p->receiptPrinterForStation("s1")["printerName"], "Front");
}

TEST(PaymentSettings, StationEntriesAndStoreWideOptions) {
  TempStore store;
  // Station entries and store-wide options share one level of the document, so the session has to
  // tell them apart.
  auto p = loaded<PaymentSettingsSession>(store, {{"station1", {{"pax", true}, {"hidden_methods", {"cash"}}}},
                                                  {"bar", {{"codepay", true}}},
                                                  {"tender_close", 20},
                                                  {"show_cd", true}});
  EXPECT_TRUE(p->isPaxEnabled("station1"));
  EXPECT_FALSE(p->isNoGateway("station1"));
  EXPECT_TRUE(p->isCodePayEnabled("bar"));
  // Having an object as value does not make an entry a station: bar is counted as store-wide,
  // although isCodePayEnabled still reads its flag.
  EXPECT_EQ(p->getAllStationSettings().size(), 1u);
  EXPECT_TRUE(p->getStoreWideSettings().contains("bar"));
  // A stored value is used when its type fits the default. The number 20 does not fit the text
  // "15", so the default is returned; show_cd is a boolean like its default and is read as stored.
  EXPECT_EQ(p->getStoreWideSetting("tender_close", "15"), "15");
  EXPECT_EQ(p->getStoreWideSetting("show_cd", false), true);
  EXPECT_EQ(p->getHiddenMethods("station1"), std::vector<std::string>{"cash"});
}

TEST(KdsAndCustomerDisplay, Readers) {
  TempStore store;
  auto k = loaded<KdsSettingsSession>(store, {{"stations",
                                               {{"b", {{"enabled", true}}},
                                                {"A", {{"enabled", true}, {"name", "Line"}, {"desc", "hot"}}},
                                                {"c", {{"enabled", false}}}}}});
  // The disabled station c is left out. A shows its name with the description in brackets, while b
  // has neither and shows its id.
  EXPECT_EQ(k->kds_station_dropdown_items(), (std::vector<DropdownItem>{{"A", "Line (hot)"}, {"b", "b"}}));
  auto d = loaded<CustDispSettingsSession>(
      store, {{"stations", {{"s1", {{"welcome_msg", ""}, {"pay_mode", "customer"}}}, {"s2", Json::object()}}}});
  EXPECT_EQ(d->welcomeMessage("s1"), "");
  // Station s2 has an entry without a message and gets the default text. Below, s3 has no entry
  // whatsoever and still gets a pay mode, "host".
  EXPECT_EQ(d->welcomeMessage("s2"), "Welcome!");
  EXPECT_TRUE(d->isCustomerPay("s1"));
  EXPECT_EQ(d->payMode("s3"), "host");
  auto m = loaded<MessagingSettingsSession>(store, Json::object());
  // An operation that was never set up comes back complete, with its four fields at their
  // defaults, so callers need not test for missing keys.
  EXPECT_EQ(m->getOperation("void"), (Json{{"enabled", false}, {"email", ""}, {"sms_enabled", false}, {"phone", ""}}));
}

TEST(DebugSettings, ReadersAndStationSetters) {
  TempStore store;
  struct Case {
    Json level;
    LogLevel expected;
  };
  // Case does not matter, but the spelling does: "WARN" is known and "warning" is not, so it falls
  // back to info just as null does.
  const Case levels[] = {
      {"WARN", LogLevel::warn}, {"warning", LogLevel::info}, {"Debug", LogLevel::debug}, {nullptr, LogLevel::info}};
  for (const auto& c : levels) EXPECT_EQ(parseLogLevel(c.level), c.expected) << c.level.dump();
  // Station s1 uses the short form, a bare boolean for logging, and s2 the full object. Readers
  // have to accept both.
  auto d = loaded<DebugSettingsSession>(
      store,
      {{"log_retention_days", 0}, {"stations", {{"s1", true}, {"s2", {{"enabled", true}, {"autoUpload", true}}}}}});
  // Zero days is not taken as a retention period; the default of 7 applies.
  EXPECT_EQ(d->logRetentionDays(), 7);
  EXPECT_TRUE(d->isLoggingEnabledForStation("s1"));
  // The bare true of s1 switches logging on and says nothing about uploads, which therefore read
  // as off.
  EXPECT_FALSE(d->isAutoUploadEnabledForStation("s1"));
  EXPECT_TRUE(d->isAutoUploadEnabledForStation("s2"));
  // Setting one flag turns the bare boolean into the full object. The old true has to survive as
  // "enabled", or this call would switch logging off.
  ASSERT_TRUE(awaitTask(d->setStationAutoUploadEnabled("s1", true)).ok());
  EXPECT_EQ(d->curr({"data", "stations", "s1"}), (Json{{"enabled", true}, {"autoUpload", true}}));
  // Station s3 had no entry, so the setter creates one with both flags, the one not given being
  // false.
  ASSERT_TRUE(awaitTask(d->setStationLoggingEnabled("s3", true)).ok());
  EXPECT_EQ(d->getAllStationLoggingSettings()["s3"], (Json{{"enabled", true}, {"autoUpload", false}}));
}

}  // namespace
}  // namespace kestrio
