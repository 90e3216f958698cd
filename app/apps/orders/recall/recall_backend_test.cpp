// The recall screens against the real gateway: the order search's business date and
// each of its filters over order_facts (texts with "%", "_", quotes and commas match
// themselves), and the conflict review's push: accepted as it stands, priced, met as a
// new conflict when another station saved during the review, and a back that changes
// nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <set>

#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"
#include "app/apps/orders/recall/order_conflict_review_page.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/recall_search_pane.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_pricing.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_session.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;
using Station = testing::OrderPageBackendStation;

// Keeps snack texts in the order shown, so a test can check the latest ones from the end of the
// list.
class RecordingSink final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

// Wraps the task in one that returns an int, which gives awaitTask a value to hand back. The task
// goes in as a parameter, not a capture, because parameters live in the coroutine's frame while
// the temporary lambda is gone after the call.
void finish(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

// The environment only borrows its pointers from the station's providers and the sink, so both
// must outlive it and the widgets built on it.
RecallEnv envOf(Station& station, RecordingSink& sink) {
  RecallEnv env;
  StoreProviders& providers = *station.boundary().providers();
  env.page.store = station.session().context();
  env.page.orders = providers.read<OrderSession>();
  env.page.snacks = &sink;
  env.backend = providers.read<OrderBackend>();
  env.facts = providers.read<OrderFactsReader>();
  return env;
}

// Writes the row straight into the table, so the facts are exactly those given, with no pricing or
// session in between. Kind and source are copied from the facts into their own columns, as empty
// text when absent. The assertion leaves only this helper, not the calling test.
void insertOrder(const Station& station, const std::string& id, const std::string& ymd, int seq, const Json& facts) {
  Json data{{"id", id}, {"uuid", id}, {"daily_seq", seq}, {"facts", facts}};
  const Json rows = Station::query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, daily_seq, data) "
      "VALUES ($1, $2::uuid, $3, $4, $5, $6::integer, $7::jsonb) RETURNING id",
      {QString::fromStdString(id), station.storeId(), QString::fromStdString(ymd),
       QString::fromStdString(facts.value("kind", std::string())),
       QString::fromStdString(facts.value("source", std::string())), QString::number(seq),
       QString::fromStdString(data.dump())});
  ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
}

// Gathers the daily numbers as a set, so row order does not matter. A row without a number counts
// as -1, which makes a comparison fail instead of hiding the row, and a reply that is not an array
// gives an empty set.
std::set<std::int64_t> seqsOf(const Json& rows) {
  std::set<std::int64_t> out;
  if (rows.is_array())
    for (const auto& r : rows) out.insert(r.value("daily_seq", Json(-1)).get<std::int64_t>());
  return out;
}

