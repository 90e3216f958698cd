// How long a station takes to be usable.
//   1. Program start to first frame: the real program, a child process on the offscreen
//      platform over this run's backend, timed from its start to the host's
//      "window shown" line (the host shows the window once its first frame is rendered).
//   2. Store opening: the store route opened as "Open" on the store list does, over the
//      program's route table and store boundary, to the store home shown with the store's
//      realtime channel connected. The store has a 2,000-item menu, 30 staff, 40 tables
//      and 200 orders of the business day. The first open fills the station's box; the
//      later ones open with the orders already in it.
// Usage: store_open_bench [starts] [opens]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/services/events/store_events_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/store/store_session.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/utils/biz_date.h"
#include "backend/gateway/seed.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::waitUntil;

// Both figures are in milliseconds and stay 0 when there is no sample.
struct Figures {
  double median = 0;
  double worst = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. With an even count the
// median is the upper of the two middle values: of 10 samples it is index 5, the sixth smallest.
Figures figuresOf(std::vector<double> ms) {
  Figures f;
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  f.median = ms[ms.size() / 2];
  f.worst = ms.back();
  return f;
}

// False when the file cannot be opened or takes fewer bytes than given. The file is closed when f
// goes out of scope.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program in a folder of its own (a hard link where the file system allows), its
// module beside it and a .env.prod naming this run's backend.
QString stageProgram(const QTemporaryDir& dir) {
  const QString program = dir.filePath("kestrio");
  // link() returns 0 on success, so the copy is tried only when linking fails, for example because
  // the folder is on another file system. A hard link gives the running program a path inside this
  // folder, where a symbolic link would resolve back to the original. An empty result tells the
  // caller that staging failed.
  if (::link(KESTRIO_PROGRAM, program.toLocal8Bit().constData()) != 0 && !QFile::copy(KESTRIO_PROGRAM, program))
    return {};
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
  // The data folder has to exist before the module link and the .env.prod are put into it.
  QDir(dir.path()).mkpath("data");
  if (!QFile::link(KESTRIO_MODULE, dir.filePath("data/app.so"))) return {};
  BackendHarness& h = BackendHarness::shared();
  const QByteArray env = "SUPABASE_URL=" + h.url().toUtf8() + "\nSUPABASE_ANON_KEY=" + h.anonKey().toUtf8() +
                         "\nPUBLIC_WEB_BASE=" + h.url().toUtf8() + "\n";
  if (!writeFile(dir.filePath("data/.env.prod"), env)) return {};
  return program;
}

// Starts the program runs + 1 times, one after another, and prints the figures of the last runs of
// them. Returns 0, or 1 as soon as staging or any start fails.
int programStarts(int runs) {
  QTemporaryDir dir;
  const QString program = stageProgram(dir);
  if (program.isEmpty()) {
    std::fprintf(stderr, "cannot stage the program in %s\n", qPrintable(dir.path()));
    return 1;
  }
  // The child gets this process's environment with a few variables replaced, so search paths and
  // the like still reach it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KESTRIO_CLOSE_WHEN_SHOWN", "1");
  // Its preferences and boxes stay in the throwaway folder.
  for (const char* key : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    env.insert(key, dir.filePath(QStringLiteral("home")));
  QDir(dir.path()).mkpath("home");
  std::vector<double> ms;
  // The bound is inclusive because the first start is not counted: runs = 10 starts 11 processes
  // and keeps 10 samples.
  for (int i = 0; i <= runs; ++i) {
    QProcess p;
    p.setProcessEnvironment(env);
    // The output is collected, not searched piece by piece, because one read may end in the middle
    // of the line that is looked for. The same text explains a failed start.
    QByteArray err;
    double shownAfter = -1;
    QElapsedTimer clock;
    QObject::connect(&p, &QProcess::readyReadStandardError, [&] {
      err += p.readAllStandardError();
      // Once set, shownAfter is left alone; otherwise each later piece of output would find the
      // line again and move the time.
      if (shownAfter < 0 && err.contains("[HostWindow] window shown")) shownAfter = double(clock.nsecsElapsed()) / 1e6;
    });
    // Started before the process is, so creating the process and loading its libraries count
    // toward the figure.
    clock.start();
    p.start(program, {});
    // The wait also ends when the process does, so a program that dies early is noticed at once
    // and not after 60 seconds. That case passes this check and is caught by the test of
    // shownAfter below.
    if (!p.waitForStarted(10000) || !waitUntil([&] { return shownAfter >= 0 || p.state() == QProcess::NotRunning; }, 60000)) {
      std::fprintf(stderr, "the program did not start: %s\n", err.constData());
      return 1;
    }
    // Lets this program end before the next one starts, so that two starts do not compete for the
    // machine. If it is still running after 30 seconds, the destructor of p kills it.
    p.waitForFinished(30000);
    if (shownAfter < 0) {
      std::fprintf(stderr, "the program ended without a frame: %s\n", err.constData());
      return 1;
    }
    if (i > 0) ms.push_back(shownAfter);  // the first run warms the disk cache
  }
  const Figures f = figuresOf(ms);
  std::printf("program start to first frame: median %.0f ms, worst %.0f ms over %d starts (target 500 ms)\n",
              f.median, f.worst, runs);
  // The target is only printed: a slow start still returns 0.
  return 0;
}

// 4 groups x 5 categories x 100 items, a tenth of them with two modifier groups.
Json bigMenu(const Json& demoMenu) {
  // Works on a copy of the demo menu and adds 2,000 items, 20 categories and 4 groups to it, so
  // whatever the demo's own nodes refer to is still there.
  Json menu = demoMenu;
  // A reference into menu, so nodes added through it are part of the returned document.
  Json& nodes = menu["data"]["menu"];
  Json groups = Json::array();
  for (int g = 0; g < 4; ++g) {
    const std::string gid = "bgrp-" + std::to_string(g);
    Json cats = Json::array();
    for (int c = 0; c < 5; ++c) {
      const std::string cid = gid + "-cat-" + std::to_string(c);
      Json items = Json::array();
      for (int i = 0; i < 100; ++i) {
        const std::string iid = cid + "-itm-" + std::to_string(i);
        // Prices are strings and repeat every 20 items: item 47 gets 5 + 7 = 12, so "12.50".
        Json node{{"id", iid},
                  {"kind", "ITEM"},
                  {"name", "Item " + std::to_string(g) + "." + std::to_string(c) + "." + std::to_string(i)},
                  {"bg_color", "#ffffff"},
                  {"text_color", "#000000"},
                  {"subs", Json::array()},
                  {"prices",
                   {{"by_service", false},
                    {"services", Json::object()},
                    {"unit_price", {{"price", std::to_string(5 + i % 20) + ".50"}, {"sub_prices", Json::array()}}}}}};
        // Ten items in each category, 200 in all. The two modifier groups are named by id only and
        // are not created here.
        if (i % 10 == 0) node["mod_groups"] = Json::array({"mgrp-doneness", "mgrp-toppings"});
        nodes[iid] = node;
        items.push_back(iid);
      }
      // The menu is a flat map: a parent lists the ids of its children in subs, and the children
      // are entries of the same map.
      nodes[cid] = Json{{"id", cid}, {"kind", "CATEGORY"}, {"name", "Category " + std::to_string(c)}, {"subs", items}};
      cats.push_back(cid);
    }
    nodes[gid] = Json{{"id", gid}, {"kind", "GROUP"}, {"name", "Group " + std::to_string(g)}, {"subs", cats}};
    groups.push_back(gid);
  }
  // The demo's groups are read from the root before its list is replaced on the next statement,
  // and so stay reachable, after the new ones.
  for (const Json& g : nodes["POS"]["subs"]) groups.push_back(g);
  nodes["POS"]["subs"] = groups;
  return menu;
}

// The demo's staff with 27 more servers beside them.
Json thirtyStaff(const Json& demoUsers) {
  Json users = demoUsers;
  // The entry under "server" is the template: each added server keeps all its fields except the
  // two names. The total is 30 only if the demo brings three staff of its own.
  const Json server = users["data"]["server"];
  for (int i = 0; i < 27; ++i) {
    Json s = server;
    s["first_name"] = "Server";
    s["last_name"] = std::to_string(i + 1);
    users["data"]["bench-server-" + std::to_string(i)] = s;
  }
  return users;
}

// Two rooms of 20 tables.
Json fortyTables() {
  Json data = Json::object();
  Json rooms = Json::array();
  for (int r = 0; r < 2; ++r) {
    const std::string rid = "room-" + std::to_string(r);
    Json tables = Json::array();
    for (int t = 0; t < 20; ++t) {
      const std::string tid = rid + "-table-" + std::to_string(t);
      // Positions form a grid of five columns and four rows. Table 7 of a room is in column 2, row
      // 1, at x 0.41 and y 0.27. The steps of 0.18 and 0.22 exceed the table's width and height,
      // so tables do not overlap, and the last one ends at 0.91 and 0.87, inside a unit square.
      // Names run on across rooms: the second room starts at "21".
      data[tid] = Json{{"kind", "TABLE"}, {"name", std::to_string(r * 20 + t + 1)},
                       {"x", 0.05 + 0.18 * (t % 5)}, {"y", 0.05 + 0.22 * (t / 5)}, {"w", 0.14}, {"h", 0.16}};
      tables.push_back(tid);
    }
    // The rooms stand side by side, from 0.10 to 0.45 and from 0.55 to 0.90.
    data[rid] = Json{{"kind", "ROOM"}, {"name", r == 0 ? "Main" : "Patio"}, {"subs", tables},
                     {"x", 0.1 + 0.45 * r}, {"y", 0.3}, {"w", 0.35}, {"h", 0.3}};
    rooms.push_back(rid);
  }
  data["POS"] = Json{{"kind", "ROOT"}, {"subs", rooms}};
  return Json{{"data", data}};
}

// Replaces the demo's menu, users and house documents with the large ones and adds the orders.
// Returns an empty string on success and the error text otherwise.
QString seedBigStore(const QString& storeId) {
  QTemporaryDir dir;
  // Wraps the demo's seed for one document in the "data" object that the builders above read from.
  const auto doc = [](const char* key) {
    Json d = Json::object();
    d["data"] = testing::seedData(key);
    return d;
  };
  if (!writeFile(dir.filePath("menu.json"), QByteArray::fromStdString(bigMenu(doc("menu")).dump())) ||
      !writeFile(dir.filePath("users.json"), QByteArray::fromStdString(thirtyStaff(doc("users")).dump())) ||
      !writeFile(dir.filePath("house.json"), QByteArray::fromStdString(fortyTables().dump())))
    return QStringLiteral("cannot write the seed");
  BackendHarness& h = BackendHarness::shared();
  // The three files must still be there during this call; the temporary folder is removed when the
  // function returns.
  const gateway::SeedResult seeded = gateway::seedDocuments(h.dbUrl().toStdString(), dir.path(), storeId.toStdString(), true);
  if (!seeded.ok) return QString::fromStdString(seeded.error);

  // 200 orders of the business day, five lines each, a third of them still open.
  const std::string ymd = y_m_d(testing::seedData("workflow"));
  // All orders carry the one date computed above, so they belong to the same business day even if
  // the clock passes its end while they are inserted.
  for (int i = 0; i < 200; ++i) {
    const std::string id = "bench-order-" + std::to_string(i);
    Json details = Json::array();
    // Lines point at items of the first large category and wrap at 100: order 98 has items 98, 99,
    // 0, 1 and 2, which all exist in the seeded menu.
    for (int l = 0; l < 5; ++l)
      details.push_back(Json{{"id", id + "-L" + std::to_string(l)},
                             {"item_id", "bgrp-0-cat-0-itm-" + std::to_string((i + l) % 100)},
                             {"name", "Item 0.0." + std::to_string((i + l) % 100)},
                             {"count", "1"},
                             {"price", "9.50"},
                             {"sub_total", "9.50"},
                             {"status", "PLACED"}});
    // Orders 0, 3, 6 and so on to 198 are open, 67 of the 200.
    const bool open = i % 3 == 0;
    const Json order{{"id", id},          {"uuid", id},   {"store_id", storeId.toStdString()},
                     {"y_m_d", ymd},      {"version", 1}, {"kind", "togo"},
                     {"open", open},      {"daily_seq", i + 1},
                     {"data", {{"details", details}}}};
    const Json rows = h.query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, daily_seq, data) "
        "VALUES ($1, $2::uuid, $3, 'togo', $4::integer, $5::jsonb) RETURNING id",
        {QString::fromStdString(id), storeId, QString::fromStdString(ymd), QString::number(i + 1),
         QString::fromStdString(order.dump())});
    // A good insert returns exactly one row through RETURNING. Anything else is put into the error
    // text as it came.
    if (!rows.is_array() || rows.size() != 1) return QStringLiteral("order insert failed: ") + QString::fromStdString(rows.dump());
  }
  return {};
}

