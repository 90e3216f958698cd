/*
 * Drives a real TipPaymentPage against a fake backend and checks what the page shows and what it
 * sends. Replies are put into the backend first, because the page asks for the order and the
 * gateway as it opens. The fixture's open() then builds the page and waits for those answers,
 * typeCard() fills the card fields key by key, and pay() runs one attempt to its end. The recorded
 * request bodies are compared afterwards, so tests that open several pages clear the recorded
 * calls wherever they count or index them.
 */
#include "app/apps/online_order/tip/tip_payment_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "app/apps/online_order/tip/test/tip_fake_backend.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/platform/url_launcher.h"
#include "app/state/store/snack.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

// Records each address in place of opening a browser. Reporting success lets the checkout dialog
// go on to its launched state, which the hosted test waits for.
class TipPageLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

class TipPageSnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
};

// Finds the checkout dialog on screen. Hidden dialogs are passed over, since one from an earlier
// attempt may still be a child of the page. Null means none is showing yet, which lets tests poll
// this function.
CodePayCheckoutDialog* tipPageDialog(QWidget* page) {
  for (auto* d : page->findChildren<CodePayCheckoutDialog*>())
    if (d->isVisible()) return d;
  return nullptr;
}

struct TipPageTest : ::testing::Test {
  // The checkout's timers and launcher outlive the page that holds the dialog.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  TipPageLauncher launcher;
  TipPageSnacks snacks;
  std::shared_ptr<testing::TipFakeBackend> backend = std::make_shared<testing::TipFakeBackend>();
  // Declared last and therefore destroyed first, while the clock, launcher and snack sink it was
  // given by address still exist.
  std::unique_ptr<TipPaymentPage> page;

  void SetUp() override {
    // The total is text here and a number in another test; the page reads both as 23.45.
    backend->rpcReplies["get_order_for_tip"] =
        Json{{"store_name", "Noodle Bar"}, {"daily_seq", 42}, {"grand_total", "23.45"}};
    backend->rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", "codepay"}};
  }
  void TearDown() override {
    if (page) {
      // A hosted attempt stays in progress while its dialog is open, so the dialog is closed
      // first. The wait then lets the attempt finish before the page is destroyed.
      if (auto* d = tipPageDialog(page.get())) d->reject();
      EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->paying(); }));
    }
  }
  // Builds a new page and waits until the order has loaded or failed. Pass waitGateway as false
  // when the gateway answer is held back or is not a map: gatewayKnown() then stays false and the
  // second wait would fail the test.
  TipPaymentPage& open(const char* seq = "12", bool waitGateway = true) {
    TipPaymentPage::Deps deps;
    deps.backend = backend;
    deps.checkout.launcher = &launcher;
    deps.checkout.timers = &clock;
    deps.checkout.snacks = &snacks;
    deps.publicWebBase = QStringLiteral("https://order.example.com");
    page = std::make_unique<TipPaymentPage>(QStringLiteral("store-1"), QStringLiteral("order-7"),
                                            QString::fromLatin1(seq), std::move(deps));
    page->resize(480, 900);
    page->show();
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->loading(); }));
    if (waitGateway) {
      EXPECT_TRUE(supabase::testing::waitUntil([&] { return page->gatewayKnown(); }));
    }
    return *page;
  }
  void magensa() { backend->rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", "magensa"}}; }
  void typeCard(const QString& number, const QString& expiry, const QString& cvv, const QString& name = "Ann Guest") {
    // Typed keys are added to what a field already holds, so the fields are emptied before the
    // next card goes in.
    for (QLineEdit* f : {page->numberField(), page->expiryField(), page->cvvField(), page->nameField()}) f->clear();
    QTest::keyClicks(page->numberField(), number);
    QTest::keyClicks(page->expiryField(), expiry);
    QTest::keyClicks(page->cvvField(), cvv);
    QTest::keyClicks(page->nameField(), name);
  }
  // Presses pay and waits for the attempt to end.
  void pay() {
    page->payButton()->click();
    // A failed ASSERT leaves only this helper, and the test goes on. An attempt that the form
    // check stops also meets the condition, so pay() serves invalid cards too.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return !page->paying(); }));
  }
};

