// The gift-card and points dialogs over the real gateway: what a redemption costs the
// customer's points, and which card a charge can reach after the card text changed.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"

namespace kestrio {
namespace {

using events_test::harness;

// Reads one column of the first row as text. No rows, a missing column and a null all give an
// empty string, so a comparison with an expected value fails instead of throwing.
std::string payDialogsBackendFirst(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows[0].contains(key) || rows[0][key].is_null()) return {};
  const Json& v = rows[0][key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Signs a member in and gives it a new store for each test. Customers are read back by store and
// gift cards by organisation, so both ids are kept.
class PayDialogsBackend : public events_test::BackendTest {
 protected:
  void open(const char* who) {
    member = std::make_unique<events_test::Member>(events_test::signIn(who));
    storeId = events_test::createStore({member.get()});
    orgId = QString::fromStdString(payDialogsBackendFirst(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
    // An empty id means the store's row wasn't found; the later queries cast this text to uuid.
    ASSERT_FALSE(orgId.isEmpty());
  }
  std::string points(const char* phone) const {
    return payDialogsBackendFirst(
        harness().query("SELECT point::text AS p FROM app_public.customer_tb WHERE store_id = $1::uuid AND phone = $2",
                        {storeId, phone}),
        "p");
  }
  std::string balance(const char* card) const {
    return payDialogsBackendFirst(
        harness().query(
            "SELECT balance::text AS b FROM app_public.giftcard_tb WHERE org_id = $1::uuid AND card_number = $2",
            {orgId, card}),
        "b");
  }

  std::unique_ptr<events_test::Member> member;
  QString storeId, orgId;
};

TEST_F(PayDialogsBackend, APointsRedemptionMustCostAtLeastOnePoint) {
  open("pd-points");
  harness().query(
      "INSERT INTO app_public.customer_tb (store_id, phone, name, point) VALUES ($1::uuid, '5550177', 'Bo', 200)",
      {storeId});
  testing::PayStation station;
  // Ten points to the dollar: the 200 points inserted above are worth 20.00.
  station.setDocument("customer", {"data", "point2dollar"}, 10);
  CustomerService customers(storeId, *station.context, *member->client);
  struct Case {
    const char* name;
    const char* typed;  // cents, on the keypad
    int cost;           // 0: refused
  };
  // Dollars times ten, cut to whole points: 0.09 gives 0.9 and so 0, which is refused; 0.10 gives
  // 1; 12.34 gives 123.4 and so 123.
  const Case cases[] = {
      {"nine cents cost no point", "9", 0},
      {"ten cents cost one", "10", 1},
      {"12.34 costs 123, truncated", "1234", 123},
  };
  // The cases share one customer, so the expected points run on: 200, 200, 199, 76.
  int held = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointsPayDialog dialog(customers, 2000, 2000);
    for (QChar d : QStringLiteral("5550177")) dialog.handleDigit(QString(d));
    QCoro::waitFor(dialog.searchCustomer());
    ASSERT_TRUE(dialog.balance().has_value());
    // The search moves the target to the amount and fills in a starting value, which has to go
    // before the case's digits are typed.
    dialog.handleClear();
    for (const char* k = c.typed; *k; ++k) dialog.handleDigit(QString(QChar(*k)));
    QCoro::waitFor(dialog.processPayment());
    held -= c.cost;
    // Read from the table and not from the dialog, so a refused case also proves that no points
    // left the account.
    EXPECT_EQ(points("5550177"), std::to_string(held));
    if (c.cost == 0) {
      EXPECT_EQ(dialog.message(), QStringLiteral("Invalid amount"));
      EXPECT_FALSE(dialog.redeemed().has_value());
    } else {
      ASSERT_TRUE(dialog.redeemed().has_value());
      EXPECT_EQ((*dialog.redeemed())["points_redeemed"], c.cost);
    }
  }
}

TEST_F(PayDialogsBackend, AnyChangeOfTheCardTextForgetsTheCardFound) {
  open("pd-card");
  harness().query(
      "INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance) "
      "VALUES ($1::uuid, $2::uuid, '7401', 30)",
      {orgId, storeId});
  GiftCardService cards(orgId, storeId, *member->client);
  struct Case {
    const char* name;
    std::function<void(GiftCardPayDialog&)> edit;
  };
  const Case cases[] = {
      {"a digit on the keypad",
       [](GiftCardPayDialog& d) {
         // The search left the target on the amount; without this the digit would go there and the
         // card text would stay as it was.
         d.setTarget(GiftCardPayDialog::Target::card);
         d.handleDigit("2");
       }},
      {"a key typed in the field", [](GiftCardPayDialog& d) { d.cardField()->insert("2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GiftCardPayDialog dialog(cards, "o-1", 2000, 2000);
    dialog.cardField()->setText("7401");
    QCoro::waitFor(dialog.searchCard());
    ASSERT_TRUE(dialog.cardShown());
    ASSERT_TRUE(dialog.isOkEnabled()) << "the amount of the card found can be charged";
    c.edit(dialog);
    // Both edits append to "7401", so the text now names a card other than the one looked up.
    EXPECT_EQ(dialog.cardText(), "74012");
    EXPECT_FALSE(dialog.cardShown());
    EXPECT_FALSE(dialog.cardNumber().has_value());
    EXPECT_FALSE(dialog.cardBalance().has_value());
    dialog.setTarget(GiftCardPayDialog::Target::amount);
    EXPECT_FALSE(dialog.isOkEnabled());
    // Called directly, past the disabled OK: processPayment() has to refuse by itself because the
    // card number was forgotten.
    QCoro::waitFor(dialog.processPayment());
    EXPECT_FALSE(dialog.redeemed().has_value());
  }
  // The card still holds all it was given, and the count below shows that no movement was written
  // for the organisation either.
  EXPECT_EQ(balance("7401"), "30.00");
  EXPECT_EQ(
      payDialogsBackendFirst(
          harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb WHERE org_id = $1::uuid", {orgId}),
          "n"),
      "0");
}

}  // namespace
}  // namespace kestrio
