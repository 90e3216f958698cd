// Coupons, gift-card lines and the managers' void notice on a station of the program's
// own store parts against the real gateway: the look-ups go through the store's coupon
// and gift-card services to the backend's procedures and tables, the notice through the
// backend's e-mail function to its outbox.
#include <gtest/gtest.h>

#include "app/apps/payments/views/payment_voids.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/test/scripted_codepay_peer.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_session.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio {
namespace {

// The card line as a stop after a lost put-back answer leaves it: taken back under its
// try and marked put back, the card already reloaded.
void markPutBackAnswerLost(Json& ticket, const std::string& tryId) {
  Json& l = ticket["data"]["details"][0];
  l["gc_taken_back"] = true;
  l["gc_void_try"] = tryId;
  l["gc_put_back"] = true;
}


using supabase::testing::waitUntil;
using testing::keyOf;
using testing::OrderPageBackendStation;
using testing::tap;

const char* kMenu = R"({
  "menu": {
    "POS": {"subs": ["g1"]},
    "g1": {"id": "g1", "name": "Food", "subs": ["c1"]},
    "c1": {"id": "c1", "kind": "CATEGORY", "name": "Sides", "subs": ["fr"]},
    "fr": {"id": "fr", "kind": "ITEM", "name": "Fries", "prices": {"unit_price": {"price": "8.50"}}}}
})";

std::string first(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows[0].contains(key)) return {};
  const Json& v = rows[0][key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

class Snacks final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

class CardsBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString error = station.open(Json::parse(kMenu), Json{{"no_auth", true}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    StoreProviders& providers = *station.boundary().providers();
    orders = providers.read<OrderSession>();
    OrderUiServices* shared = providers.read<OrderUiServices>();
    services = shared;
    ASSERT_TRUE(orders && services);
    // The store's recorder, as the program's store money provides it.
    completion = CompletionServices{providers.read<GiftCardService>(), providers.read<CouponService>(),
                                    providers.read<CustomerService>()};
    recorder = std::make_unique<PaymentRecorder>(
        PaymentRecorder::Deps{*orders, station.session().tasks(), completion});
    shared->recorder = recorder.get();
    storeId = station.storeId();
    orgId = QString::fromStdString(first(
        OrderPageBackendStation::query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}),
        "id"));
    ASSERT_FALSE(orgId.isEmpty());
    window.resize(1024, 768);
    window.show();
    orderId = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
  }
  void TearDown() override { waitUntil([&] { return station.session().tasks().running() == 0; }, 10000); }

  // A $25 gift card sold on the order as its one line ("giftcard-<card>"), paid by `pay`;
  // the completion loads the card.
  void sellGiftCard(const std::string& id, const std::string& card, Json pay, PayMethod method) {
    QCoro::waitFor(orders->editOrder(
        id,
        [&](Json& t) {
          t["data"]["details"] = Json::array({Json{{"id", "giftcard-" + card},
                                                   {"kind", "GIFTCARD"},
                                                   {"name", "GC-" + card + " New"},
                                                   {"unit_price", "25.00"},
                                                   {"count", "1"},
                                                   {"status", "PLACED"},
                                                   {"gc_card_number", card},
                                                   {"gc_amount", 25.0}}});
          t["data"]["pay"] = pay;
        },
        -1));
    (void)awaitTask(OrderCompletionService::onOrderFullyPaid(*orders, id, -1, method, completion));
  }
  // The card's balance at the backend.
  std::string balanceOf(const std::string& card) {
    return first(OrderPageBackendStation::query("SELECT balance::text AS b FROM app_public.giftcard_tb "
                                                "WHERE org_id = $1::uuid AND card_number = $2",
                                                {orgId, QString::fromStdString(card)}),
                 "b");
  }

  // A claimed coupon of the organisation; `status` "USED" once an order took it.
  void seedRedemption(const QString& code, const char* type, const char* scope, const char* value,
                      const char* data = "null", const char* status = "ACTIVE") {
    const std::string couponId = first(
        OrderPageBackendStation::query(
            "INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, scope, value, data, org_wide) "
            "VALUES ($1::uuid, $2::uuid, 'C-' || $3::text, 'Spring', $4, $5, $6::numeric, $7::jsonb, true) "
            "RETURNING id::text AS id",
            {orgId, storeId, code, type, scope, value, data}),
        "id");
    ASSERT_FALSE(couponId.empty());
    const Json redemption = OrderPageBackendStation::query(
        "INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone, status) "
        "VALUES ($1::uuid, $2::uuid, $3::uuid, $4, '5550100', $5) RETURNING id::text AS id",
        {orgId, QString::fromStdString(couponId), storeId, code, status});
    ASSERT_FALSE(first(redemption, "id").empty()) << redemption.dump();
  }

  // The order void through its confirmation (asked only on a first try), stopped at the
  // card payment still in force: the staff say it is voided on the terminal, and it is not.
  void voidOrderUntilTheCardPaymentStopsIt(bool confirm) {
    auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
    if (confirm) {
      ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
      tap(frame(), "Void Order");
    }
    ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "I've Voided - Continue"); }, 5000));
    tap(frame(), "I've Voided - Continue");
    (void)awaitTask(std::move(pending));
  }
  OrderUiContext ctx() {
    OrderScreen screen{&window, station.session().context(), orders, &snacks, nullptr, nullptr, services};
    return OrderUiContext{screen, orderId, -1, "dinein"};
  }
  OrderDialogFrame* frame() {
    waitUntil([&] { return window.findChild<OrderDialogFrame*>() != nullptr; }, 5000);
    for (auto* f : window.findChildren<OrderDialogFrame*>())
      if (f->isVisible()) return f;
    return nullptr;
  }
  QWidget* shown(const char* name) {
    QWidget* w = frame() ? frame()->findChild<QWidget*>(name) : nullptr;
    return w && w->isVisible() ? w : nullptr;
  }
  // Opens the coupon dialog and looks the code up; the error shown, or "" once found.
  QString lookUp(QCoro::Task<Json>& pending, const QString& code) {
    pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "coupon"}});
    QTest::keyClicks(frame()->findChild<QLineEdit*>("redemptionCode"), code);
    tap(frame(), "OK");
    waitUntil([&] { return shown("couponFound") || shown("couponError"); }, 10000);
    if (QWidget* error = shown("couponError")) return qobject_cast<QLabel*>(error)->text();
    return shown("couponFound") ? QString() : QStringLiteral("no answer");
  }
  Json ticket() { return orders->snapshot(orderId).value_or(Json::object()); }

  OrderPageBackendStation station;
  OrderSession* orders = nullptr;
  const OrderUiServices* services = nullptr;
  CompletionServices completion;
  std::unique_ptr<PaymentRecorder> recorder;
  QString storeId, orgId;
  std::string orderId;
  Snacks snacks;
  QWidget window;
};

