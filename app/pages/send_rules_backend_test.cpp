// What a Send refuses on the demo store, over the real gateway: an item whose category
// reaches no kitchen printer and no kitchen display stays unsent and the send names it;
// a line whose required modifier group is still open is not sent at all.
#include <gtest/gtest.h>

#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/ticket/order_action_button.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/widgets/pinpad_dialog.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::jobs;
using testing::tap;
using testing::waitUntil;

// A dine-in order on table 1 of the demo store, its menu page shown.
struct SendRulesOrder {
  // A field still null or empty means the opening stopped early, so the tests assert all three
  // before using them.
  OrderMenuPage* menu = nullptr;
  OrderSession* orders = nullptr;
  std::string id;
};

// Goes from the store's start page through the dine-in tile and the table to a fresh order. A step
// that fails returns what was gathered so far, so the failure shows in the calling test's
// assertion and no null widget is used here.
SendRulesOrder sendRulesOpenOrder(DemoProgram& p) {
  SendRulesOrder o;
  p.router->go(QStringLiteral("/s/") + p.storeId);
  if (!p.find<StoreInitPage>({}, 60000)) return o;
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  if (!boundary || !boundary->session()) return o;
  StoreContext* context = boundary->session()->context();
  // The tile is tapped only after the context reports this station, which may take up to 20 s.
  if (!waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000)) return o;
  if (!p.tapTile("dinein")) return o;
  TableSelectPage* tables = p.find<TableSelectPage>();
  if (!tables) return o;
  // The table has no button while its room is not shown, so the room is opened first and the
  // button looked up again.
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  if (!waitUntil([&] { return tables->nodeButton("table-1") != nullptr; })) return o;
  tap(tables->nodeButton("table-1"));
  if (!p.enterPin("3333")) return o;
  o.menu = p.find<OrderMenuPage>();
  // Split at the slashes, the path's field 0 is empty, 1 is "s", 2 is the store and 4 is "new"
  // until the order has an id. A shorter path also ends this wait but gives an empty id, which the
  // tests reject.
  if (!waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; })) return o;
  o.id = p.router->location().section(u'/', 4, 4).toStdString();
  o.orders = boundary->providers()->read<OrderSession>();
  return o;
}

// The status of the order's lines by name.
std::map<std::string, std::string> sendRulesStatuses(const SendRulesOrder& o) {
  // Lines with the same name share one entry and the last one wins, so the tests add an item once.
  // An order that is not found gives an empty map, and at() on it then throws and fails the test.
  std::map<std::string, std::string> out;
  const auto order = o.orders->snapshot(o.id);
  if (!order) return out;
  for (const Json& line : order->at("data").at("details"))
    out[line.value("name", "")] = line.value("status", "");
  return out;
}

TEST(SendRulesBackend, AnItemNoKitchenTakesStaysUnsentAndTheSendSaysWhich) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  SendRulesOrder o = sendRulesOpenOrder(p);
  ASSERT_TRUE(o.menu && o.orders && !o.id.empty()) << p.router->location().toStdString();
  OrderMenuPanel* panel = o.menu->pane()->panel();
  // Soft drinks print nowhere and show on no display; edamame goes to the kitchen.
  QCoro::waitFor(panel->tapCategory("cat-starters"));
  QCoro::waitFor(panel->tapItem("itm-edamame"));
  // The soft drinks are under another group, so it is opened before the category; the starters
  // needed no such step.
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-soft"));
  QCoro::waitFor(panel->tapItem("itm-iced-tea"));

  ASSERT_TRUE(p.tapAction("send"));
  // The PIN sheet is optional here: if none shows within 3 s the test goes on without one.
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  EXPECT_EQ(p.snackStartingWith(QStringLiteral("No kitchen printer")),
            "No kitchen printer for Iced Tea: set one in Menu");
  // The refused line must not hold back the other one, so a ticket is still expected after the
  // message. Printing happens in the background, hence the wait before the statuses are read.
  ASSERT_TRUE(waitUntil([&] { return !jobs(p.kitchenPrinter).empty(); }, 20000)) << "no kitchen ticket";
  const auto statuses = sendRulesStatuses(o);
  EXPECT_EQ(statuses.at("Edamame"), "PLACED");
  EXPECT_EQ(statuses.at("Iced Tea"), "PENDING") << "not taken for sent";
}

