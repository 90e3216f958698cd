/*
 * Runs an order store inside the test process: the documents go into a store over a temporary
 * folder, an order session works on that store's box, and RecordingBackend answers the session's
 * remote calls from memory. The clock, the message sink and the visits list take the place of real
 * time, snack bars and navigation, so a test reads back what happened through upserts(), snacks()
 * and visits. Session work is coroutine based; newOrder and addLine block until it is done, so a
 * test can proceed step by step. The theme objects are not built before the first call of
 * appBarActions.
 */
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/dispatcher/test/offline_order_doubles.h"

#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/router/detached_task.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_context_look.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio::testing {
namespace {

using testing::RecordingSnacks;

// Daily numbers and version-checked uploads, recorded.
class RecordingBackend final : public OrderBackend {
 public:
  // The number the next successful next_daily_seq call hands out.
  int next = 1;
  bool numbersUnreachable = false;
  std::vector<Json> upserts;
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    // Checked before the counter is touched, so a refused call uses up no number: after 1 and 2,
    // an offline answer leaves 3 for the next call that gets through.
    if (function == "next_daily_seq" && numbersUnreachable)
      co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
    if (function == "next_daily_seq") co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(next++));
    if (function == "upsert_order_if_version") {
      // Recorded on arrival, before the reply is built, so upserts() keeps the order in which the
      // session sent its uploads.
      upserts.push_back(params);
      Json row = Json::object();
      row["data"] = params["p_row"]["data"];
      // The reply echoes the uploaded data and reports version 1 however often the order was sent.
      // The version the caller expected is not compared, so this backend cannot produce a version
      // conflict.
      row["version"] = 1;
      Json reply = Json::object();
      reply["ok"] = true;
      reply["row"] = row;
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, reply);
    }
    // Any function not handled above looks like a lost connection, not like an error of the
    // function.
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
};


// Blocks until a task without a result is done. awaitTask is handed a task with a value here,
// hence the wrapper that returns 0. The task goes in as a parameter and not as a capture, because
// a parameter lives in the coroutine's own frame while captures would die with the temporary
// lambda.
void run(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

}  // namespace

// ThemeNotifier is built on a reference to the look, so `look` has to stay declared before
// `themes`: members are destroyed in reverse order and the notifier goes first.
struct OrderPageStage::Parts {
  RecordingBackend backend;
  RecordingSnacks snacks;
  std::unique_ptr<StoreContextLook> look;
  std::unique_ptr<ThemeNotifier> themes;
  std::shared_ptr<AppBarActions> actions = std::make_shared<AppBarActions>();
};

// A small menu with one case of each kind: exclude_dinein sits once on a group (g2) and once on a
// category (c1), Burger alone has modifier groups, mg1 is choose_one, mg2 carries actions and m3
// has toggle off. Tests refer to these ids, so changing one here changes what they find.
Json OrderPageStage::defaultDocuments() {
  return Json::parse(R"({
    "store": {"data": {"snackbar_duration": 2}},
    "workflow": {"data": {"no_auth": true}},
    "fees": {"data": {"tax": "0.08"}},
    "users": {"data": {"boss": {"kind": "EMPLOYEE", "code": "9999", "type": "ADMIN"}}},
    "menu": {"data": {
      "menu": {
        "POS": {"subs": ["g1", "g2"]},
        "g1": {"id": "g1", "name": "Food", "subs": ["c1", "c2"]},
        "g2": {"id": "g2", "name": "Bar", "subs": ["c3"], "exclude_dinein": true},
        "c1": {"id": "c1", "kind": "CATEGORY", "name": "Grill", "subs": ["i1"], "exclude_dinein": true},
        "c2": {"id": "c2", "kind": "CATEGORY", "name": "Mains", "subs": ["i2", "i3"]},
        "c3": {"id": "c3", "kind": "CATEGORY", "name": "Beer", "subs": ["i4"]},
        "i1": {"id": "i1", "kind": "ITEM", "name": "Steak", "prices": {"unit_price": {"price": "20.00"}}},
        "i2": {"id": "i2", "kind": "ITEM", "name": "Burger", "prices": {"unit_price": {"price": "9.50"}},
               "mod_groups": ["mg1"], "has_mods": true},
        "i3": {"id": "i3", "kind": "ITEM", "name": "Salad", "prices": {"unit_price": {"price": "7.00"}}},
        "i4": {"id": "i4", "kind": "ITEM", "name": "Lager", "prices": {"unit_price": {"price": "5.00"}}}},
      "modifier": {
        "POS": {"subs": ["mg1", "mg2"]},
        "mg1": {"id": "mg1", "name": "Cheese", "subs": ["m1", "m2"], "choose_one": true},
        "mg2": {"id": "mg2", "name": "Extras", "subs": ["m3"], "actions": ["a1", "a2"]},
        "m1": {"id": "m1", "name": "Cheddar", "prices": {"unit_price": {"price": "1.00"}}},
        "m2": {"id": "m2", "name": "Swiss", "prices": {"unit_price": {"price": "1.25"}}},
        "m3": {"id": "m3", "name": "Onion", "toggle": false},
        "a1": {"id": "a1", "name": "No"}, "a2": {"id": "a2", "name": "Extra"}},
      "settings": {"data": {}}}}
  })");
}

