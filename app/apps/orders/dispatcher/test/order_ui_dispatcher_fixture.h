/*
 * Gives each test its own store, order session and window, with one order already created, and
 * short helpers that drive the event handler and read the ticket back. Events go in through
 * dispatch() or start(), which build the context from the fixture's members; changes are then read
 * from session snapshots, dialogs from the window's children and messages from the snack recorder.
 * Helpers that edit the order block until the edit is done, so a test can read the result on its
 * next line. SetUp must have succeeded before any of them is used.
 */
#pragma once
// The dispatcher tests' fixture: an open store from small documents, an offline order
// session over its box, a shown window for the dialogs and the recorded snacks.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/offline_order_doubles.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio::dispatcher_fixture {

using testing::NumberingBackend;
using testing::RecordingSnacks;

using order_ui_dispatcher::handle_order_ui_event;
using testing::keyOf;
using testing::waitUntil;



// The users cover the cases of group membership: e1 is in one group, e2 in two whose amounts
// differ (5 and 10, the second also with 18 percent), e3 in none, and boss is an ADMIN outside the
// groups. Tests depend on these numbers, so a change here shifts their expected results.
inline Json documents() {
  return Json::parse(R"({
    "store": {"data": {"snackbar_duration": 2}},
    "workflow": {"data": {"no_auth": true}},
    "fees": {"data": {"tax": "0.08"}},
    "users": {"data": {
      "g1": {"kind": "GROUP", "subs": ["e1"], "apps": ["disc"], "disc_cap_percent": 15},
      "g2": {"kind": "GROUP", "subs": ["e2"], "grat_cap_amount": 5},
      "g3": {"kind": "GROUP", "subs": ["e2"], "grat_cap_amount": 10, "grat_cap_percent": 18},
      "e1": {"kind": "EMPLOYEE", "code": "1111"},
      "e2": {"kind": "EMPLOYEE", "code": "2222"},
      "e3": {"kind": "EMPLOYEE", "code": "3333"},
      "boss": {"kind": "EMPLOYEE", "code": "9999", "type": "ADMIN"}}},
    "menu": {"data": {
      "menu": {
        "c1": {"id": "c1", "kind": "CATEGORY", "name": "Mains"},
        "cnd": {"id": "cnd", "kind": "CATEGORY", "name": "Specials", "disc_not_allowed": true},
        "i1": {"id": "i1", "kind": "ITEM", "name": "Burger", "prices": {"unit_price": {"price": "9.50"}}}},
      "settings": {"data": {"note": ["k1"], "note_kds": ["d1"], "open_food": ["kitchen"], "open_bar": ["bar"]}}}}
  })");
}

