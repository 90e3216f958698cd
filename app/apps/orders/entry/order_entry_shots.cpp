// Renders the order entry stages offscreen in the modern and dark themes: the floor plan
// with tables in their states, the guest count page and the delivery customer page wide
// and narrow; one PNG each per theme:
//   order_entry_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/entry/delivery_customer_info_page.h"
#include "app/apps/orders/entry/guest_count_page.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/orders/entry/test/fake_customer_lookup.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace kestrio {
namespace {

using shots::wait;

// Returns 0 when the PNG was written and 1 when it was not, so main can add the results up. The
// page must be fully filled before the call, since the style, the size and the picture are all
// taken here.
int shoot(QWidget& root, const QString& file, const QString& theme, QSize size) {
  const ThemeData& data = getThemeData(theme);
  // As the store shell frames its screens: the palette, then one sheet of both.
  applyThemePalette(&root, data);
  ui::applyStyle(&root, ui::paletteFor(data), themeStyleSheet(data));
  root.resize(size);
  root.show();
  // The pause lies between show and grab so that the page can settle; grabbed at once, the picture
  // could lack what the page finishes only after it shows.
  wait(400);
  return root.grab().save(file) ? 0 : 1;
}

// Answers both kinds of backend call with "unreachable" and no waiting, so the shots depend on no
// server and the orders come from the local store alone.
class OfflineBackend final : public OrderBackend {
 public:
  QCoro::Task<OrderBackendResult> rpc(std::string, Json) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
};

// The "house" part is a tree held flat: "POS" names the rooms in its subs, a room names its walls
// and tables, and each id is again a key of the same object. A node shows in a room through that
// subs list, so a new table needs both its entry and its id there. Positions and sizes lie between
// 0 and 1. The tables differ in shape, colour, rotation and radius to bring these into the
// picture.
const char* kDocuments = R"({
  "store": {"data": {"addr1": "100 Main St", "city": "Springfield", "state": "IL", "zip": "62701"}},
  "fees": {"data": {}},
  "house": {"data": {
    "POS": {"subs": ["r1", "r2"]},
    "r1": {"kind": "ROOM", "name": "Main Hall", "subs": ["w1", "w2", "t1", "t2", "t3", "t4", "t5", "t6"]},
    "r2": {"kind": "ROOM", "name": "Patio", "subs": []},
    "w1": {"kind": "WALL", "x": 0.0, "y": 0.62, "w": 0.35, "h": 0.03},
    "w2": {"kind": "WALL", "x": 0.62, "y": 0.0, "w": 0.02, "h": 0.4, "rotation": 0},
    "t1": {"kind": "TABLE", "name": "T1", "x": 0.06, "y": 0.08, "w": 0.16, "h": 0.2},
    "t2": {"kind": "TABLE", "name": "T2", "x": 0.32, "y": 0.08, "w": 0.2, "h": 0.22, "shape": "circle"},
    "t3": {"kind": "TABLE", "name": "T3", "x": 0.06, "y": 0.72, "w": 0.18, "h": 0.2},
    "t4": {"kind": "TABLE", "name": "Bar 4", "x": 0.72, "y": 0.1, "w": 0.2, "h": 0.18, "color": "#80FF7043"},
    "t5": {"kind": "TABLE", "name": "T5", "x": 0.4, "y": 0.7, "w": 0.22, "h": 0.2, "rotation": 12, "radius": 0.4},
    "t6": {"kind": "TABLE", "name": "Booth 6", "x": 0.74, "y": 0.6, "w": 0.18, "h": 0.28}}}
})";

}  // namespace
}  // namespace kestrio