OrderPageStage::OrderPageStage() : OrderPageStage(defaultDocuments()) {}

// Order matters: the session takes the store's box and the clock, so both exist before it. Its
// callbacks reach the store through `this` when they are called, which ties the session to this
// stage. "s1" must match the store id that newOrder passes. The clock starts at noon on a fixed
// day, so times do not depend on when the test runs.
OrderPageStage::OrderPageStage(Json documents) : parts_(std::make_unique<Parts>()) {
  store_ = std::make_unique<OrderUiTestStore>(dir_.path().toStdString(), std::move(documents));
  clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 5, 4), QTime(12, 0)));
  OrderSession::Deps deps{parts_->backend,
                          [this](const std::string& key) { return store_->document(key); },
                          [] { return std::string("st1"); },
                          clock_.get(),
                          clock_.get(),
                          {},
                          [this](const std::string& section, const std::string& id) {
                            return store_->menuNode(section, id);
                          }};
  orders_ = std::make_unique<OrderSession>(store_->box(), "s1", std::move(deps));
  tasks_ = std::make_unique<StoreTaskOwner>();
}

// Defined here because Parts is an incomplete type in the header and unique_ptr needs the full
// type to delete it.
OrderPageStage::~OrderPageStage() = default;

std::shared_ptr<const AppBarActions> OrderPageStage::appBarActions() {
  // Built once; later calls return the same actions object. The closures hold plain pointers to
  // the context and the notifier, so they may be called only while the stage is alive.
  if (!parts_->themes) {
    StoreContext* context = &store_->context();
    parts_->look = std::make_unique<StoreContextLook>(*context);
    parts_->themes = std::make_unique<ThemeNotifier>(*parts_->look);
    ThemeNotifier* themes = parts_->themes.get();
    parts_->actions->storeId = context->storeId();
    parts_->actions->toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
    parts_->actions->locale = [context] { return context->locale(); };
    parts_->actions->toggleTheme = [themes] { runDetached(themes->toggleTheme()); };
  }
  return parts_->actions;
}

bool OrderPageStage::languageAndThemeSwitch(QWidget* bar) {
  // Makes sure the notifier exists before its theme is read below, even when the bar was given
  // other actions.
  appBarActions();
  auto* language = bar->findChild<LangToggleBtn*>();
  auto* theme = bar->findChild<ThemeToggleBtn*>();
  if (!language || !theme) return false;
  // Both values are read before the clicks, since a toggle may take effect during the click itself
  // or later from its task. That is also why the result is waited for and not read at once.
  const QString locale = store_->context().locale();
  const AppTheme before = parts_->themes->currentTheme();
  language->click();
  theme->click();
  return supabase::testing::waitUntil(
      [&] { return store_->context().locale() != locale && parts_->themes->currentTheme() != before; });
}

OrderPageEnv OrderPageStage::env() {
  OrderPageEnv e;
  e.store = &store_->context();
  e.orders = orders_.get();
  e.tasks = tasks_.get();
  e.snacks = &parts_->snacks;
  // Navigation is recorded in `visits` and goes nowhere.
  e.go = [this](const QString& location, const QVariant& extra) { visits.push_back({location, extra}); };
  e.clock = [this] { return clock_->now(); };
  return e;
}

std::string OrderPageStage::newOrder(const std::string& kind) {
  return awaitTask(orders_->createOrder("s1", Json::object(), kind))["uuid"];
}

void OrderPageStage::addLine(const std::string& orderId, Json l, int idx) {
  // Capturing the line by reference works because run does not return before the edit has ended.
  // `idx` goes to editOrder unchanged and picks the ticket whose details get the line.
  run(orders_->editOrder(orderId, [&](Json& t) { t["data"]["details"].push_back(l); }, idx));
}

Json OrderPageStage::line(const std::string& id, Json extra) {
  // A pending item of 5.00, count 1, named after its id. Fields of `extra` are written last and
  // win: line("l1", {"count": "2"}) keeps the price and changes the count.
  Json l{{"id", id}, {"kind", "ITEM"}, {"status", "PENDING"}, {"name", id}, {"unit_price", "5.00"},
         {"count", "1"}, {"tax", "0.08"}, {"subs", Json::array()}};
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

const std::vector<Json>& OrderPageStage::upserts() const { return parts_->backend.upserts; }
void OrderPageStage::setNumbersUnreachable(bool unreachable) { parts_->backend.numbersUnreachable = unreachable; }

const QStringList& OrderPageStage::snacks() const { return parts_->snacks.messages; }

}  // namespace kestrio::testing
