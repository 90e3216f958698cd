// A server's tap, end to end: the real order page over the real order session on a box
// file and a 2,000-item menu. Each sample runs from the tap to the first paint of the
// ticket's lines that shows the change: the tap goes through the tile's path (menu panel,
// event pipeline, dispatcher, line insert, pricing, box write, ticket model) and the clock
// stops when the list's viewport has been painted after the order took the edit. The
// paint is the one the event loop delivers after update(), as a screen gets it (offscreen
// platform), not a forced grab of the whole window.
// The station already holds a day of orders in its box (400 by default: a twentieth of
// them still to be pushed, the rest saved), read by the session's load as a store opens.
//   order_tap_bench [taps per case, 200] [lines, all three] [orders held, 400]
// Targets: median <= 4 ms at 100 lines, <= 8 ms at 300 lines, with 400 orders held.
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/apps/orders/page/menu_tile_model.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/ticket/ticket_body.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// 4 groups of 5 categories of 100 items; a tenth of the items carry two modifier groups.
Json menuDocuments() {
  Json docs = testing::OrderPageStage::defaultDocuments();
  Json menu = Json::object();
  Json groups = Json::array();
  int item = 0;
  for (int g = 0; g < 4; ++g) {
    const std::string gid = "g" + std::to_string(g);
    groups.push_back(gid);
    Json cats = Json::array();
    for (int c = 0; c < 5; ++c) {
      const std::string cid = gid + "c" + std::to_string(c);
      cats.push_back(cid);
      Json items = Json::array();
      for (int i = 0; i < 100; ++i, ++item) {
        const std::string iid = "i" + std::to_string(item);
        items.push_back(iid);
        Json node{{"id", iid}, {"kind", "ITEM"}, {"name", "Item " + std::to_string(item)},
                  {"prices", {{"unit_price", {{"price", std::to_string(3 + item % 20) + ".50"}}}}}};
        if (item % 10 == 5) {
          node["mod_groups"] = Json::array({"mg1", "mg2"});
          node["has_mods"] = true;
        }
        menu[iid] = node;
      }
      menu[cid] = Json{{"id", cid}, {"kind", "CATEGORY"}, {"name", "Category " + cid}, {"subs", items}};
    }
    menu[gid] = Json{{"id", gid}, {"name", "Group " + gid}, {"subs", cats}};
  }
  menu["POS"] = Json{{"subs", groups}};
  docs["menu"]["data"]["menu"] = menu;
  return docs;
}

std::size_t lineCount(const OrderSession& orders, const std::string& id) {
  const Json* order = orders.getById(id);
  if (!order || !order->contains("data") || !(*order)["data"].contains("details")) return 0;
  return (*order)["data"]["details"].size();
}

// Watches paints of the ticket's list after a change the order already holds.
class PaintWatch : public QObject {
 public:
  std::function<bool()> changed;
  QWidget* viewport = nullptr;
  bool painted = false;
  // When the drawing that first showed the change in the ticket's list was done (the
  // whole window's pass, flushed), and how many rows the list showed then.
  const QElapsedTimer* clock = nullptr;
  double paintedMs = -1;
  int rowsPainted = -1;
  void passDone() {
    if (painted && paintedMs < 0 && clock) paintedMs = clock->nsecsElapsed() / 1e6;
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (event->type() == QEvent::Paint && obj == viewport && !painted && changed && changed()) {
      painted = true;
      auto* list = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
      rowsPainted = list && list->model() ? list->model()->rowCount() : -1;
    }
    return false;
  }
};

PaintWatch* currentWatch = nullptr;

// Tells the watch when a window's drawing pass has finished.
class BenchApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool update = event->type() == QEvent::UpdateRequest;
    const bool handled = QApplication::notify(receiver, event);
    if (update && currentWatch) currentWatch->passDone();
    return handled;
  }
};

// Built outside the coroutine: literals inside a co_await expression trip g++ 12.
QCoro::Task<> sendEvent(OrderPage* page, Json event) { (void)co_await page->handleUiEvent(std::move(event)); }

QCoro::Task<> openEditor(OrderMenuAndEditPane* host) {
  (void)co_await host->open_edit_for_existing_selected_detail(Json::object());
}

struct Figures {
  double median = 0, p99 = 0;
};