TEST_F(CardsBackendTest, CouponsFromTheBackendsLookUpAreAppliedToTheTicket) {
  struct Case {
    const char* name;
    QString code;
    const char* type;
    const char* scope;
    const char* value;
    const char* data;
    std::function<void(const Json& ticket)> check;
  };
  const Case cases[] = {
      {"15 per cent off the order", "PCT15", "percent", "order", "15", "null",
       [](const Json& t) {
         const Json& perc = t["data"]["order"]["disc"]["data"]["percentage_disc"];
         EXPECT_EQ(perc["value"], "0.150");
         EXPECT_NE(perc["amount"], "0.00");  // priced from the rate
         EXPECT_EQ(perc["name"], "Coupon PCT15 (15%)");
       }},
      {"kinds written in capitals", "PCT10", "PERCENT", "ORDER", "10", "null",
       [](const Json& t) { EXPECT_EQ(t["data"]["order"]["disc"]["data"]["percentage_disc"]["value"], "0.100"); }},
      {"5 dollars off the order", "USD5", "dollar", "order", "5", "null",
       [](const Json& t) {
         const Json& dollar = t["data"]["order"]["disc"]["data"]["dollar_disc"];
         EXPECT_EQ(dollar["amount"], "5.00");
         EXPECT_EQ(dollar["value"], "5.000");
         EXPECT_EQ(dollar["name"], "Coupon USD5 (-$5.00)");
       }},
      {"a free item", "FREEFR", "free", "item", "8.50", R"({"item_id": "fr", "cat_id": "c1", "item_name": "Fries"})",
       [](const Json& t) {
         Json fries;
         for (const Json& l : t["data"]["details"])
           if (l["name"] == "Fries") fries = l;
         ASSERT_TRUE(fries.is_object()) << t["data"]["details"].dump();
         EXPECT_EQ(fries["redemption_code"], "FREEFR");
         ASSERT_EQ(fries["subs"].size(), 1u);
         EXPECT_EQ(fries["subs"][0]["name"], "$8.50 OFF (FREEFR)");
         EXPECT_EQ(fries["subs"][0]["unit_price"], "8.50");
       }},
  };
  // Something to discount: a discount larger than the ticket is cut to it.
  awaitTask(orders->insertDetailFromMenu("c1", "fr", orderId, "dinein"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seedRedemption(c.code, c.type, c.scope, c.value, c.data);
    QCoro::Task<Json> pending = []() -> QCoro::Task<Json> { co_return Json(); }();
    ASSERT_EQ(lookUp(pending, c.code), QString());
    QTest::mouseClick(qobject_cast<QPushButton*>(keyOf(frame(), "Apply")), Qt::LeftButton);
    awaitTask(std::move(pending));
    const Json t = ticket();
    EXPECT_EQ(t["data"]["order"]["order_discounted"], true);
    c.check(t);
  }
  // The free item was selected.
  const Json lines = ticket()["data"]["details"];
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(waitUntil([&] { return orders->selectedDetailId(orderId) == lines.back()["id"].get<std::string>(); }));
}

TEST_F(CardsBackendTest, ACodeAlreadyOnTheOrderOrAlreadyUsedIsRefused) {
  seedRedemption("ONCE", "free", "item", "8.50", R"({"item_id": "fr", "cat_id": "c1"})");
  seedRedemption("SPENT", "dollar", "order", "3", "null", "USED");
  QCoro::Task<Json> pending = []() -> QCoro::Task<Json> { co_return Json(); }();
  ASSERT_EQ(lookUp(pending, "ONCE"), QString());
  tap(frame(), "Apply");
  awaitTask(std::move(pending));
  ASSERT_EQ(ticket()["data"]["details"].size(), 1u);
  const std::pair<QString, QString> refusals[] = {{"ONCE", "Coupon already applied"},
                                                  {"SPENT", "Invalid or already used code"}};
  for (const auto& [code, message] : refusals) {
    EXPECT_EQ(lookUp(pending, code), message) << code.toStdString();
    EXPECT_FALSE(keyOf(frame(), "Apply")->isEnabled());
    tap(frame(), "Cancel");
    awaitTask(std::move(pending));
  }
  EXPECT_EQ(ticket()["data"]["details"].size(), 1u);
}

TEST_F(CardsBackendTest, GiftCardsAreCheckedInTheStoreThenInTheOrganisation) {
  const QString otherStore = QString::fromStdString(first(
      OrderPageBackendStation::query(
          "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Second') RETURNING id::text AS id", {orgId}),
      "id"));
  const auto seedCard = [&](const QString& store, const char* number, bool shared, const char* balance) {
    OrderPageBackendStation::query(
        "INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, org_wide, balance) "
        "VALUES ($1::uuid, $2::uuid, $3, $4::boolean, $5::numeric)",
        {orgId, store, number, shared ? "true" : "false", balance});
  };
  seedCard(storeId, "7001", false, "25");
  seedCard(otherStore, "7002", true, "10");
  seedCard(otherStore, "7003", false, "40");
  struct Case {
    const char* number;
    QString status;
    const char* line;  // nullptr: nothing may be sold
  };
  const Case cases[] = {
      {"7001", "Existing card - Balance: $25.00", "GC-7001 Reload"},
      {"7002", "Existing card - Balance: $10.00", "GC-7002 Reload"},
      {"7003", "Card belongs to store " + otherStore + " (not shared)", nullptr},
      {"7004", "New card", "GC-7004 New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "giftcard"}});
    QTest::keyClicks(frame()->findChild<QLineEdit*>("cardNumber"), c.number);
    tap(frame(), "OK");
    auto* status = frame()->findChild<QLabel*>("cardStatus");
    EXPECT_TRUE(waitUntil([&] { return status->text() == c.status; }, 10000)) << status->text().toStdString();
    for (const char* key : {"1", "5", "OK"}) tap(frame(), key);
    if (!c.line) {
      EXPECT_TRUE(waitUntil([&] { return status->text() == c.status; }, 10000));
      EXPECT_NE(frame(), nullptr);
      tap(frame(), "Cancel");
    }
    awaitTask(std::move(pending));
    const Json lines = ticket()["data"]["details"];
    if (c.line) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back()["name"], c.line);
      EXPECT_EQ(lines.back()["gc_amount"], 15.0);
    }
  }
  EXPECT_EQ(ticket()["data"]["details"].size(), 3u);
}

