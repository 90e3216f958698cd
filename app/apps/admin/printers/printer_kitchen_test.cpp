/*
 * Drives the kitchen and package printer panels from the outside: a test loads a printers document
 * into the settings session, opens a dialog through the panel, fills it in, submits it and reads
 * the saved entries back. The fixture's deps() gives both panels the same session, a message list
 * and a fake remote queue, so results show up as saved JSON, collected messages, bytes at loopback
 * printers or queued records. kitchen() and package() create the panels, so one of them has to run
 * before its panel pointer is used. Saving and printing are coroutines, and the tests block on
 * them before checking.
 */
#include "app/apps/admin/printers/printer_kitchen.h"
#include "app/apps/admin/printers/printer_package.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/kitchen/kitchen_station.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// One print handed to the fake remote queue; the JSON payload is dropped because the tests check
// just the type and the target station.
struct QueuedPrint {
  QString type;
  QString station;
};

class NamedPrinters : public ::testing::Test {
 protected:
  PrintersSettingsSession& printers() { return f.context->documents().printers(); }
  PrinterPanelDeps deps() {
    PrinterPanelDeps d;
    d.printers = &printers();
    d.sync = f.sync.get();
    d.context = f.context.get();
    d.snack = [this](const QString& m) { messages << m; };
    d.transport = &transport;
    d.kitchenStation = [this] {
      KitchenStation s;
      s.stationId = QStringLiteral("s1");
      // Stands in for the remote queue: it records the request and reports success, so a print for
      // another station counts as done without a second machine.
      s.queue = [this](Json, QString type, QString station) -> QCoro::Task<bool> {
        queued.push_back({type, station});
        co_return true;
      };
      return s;
    };
    return d;
  }
  // Loads the document and sets the station before building the panel, so that its first cards
  // already see both. A second call replaces the earlier panel, which lets one test run several
  // documents in turn.
  KitchenPrintersPanel& kitchen(Json data) {
    f.setData(printers(), std::move(data));
    (void)awaitTask(f.context->setStation(QStringLiteral("s1")));
    kitchenPanel = std::make_unique<KitchenPrintersPanel>(deps());
    return *kitchenPanel;
  }
  PackagePrintersPanel& package(Json data) {
    f.setData(printers(), std::move(data));
    (void)awaitTask(f.context->setStation(QStringLiteral("s1")));
    packagePanel = std::make_unique<PackagePrintersPanel>(deps());
    return *packagePanel;
  }
  void submit(NamedPrinterDialog* d) {
    // _submit() is a coroutine, so this blocks until it has finished and then lets the page settle
    // before the caller looks at saved entries or cards.
    QCoro::waitFor(d->_submit());
    settleAdminPage();
  }
  void pick(NamedPrinterDialog* d, const QString& label) {
    const int i = d->printerBox()->findText(label);
    ASSERT_GE(i, 0) << label.toStdString();
    d->printerBox()->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is sent by hand.
    emit d->printerBox()->activated(i);
  }
  Json kitchens() { return printers().kitchen_printers(); }
  Json packs() { return printers().package_printers(); }

  // The panels hold raw pointers into the fixture, the transport and this object. Members are
  // destroyed in reverse order, so the panels, declared last, go first; keep them below what they
  // point to.
  AdminPageFixture f;
  IoPrinterTransport transport;
  QStringList messages;
  std::vector<QueuedPrint> queued;
  std::unique_ptr<KitchenPrintersPanel> kitchenPanel;
  std::unique_ptr<PackagePrintersPanel> packagePanel;
};

// Two network printers on station s1 that differ in protocol: "e" speaks ESC/POS and "t" speaks
// TSPL. Tests find them by address label in the dialog and by id in the results.
Json namedPool() {
  return Json::parse(R"([
      {"id":"e","type":"network","name":"Grill","ip":"10.0.0.5","port":9100,"station":"s1","protocol":"escpos"},
      {"id":"t","type":"network","name":"Labels","ip":"10.0.0.6","port":9100,"station":"s1","protocol":"tspl"}])");
}