// Opens the store route and waits for its home with realtime connected; -1 when it never comes.
double openStore(DemoProgram& p) {
  QElapsedTimer clock;
  clock.start();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  // This condition is checked again and again while the store opens, so it must cope with each
  // half-built state. The time is read after the wait ends and includes the delay until the check
  // that succeeds.
  const bool ready = waitUntil(
      [&] {
        if (!testing::settled(p.frame.get())) return false;
        bool home = false;
        // There may be pages of this type that are not on screen; one that is both visible and
        // shown is enough.
        for (StoreInitPage* page : p.frame->findChildren<StoreInitPage*>())
          if (page->isVisible() && testing::shown(page)) home = true;
        if (!home) return false;
        auto* boundary = p.frame->findChild<StoreBoundary*>();
        // The boundary can exist before its providers do, so both are tested before the events
        // service is read.
        auto* events = boundary && boundary->providers() ? boundary->providers()->read<StoreEventsService>() : nullptr;
        return events && events->connectionStatus() == RealtimeConnectionStatus::connected;
      },
      60000);
  return ready ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Waits until the boundary is gone, not just until the route has changed. Otherwise the next
// openStore could find the old boundary, still connected, and report a time that is too short.
bool leaveStore(DemoProgram& p) {
  p.router->go(QStringLiteral("/landing"));
  return waitUntil([&] { return p.frame->findChild<StoreBoundary*>() == nullptr && testing::settled(p.frame.get()); },
                   30000);
}

int storeOpenings(int opens) {
  DemoProgram p;
  if (!p.error.isEmpty()) {
    std::fprintf(stderr, "demo store: %s\n", qPrintable(p.error));
    return 1;
  }
  // The large store has to be seeded before the first opening, which is the one measured with an
  // empty box.
  if (const QString error = seedBigStore(p.storeId); !error.isEmpty()) {
    std::fprintf(stderr, "big store: %s\n", qPrintable(error));
    return 1;
  }
  const double first = openStore(p);
  // What was opened is the big store, not the demo's own.
  if (first >= 0) {
    // Not null here: openStore returns a time only after it has found a boundary with providers.
    auto* boundary = p.frame->findChild<StoreBoundary*>();
    auto* orders = boundary->providers()->read<OrderSession>();
    // Counts every node, so groups, categories and the demo's own entries are included and the
    // number is above 2,000. A missing order session counts as no orders and fails the check
    // below.
    const std::size_t nodes = boundary->session()->context()->documents().menu().curr({"data", "menu"}).size();
    const std::size_t today = orders ? orders->todayAllOrders().size() : 0;
    if (nodes < 2000 || today < 200) {
      std::fprintf(stderr, "the store opened with %zu menu nodes and %zu orders of the day\n", nodes, today);
      return 1;
    }
  }
  // If the opening failed, leaving is not tried, and the message shows the route where the program
  // stopped.
  if (first < 0 || !leaveStore(p)) {
    std::fprintf(stderr, "the store did not open (at %s)\n", qPrintable(p.router->location()));
    return 1;
  }
  std::vector<double> ms;
  // The same program is used throughout, so these openings find what the first one left in the
  // box. Going back to the landing page falls outside the measured time.
  for (int i = 0; i < opens; ++i) {
    const double t = openStore(p);
    if (t < 0 || !leaveStore(p)) {
      std::fprintf(stderr, "the store did not open again (at %s)\n", qPrintable(p.router->location()));
      return 1;
    }
    ms.push_back(t);
  }
  const Figures f = figuresOf(ms);
  std::printf("store opening, first on this station: %.0f ms (box empty; target 1000 ms)\n", first);
  std::printf("store opening, orders in the box:     median %.0f ms, worst %.0f ms over %d opens (target 1000 ms)\n",
              f.median, f.worst, opens);
  return 0;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Set only when the caller chose no platform, so the bench can also be run on a real display. It
  // must come before QApplication, which picks the platform when it is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  // atoi gives 0 for text that is no number, and the lower bound turns that into 1, so there is
  // always a sample to report. "3 x" means three starts and one later opening.
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!kestrio::BackendHarness::shared().ok()) {
    std::fprintf(stderr, "backend: %s\n", qPrintable(kestrio::BackendHarness::shared().error()));
    return 1;
  }
  int rc = kestrio::programStarts(starts);
  // The openings are measured even when the program starts failed; the exit code is 1 if either
  // part failed.
  rc |= kestrio::storeOpenings(opens);
  return rc;
}