// A payment record as the pay panel's tenders write it.
Json tendered(const char* id, const char* method, const char* amount, const char* last4, Json ext) {
  return Json{{"id", id},         {"status", "APPROVED"}, {"method", method}, {"action", "SALE"},
              {"amount", amount}, {"total", amount},      {"last4", last4},   {"ext_info", std::move(ext)}};
}

TEST_F(CardsBackendTest, AVoidGivesTheGiftCardAndPointsMoneyBackAndAReopenKeepsTheRecords) {
  OrderPageBackendStation::query(
      "INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance) VALUES ($1::uuid, $2::uuid, '7301', "
      "15)",
      {orgId, storeId});
  OrderPageBackendStation::query(
      "INSERT INTO app_public.customer_tb (store_id, phone, name, point) VALUES ($1::uuid, '5550142', 'Ann', 100)",
      {storeId});
  awaitTask(orders->insertDetailFromMenu("c1", "fr", orderId, "dinein"));
  ASSERT_EQ(awaitTask(orders->addSplits(orderId, 1)), 1);
  // Cash, $5.00 off the card and $2.00 in points (20 points at the default rate) on the split.
  QCoro::waitFor(orders->editOrder(
      orderId,
      [](Json& t) {
        t["data"]["pay"] = Json::array({tendered("cash1", "CASH", "3.00", "", Json::object()),
                                        tendered("gc1", "GIFTCARD", "5.00", "7301", {{"card_number", "7301"}}),
                                        tendered("pts1", "POINTS", "2.00", "0142", {{"phone", "5550142"}})});
      },
      0));
  auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "split_void"}, {"sub_idx", 0}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
  tap(frame(), "Void Order");
  const Json result = awaitTask(std::move(pending));
  EXPECT_FALSE(result.contains("ok")) << result.dump();

  const auto card = [&] {
    return first(
        OrderPageBackendStation::query(
            "SELECT balance::text AS b FROM app_public.giftcard_tb WHERE org_id = $1::uuid AND card_number = '7301'",
            {orgId}),
        "b");
  };
  const auto points = [&] {
    return first(
        OrderPageBackendStation::query(
            "SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = '5550142'",
            {storeId}),
        "p");
  };
  EXPECT_EQ(card(), "20.00");
  EXPECT_EQ(points(), "120");
  EXPECT_EQ(first(OrderPageBackendStation::query(
                      "SELECT tx_type || ' ' || ref_number AS t FROM app_public.giftcard_tx_tb WHERE org_id = $1::uuid "
                      "ORDER BY created_at DESC",
                      {orgId}),
                  "t"),
            "RELOAD VOID-gc1");
  const auto records = [&] { return orders->snapshot(orderId, 0).value_or(Json::object())["data"]["pay"]; };
  ASSERT_EQ(records().size(), 3u);
  for (const Json& p : records()) {
    EXPECT_EQ(p["action"], "VOID") << p["id"];
    EXPECT_TRUE(p.value("void_at", Json()).is_string()) << p["id"];
  }
  EXPECT_EQ(records()[1]["void_credited"], true);
  EXPECT_EQ(orders->snapshot(orderId, 0).value_or(Json::object())["status"], "VOIDED");

  pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "split_reopen"}, {"sub_idx", 0}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Reopen"); }, 5000));
  tap(frame(), "Reopen");
  awaitTask(std::move(pending));
  EXPECT_EQ(orders->snapshot(orderId, 0).value_or(Json::object())["open"], true);
  ASSERT_EQ(records().size(), 3u) << "the gift-card record is still there";
  EXPECT_EQ(records()[1]["id"], "gc1");
  EXPECT_EQ(records()[1]["action"], "VOID");
  EXPECT_EQ(card(), "20.00") << "nothing is credited twice";
}