// With 23.45 the products are 3.5175, 4.221 and 4.69, shown as $3.52, $4.22 and $4.69. A total
// that is not a number counts as 0. A tile can then still be selected, but the amount stays 0 and
// the button disabled.
TEST_F(TipPageTest, ThePresetsAreFixedFractionsOfTheTotalAndTheButtonReadsTheCentTheChargeTakes) {
  struct Case {
    const char* total;
    const char* amounts[3];
    const char* afterFirst;
    bool enabled;
  } cases[] = {
      {"23.45", {"$3.52", "$4.22", "$4.69"}, "Pay Tip $3.52", true},
      {"0", {"$0.00", "$0.00", "$0.00"}, "Select Tip Amount", false},
      // 15 % of 10.10 is stored just below 1.515: the money rule takes 1.51, as the charge does.
      {"10.10", {"$1.51", "$1.82", "$2.02"}, "Pay Tip $1.51", true},
      {"not a number", {"$0.00", "$0.00", "$0.00"}, "Select Tip Amount", false},
  };
  for (const Case& c : cases) {
    backend->rpcReplies["get_order_for_tip"] = Json{{"store_name", "Noodle Bar"}, {"grand_total", c.total}};
    TipPaymentPage& p = open();
    ASSERT_EQ(p.presets().size(), 3) << c.total;
    const char* labels[] = {"15%", "18%", "20%"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p.presets()[i]->label(), labels[i]) << c.total;
      EXPECT_EQ(tipMoney(p.presets()[i]->amount()), c.amounts[i]) << c.total;
      EXPECT_FALSE(p.presets()[i]->selected()) << c.total;
    }
    // No preset is chosen in advance: the guest has to pick one before anything can be paid.
    EXPECT_EQ(p.payButton()->text(), "Select Tip Amount") << c.total;
    EXPECT_FALSE(p.payButton()->isEnabled()) << c.total;
    p.presets()[0]->click();
    EXPECT_TRUE(p.presets()[0]->selected()) << c.total;
    // A tile is selected by its amount: with a total of 0 all three are the one tapped.
    EXPECT_EQ(p.presets()[1]->selected(), p.presets()[1]->amount() == p.presets()[0]->amount()) << c.total;
    EXPECT_EQ(p.payButton()->text(), c.afterFirst) << c.total;
    EXPECT_EQ(p.payButton()->isEnabled(), c.enabled) << c.total;
    // The old page goes before the next reply is set, so each case starts from a page with nothing
    // selected.
    page.reset();
  }
}

TEST_F(TipPageTest, ThePresetSendsItsUnroundedProductAndEachAttemptANewPaymentId) {
  // A refusal keeps the page on its form, so the second pay() can follow without choosing the
  // preset again.
  backend->functionReplies["tip-checkout"] = {200, Json{{"success", false}, {"error", "Try later"}}};
  TipPaymentPage& p = open("12");
  p.presets()[0]->click();
  pay();
  EXPECT_EQ(p.errorBoxText(), "Try later");
  pay();
  const std::vector<Json> bodies = backend->bodiesOf("tip-checkout");
  ASSERT_EQ(bodies.size(), 2u);
  const Json& first = bodies[0];
  // 23.45 * 0.15 is 3.5175, which is 0.0025 away from the $3.52 on the button. The tolerance of
  // 1e-12 therefore tells the raw product from the rounded one.
  EXPECT_NEAR(first["tip_amount"].get<double>(), 23.45 * 0.15, 1e-12) << "the rounding is the backend's";
  EXPECT_NE(first["tip_amount"].get<double>(), 3.52);
  EXPECT_EQ(first["store_id"], "store-1");
  EXPECT_EQ(first["order_id"], "order-7");
  // The return address joins the web base, the store in the path, and the order and sequence
  // number the page was opened with.
  EXPECT_EQ(first["return_url"], "https://order.example.com/tip/store-1?order_id=order-7&seq=12&status=success");
  EXPECT_FALSE(first.contains("card_number")) << "the hosted checkout takes no card here";
  const QRegularExpression id32(QStringLiteral("^[0-9a-f]{32}$"));
  const QString a = QString::fromStdString(bodies[0]["payment_id"].get<std::string>());
  const QString b = QString::fromStdString(bodies[1]["payment_id"].get<std::string>());
  EXPECT_TRUE(id32.match(a).hasMatch()) << a.toStdString();
  EXPECT_TRUE(id32.match(b).hasMatch()) << b.toStdString();
  // The payment's status is asked for by this id, so two attempts must not share one.
  EXPECT_NE(a, b);
}

