/*
 * Checks the table binding rules on plain JSON, then the binding object together with an order
 * state and session. The stage sets the documents and the station first; orders to be adopted are
 * made before open(), which creates the state and the binding and runs the first load. Syncs run
 * from the event loop, so the tests watch an order's revision: one step more means one edit, and
 * an unchanged one means there was nothing to write.
 */
#include "app/apps/tableside/order/table_side_binding.h"

#include <gtest/gtest.h>

#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;
using testing::waitUntil;
using tableside::TableBinding;

TEST(TableBindingRulesTest, TheStationsTable) {
  // One id is a number and the other text; both come out as text, 12 as "12".
  const Json map = Json{{"stA", 12}, {"stB", "T9"}};
  const tableside::HouseLookup house{
      [](const std::string& id) { return id == "12" ? std::optional<std::string>("Window") : std::nullopt; },
      [](const std::string& id) {
        return id == "12" ? std::pair<std::optional<std::string>, std::optional<std::string>>{"r1", "Patio"}
                          : std::pair<std::optional<std::string>, std::optional<std::string>>{};
      }};
  EXPECT_EQ(tableside::bindingFor(map, "stA", house), (TableBinding{"12", "Window", "r1", "Patio"}));
  // The house knows no T9, so the id serves as the name and the room stays unset.
  EXPECT_EQ(tableside::bindingFor(map, "stB", house), (TableBinding{"T9", "T9", std::nullopt, std::nullopt}));
  EXPECT_EQ(tableside::bindingFor(map, "stA", std::nullopt), (TableBinding{"12", "12", std::nullopt, std::nullopt}));
  EXPECT_EQ(tableside::bindingFor(map, "stC", house), std::nullopt);
  // An array is no map, even though "0" could pass for an index into it.
  EXPECT_EQ(tableside::bindingFor(Json::array({1}), "0", house), std::nullopt);
}

TEST(TableBindingRulesTest, TheOpenOrderOfTheTable) {
  struct Row {
    const char* order;
    bool adopted;
  };
  // The text "true" does not make an order open, an empty facts.table_id hides the top-level one,
  // and facts win over a differing table_id. A matching order without uuid or id is not adopted
  // either.
  for (const Row& r : std::initializer_list<Row>{
           {R"({"uuid": "u", "open": true, "table_id": "12"})", true},
           {R"({"uuid": "u", "open": 1, "data": {"order": {"table_id": 12}}})", true},
           {R"({"uuid": "u", "open": "true", "table_id": "12"})", false},
           {R"({"uuid": "u", "open": false, "table_id": "12"})", false},
           {R"({"uuid": "u", "open": true, "facts": {"table_id": ""}, "table_id": "12"})", false},
           {R"({"id": 7, "open": true, "facts": {"table_id": "12"}, "table_id": "3"})", true},
           {R"({"open": true, "table_id": "12"})", false},
           {R"({"uuid": "u", "open": true})", false}}) {
    const Json order = Json::parse(r.order);
    EXPECT_EQ(tableside::openOrderForTable({&order}, "12").has_value(), r.adopted) << r.order;
  }
  // The first that qualifies, in the session's order: an order without id is passed over.
  const Json noId = Json::parse(R"({"open": true, "table_id": "12"})");
  const Json unsynced = Json::parse(R"({"uuid": "dirty", "open": true, "table_id": "12"})");
  const Json synced = Json::parse(R"({"uuid": "clean", "open": true, "table_id": "12"})");
  EXPECT_EQ(tableside::openOrderForTable({&noId, &unsynced, &synced}, "12"), "dirty");
  // Without a table id nothing is searched, so an order that has no table cannot pass for a match.
  EXPECT_EQ(tableside::openOrderForTable({&unsynced}, ""), std::nullopt);
}

TEST(TableBindingRulesTest, TheSyncWritesOnlyTableAndRoom) {
  // The old room and the customer data are there to show what the write leaves alone.
  Json order = Json::parse(R"({"room_id": "old", "room_name": "Old", "data": {"customer": {"phone": "555"},
      "order": {"cust_phone": "555", "room_id": "old"}}})");
  tableside::applyBinding(order, TableBinding{"12", "Window", std::nullopt, std::nullopt});
  EXPECT_EQ(order["room_id"], "old") << "no room keeps the order's";
  EXPECT_EQ(order["data"]["order"]["room_id"], "old");
  EXPECT_EQ(order["table"], "Window");
  EXPECT_EQ(order["table_name"], "Window");
  EXPECT_EQ(order["data"]["order"]["table_id"], "12");
  EXPECT_EQ(order["data"]["customer"]["phone"], "555");
  EXPECT_EQ(order["data"]["order"]["cust_phone"], "555");
  tableside::applyBinding(order, TableBinding{"12", "Window", "r1", std::nullopt});
  EXPECT_EQ(order["room_name"], "r1") << "a room without name writes its id";
  EXPECT_TRUE(tableside::bindingApplied(order, TableBinding{"12", "Window", "r1", std::nullopt}));
  EXPECT_FALSE(tableside::bindingApplied(order, TableBinding{"13", "Window", "r1", std::nullopt}));
  // table_name is compared apart from the keys shared with data.order, so dropping it alone has to
  // make the check fail.
  Json unnamed = order;
  unnamed.erase("table_name");
  EXPECT_FALSE(tableside::bindingApplied(unnamed, TableBinding{"12", "Window", "r1", std::nullopt}))
      << "an order without its table's name is synced";
  Json bare = Json::object();
  // With no binding the missing data.order is still created, and the table keys are written as
  // empty text.
  tableside::applyBinding(bare, std::nullopt);
  EXPECT_EQ(bare["table_id"], "");
  EXPECT_EQ(bare["data"]["order"]["table"], "");
  EXPECT_FALSE(bare.contains("room_id"));
}

