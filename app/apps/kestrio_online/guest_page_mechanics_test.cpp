/*
 * Drives the ordering logic behind the guest pages without a real page, through adds, sign-ins,
 * settings and button presses. A recording view takes the calls the mechanics make on their page
 * and plays the guest's answer at the verification sheet, while a fixture supplies the store
 * context and the order session. Where settings matter, they are published and reloaded before the
 * step that reads them. Results are read from the mechanics' own fields, the session's order JSON
 * and the view's records, so a snack bar with no order line behind it, or a line nobody was told
 * about, shows up.
 */
#include "app/apps/kestrio_online/guest_page_mechanics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using Variant = GuestPageMechanics::Variant;
using testing::GuestMenuFixture;

// Records what the mechanics ask of their page.
struct GuestPageMechanicsTestView final : GuestPageMechanics::View {
  void redraw() override { ++redraws; }
  void showSnack(const QString& text, int ms) override { snacks.emplace_back(text, ms); }
  // Returns the field as it stands at the call, so a test can narrow the page between two presses
  // of the cart button.
  int screenWidth() const override { return width; }
  // Answers without suspending. With a gate set, the callback runs before the task returns true,
  // so the verified state is in place when the awaiting code resumes. Without one, the callback is
  // not run and the result is false, as when a guest closes the sheet.
  QCoro::Task<bool> openVerificationSheet(QString name,
                                          std::function<void(QString, std::optional<QString>)> onVerified) override {
    sheetNames.push_back(name);
    if (!gate) co_return false;
    onVerified(gate->first, gate->second);
    co_return true;
  }
  void openCartSheet(GuestPaymentSettings) override { ++cartSheets; }
  // Keeps the order id and the line id as a pair, so a test can check that the editor was opened
  // for the very line just added.
  QCoro::Task<> openItemEditor(std::string orderId, std::string detailId) override {
    edited.emplace_back(orderId, detailId);
    co_return;
  }
  QStringList snackTexts() const {
    QStringList out;
    for (const auto& s : snacks) out << s.first;
    return out;
  }

  int redraws = 0;
  int width = 1200;
  int cartSheets = 0;
  // Text and duration in milliseconds, in the order shown.
  std::vector<std::pair<QString, int>> snacks;
  std::vector<QString> sheetNames;
  std::vector<std::pair<std::string, std::string>> edited;
  // The gate's success (contact, e-mail); none: the sheet is dismissed.
  std::optional<std::pair<QString, std::optional<QString>>> gate;
};

// Members are destroyed in reverse order, so the view goes before the fixture. Mechanics made in a
// test body are locals and are gone before either, which matters because they hold a reference to
// the view and pointers into the fixture.
struct GuestPageMechanicsTest : ::testing::Test {
  GuestMenuFixture fx;
  GuestPageMechanicsTestView view;
  // Context object for the callbacks of tasks that a test starts without waiting for them.
  QObject owner;

  // Builds mechanics with blank state of their own over the shared store, session and view. Two
  // calls in one test therefore see the same orders and settings but not each other's draft id,
  // phone or verified flag. The default user is JSON null, which stands for nobody signed in.
  std::unique_ptr<GuestPageMechanics> make(Variant variant = Variant::scan, Json user = Json()) {
    GuestPageMechanics::Deps deps;
    deps.variant = variant;
    deps.storeId = QStringLiteral("s1");
    deps.store = fx.context.get();
    deps.session = fx.session.get();
    deps.currentUser = [user] { return user; };
    deps.publicWebBase = QStringLiteral("https://guests.example");
    deps.haptic = [] {};
    return std::make_unique<GuestPageMechanics>(std::move(deps), view);
  }
  // Publishes new settings (and template) and reloads them into the store context.
  void publish(Json settings, Json tmpl = Json{{"data", {{"order", Json::object()}}}}) {
    // Replaces the whole settings object instead of merging, so a key from an earlier case does
    // not leak into the next one.
    fx.storeBackend.onlineSettings["settings"] = std::move(settings);
    fx.storeBackend.onlineSettings["order_template"] = std::move(tmpl);
    // Waits for the reload, since code that runs straight afterwards reads the context and not the
    // backend.
    QCoro::waitFor(fx.context->refreshSettings());
  }
  // The order must exist in the session: the lookup's pointer is dereferenced directly, and at()
  // throws if the order has no data or details.
  const Json& details(const std::string& orderId) { return fx.session->getById(orderId)->at("data").at("details"); }
};