// Two orders share one business date and differ in nearly every fact, so the numbers that come
// back show what a filter did. A third order on the next date must stay out of the results.
TEST(RecallBackend, SearchDateAndEveryFilterOverOrderFacts) {
  Station station;
  const QString error = station.open(Json::object(), Json{{"no_auth", true}, {"day_start", "14:00"}});
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const std::string store = station.storeId().toStdString();
  // The "50%" in the server name serves the percent case below, and attention in ext_info is read
  // back later from the tile.
  insertOrder(station, "rb-1", "2024-05-09", 1,
              Json{{"kind", "dinein"}, {"source", "pos"}, {"status", "PENDING"}, {"server_name", "Ann 50%"},
                   {"server_id", "e1"}, {"table_name", "T1"}, {"customer_phone", "5551234567"},
                   {"last4", Json::array({{{"last4", "4242"}}})}, {"cash_pay", true}, {"scheduled", true},
                   {"ext_info", {{"attention", true}}}});
  // "Annex" shares its first letters with the other order's "Ann 50%", so a search for "ANN" must
  // find both. The comma in the table name and the quote and comma in the card text would break a
  // filter that did not quote its values.
  insertOrder(station, "rb-2", "2024-05-09", 2,
              Json{{"kind", "togo"}, {"source", "kiosk"}, {"server_name", "Annex"}, {"server_id", "e2"},
                   {"table_name", "T,2"}, {"customer_phone", "5559990000"},
                   {"last4", Json::array({{{"last4", "1\"2,3"}}})}, {"credit_pay", true}, {"unpaid", true},
                   {"discount_total", 2.5}, {"order_voided", true}});
  // Lies on the very date picked in the pane below: a search that skipped the shift to the
  // business date would return 3 instead of 1 and 2.
  insertOrder(station, "rb-3", "2024-05-10", 3, Json{{"kind", "dinein"}, {"source", "pos"}, {"cash_pay", true}});

  RecordingSink sink;
  RecallEnv env = envOf(station, sink);
  ASSERT_NE(env.facts, nullptr);
  QWidget window;
  window.resize(1200, 760);
  auto* pane = new RecallSearchPane(env, true, &window);
  pane->resize(1200, 700);
  window.show();

  // day_start 14:00: the date 2024-05-10 asks for the business date 2024-05-09.
  pane->setSelectedDate(QDate(2024, 5, 10));
  EXPECT_EQ(pane->_bizStart(), "2024-05-09");
  finish(pane->_search());
  EXPECT_EQ(seqsOf(pane->results()), (std::set<std::int64_t>{1, 2}));
  ASSERT_EQ(pane->tiles().size(), 2u);
  EXPECT_EQ(pane->error(), std::nullopt);

  // One filter to try: set changes a single field of otherwise plain criteria, and expected holds
  // the daily numbers that must come back.
  struct Case {
    const char* name;
    std::function<void(OrderSearchCriteria&)> set;
    std::set<std::int64_t> expected;
  };
  // With only 1 and 2 on this date, {1, 2} means the filter excluded nothing and {} that nothing
  // matched. For "n_" the empty set is the point: as a wildcard the underscore would match both
  // "Ann 50%" and "Annex".
  const Case cases[] = {
      {"kind", [](auto& c) { c.kind = "togo"; }, {2}},
      {"source", [](auto& c) { c.source = "pos"; }, {1}},
      {"payment", [](auto& c) { c.payment = "Credit Card"; }, {2}},
      {"unknown payment adds nothing", [](auto& c) { c.payment = "Barter"; }, {1, 2}},
      {"status unpaid", [](auto& c) { c.statuses = {"UnPaid"}; }, {2}},
      {"status voided", [](auto& c) { c.statuses = {"Order Voided"}; }, {2}},
      {"status scheduled", [](auto& c) { c.statuses = {"Scheduled"}; }, {1}},
      {"discounted from the discount totals", [](auto& c) { c.statuses = {"Discounted"}; }, {2}},
      {"offline: no order is marked", [](auto& c) { c.statuses = {"Offline"}; }, {}},
      {"order number", [](auto& c) { c.orderNumber = " 2 "; }, {2}},
      {"server, case-insensitive part", [](auto& c) { c.server = "ANN"; }, {1, 2}},
      {"a % matches itself", [](auto& c) { c.server = "50%"; }, {1}},
      {"a _ matches itself", [](auto& c) { c.server = "n_"; }, {}},
      {"card", [](auto& c) { c.card = "4242"; }, {1}},
      {"card with a quote and a comma", [](auto& c) { c.card = "1\"2,3"; }, {2}},
      {"phone part", [](auto& c) { c.phone = "5559"; }, {2}},
      {"table with a comma", [](auto& c) { c.table = "T,2"; }, {2}},
      {"current server", [](auto& c) { c.currentServer = "e1"; }, {1}},
  };
  for (const Case& c : cases) {
    // Made anew on each pass, so no filter carries over from the case before; store and date are
    // the only fields the cases share.
    OrderSearchCriteria criteria;
    criteria.storeId = store;
    criteria.bizDate = "2024-05-09";
    c.set(criteria);
    // Asks the facts reader directly, without the pane, so a wrong result points to the filters or
    // the query and not to the screen.
    const auto reply = awaitTask(env.facts->searchFacts(buildOrderSearchFilters(criteria)));
    ASSERT_TRUE(reply) << c.name << ": " << reply.message();
    EXPECT_EQ(seqsOf(reply.value()), c.expected) << c.name;
  }

  // A field search through the pane; the row's ext_info reaches the tile.
  finish(pane->_searchByField("card", "1\"2,3"));
  EXPECT_EQ(seqsOf(pane->results()), (std::set<std::int64_t>{2}));
  finish(pane->_searchByField("phone", "5551234567"));
  ASSERT_EQ(pane->tiles().size(), 1u);
  EXPECT_TRUE(pane->tiles()[0]->data().attention) << "ext_info reaches the tile";

  // Details read the order from order_tb into the order session and open the dialog.
  auto details = pane->_showDetails(pane->tiles()[0]->data());
  // The details task is still running here and ends after the dialog closes. Finishing it before
  // close() would wait for a dialog that nobody shuts, so the order is wait, close, finish.
  ASSERT_TRUE(waitUntil([&] { return openOrderDetailsDialog(&window) != nullptr; }, 5000)) << sink.messages.join(";").toStdString();
  EXPECT_NE(env.page.orders->getById("rb-1"), nullptr);
  openOrderDetailsDialog(&window)->close();
  finish(std::move(details));

  // A second tap while the first read still runs opens no second dialog.
  int dialogs = 0;
  bool secondDone = false;
  auto first = pane->_showDetails(pane->tiles()[0]->data());
  // A QCoro task starts running when it is called, so the second tap has already met the first
  // one's read by the time this returns. The wrapper raises the flag when the inner task ends,
  // which shows its end without waiting for it.
  auto second = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
    co_await std::move(task);
    *done = true;
  }(pane->_showDetails(pane->tiles()[0]->data()), &secondDone);
  ASSERT_TRUE(waitUntil([&] { return openOrderDetailsDialog(&window) != nullptr; }, 5000));
  // Read before the first dialog closes; afterwards, a second tap that had merely waited for that
  // dialog would look the same as one turned away at once.
  const bool secondEndedAtOnce = secondDone;
  ++dialogs;
  openOrderDetailsDialog(&window)->close();
  finish(std::move(first));
  // Runs only if the second tap was not turned away. Closing the extra dialog lets finish(second)
  // return, so the test fails on its counts instead of hanging.
  if (!secondDone && waitUntil([&] { return openOrderDetailsDialog(&window) != nullptr; }, 5000)) {
    ++dialogs;
    openOrderDetailsDialog(&window)->close();
  }
  finish(std::move(second));
  EXPECT_TRUE(secondEndedAtOnce);
  EXPECT_EQ(dialogs, 1);

  // No row has this id, so the read finds nothing and the user gets a message.
  RecallTileData gone;
  gone.order_id = "rb-missing";
  finish(pane->_showDetails(gone));
  EXPECT_EQ(sink.messages.back(), "Order not found");
}