// The station maps to the number 12 while the house files the table under the text "12". Room r1
// lists that table among its subs.
Json tableSideBindingDocuments() {
  Json docs = OrderPageStage::defaultDocuments();
  docs["table_side_admin"] = Json{{"data", {{"table_map", {{"stA", 12}}}}}};
  docs["house"] = Json::parse(R"({"data": {"POS": {"subs": ["r1"]},
      "r1": {"kind": "ROOM", "name": "Patio", "subs": ["12"]}, "12": {"name": "Window"}}})");
  return docs;
}

// Members are destroyed in reverse order, so the page goes before the stage whose store and orders
// were used with it.
struct TableSideBindingStage {
  TableSideBindingStage() : stage(tableSideBindingDocuments()) {
    (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
  }
  // Kept apart from the constructor, so a test can put orders into the session first. The last
  // call makes the load that a screen makes when it is first shown.
  void open() {
    page.resize(900, 700);
    page.show();
    state = new SelfServiceOrderState(stage.env(), self_service::SelfServiceApp::tableside, &page);
    binding = new TableSideBinding(*state);
    binding->didChangeDependencies();
  }
  // Makes an open order for a table. waitFor blocks until the edit is done, so the lambda can
  // capture the arguments by reference.
  std::string tableOrder(const std::string& table, const std::string& phone = "") {
    const std::string id = stage.newOrder("dinein");
    QCoro::waitFor(stage.orders().editOrder(id, [&](Json& o) {
      // The pricing derives facts.table_id from data.order.
      o["table_id"] = table;
      o["data"]["order"]["table_id"] = table;
      o["open"] = true;
      if (!phone.empty()) o["data"]["order"]["cust_phone"] = phone;
    }));
    return id;
  }
  // The tests use local_rev as an edit counter; a missing one reads as 0. The order has to be in
  // the session.
  std::int64_t rev(const std::string& id) { return stage.orders().snapshot(id)->value("local_rev", std::int64_t(0)); }
  // Lets zero-delay timers and the edits they start run before a test checks that nothing changed.
  void settle() { QTest::qWait(30); }

  OrderPageStage stage;
  QWidget page;
  SelfServiceOrderState* state = nullptr;
  TableSideBinding* binding = nullptr;
};

TEST(TableSideBindingTest, AdoptsTheTablesOrderAndSyncsItOnce) {
  TableSideBindingStage s;
  // The other table's order is made first, so that adopting an open order without regard to its
  // table would show up.
  const std::string other = s.tableOrder("7");
  const std::string mine = s.tableOrder("12", "555");
  s.open();
  EXPECT_EQ(s.binding->binding(), (TableBinding{"12", "Window", "r1", "Patio"}));
  ASSERT_EQ(s.state->draftOrderId(), mine);
  // The adopting load schedules nothing; the next loads (here three in one frame) one sync.
  EXPECT_FALSE(s.binding->syncScheduled());
  // Taken after the adoption, so the step measured below is the sync's own.
  const auto before = s.rev(mine);
  for (int i = 0; i < 3; ++i) s.binding->_loadTableFromSettings();
  EXPECT_TRUE(s.binding->syncScheduled());
  ASSERT_TRUE(waitUntil([&] { return s.rev(mine) > before; }));
  s.settle();
  const Json order = *s.stage.orders().snapshot(mine);
  EXPECT_EQ(order["room_name"], "Patio");
  EXPECT_EQ(order["data"]["order"]["table"], "Window");
  EXPECT_EQ(order["table_name"], "Window");
  EXPECT_EQ(order["data"]["order"]["cust_phone"], "555");
  // The sync's own change notification and twenty more store notifications edit nothing now.
  const auto synced = s.rev(mine);
  // Exactly one step: the three loads above shared a single edit.
  EXPECT_EQ(synced, before + 1);
  for (int i = 0; i < 20; ++i) emit s.stage.store().context().changed();
  s.settle();
  EXPECT_EQ(s.rev(mine), synced);
  // With a draft no other order is taken.
  (void)other;
  // This order matches the table as well, so what keeps it from being adopted is the draft already
  // held.
  const std::string later = s.tableOrder("12");
  s.binding->didChangeDependencies();
  EXPECT_EQ(s.state->draftOrderId(), mine);
  EXPECT_NE(later, mine);
}

TEST(TableSideBindingTest, ANewDraftCarriesTheTable) {
  TableSideBindingStage s;
  // The session has no order for the table yet, so the load binds the table but leaves the screen
  // without a draft.
  s.open();
  EXPECT_FALSE(s.state->draftOrderId());
  // The first item creates the draft, which gets its table and room through the hooks the binding
  // set on the state.
  QCoro::waitFor(s.state->_addItemToCart("i3", "Salad"));
  const Json order = *s.state->draftSnapshot();
  EXPECT_EQ(order["table_id"], "12");
  EXPECT_EQ(order["table"], "Window");
  EXPECT_EQ(order["table_name"], "Window") << "stored with its table's name";
  EXPECT_EQ(order["room_id"], "r1");
  EXPECT_EQ(order["data"]["order"]["room_name"], "Patio");
  EXPECT_EQ(order["source"], "tableside");
  const auto rev = s.rev(*s.state->draftOrderId());
  for (int i = 0; i < 5; ++i) s.binding->didChangeDependencies();
  s.settle();
  EXPECT_EQ(s.rev(*s.state->draftOrderId()), rev) << "the draft already agrees";
}

}  // namespace
}  // namespace kestrio
