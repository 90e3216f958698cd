/*
 * Sets up a complete program against a shared test backend and offers the taps and checks that
 * tests need to work with it. The DemoProgram constructor runs setUp, which creates a user, an
 * organisation and a store, seeds the store from a copy of the demo files with redirected printer
 * ports, and signs in; its outcome is left in error, to be read before anything else. Tests then
 * open the store, tap tiles, actions and PIN keys, and read snacks, printed jobs and order rows.
 * The price helpers work out expected amounts in whole cents from the same seed.
 */
#include "app/pages/test/demo_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <cmath>

#include "app/apps/orders/ticket/order_action_button.h"
#include "app/pages/store/store_init_page.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/router/router_outlet.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/store/store_parts_factory.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/gateway/seed.h"
#include "backend/harness/backend_harness.h"
#include "host/terminal_bridge/terminal_groups.h"

namespace kestrio::testing {
namespace {

using backend::BackendHarness;

const QString kSeedDir = QStringLiteral(KESTRIO_DEMO_SEED_DIR);

// The queries return `id::text` for this: value() throws when the id is there but is not a string.
QString firstId(const Json& rows) {
  if (!rows.is_array() || rows.empty()) return {};
  return QString::fromStdString(rows[0].value("id", std::string()));
}

// Every "port" of the seed's printers that names `from` now names `to`.
void movePort(Json& node, int from, int to) {
  if (node.is_object()) {
    for (auto& [key, value] : node.items()) {
      if (key == "port" && value == from)
        value = to;
      else
        movePort(value, from, to);
    }
  } else if (node.is_array()) {
    for (Json& value : node) movePort(value, from, to);
  }
}

// The receipt printer as a USB printer of another station, in the pool and the receipt row.
void receiptOnStation(Json& doc, const QString& owner) {
  auto toUsb = [&owner](Json& printer) {
    printer["type"] = "usb";
    printer["station"] = owner.toStdString();
    printer.erase("ip");
    printer.erase("port");
  };
  // The pool and the receipt rows hold separate copies of the printer, so both are rewritten; in
  // the pool the id picks the one to change.
  for (Json& entry : doc["data"]["pool"]["printers"])
    if (entry.value("id", std::string()) == "prn-receipt") toUsb(entry);
  for (Json& row : doc["data"]["receipt"]["printers"]) toUsb(row["printer"]);
}

// The demo seed with its two printers moved to the given loopback ports.
bool copySeed(const QString& to, quint16 receiptPort, quint16 kitchenPort, const QString& receiptOwner) {
  for (const QFileInfo& info : QDir(kSeedDir).entryInfoList({"*.json", "*.txt"}, QDir::Files)) {
    QFile in(info.filePath());
    if (!in.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = in.readAll();
    if (info.fileName() == u"printers.json") {
      Json doc = Json::parse(bytes.toStdString());
      movePort(doc, 9100, receiptPort);
      movePort(doc, 9101, kitchenPort);
      if (!receiptOwner.isEmpty()) receiptOnStation(doc, receiptOwner);
      bytes = QByteArray::fromStdString(doc.dump(1));
    }
    QFile out(to + "/" + info.fileName());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
  }
  // The organisation's settings of the store, as they are.
  const QDir org(QString(kSeedDir) + "/org");
  // The folder is optional, but once it exists each file has to copy. QFile::copy does not
  // overwrite, so `to` has to be fresh.
  if (!org.exists()) return true;
  if (!QDir(to).mkpath("org")) return false;
  for (const QFileInfo& info : org.entryInfoList({"*.json"}, QDir::Files))
    if (!QFile::copy(info.filePath(), to + "/org/" + info.fileName())) return false;
  return true;
}

// A node's price in cents, as the seed's menu writes it ("13.50").
std::int64_t priceCents(const Json& menu, const char* section, const char* id) {
  // Rounds instead of cutting off: 19.99 * 100 is slightly below 1999 in a double and would turn
  // into 1998.
  return std::llround(std::stod(menu[section][id]["prices"]["unit_price"]["price"].get<std::string>()) * 100);
}

}  // namespace

// A direct child of an outlet that is visible without being its current page means that a page
// change is still under way.
bool settled(QWidget* root) {
  for (RouterOutlet* outlet : root->findChildren<RouterOutlet*>())
    for (QWidget* page : outlet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (page != outlet->page() && page->isVisible()) return false;
  return true;
}

// Walks up to the top and checks at each outlet on the way, so a widget inside nested outlets
// counts as shown only if every page around it is current. Visibility itself is not tested, and a
// null widget gives true.
bool shown(QWidget* widget) {
  for (QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget())
    if (auto* outlet = qobject_cast<RouterOutlet*>(w->parentWidget()); outlet && outlet->page() != w) return false;
  return true;
}

void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// Reads the seed directory itself, not the copy with the moved ports. A file that cannot be opened
// gives an empty object.
Json seedData(const char* key) {
  QFile file(kSeedDir + "/" + QString::fromLatin1(key) + ".json");
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString(), nullptr, false)["data"];
}

std::int64_t menuSubtotal(std::initializer_list<std::pair<const char*, const char*>> nodes) {
  const Json menu = seedData("menu");
  std::int64_t subtotal = 0;
  for (const auto& [section, id] : nodes) subtotal += priceCents(menu, section, id);
  return subtotal;
}

// Tax is rounded once on the whole subtotal, not per item: 1350 cents at a rate of 0.08 give 108
// of tax and a total of 1458.
std::int64_t taxedTotal(std::initializer_list<std::pair<const char*, const char*>> nodes) {
  const std::int64_t subtotal = menuSubtotal(nodes);
  const double rate = std::stod(seedData("fees")["tax"].get<std::string>());
  return subtotal + std::llround(double(subtotal) * rate);
}

QString money(std::int64_t cents) { return QString::number(double(cents) / 100.0, 'f', 2); }

std::vector<QByteArray> jobs(const LoopbackPrinter& printer) {
  std::vector<QByteArray> out;
  for (const QByteArray& job : printer.prints())
    if (!job.isEmpty()) out.push_back(job);
  return out;
}

// The ASSERT macros leave just this function, so the calling test goes on after a failure. The
// order gets up to 20 seconds to close.
void expectClosedWithOnePayment(const QString& storeId, const QString& orderId, const char* method,
                                std::int64_t cents) {
  Json rows;
  ASSERT_TRUE(waitUntil(
      [&] {
        rows = BackendHarness::shared().query(
            "SELECT status, data->'data'->'pay' AS pay FROM app_public.order_tb WHERE id = $1 AND store_id = $2::uuid",
            {orderId, storeId});
        return rows.is_array() && rows.size() == 1 && rows[0]["status"] == "CLOSED";
      },
      20000))
      << orderId.toStdString() << " not closed: " << rows.dump();
  const Json& pay = rows[0]["pay"];
  ASSERT_TRUE(pay.is_array() && pay.size() == 1) << pay.dump();
  EXPECT_EQ(pay[0]["method"], method);
  EXPECT_EQ(pay[0]["status"], "APPROVED");
  EXPECT_EQ(pay[0]["amount"], money(cents).toStdString());
  EXPECT_NE(pay[0].value("voided", false), true);
}

DemoProgram::DemoProgram(bool kitchenDown, QString receiptOwner)
    : email(QStringLiteral("demo-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10))),
      kitchenDown(kitchenDown),
      receiptOwner(std::move(receiptOwner)) {
  error = setUp();
  snackWatch = std::make_unique<QTimer>();
  // The poll keeps snacks that vanish before a test looks. One text seen in several ticks in a row
  // is stored once, but it is added again after a different one.
  snackWatch->setInterval(10);
  QObject::connect(snackWatch.get(), &QTimer::timeout, [this] {
    if (!frame) return;
    for (SnackBarHost* bar : frame->findChildren<SnackBarHost*>())
      if (bar->isVisible() && !bar->current().isEmpty() && (snacksSeen.isEmpty() || snacksSeen.last() != bar->current()))
        snacksSeen << bar->current();
  });
  snackWatch->start();
}

DemoProgram::~DemoProgram() {
  // The timer reads frame, so it goes first.
  snackWatch.reset();
  // The open store uses the terminal link and the preferences.
  frame.reset();
  router.reset();
}

// The order is fixed by what the steps need: the user and organisation before the membership, the
// store id before seeding, the sent code before verifying it. The first failure ends the run with
// its text; success returns an empty one.
QString DemoProgram::setUp() {
  BackendHarness& h = BackendHarness::shared();
  if (!h.ok()) return h.error();
  if (!receiptPrinter.listening() || !kitchenPrinter.listening()) return QStringLiteral("no loopback printer");
  const QString user = h.createUser(email);
  const QString org = firstId(
      h.query("INSERT INTO app_public.organizations (name) VALUES ('Demo Restaurant Group') RETURNING id::text"));
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')", {org, user});
  storeId = firstId(
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Demo Store') RETURNING id::text", {org}));
  const quint16 kitchenPort = kitchenDown ? LoopbackPrinter::closedPort() : kitchenPrinter.port();
  if (!copySeed(seed.path(), receiptPrinter.port(), kitchenPort, receiptOwner)) return QStringLiteral("seed copy failed");
  const gateway::SeedResult seeded =
      gateway::seedDocuments(h.dbUrl().toStdString(), seed.path(), storeId.toStdString(), false);
  if (!seeded.ok) return QString::fromStdString(seeded.error);

  // The station's terminal link is the program's bridge over the simulated library.
  host::setUpTerminalChannels(messenger);
  prefs = std::make_unique<Preferences>(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
  // parts gets a raw pointer to the preferences, so they have to exist by now and stay until the
  // store is closed.
  parts->setTerminalSdk(&messenger, prefs.get());
  if (!QCoro::waitFor(client->auth().signInWithOtpEmail(email)).ok()) return QStringLiteral("no code sent");
  if (!QCoro::waitFor(client->auth().verifyOtp("email", email, h.latestCode(email))).ok())
    return QStringLiteral("code refused");
  frame->resize(1280, 800);
  return {};
}

bool DemoProgram::tapTile(const char* key) {
  QWidget* tile = find<QWidget>([key](QWidget* w) { return w->property("tileKey") == QString::fromLatin1(key); });
  if (!tile) return false;
  // A tile below the rows shown is scrolled to first, as a finger would.
  for (QWidget* w = tile->parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->ensureWidgetVisible(tile, 0, 0);
      break;
    }
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  return true;
}

// True means that the button was found, not that the tap had an effect. When the guard outlasts 3
// seconds, the tap is sent anyway.
bool DemoProgram::tapAction(const std::string& op) {
  auto* button = find<OrderActionButton>([&op](OrderActionButton* b) { return b->spec().op == op; });
  // A person's next tap comes after the PIN pad's close has settled: a tap at once where
  // the pad was is taken for the reach for its "OK" and eaten.
  waitUntil([this] { return !frame->window()->findChild<QObject*>(QStringLiteral("pinPadStrayTapGuard")); }, 3000);
  if (button) QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  return button != nullptr;
}

// Looks first at the snacks showing now, then at the recorded ones, where the oldest match wins:
// after "Saved 1" and "Saved 2", "Saved" gives "Saved 1" once neither is showing. An empty start
// takes whatever is showing, and a timeout returns an empty text.
QString DemoProgram::snackStartingWith(const QString& start, int ms) {
  QString shown;
  waitUntil(
      [&] {
        for (SnackBarHost* bar : frame->findChildren<SnackBarHost*>())
          if (bar->isVisible() && bar->current().startsWith(start)) shown = bar->current();
        // Any snack at all means the one showing now, not one from before.
        for (const QString& seen : snacksSeen)
          if (shown.isEmpty() && !start.isEmpty() && seen.startsWith(start)) shown = seen;
        return !shown.isEmpty();
      },
      ms);
  return shown;
}

// Null covers three cases: the init page did not appear, there is no boundary with a session, or
// the context did not report `station` within 20 seconds. An empty station skips the last check.
StoreBoundary* DemoProgram::openStore(const QString& station) {
  router->go(QStringLiteral("/s/") + storeId);
  if (!find<StoreInitPage>({}, 60000)) return nullptr;
  auto* boundary = frame->findChild<StoreBoundary*>();
  if (!boundary || !boundary->session()) return nullptr;
  if (station.isEmpty()) return boundary;
  StoreContext* context = boundary->session()->context();
  return waitUntil([&] { return context->station() == station; }, 20000) ? boundary : nullptr;
}

bool DemoProgram::enterPin(const QString& pin) {
  PinPadSheet* pad = find<PinPadSheet>();
  if (!pad) return false;
  // The pad can be deleted while it closes, which would leave the raw pointer dangling; the
  // QPointer turns null instead.
  QPointer<PinPadSheet> alive(pad);
  for (QChar digit : pin) {
    QPushButton* key = nullptr;
    // Keys are matched by their text, so a character without a visible key returns false, with the
    // digits before it already tapped.
    for (QPushButton* b : pad->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == QString(digit)) key = b;
    if (!key) return false;
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
  }
  const bool closed = waitUntil([&] { return !alive || !alive->isVisible(); }, 10000);
  // A pad that submitted by itself guards its place against a stray tap for a moment; the
  // next tap of a test comes after that, as a person's deliberate next tap does.
  waitUntil([&] { return !alive && !frame->window()->findChild<QObject*>(QStringLiteral("pinPadStrayTapGuard")); }, 3000);
  return closed;
}

}  // namespace kestrio::testing