// One item with a count of 1 and no tax, so an order's expected total is simply the sum of its
// unit prices.
Json line(const std::string& id, const std::string& price) {
  return Json{{"id", id}, {"uuid", id}, {"kind", "ITEM"}, {"status", "PENDING"}, {"name", id}, {"unit_price", price},
              {"count", "1"}, {"tax", "0.00"}, {"subs", Json::array()}};
}

// Another station's save of the order as the backend holds it, with one more line.
void saveElsewhere(OrderBackend& backend, const std::string& id, const Json& extraLine) {
  // Reads and writes through the backend, not the order session, so the session under test does
  // not learn of the new version.
  const Json rows = Station::query("SELECT version, data FROM app_public.order_tb WHERE id = $1",
                                   {QString::fromStdString(id)});
  ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  Json data = rows[0]["data"];
  // The outer data is the whole stored order and the inner one holds its lines. Prices are worked
  // out again after the line is added, so the stored totals include it.
  data["data"]["details"].push_back(extraLine);
  calcPrices(data);
  Json row{{"id", id},
           {"store_id", data["store_id"]},
           {"y_m_d", data["y_m_d"]},
           {"kind", data.value("kind", Json())},
           {"source", data.value("source", Json())},
           {"type", data.value("type", Json())},
           {"status", "PENDING"},
           {"daily_seq", data.value("daily_seq", Json())},
           {"data", data}};
  // Sends the version just read, so this save is accepted and the version the session still holds
  // becomes outdated.
  const auto reply = awaitTask(
      backend.rpc("upsert_order_if_version", Json{{"p_row", row}, {"p_expected_version", rows[0]["version"]}}));
  ASSERT_TRUE(reply) << reply.message();
  // The call itself can succeed while its reply does not say ok, so both are checked.
  ASSERT_EQ(reply.value().value("ok", Json(false)), Json(true)) << reply.value().dump();
}