Figures figuresOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  if (ms.empty()) return f;
  f.median = ms[ms.size() / 2];
  f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  return f;
}

void drain() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents);
}

// One case: a ticket of `lines` lines, `taps` samples of `act`, each waited for until
// `changed` holds and the list has been painted after it.
struct Case {
  const char* name;
  int lines;
};

// The day so far: `held` orders of eight lines in the box, every twentieth still to be
// pushed (dirty), the others saved (synced), then read as the store's opening reads them.
void seedDay(testing::OrderPageStage& stage, int held) {
  if (held <= 0) return;
  const std::string first = stage.newOrder("dinein");
  for (int i = 0; i < 8; ++i)
    stage.addLine(first, testing::OrderPageStage::line("H" + std::to_string(i),
                                                       Json{{"item_id", "i" + std::to_string(i * 13 % 2000)},
                                                            {"cat_id", "g0c0"},
                                                            {"count", "1"}}));
  const Json model = *stage.orders().getById(first);
  Json dirty = Json::array({model.dump()}), synced = Json::array();
  for (int n = 1; n < held; ++n) {
    Json o = model;
    o["uuid"] = "held-" + std::to_string(n);
    o["table_id"] = std::to_string(n);
    if (n % 20 == 0) {
      dirty.push_back(o.dump());
    } else {
      o["synced"] = true;
      o["version"] = 1;
      synced.push_back(o.dump());
    }
  }
  if (!stage.store().box()->putManySync({{"dirty", dirty}, {"synced", synced}}).ok()) std::fprintf(stderr, "seeding failed\n");
  (void)awaitTask(stage.orders().load());
}