// The whole text is cut in one go, unlike typing. "1.2.3" stops at its second point and gives
// "1.2", "3,50" stops at the comma, and "-2" has no leading amount at all. Leading zeros stay as
// typed.
TEST(TipAmountInput, APastedTextKeepsItsLongestLeadingAmount) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {{"1.2.3", "1.2"}, {"a1", ""},       {"12.345", "12.34"}, {"007.5", "007.5"},
               {"", ""},         {"3,50", "3"},    {".5", ".5"},        {"-2", ""}};
  for (const Case& c : cases) EXPECT_EQ(tipAmountInput(QString::fromLatin1(c.typed)), c.kept) << c.typed;
}

// Typing "1.2.3" passes through "1.2.", which is cut back to "1.2" at once, so the last 3 lands
// behind it and gives "1.23". In "0.005" the third decimal is dropped, which leaves an amount of 0
// and a disabled button.
TEST_F(TipPageTest, TheCustomAmountKeepsDigitsAPointAndTwoDecimals) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* button;
  } cases[] = {
      // Typed key by key: each edit is cut on its own.
      {"12.345", "12.34", "Pay Tip $12.34"}, {".", ".", "Select Tip Amount"},     {"abc", "", "Select Tip Amount"},
      {"1.2.3", "1.23", "Pay Tip $1.23"},    {"5$", "5", "Pay Tip $5.00"},         {"0.00", "0.00", "Select Tip Amount"},
      {"0.005", "0.00", "Select Tip Amount"}, {"7.", "7.", "Pay Tip $7.00"},
  };
  TipPaymentPage& p = open();
  // Chosen before the box is ticked, so that the end of the test can see this preset come back.
  p.presets()[1]->click();
  EXPECT_FALSE(p.customField()->isEnabled()) << "the field waits for its box";
  p.customBox()->click();
  EXPECT_TRUE(p.customField()->isEnabled());
  EXPECT_FALSE(p.presets()[1]->selected()) << "a ticked box hides the preset choice";
  for (const Case& c : cases) {
    p.customField()->clear();
    QTest::keyClicks(p.customField(), QString::fromLatin1(c.typed));
    EXPECT_EQ(p.customField()->text(), c.shown) << c.typed;
    EXPECT_EQ(p.payButton()->text(), c.button) << c.typed;
    EXPECT_EQ(p.payButton()->isEnabled(), QString::fromLatin1(c.button) != "Select Tip Amount") << c.typed;
  }
  // The field still holds "7." from the last case, which the next check relies on: a case added
  // after it changes the expected text.
  p.customBox()->click();
  EXPECT_EQ(p.customField()->text(), "7.") << "unticking keeps the typed text";
  EXPECT_TRUE(p.presets()[1]->selected()) << "and the preset chosen before shows again";
  EXPECT_EQ(p.payButton()->text(), "Pay Tip $4.22");
}