TEST_F(CardsBackendTest, AGiftCardThatCannotBeCreditedKeepsTheOrderOpen) {
  awaitTask(orders->insertDetailFromMenu("c1", "fr", orderId, "dinein"));
  QCoro::waitFor(orders->editOrder(
      orderId,
      [](Json& t) {
        t["data"]["pay"] = Json::array({tendered("cash1", "CASH", "3.00", "", Json::object()),
                                        tendered("gc1", "GIFTCARD", "5.00", "7399", {{"card_number", "7399"}})});
      },
      -1));
  const Json before = ticket();
  auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
  tap(frame(), "Void Order");
  EXPECT_EQ(awaitTask(std::move(pending)), (Json{{"ok", false}}));
  const Json after = ticket();
  EXPECT_EQ(after.value("open", Json()), before.value("open", Json()));
  EXPECT_NE(after.value("status", Json()), "VOIDED");
  EXPECT_EQ(after["data"]["pay"], before["data"]["pay"]) << "no record is marked";
  ASSERT_FALSE(snacks.messages.isEmpty());
  EXPECT_TRUE(snacks.messages.last().contains("****7399")) << snacks.messages.last().toStdString();
}

TEST_F(CardsBackendTest, AVoidedOrderIsMailedToTheManagersAsTheMessagingSettingsAsk) {
  ASSERT_TRUE(station
                  .setData("messaging", "operations",
                           Json{{"void", {{"enabled", true}, {"email", "boss@example.test"}, {"sms_enabled", false},
                                          {"phone", ""}}}})
                  .isEmpty());
  auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
  tap(frame(), "Void Order");
  awaitTask(std::move(pending));
  const auto mail = [&] {
    return OrderPageBackendStation::query(
        "SELECT recipient, order_id FROM dev.outbox WHERE channel = 'email' AND store_id::text = $1 ORDER BY id DESC",
        {storeId});
  };
  ASSERT_TRUE(waitUntil([&] { return mail().is_array() && !mail().empty(); }, 10000));
  EXPECT_EQ(first(mail(), "recipient"), "boss@example.test");
  EXPECT_EQ(first(mail(), "order_id"), orderId);
}

// A gift card sold on an order paid in cash and completed (the card activated), then the
// order voided: the cash goes back, so the card gives its load back first.
TEST_F(CardsBackendTest, AVoidedOrderTakesTheSoldGiftCardsLoadBackOrIsRefused) {
  struct Case {
    const char* card;
    double spent;          // taken off the card after the sale
    bool voided;
    const char* balance;   // of the card afterwards
    const char* paidBy;    // the method that paid for the card
  };
  const Case cases[] = {
      {"7401", 0, true, "0.00", "CASH"},
      {"7402", 10, false, "15.00", "CASH"},
      // The card payment would be voided on the terminal in the void's first dialog.
      {"7403", 10, false, "15.00", "CREDIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
    orderId = id;
    const std::string card = c.card;
    const std::string paidBy = c.paidBy;
    sellGiftCard(id, card, Json::array({tendered("cash1", paidBy.c_str(), "25.00", "", Json::object())}), PayMethod::cash);
    ASSERT_EQ(balanceOf(card), "25.00") << "the completion loaded the card";
    if (c.spent > 0)
      ASSERT_TRUE(awaitTask(completion.giftCardService->transact(card, GiftCardTxType::REDEEM, c.spent)).success);

    auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
    if (c.voided) {
      ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
      tap(frame(), "Void Order");
    } else {
      // A card that spent part of its load refuses the void before any dialog or money.
      const bool asked = waitUntil([&] { return frame() != nullptr; }, 1500);
      EXPECT_FALSE(asked) << "refused before any dialog";
      if (asked && keyOf(frame(), "Void Order")) tap(frame(), "Void Order");
    }
    (void)awaitTask(std::move(pending));
    EXPECT_EQ(balanceOf(card), c.balance);
    const Json after = ticket();
    EXPECT_EQ(after.value("status", Json()) == Json("VOIDED"), c.voided);
    EXPECT_EQ(after["data"]["pay"][0]["action"], c.voided ? "VOID" : "SALE");
    if (!c.voided) {
      ASSERT_FALSE(snacks.messages.isEmpty());
      const std::string refusal = snacks.messages.last().toStdString();
      EXPECT_NE(refusal.find(std::string("****") + c.card), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("$15.00"), std::string::npos) << refusal;
    }
  }
  // Voided again (a retry after the refusal was mended elsewhere) the taken-back card moves no further.
  EXPECT_EQ(first(OrderPageBackendStation::query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb t JOIN "
                                                 "app_public.giftcard_tb g ON g.id = t.giftcard_id WHERE "
                                                 "g.card_number = '7401' AND t.tx_type = 'REDEEM'",
                                                 {}),
                  "n"),
            "1");
}