TEST_F(GuestPageMechanicsTest, ReturnAddressFollowsTheSiteUrlOrThePublicBase) {
  struct Case {
    const char* name;
    Variant variant;
    Json siteUrl;
    const char* expected;
  } cases[] = {
      {"one trailing slash goes", Variant::scan, "https://x/", "https://x/scanorder/s1?payment=success"},
      {"of two, one stays", Variant::scan, "https://x//", "https://x//scanorder/s1?payment=success"},
      {"no slash", Variant::online, "https://x", "https://x/online/s1?payment=success"},
      {"empty: the public base", Variant::scan, "", "https://guests.example/scanorder/s1?payment=success"},
      {"unset: the public base", Variant::online, nullptr, "https://guests.example/online/s1?payment=success"},
  };
  for (const Case& c : cases) {
    Json settings{{"store_name", "Noodle Bar"}};
    // A null case leaves the key out altogether, which tests an unset URL and not one stored as
    // JSON null.
    if (!c.siteUrl.is_null()) settings["site_url"] = c.siteUrl;
    publish(settings);
    EXPECT_EQ(make(c.variant)->buildReturnUrl(), QString::fromLatin1(c.expected)) << c.name;
  }
}

TEST_F(GuestPageMechanicsTest, PaymentSettingsTakeOnlyTheBooleanTrueAndParseTipPresets) {
  // A switch that is present counts as on only when it is the JSON boolean true; the text "true"
  // and the number 1 both read as off. A missing switch takes its default: both ways of paying on,
  // paying first off.
  struct Case {
    const char* name;
    Json settings;
    bool credit, cash, before;
    std::vector<int> tips;  // web page
  } cases[] = {
      {"defaults", Json::object(), true, true, false, {15, 18, 20, 25}},
      {"text true is off",
       Json{{"credit_pay", "true"}, {"cash_pay", 1}, {"pay_before_order", "true"}},
       false,
       false,
       false,
       {15, 18, 20, 25}},
      {"booleans", Json{{"credit_pay", false}, {"pay_before_order", true}}, false, true, true, {15, 18, 20, 25}},
      {"tip pieces that are no number go", Json{{"tip_presets", "10, x ,20"}}, true, true, false, {10, 20}},
      {"tip presets as a number", Json{{"tip_presets", 12}}, true, true, false, {12}},
  };
  for (const Case& c : cases) {
    publish(c.settings);
    // Tip presets are split at commas and trimmed, and pieces that do not parse are dropped: "10,
    // x ,20" gives 10 and 20. A bare number such as 12 becomes a list of one.
    const GuestPaymentSettings online = make(Variant::online)->getPaymentSettings();
    EXPECT_EQ(online.creditPay, c.credit) << c.name;
    EXPECT_EQ(online.cashPay, c.cash) << c.name;
    EXPECT_EQ(online.payBeforeOrder, c.before) << c.name;
    EXPECT_EQ(online.tipPresets, c.tips) << c.name;
    // The table page gets no presets even where the settings carry them.
    EXPECT_TRUE(make(Variant::scan)->getPaymentSettings().tipPresets.empty()) << c.name;
  }
}