// The button looks only at how much has been typed, while the full check of the values runs when
// it is pressed. That is why a wrong number or month can still enable it.
TEST_F(TipPageTest, AMagensaTipWaitsForTheCardFieldsAndTheFormCheckDecides) {
  magensa();
  TipPaymentPage& p = open();
  EXPECT_FALSE(p.cardSection()->isHidden());
  p.presets()[2]->click();
  struct Case {
    const char* number;
    const char* expiry;
    const char* cvv;
    bool enabled;
  } cases[] = {
      {"411111111111", "1229", "123", false},   // 12 digits
      {"4222222222222", "1229", "123", true},   // 13
      {"4222222222222", "122", "123", false},   // a three-digit expiry
      {"4222222222222", "1229", "12", false},   // a two-digit code
      {"41111111111111111", "1229", "1234", true},  // the 17th digit is cut off
  };
  for (const Case& c : cases) {
    typeCard(QString::fromLatin1(c.number), QString::fromLatin1(c.expiry), QString::fromLatin1(c.cvv));
    EXPECT_EQ(p.payButton()->isEnabled(), c.enabled) << c.number << " " << c.expiry << " " << c.cvv;
  }
  // These read what the last case left behind: 17 typed digits cut to 16 and grouped by four, and
  // the expiry with its slash.
  EXPECT_EQ(p.numberField()->text(), "4111 1111 1111 1111");
  EXPECT_EQ(p.expiryField()->text(), "12/29");

  // Three fields are wrong although their lengths pass: the number's Luhn sum is 31 and not a
  // multiple of ten, the month is 13, and the name is a single space. The security code is good
  // and must get no message.
  typeCard("4111111111111112", "1329", "123", " ");
  ASSERT_TRUE(p.payButton()->isEnabled());
  pay();
  EXPECT_EQ(p.messageOf(p.numberField()), "Invalid card number");
  EXPECT_EQ(p.messageOf(p.expiryField()), "Invalid");
  EXPECT_EQ(p.messageOf(p.cvvField()), "");
  EXPECT_EQ(p.messageOf(p.nameField()), "Required");
  EXPECT_TRUE(backend->bodiesOf("tip-checkout").empty()) << "nothing is sent for an invalid form";

  backend->functionReplies["tip-checkout"] = {200, Json{{"success", true}, {"approved", true}}};
  typeCard("4111111111111111", "1229", "123", "ann guest");
  EXPECT_EQ(p.nameField()->text(), "Ann Guest") << "words capitalised";
  pay();
  const std::vector<Json> bodies = backend->bodiesOf("tip-checkout");
  // Exactly one request, since the refused form before it sent none. The number goes out without
  // its spaces and the expiry without its slash.
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["card_number"], "4111111111111111");
  EXPECT_EQ(bodies[0]["expiration"], "1229");
  EXPECT_EQ(bodies[0]["cvv"], "123");
  EXPECT_EQ(bodies[0]["card_holder_name"], "Ann Guest");
  EXPECT_TRUE(p.paid());
  EXPECT_EQ(p.shownText(), "Your tip of $4.69 for order #42 has been received.");
}

TEST_F(TipPageTest, TheFormShowsBeforeTheGatewayAnswersButNoPayButton) {
  // Holds the gateway's answer back while the order loads, which shows that the form does not wait
  // for it.
  backend->held.insert("get_payment_gateway_info");
  TipPaymentPage& p = open("12", false);
  EXPECT_EQ(p.storeNameText(), "Noodle Bar");
  EXPECT_EQ(p.presets().size(), 3);
  EXPECT_FALSE(p.customBox()->isHidden());
  EXPECT_TRUE(p.payButton()->isHidden());
  EXPECT_TRUE(p.cardSection()->isHidden());
  // The reply is swapped while the call is still held. The card section appearing below shows that
  // the page got the new one.
  magensa();
  backend->held.clear();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return p.gatewayKnown(); }));
  EXPECT_FALSE(p.payButton()->isHidden());
  EXPECT_FALSE(p.cardSection()->isHidden());
}

TEST_F(TipPageTest, TheGatewayAnswerDecidesTheCardSection) {
  struct Case {
    const char* name;
    std::optional<Json> reply;  // none: the call fails
    bool known;
    bool card;
  } cases[] = {
      {"magensa", Json{{"payment_gateway", "magensa"}}, true, true},
      {"codepay", Json{{"payment_gateway", "codepay"}}, true, false},
      {"no word: codepay", Json::object(), true, false},
      {"a failure falls back to the hosted checkout", std::nullopt, true, false},
      {"not a map: no pay button", Json::array(), false, false},
  };
  // The fake fails a call that has no reply, so erasing the entry stands for a failed request.
  // That case still ends with a known gateway, and only the reply that is not a map leaves it
  // unknown.
  for (const Case& c : cases) {
    if (c.reply) {
      backend->rpcReplies["get_payment_gateway_info"] = *c.reply;
    } else {
      backend->rpcReplies.erase("get_payment_gateway_info");
    }
    TipPaymentPage& p = open("12", false);
    ASSERT_TRUE(supabase::testing::waitUntil([&] {
      return backend->bodiesOf("get_payment_gateway_info").size() == 1 && !p.loading();
    }));
    // The last case never makes the gateway known, so there is no state to wait for. A few rounds
    // of events give the page time to take in the answer.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(p.gatewayKnown(), c.known) << c.name;
    EXPECT_EQ(!p.payButton()->isHidden(), c.known) << c.name;
    EXPECT_EQ(!p.cardSection()->isHidden(), c.card) << c.name;
    EXPECT_EQ(backend->bodiesOf("get_payment_gateway_info")[0], (Json{{"p_store_id", "store-1"}})) << c.name;
    page.reset();
    // Without this the count of 1 and the index 0 above would refer to calls of earlier cases.
    backend->calls.clear();
  }
}