// A gift card sold on a card-paid order: the order void takes the load back once staff
// confirm, before the card payment is voided, so the card payment's own void (refused
// while the sold card keeps its load) can go through afterwards; a second try of the
// order void takes nothing twice.
TEST_F(CardsBackendTest, ACardPaidOrderGivesItsSoldCardsLoadBackBeforeItsCardPaymentIsVoided) {
  const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
  orderId = id;
  const std::string card = "7404";
  sellGiftCard(id, card, Json::array({tendered("card1", "CREDIT", "25.00", "4242", Json::object())}), PayMethod::credit_card);
  ASSERT_EQ(balanceOf(card), "25.00");
  EXPECT_TRUE(payment_voids::soldGiftCardRefusal(orders->snapshot(id, -1)).has_value())
      << "the card payment's own void is refused first";

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The card payment is still in force: the void asks for it on the terminal and stops.
    voidOrderUntilTheCardPaymentStopsIt(attempt == 0);
    EXPECT_EQ(balanceOf(card), "0.00") << "the load is back, once";
    EXPECT_FALSE(payment_voids::soldGiftCardRefusal(orders->snapshot(id, -1)).has_value())
        << "the card payment may be voided now";
  }
  EXPECT_EQ(first(OrderPageBackendStation::query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb t JOIN "
                                                 "app_public.giftcard_tb g ON g.id = t.giftcard_id WHERE "
                                                 "g.card_number = '7404' AND t.tx_type = 'REDEEM'",
                                                 {}),
                  "n"),
            "1");
}

// A sold $25 card whose load the order void took back, then a later step stops the void:
// the load goes back on the card under that try's own reference and the order keeps its
// card line; the next try takes it again under its own, and a put-back whose answer was
// lost is asked again under its reference and moves nothing twice.
TEST_F(CardsBackendTest, AStoppedVoidPutsTheSoldCardsLoadBackUnderItsOwnReference) {
  const auto moves = [&](const std::string& card) {
    return OrderPageBackendStation::query(
        "SELECT t.tx_type AS type, t.ref_number AS ref FROM app_public.giftcard_tx_tb t JOIN app_public.giftcard_tb g "
        "ON g.id = t.giftcard_id WHERE g.card_number = $1 AND t.tx_type IN ('REDEEM', 'RELOAD') ORDER BY t.created_at",
        {QString::fromStdString(card)});
  };
  struct Case {
    const char* name;
    const char* card;
    const char* paidBy;    // what paid for the card
    bool screenGoes;       // the screen goes while the card payments' dialog shows
    const char* unknown;   // a gift card that paid part, unknown to the backend at first
  };
  const Case cases[] = {
      {"a card-paid order whose screen goes after the take-back", "7501", "CREDIT", true, "7591"},
      {"a gift-card payment that cannot be credited back", "7502", "CASH", false, "7592"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
    orderId = id;
    const std::string card = c.card;
    const std::string line = "giftcard-" + card;
    const std::string paidBy = c.paidBy;
    const std::string unknown = c.unknown;
    // The paying gift card is unknown to the backend, so its money cannot go back.
    const PayMethod method = paidBy == "CREDIT" ? PayMethod::credit_card : PayMethod::cash;
    sellGiftCard(id, card, Json::array({tendered("p1", paidBy.c_str(), "20.00", "4242", Json::object()), tendered("gc1", "GIFTCARD", "5.00", unknown.c_str(), {{"card_number", unknown}})}), method);
    ASSERT_EQ(balanceOf(card), "25.00") << "the completion loaded the card";

    auto page = std::make_unique<QWidget>(&window);
    OrderScreen screen{page.get(), station.session().context(), orders, &snacks, nullptr, nullptr, services};
    auto pending = order_ui_dispatcher::handle_order_ui_event(OrderUiContext{screen, id, -1, "dinein"},
                                                              Json{{"op", "order_void"}});
    ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
    tap(frame(), "Void Order");
    if (c.screenGoes) {
      ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "I've Voided - Continue"); }, 5000));
      EXPECT_EQ(balanceOf(card), "0.00") << "taken back once staff confirmed";
      page.reset();
      if (frame() && keyOf(frame(), "I've Voided - Continue")) tap(frame(), "I've Voided - Continue");
    }
    (void)awaitTask(std::move(pending));
    EXPECT_EQ(balanceOf(card), "25.00") << "the load is back on the card";
    const Json stopped = ticket();
    EXPECT_NE(stopped.value("status", Json()), "VOIDED");
    EXPECT_EQ(stopped["data"]["details"][0]["status"], "PLACED");
    EXPECT_EQ(payment_voids::soldGiftCardRefusal(stopped).value_or(QString()).toStdString(),
              std::string("Void the order to take back gift card ****") + c.card)
        << "the order still sells the card with its load";
    const Json firstTry = moves(card);
    ASSERT_EQ(firstTry.size(), 2u) << firstTry.dump();
    const std::string takeBack = firstTry[0]["ref"].get<std::string>();
    const std::string putBack = firstTry[1]["ref"].get<std::string>();
    EXPECT_EQ(firstTry[0]["type"], "REDEEM");
    EXPECT_EQ(firstTry[1]["type"], "RELOAD");
    ASSERT_EQ(takeBack.rfind("VOID-" + line + "-", 0), 0u) << takeBack;
    EXPECT_EQ(putBack, "UN" + takeBack) << "the put-back shares its try with the take-back";

    // The put-back's answer lost: the line as such a stop leaves it, the card already
    // reloaded. The card payment is voided meanwhile and the gift card now known.
    const std::string tryId = takeBack.substr(("VOID-" + line + "-").size());
    QCoro::waitFor(orders->editOrder(
        id,
        [&](Json& t) {
          markPutBackAnswerLost(t, tryId);
          if (paidBy == "CREDIT") t["data"]["pay"][0]["action"] = "VOID";
        },
        -1));
    OrderPageBackendStation::query(
        "INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance) VALUES ($1::uuid, $2::uuid, $3, 0)",
        {orgId, storeId, QString::fromStdString(unknown)});

    pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
    ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
    tap(frame(), "Void Order");
    (void)awaitTask(std::move(pending));
    EXPECT_EQ(ticket().value("status", Json()), "VOIDED") << snacks.messages.join(" | ").toStdString();
    EXPECT_EQ(balanceOf(card), "0.00");
    const Json all = moves(card);
    ASSERT_EQ(all.size(), 3u) << "the put-back asked again moved nothing: " << all.dump();
    EXPECT_EQ(all[2]["type"], "REDEEM");
    const std::string secondTry = all[2]["ref"].get<std::string>();
    EXPECT_EQ(secondTry.rfind("VOID-" + line + "-", 0), 0u) << secondTry;
    EXPECT_NE(secondTry, takeBack) << "the second try takes the load under its own reference";
    EXPECT_FALSE(payment_voids::soldGiftCardRefusal(ticket()).has_value());
  }
}