int runCase(const Case& c, int taps, int held) {
  testing::OrderPageStage stage(menuDocuments());
  seedDay(stage, held);
  const std::string id = stage.newOrder("dinein");
  for (int i = 0; i < c.lines; ++i)
    stage.addLine(id, testing::OrderPageStage::line("L" + std::to_string(i),
                                                    Json{{"item_id", "i" + std::to_string(i * 7 % 2000)},
                                                         {"cat_id", "g0c0"},
                                                         {"count", std::to_string(1 + i % 3)}}));
  OrderPage page(stage.env(), id, std::nullopt);
  page.resize(1280, 800);
  page.show();
  drain();
  auto* panel = page.findChild<OrderMenuPanel*>();
  if (!panel) {
    std::fprintf(stderr, "%s: no menu panel\n", c.name);
    return 1;
  }
  PaintWatch watch;
  qApp->installEventFilter(&watch);
  currentWatch = &watch;
  auto body = [&] { return page.findChild<TicketBody*>(); };

  std::vector<double> editMs;  // the tap to the order holding the edit, every sample
  int early = 0;
  auto sample = [&](const std::function<void()>& act, const std::function<bool()>& changed) -> double {
    TicketBody* b = body();
    watch.viewport = b ? b->listView()->viewport() : nullptr;
    watch.changed = changed;
    watch.painted = false;
    watch.paintedMs = -1;
    QElapsedTimer t;
    t.start();
    watch.clock = &t;
    // The loop sleeps between events rather than spinning, so the waiting costs the
    // measured path nothing; the timer bounds a sample that never paints.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(1000);
    act();
    // An edit the screens drew while it synced has returned by now.
    double tookMs = changed() ? t.nsecsElapsed() / 1e6 : -1;
    while (watch.paintedMs < 0 && limit.isActive()) {
      if (tookMs < 0 && changed()) tookMs = t.nsecsElapsed() / 1e6;
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // The tap ends when the list draws the change: after the edit returns, or while it
    // waits for the disk. A first drawing that lacked a row the list settled on later
    // is counted, so a frame drawn too early cannot pass for a fast tap.
    const double ms = watch.paintedMs;
    if (tookMs >= 0) editMs.push_back(tookMs);
    watch.changed = nullptr;
    watch.clock = nullptr;
    drain();
    TicketBody* after = body();
    auto* model = after ? after->listView()->model() : nullptr;
    if (watch.painted && model && model->rowCount() != watch.rowsPainted) ++early;
    return ms >= 0 ? ms : -1;
  };

  // Taps on items of the shown category without modifiers.
  std::vector<std::string> plain;
  for (const auto& tile : panel->items().tiles())
    if (std::stoi(tile.id.substr(1)) % 10 != 5) plain.push_back(tile.id);
  std::vector<double> tapMs, plusMs, modMs;
  int missed = 0;
  for (int i = 0; i < taps && !plain.empty(); ++i) {
    const std::size_t before = lineCount(stage.orders(), id);
    const std::string item = plain[static_cast<std::size_t>(i) % plain.size()];
    const double ms = sample([&] { runDetached(panel->tapItem(item)); },
                             [&] { return lineCount(stage.orders(), id) > before; });
    ms < 0 ? ++missed : (tapMs.push_back(ms), 0);
    // The new line is selected: "+" on it.
    const Json* order = stage.orders().getById(id);
    const Json last = order ? (*order)["data"]["details"].back() : Json();
    const std::string count = last.is_object() ? last.value("count", Json("1")).dump() : "";
    const double plus =
        sample([&] { runDetached(sendEvent(&page, Json{{"op", "+"}})); },
               [&] {
                 const Json* o = stage.orders().getById(id);
                 return o && (*o)["data"]["details"].back().value("count", Json("1")).dump() != count;
               });
    plus < 0 ? ++missed : (plusMs.push_back(plus), 0);
    // Trim the ticket back so every sample meets the same size.
    const std::size_t now = lineCount(stage.orders(), id);
    if (now > static_cast<std::size_t>(c.lines)) {
      runDetached([](OrderSession* s, std::string oid, int keep) -> QCoro::Task<> {
        co_await s->editOrder(oid, [keep](Json& t) {
          auto& d = t["data"]["details"];
          while (d.size() > static_cast<std::size_t>(keep)) d.erase(d.size() - 1);
        });
      }(&stage.orders(), id, c.lines));
      drain();
    }
  }
  // A modifier tap in the item edit pane of a line that has modifier groups.
  std::string withMods;
  for (const auto& tile : panel->items().tiles())
    if (std::stoi(tile.id.substr(1)) % 10 == 5) withMods = tile.id;
  if (!withMods.empty()) {
    runDetached(panel->tapItem(withMods));
    drain();
    // The editor of the selected line, as its modifier button opens it.
    if (auto* host = page.findChild<OrderMenuAndEditPane*>()) runDetached(openEditor(host));
    drain();
    auto* pane = page.findChild<OrderItemEditPane*>();
    if (pane && pane->isVisible()) {
      for (int i = 0; i < taps; ++i) {
        const Json* o = stage.orders().getById(id);
        const std::string before = o ? (*o)["data"]["details"].back().value("subs", Json()).dump() : "";
        // "Onion" of "Extras": every tap adds one more.
        const double ms = sample([&] { runDetached(pane->tapTile("mg2", "m3")); },
                                 [&] {
                                   const Json* now = stage.orders().getById(id);
                                   return now && (*now)["data"]["details"].back().value("subs", Json()).dump() != before;
                                 });
        ms < 0 ? ++missed : (modMs.push_back(ms), 0);
      }
    } else {
      std::fprintf(stderr, "%s: the item edit pane did not open\n", c.name);
    }
  }
  qApp->removeEventFilter(&watch);
  currentWatch = nullptr;
  auto line = [&](const char* what, const std::vector<double>& ms) {
    const Figures f = figuresOf(ms);
    std::printf("%-22s %5d lines  %-14s n=%4zu  median %6.2f ms  p99 %6.2f ms  (%zu orders held)\n", c.name, c.lines,
                what, ms.size(), f.median, f.p99, stage.orders().all().size());
  };
  line(c.name, tapMs);
  line("+ on the line", plusMs);
  line("modifier tap", modMs);
  line("(to the edit, all)", editMs);
  if (missed) std::printf("  %d samples never painted within 1 s\n", missed);
  if (early) std::printf("  %d samples first drew fewer rows than the list then held\n", early);
  return 0;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.debug=false");
  kestrio::BenchApp app(argc, argv);
  const int taps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  // A second argument runs only the ticket of that many lines.
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  const int held = argc > 3 ? std::max(0, std::atoi(argv[3])) : 400;
  int rc = 0;
  for (const kestrio::Case& c : {kestrio::Case{"item tap", 10}, kestrio::Case{"item tap", 100},
                                 kestrio::Case{"item tap", 300}})
    if (only == 0 || c.lines == only) rc |= kestrio::runCase(c, taps, held);
  return rc;
}