// Entries of extra replace defaults of the same key or add new ones: line("a", {{"count", "2"}})
// is a pending 5.00 item with count 2. The name equals the id unless it is overridden.
inline Json line(const std::string& id, Json extra = Json::object()) {
  Json l{{"id", id},       {"kind", "ITEM"}, {"status", "PENDING"}, {"name", id}, {"unit_price", "5.00"},
         {"count", "1"},   {"tax", "0.08"},  {"subs", Json::array()}};
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

// Merges extra as line() does, but starts without "tax" and "subs".
inline Json mod(const std::string& id, Json extra = Json::object()) {
  Json m{{"id", id}, {"kind", "MOD"}, {"status", "PENDING"}, {"name", id}, {"unit_price", "1.00"}, {"count", "1"}};
  for (auto& [k, v] : extra.items()) m[k] = v;
  return m;
}

// Records the activations the completion of a paid ticket asks for.
class ActivationLedger final : public GiftCardLedger {
 public:
  std::vector<std::pair<std::string, double>> activations;
  QCoro::Task<Json> findByCardNumber(std::string) override { co_return Json{{"id", "g"}}; }
  QCoro::Task<Json> createCard(std::string, bool, double, GiftCardDetails) override { co_return Json{{"id", "g"}}; }
  QCoro::Task<GiftCardTxResult> transact(std::string card, GiftCardTxType type, double amount,
                                         GiftCardTxOptions) override {
    // Every transaction is answered with success, yet only activations are recorded, so a test
    // that expects none can check for an empty list.
    if (type == GiftCardTxType::ACTIVATE) activations.emplace_back(card, amount);
    GiftCardTxResult result;
    result.success = true;
    result.txId = "tx-" + card;
    co_return result;
  }
};

// Wraps a task without a value in one that returns an int, which gives awaitTask a result to hand
// back. The task is passed as a parameter so that it lives in the coroutine's own frame.
inline void run(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

class OrderUiDispatcherTest : public ::testing::Test {
 protected:
  // The order counts: the session needs the store's box, the window must be shown before a dialog
  // in it can be visible, and newOrder() needs the session.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    store = std::make_unique<testing::OrderUiTestStore>(dir.path().toStdString(), documents());
    // The callbacks read the store through this fixture at the time of each call, so the store has
    // to be there for as long as the session is.
    OrderSession::Deps deps{backend,
                            [this](const std::string& key) { return store->document(key); },
                            [] { return std::string("st1"); },
                            &clock,
                            &clock,
                            {},
                            [this](const std::string& section, const std::string& id) {
                              return store->menuNode(section, id);
                            }};
    orders = std::make_unique<OrderSession>(store->box(), "s1", std::move(deps));
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    orderId = newOrder();
  }

  std::string newOrder() { return awaitTask(orders->createOrder("s1", Json::object(), "dinein"))["uuid"]; }

  OrderUiContext ctx(int idx = -1) {
    return OrderUiContext{OrderScreen{window.get(), &store->context(), orders.get(), &snacks, nullptr}, orderId, idx,
                          "dinein"};
  }
  Json dispatch(Json event, int idx = -1) { return awaitTask(handle_order_ui_event(ctx(idx), std::move(event))); }
  // Hands back the running task instead of waiting for it, so a test can work the dialog the
  // handler opened and await the answer afterwards. dispatch() would block on such an event until
  // the dialog was answered.
  QCoro::Task<Json> start(Json event, int idx = -1) { return handle_order_ui_event(ctx(idx), std::move(event)); }

  // An order or index without a snapshot gives an empty object, from which lines() yields null and
  // lineById() finds nothing.
  Json ticket(int idx = -1) const { return orders->snapshot(orderId, idx).value_or(Json::object()); }
  Json lines(int idx = -1) const { return ticket(idx)["data"]["details"]; }
  Json lineById(const std::string& id, int idx = -1) const {
    for (const Json& l : lines(idx))
      if (l["id"] == id) return l;
    // A null Json marks a line that was not found.
    return nullptr;
  }
  std::int64_t rev() const { return ticket().value("local_rev", 0); }
  void addLines(std::vector<Json> added, int idx = -1) {
    // The edit captures the lines by reference, which holds because run() returns only after the
    // edit has finished.
    run(orders->editOrder(
        orderId,
        [&](Json& t) {
          for (Json& l : added) t["data"]["details"].push_back(l);
        },
        idx));
  }
  void select(const std::string& detail, std::optional<std::string> modId = std::nullopt, int idx = -1) {
    run(orders->focusItem(detail, orderId, idx, modId));
  }
  using Sel = std::pair<std::optional<std::string>, std::optional<std::string>>;
  Sel selection(int idx = -1) const {
    return {orders->selectedDetailId(orderId, idx), orders->selectedModId(orderId, idx)};
  }
  template <typename Dialog>
  Dialog* dialog() {
    Dialog* found = nullptr;
    // Waits for the dialog to be visible, not merely to exist as a child of the window. If none
    // turns up before the wait ends, the result can be null.
    waitUntil([&] { return (found = window->findChild<Dialog*>()) != nullptr && found->isVisible(); });
    return found;
  }
  // A dialog opens before the handler first waits, so it is up once the call returns.
  OrderDialogFrame* anyDialog() {
    for (auto* f : window->findChildren<OrderDialogFrame*>())
      if (f->isVisible()) return f;
    return nullptr;
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  void signIn(const QString& server) { ASSERT_TRUE(awaitTask(store->context().setServer(server)).ok()); }

  // Members are destroyed from the bottom up: the window with its dialogs first, then the session,
  // then the clock, backend and store it uses, and the directory holding the store's files last.
  QTemporaryDir dir;
  std::unique_ptr<testing::OrderUiTestStore> store;
  NumberingBackend backend;
  testing::FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(12, 0))};
  std::unique_ptr<OrderSession> orders;
  RecordingSnacks snacks;
  std::unique_ptr<QWidget> window;
  std::string orderId;
};

}  // namespace kestrio::dispatcher_fixture