// A take-back whose answer was lost (the card already gave its load, the line names the
// try): the next void asks again under that try's reference, which the backend answers
// as done, instead of refusing the empty card or taking the load twice.
TEST_F(CardsBackendTest, ATakeBackWhoseAnswerWasLostIsAskedAgainUnderItsReference) {
  const std::string card = "7503";
  const std::string line = "giftcard-" + card;
  sellGiftCard(orderId, card, Json::array({tendered("cash1", "CASH", "25.00", "", Json::object())}), PayMethod::cash);
  GiftCardTxOptions lost;
  lost.refNumber = "VOID-" + line + "-lost1";
  ASSERT_TRUE(awaitTask(completion.giftCardService->transact(card, GiftCardTxType::REDEEM, 25.0, lost)).success);
  QCoro::waitFor(orders->editOrder(orderId, [](Json& t) { t["data"]["details"][0]["gc_void_try"] = "lost1"; }, -1));

  auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000))
      << snacks.messages.join(" | ").toStdString();
  tap(frame(), "Void Order");
  (void)awaitTask(std::move(pending));
  EXPECT_EQ(ticket().value("status", Json()), "VOIDED") << snacks.messages.join(" | ").toStdString();
  const Json redeems = OrderPageBackendStation::query(
      "SELECT t.ref_number AS ref, g.balance::text AS b FROM app_public.giftcard_tx_tb t JOIN app_public.giftcard_tb g "
      "ON g.id = t.giftcard_id WHERE g.card_number = $1 AND t.tx_type = 'REDEEM'",
      {QString::fromStdString(card)});
  ASSERT_EQ(redeems.size(), 1u) << redeems.dump();
  EXPECT_EQ(first(redeems, "b"), "0.00");
}

// A visible dialog of that class (and title, when given), waited for.
template <class T>
T* shownDialog(const QString& title = {}, int ms = 5000) {
  T* found = nullptr;
  waitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && (title.isEmpty() || d->windowTitle() == title))
            found = d;
        return found != nullptr;
      },
      ms);
  return found;
}