TEST_F(GuestPageMechanicsTest, PhoneLastFourStoreNameAndRestoredSignIn) {
  struct Phone {
    const char* typed;
    const char* last4;
  } phones[] = {{"(555) 123-4567", "4567"}, {"12", "12"}, {"", ""}, {"+1 555 0100 ext", "0100"}};
  // Non-digits are removed before the last four are taken: "+1 555 0100 ext" reduces to 15550100
  // and gives 0100. Fewer than four digits come back whole, so "12" stays "12".
  for (const Phone& p : phones) EXPECT_EQ(GuestPageMechanics::phoneLast4(p.typed), QString(p.last4)) << p.typed;

  // The name is trimmed before it is tested for blank, so three spaces count as no name.
  publish(Json{{"store_name", "  Noodle Bar  "}});
  EXPECT_EQ(make()->getStoreName(), "Noodle Bar");
  publish(Json{{"store_name", "   "}});
  EXPECT_EQ(make()->getStoreName(), "s1") << "a blank name falls back to the store id";

  struct Restore {
    const char* name;
    Json user;
    bool verified;
    const char* phone;
  } restores[] = {
      {"nobody signed in", Json(), false, ""},
      {"own phone", Json{{"id", "u"}, {"phone", "5550111"}}, true, "5550111"},
      {"no phone at all: the metadata's", Json{{"id", "u"}, {"user_metadata", {{"phone", "5550122"}}}}, true,
       "5550122"},
      {"e-mail only", Json{{"id", "u"}, {"phone", ""}, {"email", "ann@example.com"}}, true, ""},
      {"neither", Json{{"id", "u"}, {"phone", ""}}, false, ""},
  };
  // A user record alone does not verify the guest; it must carry a phone or an e-mail. The
  // metadata's phone serves when the record has no phone key, and an e-mail verifies while leaving
  // the phone empty.
  for (const Restore& r : restores) {
    auto m = make(Variant::scan, r.user);
    m->tryRestoreSession();
    EXPECT_EQ(m->verified, r.verified) << r.name;
    EXPECT_EQ(m->customerPhone, QString(r.phone)) << r.name;
  }
  // The signed-in user has a different number from the one already held, so an overwrite would be
  // visible here.
  auto typed = make(Variant::scan, Json{{"id", "u"}, {"phone", "5550111"}});
  typed->customerPhone = QStringLiteral("5550999");
  typed->tryRestoreSession();
  EXPECT_EQ(typed->customerPhone, "5550999") << "the table page keeps a phone it already has";
}