// An order saved once, then changed here and elsewhere: the save meets a real conflict.
std::string conflictingOrder(Station& station, OrderSession& orders, OrderBackend& backend, const std::string& tag) {
  const std::string id =
      awaitTask(orders.createOrder(station.storeId().toStdString(), Json::object(), "dinein"))["uuid"];
  // The first line is saved before the two sides part, so it is common to both. With tag "u" both
  // hold u-base at 4.00, then this side adds u-local at 6.00 and the backend gets u-server at
  // 3.00.
  finish(orders.editOrder(id, [&](Json& o) { o["data"]["details"].push_back(line(tag + "-base", "4.00")); }));
  EXPECT_TRUE(awaitTask(orders.upsertOrderRemote(id)));
  finish(orders.editOrder(id, [&](Json& o) { o["data"]["details"].push_back(line(tag + "-local", "6.00")); }));
  // Has to fall between the local edit and the next save: earlier there would be no local change
  // to clash, later the save would go through.
  saveElsewhere(backend, id, line(tag + "-server", "3.00"));
  const auto saved = awaitTask(orders.upsertOrderRemote(id));
  // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
  EXPECT_EQ(saved.outcome(), SaveOutcome::conflict);
  return id;
}

// Keeps the lines' order, so comparisons also check that new lines go to the end. The order must
// contain data and details, because reading a const Json does not create a missing key.
std::vector<std::string> lineIds(const Json& order) {
  std::vector<std::string> out;
  for (const auto& l : order["data"]["details"]) out.push_back(l.value("id", std::string()));
  return out;
}

// Reads the table itself and not the session's copy, to show what was really stored. Gives null
// unless exactly one row has the id.
Json storedRow(const std::string& id) {
  const Json rows = Station::query("SELECT version, data FROM app_public.order_tb WHERE id = $1",
                                   {QString::fromStdString(id)});
  return rows.is_array() && rows.size() == 1 ? rows[0] : Json();
}