// A $25 card sold on a card-paid order whose order void took the load back and then
// stopped (the card payment still in force); the card payment is then voided on the
// pay panel or in the order details and the terminal refuses or never answers. A
// refusal leaves the guest charged, so the load goes back on the card under the take-
// back's own try; no answer (now, or on an earlier void of the payment) may mean the
// money went back, so the load stays taken back and staff are told. A refusal again
// after a put-back whose answer was lost moves no money twice.
TEST_F(CardsBackendTest, ACardVoidTheTerminalRefusedPutsTheTakenBackLoadBack) {
  const auto moves = [&](const std::string& card) {
    return OrderPageBackendStation::query(
        "SELECT t.tx_type AS type, t.ref_number AS ref FROM app_public.giftcard_tx_tb t JOIN app_public.giftcard_tb g "
        "ON g.id = t.giftcard_id WHERE g.card_number = $1 AND t.tx_type IN ('REDEEM', 'RELOAD') ORDER BY t.created_at",
        {QString::fromStdString(card)});
  };
  enum class Screen { payPanel, details };
  struct Case {
    const char* name;
    const char* card;
    Screen screen;
    bool answered;        // the terminal answers the void (with a refusal)
    bool earlierUnknown;  // an earlier void of the payment went unanswered
    bool putBack;
    bool voidedElsewhere = false;  // another station voided the payment while this one waited
  };
  const Case cases[] = {
      {"pay panel, refused", "7601", Screen::payPanel, true, false, true},
      {"details, refused", "7602", Screen::details, true, false, true},
      {"pay panel, no answer", "7603", Screen::payPanel, false, false, false},
      {"details, no answer", "7604", Screen::details, false, false, false},
      {"details, refused after a void with no answer", "7605", Screen::details, true, true, false},
      {"pay panel, refused once another station voided it", "7606", Screen::payPanel, true, false, false, true},
  };
  testing::ScriptedCodePayPeer peer;
  bool answered = true;
  std::function<void()> duringTheWait;
  peer.script = [&answered, &duringTheWait](const Json& request) {
    if (duringTheWait) std::exchange(duringTheWait, nullptr)();
    if (!answered) return testing::ScriptedCodePayPeer::silence();
    return testing::ScriptedCodePayPeer::reply(request, "106", "Declined", Json::object());
  };
  PayPanelContext panelContext;
  panelContext.orders = orders;
  panelContext.store = station.session().context();
  panelContext.giftCards = station.boundary().providers()->read<GiftCardService>();
  panelContext.snacks = &snacks;
  panelContext.recorder = recorder.get();
  panelContext.tasks = &station.session().tasks();
  PaymentVoidHost host;
  host.orders = orders;
  host.store = station.session().context();
  host.giftCards = completion.giftCardService;
  host.recorder = recorder.get();
  host.tasks = &station.session().tasks();
  host.snacks = &snacks;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
    orderId = id;
    const std::string card = c.card;
    const std::string line = "giftcard-" + card;
    Json paid = tendered("card1", "CREDIT", "25.00", "4242",
                         Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", peer.port()}, {"wlan_timeout", 1500}});
    paid["trans_id"] = "WL1";
    paid["gateway"] = "CodePay WLAN";
    paid["gw_kind"] = "CodePay WLAN";
    if (c.earlierUnknown) paid["void_status"] = "UNKNOWN";
    sellGiftCard(id, card, Json::array({paid}), PayMethod::credit_card);
    ASSERT_EQ(balanceOf(card), "25.00");

    // The order void takes the load back, then stops: the card payment is still in force.
    voidOrderUntilTheCardPaymentStopsIt(true);
    ASSERT_EQ(balanceOf(card), "0.00") << "taken back by the order void";

    if (c.voidedElsewhere)
      duringTheWait = [&] {
        QCoro::waitFor(orders->editOrder(id, [](Json& t) { t["data"]["pay"][0]["action"] = "VOID"; }, -1));
      };
    // The card payment's void, refused or unanswered by the terminal.
    const auto voidCard = [&] {
      answered = c.answered;
      const std::size_t asked = peer.requests().size();
      std::unique_ptr<PayPanel> panel;
      std::unique_ptr<PaymentVoidHelper> helper;
      QCoro::Task<> run;
      if (c.screen == Screen::payPanel) {
        panel = std::make_unique<PayPanel>(panelContext, id, -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
        panel->show();
        run = panel->_handleCreditVoid("card1", "WL1", ticket()["data"]["pay"][0]["ext_info"], "CodePay WLAN");
      } else {
        helper = std::make_unique<PaymentVoidHelper>(host, &window, id, -1, &window);
        run = [](PaymentVoidHelper& h, Json record) -> QCoro::Task<> {
          (void)co_await h.handleCreditVoid(std::move(record));
        }(*helper, ticket()["data"]["pay"][0]);
      }
      QDialog* confirm = shownDialog<QDialog>(QStringLiteral("Confirm Void"));
      ASSERT_NE(confirm, nullptr);
      ASSERT_TRUE(tap(confirm, QStringLiteral("Void")));
      if (EcrResultDialog* result = shownDialog<EcrResultDialog>({}, 6000)) result->okButton()->click();
      QCoro::waitFor(std::move(run));
      EXPECT_EQ(peer.requests().size(), asked + 1) << "the void reached the terminal";
    };
    voidCard();
    const Json after = ticket();
    const Json& record = after["data"]["pay"][0];
    EXPECT_EQ(record["action"], c.voidedElsewhere ? "VOID" : "SALE") << "the guest is still charged";
    EXPECT_EQ(record.value("void_status", Json()) == Json("UNKNOWN"), !c.answered || c.earlierUnknown);
    EXPECT_EQ(after["data"]["details"][0].value("gc_taken_back", Json()) == Json(true), !c.putBack);
    const std::string shown = snacks.messages.isEmpty() ? std::string() : snacks.messages.last().toStdString();
    const Json firstMoves = moves(card);
    if (!c.putBack) {
      EXPECT_EQ(balanceOf(card), "0.00") << "nothing put back while the terminal may have voided";
      ASSERT_EQ(firstMoves.size(), 1u) << firstMoves.dump();
      EXPECT_NE(shown.find("Void result unknown: gift card ****" + card + " stays taken back"), std::string::npos)
          << shown;
      continue;
    }
    EXPECT_EQ(balanceOf(card), "25.00") << "the load is back on the card";
    EXPECT_EQ(shown, "Void refused: the load is back on gift card ****" + card);
    ASSERT_EQ(firstMoves.size(), 2u) << firstMoves.dump();
    EXPECT_EQ(firstMoves[0]["type"], "REDEEM");
    EXPECT_EQ(firstMoves[1]["type"], "RELOAD");
    const std::string takeBack = firstMoves[0]["ref"].get<std::string>();
    ASSERT_EQ(takeBack.rfind("VOID-" + line + "-", 0), 0u) << takeBack;
    EXPECT_EQ(firstMoves[1]["ref"], "UN" + takeBack) << "the put-back shares its try with the take-back";
    EXPECT_EQ(payment_voids::soldGiftCardRefusal(after).value_or(QString()).toStdString(),
              "Void the order to take back gift card ****" + card)
        << "the card payment is refused again while the card keeps its load";

    // The put-back's answer lost (the card reloaded, the line still marked), then the
    // terminal refuses a void again: the put-back is asked again under its reference.
    const std::string tryId = takeBack.substr(("VOID-" + line + "-").size());
    QCoro::waitFor(orders->editOrder(
        id,
        [&](Json& t) { markPutBackAnswerLost(t, tryId); },
        -1));
    voidCard();
    EXPECT_EQ(balanceOf(card), "25.00");
    EXPECT_EQ(moves(card).size(), 2u) << "no second reload: " << moves(card).dump();
    EXPECT_FALSE(ticket()["data"]["details"][0].contains("gc_taken_back"));
    EXPECT_FALSE(ticket()["data"]["details"][0].contains("gc_put_back"));
  }
}

// A cash-paid order whose sold card's load was sent and its answer lost: the load's intent
// waits in the station's box and the line is not marked loaded. The order void finishes
// the kept load first and then takes it back; while the load cannot be finished the void
// is refused, so the guest never has the money back and a loaded card too.
TEST_F(CardsBackendTest, AnOrderVoidFinishesAKeptCardLoadFirst) {
  const auto moves = [&](const std::string& card) {
    return OrderPageBackendStation::query(
        "SELECT t.tx_type AS type, t.ref_number AS ref FROM app_public.giftcard_tx_tb t JOIN app_public.giftcard_tb g "
        "ON g.id = t.giftcard_id WHERE g.card_number = $1 ORDER BY t.created_at",
        {QString::fromStdString(card)});
  };
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "the backend answers the kept load" : "the kept load cannot be asked");
    const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
    orderId = id;
    const std::string card = answered ? "7701" : "7702";
    const std::string line = "giftcard-" + card;
    QCoro::waitFor(orders->editOrder(
        id,
        [&](Json& t) {
          t["data"]["details"] = Json::array({Json{{"id", line},
                                                   {"kind", "GIFTCARD"},
                                                   {"name", "GC-" + card + " New"},
                                                   {"unit_price", "25.00"},
                                                   {"count", "1"},
                                                   {"status", "PLACED"},
                                                   {"gc_card_number", card},
                                                   {"gc_amount", 25.0}}});
          t["data"]["pay"] = Json::array({tendered("cash1", "CASH", "25.00", "", Json::object())});
        },
        -1));
    // A recorder that cannot ask the backend stands for one whose backend does not answer.
    PaymentRecorder unanswering({*orders, station.session().tasks(), {}});
    PaymentRecorder& kept = answered ? *recorder : unanswering;
    const_cast<OrderUiServices*>(services)->recorder = &kept;
    const Json intent = UnrecordedPayments::loadEntry(
        id, -1,
        Json{{"line_id", line}, {"card_number", card}, {"amount", 25.0}, {"reload", false}, {"reference", "LOAD-" + line}});
    ASSERT_TRUE(awaitTask(kept.box().keepEntry(intent)));

    auto pending = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
    if (answered) {
      ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000))
          << snacks.messages.join(" | ").toStdString();
      tap(frame(), "Void Order");
    } else {
      EXPECT_FALSE(waitUntil([&] { return frame() != nullptr; }, 1500)) << "refused before any dialog";
    }
    (void)awaitTask(std::move(pending));
    const_cast<OrderUiServices*>(services)->recorder = recorder.get();
    if (answered) {
      EXPECT_EQ(ticket().value("status", Json()), "VOIDED") << snacks.messages.join(" | ").toStdString();
      EXPECT_EQ(balanceOf(card), "0.00");
      const Json all = moves(card);
      ASSERT_EQ(all.size(), 2u) << all.dump();
      EXPECT_EQ(all[0]["type"], "ACTIVATE");
      EXPECT_EQ(all[0]["ref"], "LOAD-" + line);
      EXPECT_EQ(all[1]["type"], "REDEEM");
      EXPECT_TRUE(kept.box().pending().empty()) << kept.box().pending().dump();
    } else {
      EXPECT_NE(ticket().value("status", Json()), "VOIDED");
      EXPECT_EQ(ticket()["data"]["pay"][0]["action"], "SALE") << "no money given back";
      ASSERT_FALSE(snacks.messages.isEmpty());
      EXPECT_EQ(snacks.messages.last(), "Cannot void: money of this order is not recorded yet");
      EXPECT_EQ(kept.box().pending().size(), 1u);
    }
  }
}