TEST_F(NamedPrinters, KitchenDialogWritesTheThirtyEightKeysInOrder) {
  kitchen(Json{{"pool", {{"printers", namedPool()}}}});
  EXPECT_EQ(kitchenPanel->emptyText(), "No kitchen printers configured");
  NamedPrinterDialog* d = kitchenPanel->_showKitchenPrinterDialog(nullptr);
  EXPECT_EQ(d->windowTitle(), "Add Kitchen Printer");
  // The spaces around the name are there to be trimmed: the entry is expected under "Hot".
  d->nameField()->setText("  Hot  ");
  pick(d, "10.0.0.5:9100 (s1)");
  submit(d);
  ASSERT_EQ(kitchens().size(), 1u);
  const Json entry = kitchens()[0];
  std::vector<std::string> keys;
  for (auto it = entry.begin(); it != entry.end(); ++it) keys.push_back(it.key());
  const std::vector<const char*>& order = kitchenPrinterForm().keyOrder;
  ASSERT_EQ(keys.size(), 38u);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], order[i]) << i;
  EXPECT_EQ(entry["name"], "Hot");
  // A kitchen entry stores the whole pool record, address and protocol included, whereas a package
  // entry stores just name and station.
  EXPECT_EQ(entry["printer"], namedPool()[0]);
  EXPECT_EQ(entry["template"], "default");
  const Json defaults = Json::parse(R"({"enable":false,"print_store":true,"print_cust":true,"print_item_price":true,
      "print_mod_price":true,"print_phone":true,"auto_group":false,"item_size":1,"kind_size":1,"top_margin":0,
      "bot_margin":0,"sep_width":1,"item_indent":12,"mod_item_indent":37})");
  for (const auto& [key, value] : defaults.items()) EXPECT_EQ(entry[key], value) << key;
  ASSERT_EQ(kitchenPanel->cards().size(), 1);
  EXPECT_EQ(kitchenPanel->cards()[0]->findChild<QLabel*>("namedPrinterSubtitle")->text(),
            "Grill @ s1 • Template: default");
}