// The mend the send asks for: once the category has a kitchen printer, the same pending
// line prints at the next Send, without being removed and added again.
TEST(SendRulesBackend, AnItemLeftUnsentPrintsOnceItsCategoryGetsAKitchenPrinter) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  SendRulesOrder o = sendRulesOpenOrder(p);
  ASSERT_TRUE(o.menu && o.orders && !o.id.empty()) << p.router->location().toStdString();
  OrderMenuPanel* panel = o.menu->pane()->panel();
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-soft"));
  QCoro::waitFor(panel->tapItem("itm-iced-tea"));
  // Kept because saving the menu may leave another page showing, and the second Send must act on
  // this same order.
  const QString orderPage = p.router->location();
  ASSERT_TRUE(p.tapAction("send"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  ASSERT_EQ(p.snackStartingWith(QStringLiteral("No kitchen printer")),
            "No kitchen printer for Iced Tea: set one in Menu");
  ASSERT_EQ(sendRulesStatuses(o).at("Iced Tea"), "PENDING");
  // Counted after the refused send, so that a later ticket can be told from whatever was printed
  // before it.
  const std::size_t before = jobs(p.kitchenPrinter).size();

  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  SettingSession* menu = boundary->session()->context()->session("menu");
  ASSERT_NE(menu, nullptr);
  // Stays empty if the save never gives a result, which the assertion below reports as "no
  // answer", apart from a save that was refused with a message.
  std::optional<SettingSaveResult> saved;
  // The path leads to the kitchen printers of one category. The value is a list of names, and the
  // order line is expected to carry the same list after the second Send.
  const JsonPath printer{"data", "menu", "cat-soft", "printer", "kitchen"};
  const Json kitchens = Json::array({"Kitchen"});
  // The lambda and the locals it captures by reference must outlive the coroutine; they do,
  // because waitFor returns only when it has finished.
  QCoro::waitFor([&]() -> QCoro::Task<> { saved = co_await menu->set_curr_and_save(printer, kitchens); }());
  ASSERT_TRUE(saved && saved->ok()) << (saved ? saved->message() : std::string("no answer"));

  // Back to the same order, as from Recall.
  if (p.router->location() != orderPage) p.router->go(orderPage);
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("3333"));
  // Each try looks for 100 ms, repeated for up to 20 s, as the order page is built again after the
  // navigation.
  ASSERT_TRUE(waitUntil([&] { return p.find<OrderActionButton>({}, 100) != nullptr; }, 20000))
      << p.router->location().toStdString();
  ASSERT_TRUE(p.tapAction("send"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  ASSERT_TRUE(waitUntil([&] { return jobs(p.kitchenPrinter).size() > before; }, 20000)) << "no kitchen ticket";
  const std::vector<QByteArray> printed = jobs(p.kitchenPrinter);
  // The wait above ends at the first new ticket; this check also catches a second one. With 0 jobs
  // before, exactly 1 is expected.
  ASSERT_EQ(printed.size(), before + 1) << "one ticket";
  EXPECT_TRUE(printed.back().contains("Iced Tea")) << printed.back().toStdString();
  EXPECT_EQ(sendRulesStatuses(o).at("Iced Tea"), "PLACED");
  const auto order = o.orders->snapshot(o.id);
  ASSERT_TRUE(order);
  // The line must now hold the kitchen itself, though it was added while its category had none.
  for (const Json& line : order->at("data").at("details"))
    if (line.value("name", "") == "Iced Tea") EXPECT_EQ(line.at("kitchen"), Json::array({"Kitchen"}));
}

TEST(SendRulesBackend, SendWithARequiredChoiceOpenIsRefusedWithTheEditorsMessage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  SendRulesOrder o = sendRulesOpenOrder(p);
  ASSERT_TRUE(o.menu && o.orders && !o.id.empty()) << p.router->location().toStdString();
  OrderMenuPanel* panel = o.menu->pane()->panel();
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-build-your-burger"));
  // Tapping an item with a required choice opens its editor, which can take a moment; the pointer
  // is read only once it is there.
  ASSERT_TRUE(waitUntil([&] { return o.menu->pane()->editPane() != nullptr; }));
  OrderItemEditPane* edit = o.menu->pane()->editPane();
  ASSERT_TRUE(edit->unmetRequirement().has_value()) << "the doneness is required";

  ASSERT_TRUE(p.tapAction("send"));
  EXPECT_EQ(p.snackStartingWith(QStringLiteral("Please select")),
            "Please select exactly 1 item from \"Doneness\"");
  // Waits a full second for a sheet that must not come, since the open choice has to be found
  // before anyone is asked for a PIN.
  EXPECT_EQ(p.find<PinPadSheet>({}, 1000), nullptr) << "refused before it asks for a PIN";
  // The refusal leaves the line in the order as pending, and nothing reaches the printer.
  EXPECT_EQ(sendRulesStatuses(o).at("Build Your Burger"), "PENDING");
  EXPECT_TRUE(jobs(p.kitchenPrinter).empty());

  // Once the choice is made the same Send goes out.
  QWidget* medium = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // More than one widget may carry this name, so one that is visible and enabled is picked. None
    // may qualify at first, and the search is then repeated.
    for (QWidget* w : edit->findChildren<QWidget*>(QStringLiteral("mod-tile-mod-medium")))
      if (w->isVisible() && w->isEnabled()) medium = w;
    return medium != nullptr;
  }));
  tap(medium);
  // Send checks the same requirement, so it is tapped only after the editor reports it met.
  ASSERT_TRUE(waitUntil([&] { return !edit->unmetRequirement(); }));
  ASSERT_TRUE(p.tapAction("send"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  // Polled because the status changes some time after the tap.
  ASSERT_TRUE(waitUntil([&] { return sendRulesStatuses(o).at("Build Your Burger") == "PLACED"; }, 20000));
}

}  // namespace
}  // namespace kestrio