// Goes through four reviews, each on its own page. The first two use the same order, which works
// only because leaving the first review changes nothing; closed counts the pages' close callbacks.
TEST(RecallBackend, ConflictReviewPushes) {
  Station station;
  const QString error = station.open(Json::object(), Json{{"no_auth", true}});
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  RecordingSink sink;
  RecallEnv env = envOf(station, sink);
  OrderSession& orders = *env.page.orders;
  OrderBackend& backend = *env.backend;
  QWidget window;
  window.resize(1200, 760);
  window.show();
  int closed = 0;

  // Back leaves the order as it was and both views gone.
  const std::string untouched = conflictingOrder(station, orders, backend, "u");
  ASSERT_TRUE(orders.getById(untouched)->value("is_conflict", false));
  // Copied by value, so the later comparison is with the state before the page existed.
  const Json before = *orders.snapshot(untouched);
  {
    auto* page = new OrderConflictReviewPage(env, untouched, [&] { ++closed; }, &window);
    ASSERT_TRUE(page->local().has_value());
    // While open, the page keeps two extra orders in the session, one for each side; back() must
    // remove both.
    EXPECT_NE(orders.getById(page->_serverViewOrderId()), nullptr);
    EXPECT_NE(orders.getById(page->_localViewOrderId()), nullptr);
    // The same line is carried twice on purpose: the first call adds it, the second must be
    // refused. The check then takes the last two messages, whatever came before them.
    page->carryLine("u-local");
    page->carryLine("u-local");
    EXPECT_EQ(sink.messages.mid(sink.messages.size() - 2),
              (QStringList{"Added item to server side", "Item already exists in another ticket"}));
    page->addSplit();
    EXPECT_EQ(page->selectedMergedIdx(), 0) << "the new split ticket is selected";
    page->back();
    EXPECT_EQ(closed, 1);
    // Spells out the ids of the temporary orders, so this check does not depend on what the page
    // reports after back().
    EXPECT_EQ(orders.getById("__conflict_server__" + untouched), nullptr);
    EXPECT_EQ(orders.getById("__conflict_local__" + untouched), nullptr);
    delete page;
  }
  // Compares the whole order, conflict marks included, so it can be reviewed again just below.
  EXPECT_EQ(*orders.snapshot(untouched), before);
  EXPECT_FALSE(orders.isDirty(untouched));

  // Push without merges: the server copy is accepted and the marks go.
  {
    auto* page = new OrderConflictReviewPage(env, untouched, [&] { ++closed; }, &window);
    // Nothing was carried over, so the server's lines win: the table keeps u-base and u-server,
    // and u-local is dropped.
    finish(page->_pushMerged());
    EXPECT_EQ(sink.messages.back(), "Conflict merge pushed to server");
    EXPECT_EQ(closed, 2);
    delete page;
  }
  const Json* accepted = orders.getById(untouched);
  // The marks must be gone, not just false, and the order must not be left waiting for another
  // save.
  EXPECT_FALSE(accepted->contains("is_conflict"));
  EXPECT_FALSE(accepted->contains("conflict"));
  EXPECT_FALSE(orders.isDirty(untouched));
  EXPECT_EQ(lineIds(storedRow(untouched)["data"]), (std::vector<std::string>{"u-base", "u-server"}));

  // A carried line is pushed priced: the stored totals are those of its lines.
  const std::string merged = conflictingOrder(station, orders, backend, "m");
  {
    auto* page = new OrderConflictReviewPage(env, merged, [&] { ++closed; }, &window);
    page->carryLine("m-local");
    finish(page->_pushMerged());
    delete page;
  }
  const Json stored = storedRow(merged);
  // The carried line comes after those the server already had.
  EXPECT_EQ(lineIds(stored["data"]), (std::vector<std::string>{"m-base", "m-server", "m-local"}));
  // Prices a copy of the stored order again; if the push had stored an outdated total, the two
  // would differ. The total before the carry was 4 + 3 = 7, so 13 shows that the carried 6 was
  // counted.
  Json repriced = stored["data"];
  calcPrices(repriced);
  EXPECT_EQ(stored["data"]["facts"]["grand_total"], repriced["facts"]["grand_total"]);
  EXPECT_DOUBLE_EQ(stored["data"]["facts"]["grand_total"].get<double>(), 13.0);  // 4 + 3 + 6, no tax

  // Another station saves while the review is open: the push meets a conflict and
  // overwrites nothing.
  const std::string raced = conflictingOrder(station, orders, backend, "r");
  {
    auto* page = new OrderConflictReviewPage(env, raced, [&] { ++closed; }, &window);
    page->carryLine("r-local");
    // Saves after the page was built and the line carried, so the page's view of the server is out
    // of date when it pushes.
    saveElsewhere(backend, raced, line("r-late", "1.00"));
    // Taken after the late save, so an equal version after the push proves that the push wrote
    // nothing.
    const auto version = storedRow(raced)["version"];
    finish(page->_pushMerged());
    EXPECT_EQ(sink.messages.back(), "The order changed on another station; review it again");
    const Json row = storedRow(raced);
    EXPECT_EQ(row["version"], version) << "nothing was written over the other station's save";
    // r-late is still there and r-local is absent, so the other station's save stands untouched.
    EXPECT_EQ(lineIds(row["data"]), (std::vector<std::string>{"r-base", "r-server", "r-late"}));
    delete page;
  }
  const Json* again = orders.getById(raced);
  EXPECT_TRUE(again->value("is_conflict", false)) << "the carried line is kept for another review";
  // The kept side is the merged result as it stood at the push, with r-local after the two server
  // lines; r-late is not part of it.
  EXPECT_EQ(lineIds((*again)["conflict"]), (std::vector<std::string>{"r-base", "r-server", "r-local"}));
  EXPECT_FALSE((*again)["conflict"].contains("conflict")) << "the kept copy does not nest the earlier one";
}

}  // namespace
}  // namespace kestrio