// The order's own number wins over the link's, and with neither the line ends at "#". A null reply
// means there is no such order, while a wrong shape or a failed call gives the general message.
// open() also waits for the gateway, so that answer must arrive even when the order does not load.
TEST_F(TipPageTest, TheOrderLinesAndTheLoadFailures) {
  struct Case {
    const char* name;
    std::optional<Json> reply;  // none: the call fails
    const char* seq;
    const char* error;  // "" when the form shows
    const char* orderLine;
  } cases[] = {
      {"its own number", Json{{"store_name", "Noodle Bar"}, {"daily_seq", 42}, {"grand_total", 23.45}}, "12", "",
       "Order #42"},
      {"no daily_seq: the link's", Json{{"store_name", "Noodle Bar"}, {"grand_total", "23.45"}}, "12", "", "Order #12"},
      {"neither", Json{{"grand_total", "23.45"}}, "", "", "Order #"},
      {"no order", Json(nullptr), "12", "Order not found", ""},
      {"not a map", Json::array({1}), "12", "Failed to load order", ""},
      {"a failure", std::nullopt, "12", "Failed to load order", ""},
  };
  for (const Case& c : cases) {
    if (c.reply) {
      backend->rpcReplies["get_order_for_tip"] = *c.reply;
    } else {
      backend->rpcReplies.erase("get_order_for_tip");
    }
    TipPaymentPage& p = open(c.seq);
    EXPECT_EQ(backend->bodiesOf("get_order_for_tip")[0],
              (Json{{"p_store_id", "store-1"}, {"p_order_id", "order-7"}}))
        << c.name;
    if (*c.error) {
      EXPECT_EQ(p.loadError().value_or(""), c.error) << c.name;
      EXPECT_EQ(p.shownText(), c.error) << c.name;
    } else {
      EXPECT_FALSE(p.loadError()) << c.name;
      EXPECT_EQ(p.orderText(), c.orderLine) << c.name;
      EXPECT_EQ(p.totalText(), "Total: $23.45") << c.name;
    }
    page.reset();
    backend->calls.clear();
  }
}