// Two voids of one points payment at once, the store's rate changed between them: the
// points the payment took go back once, as many as it took.
TEST_F(CardsBackendTest, APointsPaymentGivesItsOwnPointsBackOnce) {
  OrderPageBackendStation::query(
      "INSERT INTO app_public.customer_tb (store_id, phone, name, point) VALUES ($1::uuid, '5550143', 'Bo', 100)",
      {storeId});
  awaitTask(orders->insertDetailFromMenu("c1", "fr", orderId, "dinein"));
  QCoro::waitFor(orders->editOrder(
      orderId,
      [](Json& t) {
        t["data"]["pay"] = Json::array(
            {tendered("pts1", "POINTS", "2.00", "0143", {{"phone", "5550143"}, {"points_redeemed", 20}})});
      },
      -1));
  auto one = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
  ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
  OrderDialogFrame* firstDialog = frame();
  ASSERT_TRUE(station.setData("customer", "point2dollar", 40).isEmpty());
  auto two = order_ui_dispatcher::handle_order_ui_event(ctx(), Json{{"op", "order_void"}});
  ASSERT_TRUE(waitUntil([&] {
    for (auto* f : window.findChildren<OrderDialogFrame*>())
      if (f != firstDialog && f->isVisible()) return true;
    return false;
  }, 5000));
  for (auto* f : window.findChildren<OrderDialogFrame*>())
    if (f->isVisible()) tap(f, "Void Order");
  (void)awaitTask(std::move(one));
  (void)awaitTask(std::move(two));
  EXPECT_EQ(first(OrderPageBackendStation::query(
                      "SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = '5550143'",
                      {storeId}),
                  "p"),
            "120");
  EXPECT_EQ(ticket()["data"]["pay"][0]["action"], "VOID");

  // A station that recomputes at the new rate (80 points) under the same reference is refused.
  CustomerCounters again;
  again.point = 80;
  again.reference = "VOID-pts1";
  EXPECT_TRUE(awaitTask(completion.customerService->addCounters("5550143", again)).is_null());
  again.point = 20;
  EXPECT_TRUE(awaitTask(completion.customerService->addCounters("5550143", again)).is_object()) << "the same, as done";
  EXPECT_EQ(first(OrderPageBackendStation::query(
                      "SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = '5550143'",
                      {storeId}),
                  "p"),
            "120");
}

}  // namespace
}  // namespace kestrio