TEST_F(NamedPrinters, KitchenDialogChecksAndNumbers) {
  // A case maps number fields to the text typed in and to the integer expected in the saved entry.
  // Text that is no number falls back to the field's own default, for example "-" in
  // mod_item_indent gives 37, while "-2" is a valid value and is kept.
  struct Case {
    const char* name;
    std::map<std::string, QString> numbers;
    std::map<std::string, int> saved;
  } cases[] = {
      {"empty indent", {{"item_indent", ""}, {"sep_width", ""}}, {{"item_indent", 12}, {"sep_width", 1}}},
      {"a lone minus", {{"item_indent", "-"}, {"mod_item_indent", "-"}}, {{"item_indent", 12}, {"mod_item_indent", 37}}},
      {"negative", {{"sep_width", "-2"}, {"top_margin", "3"}}, {{"sep_width", -2}, {"top_margin", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kitchen(Json{{"pool", {{"printers", namedPool()}}}});
    NamedPrinterDialog* d = kitchenPanel->_showKitchenPrinterDialog(nullptr);
    // No printer is picked here: with a filled pool a new dialog already has one selected, so a
    // name is enough to submit.
    d->nameField()->setText("Hot");
    for (const auto& [key, text] : c.numbers) d->numberField(key)->setText(text);
    submit(d);
    ASSERT_EQ(kitchens().size(), 1u);
    for (const auto& [key, value] : c.saved) EXPECT_EQ(kitchens()[0][key], value) << key;
  }

  // Without a name, and with an empty pool.
  messages.clear();
  kitchen(Json::object());
  // The same dialog is submitted twice. The name is checked before the printer, so the first try
  // reports the name and the second, now named, reports the printer; both leave the dialog open
  // and nothing saved.
  NamedPrinterDialog* d = kitchenPanel->_showKitchenPrinterDialog(nullptr);
  submit(d);
  d->nameField()->setText("Hot");
  submit(d);
  EXPECT_EQ(messages, (QStringList{"Name is required", "Printer is required"}));
  EXPECT_TRUE(kitchens().empty());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(NamedPrinters, TheTemplateFollowsThePoolPrintersProtocol) {
  // The first pool printer by label is the TSPL one: a new entry saves a label template.
  Json pool = namedPool();
  pool[0]["ip"] = "10.0.0.9";
  kitchen(Json{{"pool", {{"printers", pool}}}});
  NamedPrinterDialog* d = kitchenPanel->_showKitchenPrinterDialog(nullptr);
  ASSERT_EQ(d->selectedPoolId(), std::optional<QString>("t"));
  EXPECT_EQ(d->templateValue(), "tspl_label");
  // A TSPL printer has a single template, shown as fixed text in place of the combo box; the
  // ESC/POS choice below brings the box back.
  EXPECT_TRUE(d->templateText()->isVisibleTo(d));
  EXPECT_EQ(d->templateText()->text(), "Label (TSPL)");
  EXPECT_FALSE(d->templateBox()->isVisibleTo(d));
  d->nameField()->setText("Labels");
  submit(d);
  EXPECT_EQ(kitchens()[0]["template"], "tspl_label");

  // Editing it onto the ESC/POS printer: back to the default ticket.
  const Json entry = kitchens()[0];
  d = kitchenPanel->_showKitchenPrinterDialog(&entry);
  // Entries are matched by name when saved, so the name is locked while editing; the save below
  // must still leave one entry.
  EXPECT_FALSE(d->nameField()->isEnabled());
  pick(d, "10.0.0.9:9100 (s1)");
  EXPECT_EQ(d->templateValue(), "default");
  EXPECT_TRUE(d->templateBox()->isVisibleTo(d));
  submit(d);
  ASSERT_EQ(kitchens().size(), 1u);
  EXPECT_EQ(kitchens()[0]["template"], "default");
  EXPECT_EQ(kitchens()[0]["printer"]["id"], "e");
}

// The stored entries refer to their printer by name and station without an id, so the dialog has
// to find the pool record itself. "Labels" on s1 leads to "t", and "Gone" matches nothing.
TEST_F(NamedPrinters, KitchenPreselectionAndReplacingByName) {
  Json data = Json{{"pool", {{"printers", namedPool()}}},
                   {"kitchen", {{"printers", Json::parse(R"([{"name":"A","printer":{"name":"Grill","station":"s1"}},
                       {"name":"Hot","printer":{"name":"Labels","station":"s1"},"template":"weird"},
                       {"name":"C","printer":{"name":"Gone","station":"s1"}}])")}}}};
  kitchen(data);
  // kitchens() returns a new value on each call, so the entry is kept in a local that the dialog's
  // pointer can refer to.
  const Json hot = kitchens()[1];
  NamedPrinterDialog* d = kitchenPanel->_showKitchenPrinterDialog(&hot);
  EXPECT_EQ(d->selectedPoolId(), std::optional<QString>("t"));
  d->close();
  const Json renamed = kitchens()[2];
  d = kitchenPanel->_showKitchenPrinterDialog(&renamed);
  EXPECT_EQ(d->selectedPoolId(), std::nullopt);
  // An unmatched printer leaves the box without a selection instead of falling back to the first
  // one, which would quietly move the entry to another printer.
  EXPECT_EQ(d->printerBox()->currentIndex(), -1);
  d->close();

  // A new entry under an existing name replaces it where it stands.
  d = kitchenPanel->_showKitchenPrinterDialog(nullptr);
  d->nameField()->setText("Hot");
  pick(d, "10.0.0.5:9100 (s1)");
  submit(d);
  ASSERT_EQ(kitchens().size(), 3u);
  EXPECT_EQ(kitchens()[1]["name"], "Hot");
  EXPECT_EQ(kitchens()[1]["printer"]["id"], "e");
  // The old entry had three keys. Replacing it writes the complete set and drops the unknown
  // template, and its neighbours keep their positions.
  EXPECT_EQ(kitchens()[1].size(), 38u);
  EXPECT_EQ(kitchens()[2]["name"], "C");
}

TEST_F(NamedPrinters, KitchenTestPrintsOnlyOnItsEntry) {
  // Both printers listen on real local ports and both entries are enabled, so output at the second
  // one would show that the test print went beyond its own entry.
  testing::LoopbackPrinter hot;
  testing::LoopbackPrinter cold;
  Json pool = Json::array({{{"id", "h"}, {"type", "network"}, {"name", "H"}, {"ip", "127.0.0.1"}, {"port", hot.port()}, {"station", "s1"}},
                           {{"id", "c"}, {"type", "network"}, {"name", "C"}, {"ip", "127.0.0.1"}, {"port", cold.port()}, {"station", "s1"}}});
  Json entries = Json::array({{{"name", "Hot"}, {"enable", true}, {"printer", pool[0]}},
                              {{"name", "Cold"}, {"enable", true}, {"printer", pool[1]}},
                              {{"name", "Off"}, {"enable", false}, {"printer", pool[1]}}});
  kitchen(Json{{"pool", {{"printers", pool}}}, {"kitchen", {{"printers", entries}}}});
  QCoro::waitFor(kitchenPanel->_testPrint(kitchens()[0]));
  EXPECT_EQ(messages.back(), "Test kitchen print sent to Hot");
  QTest::qWaitFor([&] { return !hot.prints().empty(); }, 5000);
  ASSERT_EQ(hot.prints().size(), 1u);
  EXPECT_TRUE(hot.prints()[0].contains("Test Item A"));
  EXPECT_TRUE(hot.prints()[0].contains("Test Item B"));
  // Absence cannot be waited for, so this gives a stray print a short time to arrive before
  // checking that none did.
  QTest::qWait(100);
  EXPECT_TRUE(cold.prints().empty());

  QCoro::waitFor(kitchenPanel->_testPrint(kitchens()[2]));
  EXPECT_EQ(messages.back(), "Kitchen printer \"Off\" not configured or disabled");

  // A printer that takes no bytes is not reported as sent.
  entries[0]["printer"]["port"] = testing::LoopbackPrinter::closedPort();
  f.setData(printers(), Json{{"pool", {{"printers", pool}}}, {"kitchen", {{"printers", entries}}}});
  QCoro::waitFor(kitchenPanel->_testPrint(kitchens()[0]));
  EXPECT_EQ(messages.back(), "Kitchen printer \"Hot\" not configured or disabled");
}

TEST_F(NamedPrinters, PackageDialogKindsAndTheThirtyFiveKeys) {
  package(Json{{"pool", {{"printers", namedPool()}}}});
  EXPECT_EQ(packagePanel->emptyText(), "No package printers configured");
  NamedPrinterDialog* d = packagePanel->_showPackagePrinterDialog(nullptr);
  EXPECT_EQ(d->windowTitle(), "Add Package Printer");
  EXPECT_EQ(d->templateText()->text(), "Default");
  // Six kinds start checked, and one click on each clears them, so the entry is saved with an
  // empty pack_kinds list. Dine-in starts unchecked.
  for (const char* kind : {"pickup", "togo", "delivery", "online", "thirdparty", "ecr"}) {
    EXPECT_TRUE(d->kind(kind)->isChecked()) << kind;
    d->kind(kind)->click();
  }
  EXPECT_FALSE(d->kind("dinein")->isChecked());
  d->nameField()->setText("Bags");
  pick(d, "10.0.0.6:9100 (s1)");
  submit(d);
  ASSERT_EQ(packs().size(), 1u);
  const Json entry = packs()[0];
  ASSERT_EQ(entry.size(), 35u);
  std::size_t i = 0;
  for (auto it = entry.begin(); it != entry.end(); ++it, ++i) EXPECT_EQ(it.key(), packagePrinterForm().keyOrder[i]);
  EXPECT_EQ(entry["pack_kinds"], Json::array());
  EXPECT_EQ(entry["template"], "default");
  EXPECT_EQ(entry["printer"], (Json{{"name", "Labels"}, {"station", "s1"}}));
  EXPECT_EQ(entry["total_balance_text"], "Total Balance");
  EXPECT_EQ(entry["print_server_name"], true);
  // With an empty stored list the card shows the six default kinds, although the dialog opened on
  // the same entry below shows none checked.
  QStringList chips;
  for (auto* chip : packagePanel->cards()[0]->findChildren<QLabel*>("packKind")) chips << chip->text();
  EXPECT_EQ(chips, (QStringList{"PICKUP", "TOGO", "DELIVERY", "ONLINE", "THIRDPARTY", "ECR"}));

  d = packagePanel->_showPackagePrinterDialog(&entry);
  for (const char* kind : {"dinein", "pickup", "togo", "delivery", "online", "thirdparty", "ecr"})
    EXPECT_FALSE(d->kind(kind)->isChecked()) << kind;
  EXPECT_EQ(d->selectedPoolId(), std::optional<QString>("t"));
  // Kinds are saved in the order they were clicked, hence "ecr" before "dinein".
  d->kind("ecr")->click();
  d->kind("dinein")->click();
  submit(d);
  EXPECT_EQ(packs()[0]["pack_kinds"], Json::parse(R"(["ecr","dinein"])"));
}

TEST_F(NamedPrinters, PackageTestPrintsOnEveryEnabledEntry) {
  testing::LoopbackPrinter first;
  testing::LoopbackPrinter second;
  // A network printer without a name is referenced by its address.
  Json pool = Json::array({{{"id", "a"}, {"type", "network"}, {"name", nullptr}, {"ip", "127.0.0.1"}, {"port", first.port()}, {"station", "s1"}},
                           {{"id", "b"}, {"type", "network"}, {"name", "Second"}, {"ip", "127.0.0.1"}, {"port", second.port()}, {"station", "s1"}},
                           {{"id", "u"}, {"type", "usb"}, {"name", "Far"}, {"usb_name", "EPSON"}, {"station", "S2"}}});
  package(Json{{"pool", {{"printers", pool}}}});
  NamedPrinterDialog* d = packagePanel->_showPackagePrinterDialog(nullptr);
  d->nameField()->setText("One");
  pick(d, "127.0.0.1:" + QString::number(first.port()) + " (s1)");
  // The enable option is off in a new package entry, so it has to be switched on before the entry
  // can print.
  d->option("enable")->click();
  submit(d);
  ASSERT_EQ(packs()[0]["printer"]["name"], "127.0.0.1");
  const Json one = packs()[0];
  // The address saved in place of a name must also lead back to the pool record when the entry is
  // edited.
  d = packagePanel->_showPackagePrinterDialog(&one);
  EXPECT_EQ(d->selectedPoolId(), std::optional<QString>("a"));
  d->close();
  Json two = one;
  two["name"] = "Two";
  two["printer"] = {{"name", "Second"}, {"station", "s1"}};
  (void)awaitTask(printers().set_package_printer("Two", two));

  // The entry passed in does not limit the test: entry "Two" is given, yet both enabled printers
  // receive the slip.
  QCoro::waitFor(packagePanel->_testPrint(packs()[1]));
  EXPECT_EQ(messages.back(), "Test pack slip sent");
  QTest::qWaitFor([&] { return !first.prints().empty() && !second.prints().empty(); }, 5000);
  EXPECT_EQ(first.prints().size(), 1u);
  EXPECT_EQ(second.prints().size(), 1u);
  EXPECT_TRUE(first.prints()[0].contains("Test Item A"));

  // All disabled.
  for (const char* name : {"One", "Two"}) {
    // Saving under an existing name keeps its position, so "One" stays at index 0 and "Two" at 1.
    Json off = packs()[std::string(name) == "One" ? 0 : 1];
    off["enable"] = false;
    (void)awaitTask(printers().set_package_printer(name, off));
  }
  QCoro::waitFor(packagePanel->_testPrint(packs()[0]));
  EXPECT_EQ(messages.back(), "No pack printer found");

  // Another station's USB printer: one queued packing slip.
  Json far = one;
  far["name"] = "Far";
  far["printer"] = {{"name", "Far"}, {"station", "S2"}};
  far["enable"] = true;
  (void)awaitTask(printers().set_package_printer("Far", far));
  QCoro::waitFor(packagePanel->_testPrint(packs()[2]));
  EXPECT_EQ(messages.back(), "Test pack slip sent");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].type, "pack");
  EXPECT_EQ(queued[0].station, "S2");
}

}  // namespace
}  // namespace kestrio