// The sheet's second value tells the two ways apart. When it holds an e-mail, the contact is an
// address and must not end up in customerPhone; when it is empty, the contact is the phone number
// itself.
TEST_F(GuestPageMechanicsTest, VerificationByEmailLeavesThePhoneBySmsSetsIt) {
  struct Case {
    const char* name;
    std::optional<std::pair<QString, std::optional<QString>>> gate;
    bool result;
    const char* phone;
  } cases[] = {
      {"by SMS", std::make_pair(QString("5550133"), std::optional<QString>()), true, "5550133"},
      {"by e-mail", std::make_pair(QString("ann@example.com"), std::optional<QString>("ann@example.com")), true, ""},
      {"dismissed", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    view.gate = c.gate;
    auto m = make();
    EXPECT_EQ(awaitTask(m->ensureVerified()), c.result) << c.name;
    EXPECT_EQ(m->verified, c.result) << c.name;
    EXPECT_EQ(m->customerPhone, QString(c.phone)) << c.name;
  }
  // With no gate, a sheet opened from here on would answer false, so the success below has to come
  // from the signed-in user.
  view.gate.reset();
  auto signedIn = make(Variant::scan, Json{{"id", "u"}, {"email", "ben@example.com"}});
  // Counted at this point because the cases above opened sheets on the same view.
  const size_t sheets = view.sheetNames.size();
  EXPECT_TRUE(awaitTask(signedIn->ensureVerified()));
  EXPECT_EQ(view.sheetNames.size(), sheets) << "a signed-in guest sees no sheet";
}

// The second add is started without waiting for the first, so it can arrive while the draft is
// still being created. Both must end in one order; a creation per add would split the cart in two.
TEST_F(GuestPageMechanicsTest, TwoAddsBeforeADraftShareOneOrderAndItsCustomerData) {
  publish(Json{{"store_name", "Noodle Bar"}});
  auto m = make();
  m->tableId = "T5";
  m->customerPhone = QStringLiteral("5550144");
  bool firstDone = false, secondDone = false;
  QCoro::connect(m->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"), &owner, [&] { firstDone = true; });
  QCoro::connect(m->addItemToCart("tea", QStringLiteral("Tea"), "c-drink"), &owner, [&] { secondDone = true; });
  // Runs until both callbacks have fired, since the tasks were connected and not awaited; the
  // draft id is meaningful only after that.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return firstDone && secondDone; }, 5000));
  ASSERT_TRUE(m->draftOrderId);
  EXPECT_EQ(fx.session->currentOrderId(), m->draftOrderId);
  const Json& lines = details(*m->draftOrderId);
  ASSERT_EQ(lines.size(), 2u) << lines.dump();
  EXPECT_EQ(lines[0]["name"], "Udon");
  EXPECT_EQ(lines[1]["name"], "Tea");
  // The phone is written under the customer, again in its normalised form, and once more in the
  // order block. The table id likewise stands both in the order block and at the top level, so a
  // change to one place has to keep the others in step.
  const Json& order = *fx.session->getById(*m->draftOrderId);
  EXPECT_EQ(order["data"]["customer"]["phone"], "5550144");
  EXPECT_EQ(order["data"]["customer"]["normed_phone"], "5550144");
  EXPECT_EQ(order["data"]["order"]["cust_phone"], "5550144");
  EXPECT_EQ(order["data"]["order"]["table_id"], "T5");
  EXPECT_EQ(order["table_id"], "T5");
  EXPECT_EQ(view.snackTexts(), QStringList({"Added Udon", "Added Tea"}));
  EXPECT_EQ(m->lineCount(), 2);
}

TEST_F(GuestPageMechanicsTest, AFailedCreationIsForgottenAndTheNextAddCreatesTheDraft) {
  // A null template makes creating the order fail while the rest of the settings stay valid.
  publish(Json{{"store_name", "Noodle Bar"}}, nullptr);  // no order template
  auto m = make();
  QCoro::waitFor(m->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  EXPECT_FALSE(m->draftOrderId);
  // Were the failed attempt kept, the next add would join it and fail too, and the guest could not
  // order until the page was reopened.
  EXPECT_EQ(m->draftOrderCreation, nullptr) << "the failed creation is not kept";
  EXPECT_TRUE(view.snacks.empty()) << "nothing was added, nothing is confirmed";

  publish(Json{{"store_name", "Noodle Bar"}});
  // Same mechanics object as before, so this shows recovery and not a fresh start. One line in the
  // order means that the failed add left nothing behind.
  QCoro::waitFor(m->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  ASSERT_TRUE(m->draftOrderId);
  EXPECT_EQ(details(*m->draftOrderId).size(), 1u);
  EXPECT_EQ(view.snackTexts(), QStringList({"Added Udon"}));
}

// The line is in the order before the editor opens, since the editor is given that line's id. The
// "Added" message is left out because the guest still has choices to make.
TEST_F(GuestPageMechanicsTest, AnItemWithModifierGroupsOpensTheEditorInsteadOfConfirming) {
  auto m = make();
  QCoro::waitFor(m->addItemToCart("ramen", QStringLiteral("Ramen"), "c-noodle"));
  ASSERT_TRUE(m->draftOrderId);
  ASSERT_EQ(view.edited.size(), 1u);
  EXPECT_EQ(view.edited[0].first, *m->draftOrderId);
  EXPECT_EQ(details(*m->draftOrderId)[0]["id"], view.edited[0].second);
  EXPECT_TRUE(view.snacks.empty());

  // An add without a category reaches nothing and confirms nothing.
  QCoro::waitFor(m->addItemToCart("udon", QStringLiteral("Udon"), ""));
  EXPECT_TRUE(view.snacks.empty());
}

// The label is the trimmed size, or lan2 when the size key is missing or the second language is
// on. A size that is present but empty blocks the fallback, hence no label in the first case.
// Whole prices lose their decimals, "10.00" giving $10, while "8.50" keeps them.
TEST_F(GuestPageMechanicsTest, SubPriceMessagesNameTheSizeOrItsSecondLanguage) {
  struct Case {
    const char* name;
    Json row;
    bool lan2;
    const char* expected;
  } cases[] = {
      {"size present but empty: no label", Json{{"id", "s"}, {"size", ""}, {"lan2", "小"}, {"price", 8}}, false,
       "Added Soup $8"},
      {"no size: its lan2", Json{{"id", "s"}, {"lan2", "小"}, {"price", "8.50"}}, false, "Added Soup 小 $8.50"},
      {"size in English", Json{{"id", "l"}, {"size", " Large "}, {"lan2", "大"}, {"price", "10.00"}}, false,
       "Added Soup Large $10"},
      {"second language", Json{{"id", "l"}, {"size", "Large"}, {"lan2", "大"}, {"price", 10}}, true,
       "Added Soup 大 $10"},
      {"second language without lan2", Json{{"id", "l"}, {"size", "Large"}, {"price", 10}}, true,
       "Added Soup Large $10"},
      {"neither label nor price", Json{{"id", "l"}}, false, "Added Soup"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestPageMechanics::subPriceMessage(QStringLiteral("Soup"), c.row, c.lan2), QString::fromUtf8(c.expected))
        << c.name;
  }

  auto m = make();
  const Json small{{"id", "s"}, {"size", "Small"}, {"price", 8}};
  QCoro::waitFor(m->addItemToCartWithSubPrice("soup", QStringLiteral("Miso Soup"), "c-noodle", small));
  ASSERT_TRUE(m->draftOrderId);
  // The chosen size is stored as an id on the line; its label and price are checked through the
  // message.
  const Json& line = details(*m->draftOrderId)[0];
  EXPECT_EQ(line["sub_price_id"], "s");
  EXPECT_EQ(view.snackTexts(), QStringList({"Added Miso Soup Small $8"}));
}

// Closing stops new items, but a guest may still adjust what is in the cart. The quantity argument
// is a change and not a new value: the single udon plus 2 makes 3.
TEST_F(GuestPageMechanicsTest, ClosedOrderingRefusesAddsButQuantitiesStillChange) {
  auto m = make();
  QCoro::waitFor(m->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  ASSERT_TRUE(m->draftOrderId);
  // Taken while the line is known to be there, as the change further down needs its id.
  const std::string lineId = details(*m->draftOrderId)[0]["id"];

  publish(Json{{"scan_order_open", false}});
  QCoro::waitFor(m->addItemToCart("tea", QStringLiteral("Tea"), "c-drink"));
  QCoro::waitFor(m->addItemToCartWithSubPrice("soup", QStringLiteral("Miso Soup"), "c-noodle", Json{{"id", "s"}}));
  EXPECT_EQ(view.snackTexts(),
            QStringList({"Added Udon", "Ordering is currently not available", "Ordering is currently not available"}));
  EXPECT_EQ(view.snacks.back().second, 2000);
  QCoro::waitFor(m->changeDetailQty(lineId, 2));
  // Still one line, so neither of the two refused adds reached the order.
  EXPECT_EQ(details(*m->draftOrderId).size(), 1u);
  EXPECT_EQ(safeFloat(details(*m->draftOrderId)[0]["count"]), 3);

  // Text that reads "false" leaves ordering open, the counterpart of payment switches that ignore
  // the text "true".
  publish(Json{{"scan_order_open", "false"}});
  EXPECT_TRUE(m->isOrderingOpen()) << "only the boolean false closes";
}

// At 1000 the press flips the pane's flag. At 700 with the flag still set, the press clears it and
// opens no sheet; the press after that finds it clear and opens the sheet, leaving the flag alone.
TEST_F(GuestPageMechanicsTest, CartToggleFlipsWideOrWhenOpenElseOpensTheSheet) {
  auto m = make();
  view.width = 1000;
  m->toggleCart();
  EXPECT_TRUE(m->cartOpen);
  EXPECT_EQ(view.cartSheets, 0);
  view.width = 700;  // narrowed with the pane left open
  m->toggleCart();
  EXPECT_FALSE(m->cartOpen) << "the first press only resets the flag";
  EXPECT_EQ(view.cartSheets, 0);
  m->toggleCart();
  EXPECT_FALSE(m->cartOpen);
  EXPECT_EQ(view.cartSheets, 1);
}

// The table page drops its order from the session, so the old id finds nothing and a new draft
// gets a new id. The web page keeps the same order and id and empties its lines.
TEST_F(GuestPageMechanicsTest, ClearingTheTableOrderForgetsItTheWebOrderKeepsItEmpty) {
  auto scan = make();
  QCoro::waitFor(scan->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  ASSERT_TRUE(scan->draftOrderId);
  // Copied before clearing, because clearing resets the optional it is read from.
  const std::string first = *scan->draftOrderId;
  QCoro::waitFor(scan->clearTicket());
  EXPECT_FALSE(scan->draftOrderId);
  EXPECT_FALSE(scan->draftOrderCreation);
  EXPECT_EQ(fx.session->getById(first), nullptr);
  QCoro::waitFor(scan->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  ASSERT_TRUE(scan->draftOrderId);
  EXPECT_NE(*scan->draftOrderId, first) << "the next add starts a new draft";

  // Lets a verification sheet succeed, should the web page ask for one on the way to its draft.
  view.gate = std::make_pair(QString("5550155"), std::optional<QString>());
  auto online = make(Variant::online);
  QCoro::waitFor(online->addItemToCart("udon", QStringLiteral("Udon"), "c-noodle"));
  ASSERT_TRUE(online->draftOrderId);
  const std::string web = *online->draftOrderId;
  QCoro::waitFor(online->clearTicket());
  EXPECT_EQ(online->draftOrderId, web);
  EXPECT_TRUE(details(web).empty());
}

// A round starts only with an order, none on its way and the store taking orders; a closed
// store is named in each page's words and nothing else is said.
TEST_F(GuestPageMechanicsTest, ARoundStartsOnlyWithAnOrderNoneOnItsWayAndTheStoreOpen) {
  // A case may refuse in silence: with no order or a round already on its way nothing is said, and
  // only the closed store gets a message.
  struct Case {
    const char* name;
    Variant variant;
    bool order, placing;
    Json settings;
    bool starts;
    const char* said;  // empty: nothing
  } cases[] = {
      {"the table page, open", Variant::scan, true, false, Json::object(), true, ""},
      {"the web page, open", Variant::online, true, false, Json::object(), true, ""},
      {"no order yet", Variant::scan, false, false, Json::object(), false, ""},
      {"a round on its way", Variant::online, true, true, Json::object(), false, ""},
      {"the table page, closed", Variant::scan, true, false, Json{{"scan_order_open", false}}, false,
       "Ordering is currently not available"},
      {"the web page, closed", Variant::online, true, false, Json{{"online_open", false}}, false,
       "Online ordering is currently not available"},
      {"the web page ignores the table page's switch", Variant::online, true, false,
       Json{{"scan_order_open", false}}, true, ""},
  };
  for (const Case& c : cases) {
    publish(c.settings);
    // One view serves the whole table, so a message from an earlier case must not count for this
    // one.
    view.snacks.clear();
    auto m = make(c.variant);
    // A bare id is enough for this check; no order is created in the session.
    if (c.order) m->draftOrderId = "o1";
    m->placing = c.placing;
    EXPECT_EQ(m->roundMayStart(), c.starts) << c.name;
    EXPECT_EQ(view.snackTexts().join(u'|'), QString::fromLatin1(c.said)) << c.name;
  }
  // A failure with no refusal behind it keeps its own words.
  view.snacks.clear();
  // With no refusal recorded, roundFailure() hands back the fallback it was given.
  // showRoundFailure() then puts the common prefix in front of the reason and keeps it up for 3000
  // ms.
  auto m = make(Variant::online);
  EXPECT_EQ(m->roundFailure(QStringLiteral("Could not submit order")), "Could not submit order");
  m->showRoundFailure(QStringLiteral("offline"));
  ASSERT_EQ(view.snacks.size(), 1u);
  EXPECT_EQ(view.snacks[0], std::make_pair(QStringLiteral("Failed to place order: offline"), 3000));
}

}  // namespace
}  // namespace kestrio