// Only status 200 with both success and approved set counts as paid for a typed card. A 202 with
// success set is still a failure and shows its error text. Where the reply brings no text, the
// page falls back to "Payment declined" or "Payment failed".
TEST_F(TipPageTest, EachReplyOfTheCheckoutSaysWhatHappened) {
  struct Case {
    const char* name;
    bool magensa;
    std::optional<GuestPaymentBackend::Reply> reply;  // none: the call fails
    const char* error;                                 // "" when paid
  } cases[] = {
      {"approved", true, GuestPaymentBackend::Reply{200, Json{{"success", true}, {"approved", true}}}, ""},
      {"declined with a message", true,
       GuestPaymentBackend::Reply{200, Json{{"success", true}, {"approved", false}, {"message", "Card declined"}}},
       "Card declined"},
      {"declined", true, GuestPaymentBackend::Reply{200, Json{{"success", true}, {"approved", false}}},
       "Payment declined"},
      {"a 2xx other than 200", true, GuestPaymentBackend::Reply{202, Json{{"success", true}, {"error", "Queued"}}},
       "Queued"},
      {"a 2xx without error", false, GuestPaymentBackend::Reply{204, Json(nullptr)}, "Payment failed"},
      {"no success", true, GuestPaymentBackend::Reply{200, Json{{"error", "Enter a valid card number"}}},
       "Enter a valid card number"},
      {"no body", false, GuestPaymentBackend::Reply{200, Json(nullptr)}, "Payment failed"},
      {"no checkout address", false, GuestPaymentBackend::Reply{200, Json{{"success", true}}},
       "No checkout URL returned"},
      {"a failure", false, std::nullopt, "Error: http 404: Order not found"},
  };
  for (const Case& c : cases) {
    backend->rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", c.magensa ? "magensa" : "codepay"}};
    if (c.reply) {
      // A failure set for this function is removed before a reply is set, so the cases do not
      // depend on their order.
      backend->failures.erase("tip-checkout");
      backend->functionReplies["tip-checkout"] = *c.reply;
    } else {
      backend->failures["tip-checkout"] = "http 404: Order not found";
    }
    TipPaymentPage& p = open();
    p.presets()[0]->click();
    if (c.magensa) typeCard("4111111111111111", "1229", "123");
    pay();
    if (*c.error) {
      EXPECT_FALSE(p.paid()) << c.name;
      EXPECT_EQ(p.errorBoxText(), c.error) << c.name;
      EXPECT_TRUE(p.payButton()->isEnabled()) << c.name << ": a new attempt can be made";
      // The number field must still be filled after a failed Magensa attempt, and is empty for the
      // hosted checkout because nothing was typed there.
      EXPECT_EQ(p.numberField()->text().isEmpty(), !c.magensa) << c.name << ": the form stays filled";
    } else {
      EXPECT_TRUE(p.paid()) << c.name;
      EXPECT_EQ(p.shownText(), "Your tip of $3.52 for order #42 has been received.") << c.name;
    }
    page.reset();
    backend->calls.clear();
  }
}

TEST_F(TipPageTest, TheHostedCheckoutAsksTheTipsStatusAndAnUnconfirmedOneIsCancelled) {
  backend->functionReplies["tip-checkout"] = {
      200, Json{{"success", true}, {"checkout_url", "http://127.0.0.1:54321/checkout/0123"}}};
  // The status stays pending during the first attempt, so only closing the dialog can end it.
  backend->rpcReplies["get_tip_payment_status"] = Json("PENDING");
  TipPaymentPage& p = open();
  p.presets()[0]->click();
  p.payButton()->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return tipPageDialog(&p) != nullptr; }));
  CodePayCheckoutDialog* dialog = tipPageDialog(&p);
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return dialog->launched(); }));
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].toString(), "http://127.0.0.1:54321/checkout/0123");
  EXPECT_TRUE(p.paying());
  EXPECT_FALSE(p.payButton()->isEnabled()) << "one attempt at a time";
  // The dialog's timers run on the fake clock, so no status is asked for until the test moves the
  // time forward.
  clock.advanceSecs(3);
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !backend->bodiesOf("get_tip_payment_status").empty(); }));
  const std::string id = backend->bodiesOf("tip-checkout")[0]["payment_id"];
  EXPECT_EQ(backend->bodiesOf("get_tip_payment_status")[0], (Json{{"p_payment_id", id}}));
  dialog->reject();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !p.paying(); }));
  EXPECT_FALSE(p.paid());
  EXPECT_EQ(p.errorBoxText(), "Payment cancelled");

  // Set before the second click, so the new attempt finds its payment approved. The preset is
  // still selected from the first one.
  backend->rpcReplies["get_tip_payment_status"] = Json("APPROVED");
  p.payButton()->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return tipPageDialog(&p) != nullptr; }));
  // A single step can come before the dialog has set its next timer and would then trigger
  // nothing. The clock is therefore moved up to three times, with a short real wait after each
  // step.
  for (int i = 0; i < 3 && !p.paid(); ++i) {
    clock.advanceSecs(3);
    supabase::testing::waitUntil([&] { return p.paid(); }, 300);
  }
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return p.paid(); }));
  EXPECT_EQ(p.shownText(), "Your tip of $3.52 for order #42 has been received.");
}

}  // namespace
}  // namespace kestrio