// The exit code is the number of pictures that could not be saved. Each theme gives four (tables,
// guest count, customer wide and narrow), so a full run writes eight and returns 0.
int main(int argc, char** argv) {
  using namespace kestrio;
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // Declared before the store and the session, so it is destroyed after them and the folder stays
  // while they still use it.
  QTemporaryDir dir;
  testing::OrderUiTestStore store(dir.path().toStdString(), Json::parse(kDocuments));
  OfflineBackend backend;
  OrderSession::Deps deps{backend,
                          [&](const std::string& key) { return store.document(key); },
                          [] { return std::string("st1"); },
                          nullptr,
                          nullptr,
                          {},
                          {}};
  OrderSession orders(store.box(), "s1", std::move(deps));
  const QDateTime now = QDateTime::currentDateTime();
  // Puts an order into the session as if it had been synced. The fields in extra are written over
  // the defaults, so a caller can replace "open" or "room_id" as well as add to them.
  auto add = [&](const std::string& id, Json extra) {
    Json o = {{"uuid", id}, {"open", true}, {"y_m_d", orders.currentBizDate()}, {"room_id", "r1"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    // The lambda captures nothing and gets its values as parameters: a coroutine keeps copies of
    // its parameters in its frame, while captures stay in the lambda object.
    awaitTask([](OrderSession* s, std::string i, Json order) -> QCoro::Task<int> {
      co_await s->addToSynced(i, order);
      co_return 0;
    }(&orders, id, o));
  };
  // Counts back from the one "now" taken above, so the orders' ages keep their exact distances: at
  // 12:00:00, ago(45) gives a text ending in 11:15:00.
  auto ago = [&](int minutes) {
    return now.addSecs(-60 * minutes).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  };
  add("o1", {{"table_id", "t1"}, {"created_at", ago(45)}, {"facts", {{"server_name", "Ann"}}}});
  // This order and the next share t2, which gives the plan a table with two orders, one of them
  // split in two. Tables t3, t4 and t6 get none and show the free state.
  add("o2", {{"table_id", "t2"},
             {"created_at", ago(125)},
             {"facts", {{"server_name", "Bo"}}},
             {"splits", {Json::object(), Json::object()}}});
  add("o3", {{"table_id", "t2"}, {"created_at", ago(20)}});
  add("o4", {{"table_id", "t5"}, {"created_at", ago(5)}, {"attention", true}, {"facts", {{"server_name", "Cy"}}}});
  testing::FakeCustomerLookup lookup;
  // Both numbers begin with 555867, the digits typed into the customer page below.
  lookup.phoneRows = Json::array({{{"customer_phone", "5558675309"},
                                   {"customer_name", "Jenny Tutone"},
                                   {"customer_addr1", "77 Cedar Ln"},
                                   {"customer_city", "Springfield"},
                                   {"customer_state", "IL"}},
                                  {{"customer_phone", "5558671200"},
                                   {"customer_name", "Sam Reed"},
                                   {"customer_addr1", "12 Oak Ave"},
                                   {"customer_city", "Springfield"}}});
  int failures = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    const ThemeData& data = getThemeData(theme);
    {
      TableSelectPage::Deps d;
      d.orders = &orders;
      d.store = &store.context();
      d.theme = &data;
      d.haptic = [] {};
      TableSelectPage page(std::move(d), QStringLiteral("r1"));
      failures += shoot(page, out + QStringLiteral("/entry_table_select_%1.png").arg(theme), theme, {1024, 720});
    }
    {
      GuestCountPage page(2, 1, data);
      failures += shoot(page, out + QStringLiteral("/entry_guest_count_%1.png").arg(theme), theme, {1024, 720});
    }
    // 1024 and 480 pixels fall on either side of the width at which the customer page turns
    // narrow.
    for (const auto& [name, size] :
         {std::pair{QStringLiteral("wide"), QSize(1024, 720)}, std::pair{QStringLiteral("narrow"), QSize(480, 860)}}) {
      DeliveryCustomerInfoPage::Deps d;
      d.store = &store.context();
      d.orders = &orders;
      d.lookup = &lookup;
      d.theme = &data;
      DeliveryCustomerInfo info;
      info.kind = "delivery";
      info.name = "Jenny Tutone";
      info.addr1 = "77 Cedar Ln";
      info.city = "Springfield";
      info.state = "IL";
      info.zip = "62703";
      info.custMsg = "Ring the side door";
      // Emptied and filled again for each page, so that replies left by the previous one do not
      // count. Ten equal replies let the page ask for the route more than once and still get 3219
      // m and 754 s.
      lookup.placesReplies.clear();
      for (int i = 0; i < 10; ++i) lookup.placesReplies.push_back({0, testing::routeReply(3219, "754s")});
      DeliveryCustomerInfoPage page(std::move(d), info, {});
      page.resize(size);
      // Six digits are enough to start the phone search but fewer than the ten that load a
      // customer's history, so the side panel is taken while it suggests numbers.
      for (const char* digit : {"5", "5", "5", "8", "6", "7"}) page._insertDigit(QString::fromLatin1(digit));
      page._updateFromControllers();
      wait(600);  // the phone search's pause
      failures += shoot(page, out + QStringLiteral("/entry_delivery_customer_%1_%2.png").arg(name, theme), theme, size);
    }
  }
  return failures;
}
