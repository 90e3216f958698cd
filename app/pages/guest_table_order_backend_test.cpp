// A guest's table order from the station's home to its kitchen printer, over the real
// gateway: the demo store opens as "Counter 1", which processes guest orders; its online
// ordering tile opens the guest page and its back arrow returns to the home; a guest on a
// device of their own proves an e-mail address with the code from the outbox and places
// two rounds; the station takes each in and prints only the new lines on its kitchen
// printer, while its own staff sign-in stays as it was. A guest who pays their table's
// order by card on the page finds it paid on the station: in Recall's Live tab and in the
// handheld's list of open orders, with its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUuid>

#include "app/apps/handheld_pay/handheld_pay_rules.h"
#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/apps/kestrio_online/widgets/card_form_dialog.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/kestrio_online/widgets/ticket_summary.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/guards/supabase_auth_source.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/utils/json_text.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"
#include "tools/demo_printer/escpos_rendering.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::jobs;
using testing::waitUntil;

QStringList guestTableOrderTickets(const DemoProgram& p) {
  QStringList out;
  for (const QByteArray& job : jobs(p.kitchenPrinter)) out << demo_printer::renderEscPos(job).text;
  return out;
}

// Runs the page's place action to its end; true when the order reached the store.
bool guestTableOrderPlace(ScanAndOrderPage* page, const std::function<void()>& whileWaiting = {}) {
  // Shared with the action, which may end after a failed wait returned.
  auto state = std::make_shared<std::pair<bool, bool>>(false, false);
  QCoro::connect(page->placeOrder(), page, [state](bool ok) { *state = {true, ok}; });
  if (whileWaiting) whileWaiting();
  EXPECT_TRUE(waitUntil([&] { return state->first; }, 30000));
  return state->first && state->second;
}

// The guest proves an e-mail address with the code from the outbox when the sheet asks.
void guestTableOrderVerify(ScanAndOrderPage* page, BackendHarness& h) {
  ASSERT_TRUE(waitUntil([&] { return page->openSheet() && page->openSheet()->findChild<OnlineOrderOtpGate*>(); }));
  auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
  const QString email =
      QStringLiteral("table-guest-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  gate->emailButton()->click();
  gate->contactField()->setText(email);
  gate->sendButton()->click();
  ASSERT_TRUE(waitUntil([&] { return gate->codeSent(); }, 15000));
  const QString code = h.latestCode(email);
  ASSERT_EQ(code.size(), 6);
  gate->codeField()->setText(code);
  gate->verifyButton()->click();
}

// The card form the page opened for the charge, filled with the local gateway's test card.
bool guestTableOrderPayByCard(QWidget* device) {
  MagensaCardFormDialog* form = nullptr;
  waitUntil(
      [&] {
        for (auto* d : device->findChildren<MagensaCardFormDialog*>())
          if (d->isVisible()) form = d;
        return form != nullptr;
      },
      20000);
  if (!form) return false;
  QTest::keyClicks(form->numberField(), "4111111111111111");
  QTest::keyClicks(form->expiryField(), "1230");
  QTest::keyClicks(form->cvvField(), "123");
  QTest::keyClicks(form->nameField(), "Ann Guest");
  form->payButton()->click();
  return true;
}

// The guest pages of the demo program reach the harness's gateway and its functions.
void useHarnessForGuests(DemoProgram& p, BackendHarness& h) {
  p.services.makeGuestClient = [&h] {
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.functionsUrl = h.functionsUrl();
    options.anonKey = h.anonKey();
    return std::make_unique<supabase::SupabaseClient>(options);
  };
}

// A guest's own phone opened on table 2's link (its token, a box of its own), once the
// table's order has loaded; null when the link cannot be made.
std::unique_ptr<PublicScanAndOrderPage> guestPhoneAtTable2(DemoProgram& p,
                                                           const QString& box = QStringLiteral("guest-phone.db")) {
  auto tokenCall = p.client->rpc(QStringLiteral("table_link_token"),
                                 Json{{"p_store_id", p.storeId.toStdString()}, {"p_table_id", "table-2"}});
  auto token = QCoro::waitFor(tokenCall.execute());
  if (!token.ok() || !token->data.is_string()) return nullptr;
  PublicStoreBoundary::Deps guestDeps = PublicStoreBoundary::guestDeps(p.services.makeGuestClient());
  const QString guestBox = p.dir.filePath(box);
  guestDeps.openBox = [guestBox](const QString& name) { return LocalBox::openFile(guestBox, name); };
  PublicScanAndOrderPage::Env env;
  env.tableToken = QString::fromStdString(token->data.get<std::string>());
  auto device = std::make_unique<PublicScanAndOrderPage>(p.storeId, QStringLiteral("table-2"), std::move(guestDeps),
                                                         std::move(env));
  device->resize(1000, 760);
  device->show();
  waitUntil([&] { return device->page() && !device->page()->loadingTableOrder(); }, 30000);
  return device;
}

TEST(GuestTableOrderBackend, TheHomeTileOpensTheGuestPageAndEachRoundReachesTheKitchen) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  // The demo seed names "Counter 1" as the station that processes the orders guests place.
  p.services.makeGuestClient = [&h] {
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.anonKey = h.anonKey();
    return std::make_unique<supabase::SupabaseClient>(options);
  };
  p.services.publicWebBase = QStringLiteral("https://guests.example");

  p.router->go(QStringLiteral("/s/") + p.storeId);
  StoreInitPage* home = p.find<StoreInitPage>({}, 60000);
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  StoreContext* context = boundary->session()->context();
  ASSERT_TRUE(waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000));
  const std::optional<supabase::AuthSession> staffSession = p.client->auth().session();
  ASSERT_TRUE(staffSession);

  // The demo home's "Kestrio Online" tile opens the page.
  ASSERT_TRUE(p.tapTile("kestrio_online"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  auto guestPage = [&] { return qobject_cast<PublicScanAndOrderPage*>(p.router->currentPage()); };
  ASSERT_TRUE(waitUntil([&] { return guestPage() && guestPage()->page(); }, 30000))
      << p.router->location().toStdString();
  EXPECT_EQ(p.router->location(), "/scanorder/" + p.storeId);
  EXPECT_EQ(guestPage()->page()->title(), "Scan & Order - Demo Store");

  // The back arrow returns to the station's home, signed in as before.
  guestPage()->page()->backButton()->click();
  ASSERT_TRUE(waitUntil([&] { return p.router->location() == "/s/" + p.storeId; }, 10000));
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << "the home opens again";
  boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  context = boundary->session()->context();
  ASSERT_TRUE(waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000));

  // A guest opens the table's link on a device of their own.
  PublicStoreBoundary::Deps guestDeps = PublicStoreBoundary::guestDeps(p.services.makeGuestClient());
  const QString guestBox = p.dir.filePath(QStringLiteral("guest-device.db"));
  guestDeps.openBox = [guestBox](const QString& name) { return LocalBox::openFile(guestBox, name); };
  // The table's link carries the token the staff's table card gets from the backend.
  auto tokenCall = p.client->rpc(QStringLiteral("table_link_token"),
                                 Json{{"p_store_id", p.storeId.toStdString()}, {"p_table_id", "T5"}});
  auto token = QCoro::waitFor(tokenCall.execute());
  ASSERT_TRUE(token.ok() && token->data.is_string()) << token.error().toString().toStdString();
  PublicScanAndOrderPage::Env env;
  env.tableToken = QString::fromStdString(token->data.get<std::string>());
  PublicScanAndOrderPage device(p.storeId, QStringLiteral("T5"), std::move(guestDeps), std::move(env));
  device.resize(1000, 760);
  device.show();
  ASSERT_TRUE(waitUntil([&] { return device.page() && !device.page()->loadingTableOrder(); }, 30000))
      << device.boundary()->pageText().toStdString();
  ScanAndOrderPage* page = device.page();
  EXPECT_EQ(page->title(), "Table: T5 - Demo Store");
  ASSERT_FALSE(page->categories().empty());
  const std::string cat = page->categories().front().id;
  QCoro::waitFor(page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), cat));
  const std::string orderId = page->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());

  const QString email =
      QStringLiteral("table-guest-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  const bool first = guestTableOrderPlace(page, [&] {
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() && page->openSheet()->findChild<OnlineOrderOtpGate*>(); }));
    auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
    gate->emailButton()->click();
    gate->contactField()->setText(email);
    gate->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gate->codeSent(); }, 15000));
    const QString code = h.latestCode(email);
    ASSERT_EQ(code.size(), 6);
    gate->codeField()->setText(code);
    gate->verifyButton()->click();
  });
  ASSERT_TRUE(first) << page->shownSnacks().join(" / ").toStdString();
  ASSERT_TRUE(waitUntil([&] { return !guestTableOrderTickets(p).isEmpty(); }, 30000)) << "no kitchen ticket";
  EXPECT_TRUE(guestTableOrderTickets(p)[0].contains("Edamame")) << guestTableOrderTickets(p)[0].toStdString();
  // Like a counter order's: the table's line, and the time in the counter's form.
  const QStringList firstLines = guestTableOrderTickets(p)[0].split(u'\n');
  EXPECT_TRUE(std::any_of(firstLines.begin(), firstLines.end(), [](QString l) {
    return l.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]"))).trimmed() == "T5";
  })) << guestTableOrderTickets(p)[0].toStdString();
  EXPECT_FALSE(
      QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:")).match(guestTableOrderTickets(p)[0]).hasMatch())
      << guestTableOrderTickets(p)[0].toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"))
                  .match(guestTableOrderTickets(p)[0])
                  .hasMatch())
      << guestTableOrderTickets(p)[0].toStdString();

  // The second round sends only its new line.
  QCoro::waitFor(page->mechanics().addItemToCart("itm-spring-rolls", QStringLiteral("Spring Rolls"), cat));
  EXPECT_EQ(page->mechanics().draftOrderId, orderId) << "the table's order stays current";
  ASSERT_TRUE(guestTableOrderPlace(page)) << page->shownSnacks().join(" / ").toStdString();
  ASSERT_TRUE(waitUntil([&] { return guestTableOrderTickets(p).size() >= 2; }, 30000)) << "no second ticket";
  const QString second = guestTableOrderTickets(p)[1];
  EXPECT_TRUE(second.contains("Spring Rolls")) << second.toStdString();
  EXPECT_FALSE(second.contains("Edamame")) << "the first round is not printed again";

  // The guest's sign-in lived in the guest page's own client.
  ASSERT_TRUE(p.client->auth().session());
  EXPECT_EQ(p.client->auth().session()->accessToken, staffSession->accessToken);
  EXPECT_EQ(p.client->auth().currentUser().value("email", ""), p.email.toStdString());
  EXPECT_TRUE(p.auth->hasSession());
}

struct GuestTablePaidCase {
  const char* name;
  // The store's published setting: the card pays before the round is placed.
  bool payBeforeOrder;
};

void PrintTo(const GuestTablePaidCase& c, std::ostream* os) { *os << c.name; }

class GuestTablePaid : public ::testing::TestWithParam<GuestTablePaidCase> {};

// The demo store as it first opens, its station named on that open: a guest pays their
// table's order by card on the page, after the round at the demo's own settings or as
// the round's checkout where the card pays first. The station takes the round in (its
// number, the kitchen ticket), Recall's Live tab stamps the order PAID and the handheld's
// open orders list it with its table and nothing due.
TEST_P(GuestTablePaid, TheStationTakesThePaidOrderInAndShowsItPaid) {
  const GuestTablePaidCase& c = GetParam();
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  useHarnessForGuests(p, h);
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* station = boundary->providers()->read<OrderSession>();
  ASSERT_NE(station, nullptr);
  if (c.payBeforeOrder)
    h.query(
        "UPDATE app_public.online_settings SET settings = settings || '{\"pay_before_order\": true}'::jsonb "
        "WHERE store_id = $1",
        {p.storeId});

  // The guest opens the table's link on a phone of their own.
  std::unique_ptr<PublicScanAndOrderPage> phone = guestPhoneAtTable2(p);
  ASSERT_TRUE(phone && phone->page() && !phone->page()->loadingTableOrder())
      << (phone ? phone->boundary()->pageText().toStdString() : "no table link");
  PublicScanAndOrderPage& device = *phone;
  ScanAndOrderPage* page = device.page();
  ASSERT_FALSE(page->categories().empty());
  QCoro::waitFor(
      page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), page->categories().front().id));
  const std::string orderId = page->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());
  if (!page->mechanics().cartOpen) page->mechanics().toggleCart();
  const auto summary = [&]() -> ScanAndOrderTicketSummary* {
    return page->cartPane() ? page->cartPane()->summary() : nullptr;
  };

  if (c.payBeforeOrder) {
    // Signed in first: the checkout charges the card before it places the round.
    auto verified = std::make_shared<bool>(false);
    QCoro::connect(page->mechanics().ensureVerified(), page, [verified](bool ok) { *verified = ok; });
    guestTableOrderVerify(page, h);
    ASSERT_TRUE(waitUntil([&] { return *verified; }, 20000));
    ASSERT_TRUE(
        waitUntil([&] { return summary() && summary()->mainButton() && summary()->mainButton()->isEnabled(); }, 30000));
    EXPECT_TRUE(summary()->mainButton()->property("label").toString().startsWith(QStringLiteral("Checkout")))
        << summary()->mainButton()->text().toStdString();
    summary()->mainButton()->click();
    ASSERT_TRUE(guestTableOrderPayByCard(&device)) << "no card form";
  } else {
    ASSERT_TRUE(guestTableOrderPlace(page, [&] { guestTableOrderVerify(page, h); }))
        << page->shownSnacks().join(" / ").toStdString();
  }

  // The station takes the round in: numbered and sent to the kitchen.
  ASSERT_TRUE(waitUntil([&] { return !guestTableOrderTickets(p).isEmpty(); }, 30000)) << "no kitchen ticket";
  EXPECT_TRUE(guestTableOrderTickets(p)[0].contains("Edamame")) << guestTableOrderTickets(p)[0].toStdString();
  ASSERT_TRUE(waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && o->value("processed", false) == true;
      },
      30000))
      << "not taken in";

  if (!c.payBeforeOrder) {
    // Then the guest pays the order in the cart.
    ASSERT_TRUE(
        waitUntil([&] { return summary() && summary()->payButton() && summary()->payButton()->isEnabled(); }, 30000))
        << "no Pay in the cart";
    summary()->payButton()->click();
    ASSERT_TRUE(guestTableOrderPayByCard(&device)) << "no card form";
  }

  // The station's copy holds the payment and says nothing is unpaid.
  const bool paid = waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && jsonField(jsonField(*o, "facts"), "unpaid") == Json(false);
      },
      30000);
  const Json* held = station->getById(orderId);
  ASSERT_TRUE(paid) << (held ? Json{{"status", jsonField(*held, "status")},
                                    {"facts", jsonField(*held, "facts")},
                                    {"pay", jsonField(jsonField(*held, "data"), "pay")}}
                                   .dump()
                             : std::string("not on the station"));

  // Recall's Live tab stamps it PAID.
  p.router->go(QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  RecallOrderTile* tile =
      p.find<RecallOrderTile>([&](RecallOrderTile* t) { return t->data().order_id == orderId; }, 30000);
  ASSERT_NE(tile, nullptr) << p.router->location().toStdString();
  EXPECT_TRUE(tileShowsPaidStamp(tile->data())) << "status " << tile->data().status;
  EXPECT_EQ(tile->data().table_name, "2");

  // The handheld's open orders list it with its table and nothing left to pay.
  const std::vector<const Json*> live = station->todayLiveOrders();
  const auto listed = std::find_if(live.begin(), live.end(), [&](const Json* o) {
    return jsonText(jsonField(*o, "uuid")).toStdString() == orderId;
  });
  ASSERT_NE(listed, live.end()) << "not among the open orders";
  const l10n::AppLocalizations english;
  const QString second = handheld_pay::tileSecondLine(**listed, english);
  EXPECT_TRUE(second.startsWith(english.table_name_label(QStringLiteral("2")))) << second.toStdString();
  EXPECT_EQ(handheld_pay::amountDue(**listed, true), 0.0);
}

INSTANTIATE_TEST_SUITE_P(GuestTableOrderBackend, GuestTablePaid,
                         ::testing::Values(GuestTablePaidCase{"PaidAfterItsRound", false},
                                           GuestTablePaidCase{"PaidBeforeItsRound", true}),
                         [](const ::testing::TestParamInfo<GuestTablePaidCase>& info) { return info.param.name; });

// A second guest at the table, on a phone of their own and not signed in, opens the
// round the first guest placed and pays it by card: the page asks the sign-in before the
// card form, then the charge goes to the order and the station finds it paid.
TEST(GuestTableOrderBackend, ASecondGuestPayingTheTablesOrderSignsInBeforeTheCard) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  useHarnessForGuests(p, h);
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* station = boundary->providers()->read<OrderSession>();
  ASSERT_NE(station, nullptr);

  // The first guest places the table's round, signed in.
  std::unique_ptr<PublicScanAndOrderPage> first = guestPhoneAtTable2(p);
  ASSERT_TRUE(first && first->page() && !first->page()->loadingTableOrder())
      << (first ? first->boundary()->pageText().toStdString() : "no table link");
  ScanAndOrderPage* placer = first->page();
  ASSERT_FALSE(placer->categories().empty());
  QCoro::waitFor(
      placer->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), placer->categories().front().id));
  const std::string orderId = placer->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());
  ASSERT_TRUE(guestTableOrderPlace(placer, [&] { guestTableOrderVerify(placer, h); }))
      << placer->shownSnacks().join(" / ").toStdString();
  ASSERT_TRUE(waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && o->value("processed", false) == true;
      },
      30000))
      << "not taken in";

  // The second guest's phone opens the same order.
  std::unique_ptr<PublicScanAndOrderPage> second = guestPhoneAtTable2(p, QStringLiteral("second-guest-phone.db"));
  ASSERT_TRUE(second && second->page() && !second->page()->loadingTableOrder())
      << (second ? second->boundary()->pageText().toStdString() : "no table link");
  ScanAndOrderPage* page = second->page();
  ASSERT_EQ(page->mechanics().draftOrderId, orderId);
  ASSERT_FALSE(page->mechanics().verified);
  if (!page->mechanics().cartOpen) page->mechanics().toggleCart();
  const auto summary = [&]() -> ScanAndOrderTicketSummary* {
    return page->cartPane() ? page->cartPane()->summary() : nullptr;
  };
  const auto gate = [&]() -> OnlineOrderOtpGate* {
    return page->openSheet() ? page->openSheet()->findChild<OnlineOrderOtpGate*>() : nullptr;
  };
  const auto cardForm = [&] {
    for (auto* d : second->findChildren<MagensaCardFormDialog*>())
      if (d->isVisible()) return true;
    return false;
  };
  ASSERT_TRUE(
      waitUntil([&] { return summary() && summary()->payButton() && summary()->payButton()->isEnabled(); }, 30000))
      << "no Pay in the cart";
  summary()->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return gate() || cardForm(); }, 20000));
  ASSERT_NE(gate(), nullptr) << "the card form came before the sign-in";
  guestTableOrderVerify(page, h);
  ASSERT_TRUE(guestTableOrderPayByCard(second.get())) << "no card form";

  const bool paid = waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && jsonField(jsonField(*o, "facts"), "unpaid") == Json(false);
      },
      30000);
  const Json* held = station->getById(orderId);
  ASSERT_TRUE(paid) << page->shownSnacks().join(" / ").toStdString() << " "
                    << (held ? jsonField(jsonField(*held, "data"), "pay").dump() : std::string("not on the station"));
  EXPECT_EQ(h.query("SELECT used_by FROM app_public.online_card_charges WHERE order_uuid = $1",
                    {QString::fromStdString(orderId)}),
            (Json::array({Json{{"used_by", orderId}}})));
}

// The station closed while a guest orders at their table and later pays: no event
// reaches it, so it takes the round in on its next open (its number, its one kitchen
// ticket, its table), and the payment, which stores the order unprocessed again, brings
// no second ticket on the open after it.
TEST(GuestTableOrderBackend, TheStationTakesInOnItsNextOpenWhatCameWhileItWasClosed) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  useHarnessForGuests(p, h);
  // The store's first open names the station; then the station closes the store.
  const auto closeStore = [&] {
    QPointer<StoreBoundary> open(p.frame->findChild<StoreBoundary*>());
    p.router->go(QStringLiteral("/landing"));
    return waitUntil([&] { return !open; }, 30000);
  };
  ASSERT_NE(p.openStore(QStringLiteral("Counter 1")), nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(closeStore()) << "the store stays open";

  std::unique_ptr<PublicScanAndOrderPage> phone = guestPhoneAtTable2(p);
  ASSERT_TRUE(phone && phone->page() && !phone->page()->loadingTableOrder())
      << (phone ? phone->boundary()->pageText().toStdString() : "no table link");
  PublicScanAndOrderPage& device = *phone;
  ScanAndOrderPage* page = device.page();
  ASSERT_FALSE(page->categories().empty());
  QCoro::waitFor(
      page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), page->categories().front().id));
  const std::string orderId = page->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());
  ASSERT_TRUE(guestTableOrderPlace(page, [&] { guestTableOrderVerify(page, h); }))
      << page->shownSnacks().join(" / ").toStdString();

  // The order of a store just opened, once its station has taken it in and pushed it.
  const auto reopenAndTakeIn = [&]() -> const Json* {
    StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
    if (!boundary) return nullptr;
    OrderSession* station = boundary->providers()->read<OrderSession>();
    if (!station) return nullptr;
    const bool takenIn = waitUntil(
        [&] {
          const Json* o = station->getById(orderId);
          return o && o->value("processed", false) == true && !station->isDirty(orderId);
        },
        30000);
    return takenIn ? station->getById(orderId) : nullptr;
  };
  const Json* taken = reopenAndTakeIn();
  ASSERT_NE(taken, nullptr) << "not taken in on the next open";
  EXPECT_GT(taken->value("daily_seq", 0), 0) << "numbered";
  EXPECT_EQ(jsonText(jsonField(jsonField(jsonField(*taken, "data"), "order"), "table")), "2");
  ASSERT_TRUE(waitUntil([&] { return !guestTableOrderTickets(p).isEmpty(); }, 30000)) << "no kitchen ticket";
  EXPECT_TRUE(guestTableOrderTickets(p)[0].contains("Edamame")) << guestTableOrderTickets(p)[0].toStdString();
  const auto seq = taken->value("daily_seq", 0);

  // The guest pays with the store closed again.
  ASSERT_TRUE(closeStore()) << "the store stays open";
  if (!page->mechanics().cartOpen) page->mechanics().toggleCart();
  const auto summary = [&]() -> ScanAndOrderTicketSummary* {
    return page->cartPane() ? page->cartPane()->summary() : nullptr;
  };
  ASSERT_TRUE(
      waitUntil([&] { return summary() && summary()->payButton() && summary()->payButton()->isEnabled(); }, 30000))
      << "no Pay in the cart";
  summary()->payButton()->click();
  ASSERT_TRUE(guestTableOrderPayByCard(&device)) << "no card form";
  Json stored;
  ASSERT_TRUE(waitUntil(
      [&] {
        const Json rows =
            h.query("SELECT data FROM app_public.order_tb WHERE id::text = $1", {QString::fromStdString(orderId)});
        stored = rows.is_array() && !rows.empty() ? jsonField(rows[0], "data") : rows;
        const Json& pay = jsonField(jsonField(stored, "data"), "pay");
        const bool approved = pay.is_array() && std::any_of(pay.begin(), pay.end(), [](const Json& r) {
                                return jsonText(jsonField(r, "status")) == "APPROVED";
                              });
        return approved && jsonField(stored, "processed") == Json(false);
      },
      30000))
      << "the payment is not stored: "
      << Json{{"processed", jsonField(stored, "processed")},
              {"pay", jsonField(jsonField(stored, "data"), "pay")},
              {"error", jsonField(stored, "error")}}
             .dump();

  taken = reopenAndTakeIn();
  ASSERT_NE(taken, nullptr) << "the paid order is not taken in";
  EXPECT_EQ(taken->value("daily_seq", 0), seq) << "numbered once";
  waitUntil([] { return false; }, 2000);
  EXPECT_EQ(guestTableOrderTickets(p).size(), 1) << "the round is not printed again";
}

struct GuestTablePayFirstCase {
  const char* name;
  // The store wants a phone: a guest who proves an e-mail address is asked for one.
  bool requirePhone;
};

void PrintTo(const GuestTablePayFirstCase& c, std::ostream* os) { *os << c.name; }

class GuestTablePayFirst : public ::testing::TestWithParam<GuestTablePayFirstCase> {};

// The store takes a table's round only paid, and the guest has not signed in yet: the
// checkout asks what placing asks (the sign-in, the phone) before the card form, and
// nothing is charged until the guest is ready; a guest who closes the sign-in has paid
// nothing and can check out again. Signed in, the card pays and the round reaches the
// station with that charge.
TEST_P(GuestTablePayFirst, TheSignInComesBeforeTheCardIsCharged) {
  const GuestTablePayFirstCase& c = GetParam();
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  useHarnessForGuests(p, h);
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* station = boundary->providers()->read<OrderSession>();
  ASSERT_NE(station, nullptr);
  h.query(
      "UPDATE app_public.online_settings SET settings = settings || jsonb_build_object('pay_before_order', true, "
      "'require_phone', $2::boolean) WHERE store_id = $1",
      {p.storeId, c.requirePhone ? "true" : "false"});

  std::unique_ptr<PublicScanAndOrderPage> phone = guestPhoneAtTable2(p);
  ASSERT_TRUE(phone && phone->page() && !phone->page()->loadingTableOrder())
      << (phone ? phone->boundary()->pageText().toStdString() : "no table link");
  PublicScanAndOrderPage& device = *phone;
  ScanAndOrderPage* page = device.page();
  ASSERT_FALSE(page->categories().empty());
  QCoro::waitFor(
      page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), page->categories().front().id));
  const std::string orderId = page->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());
  if (!page->mechanics().cartOpen) page->mechanics().toggleCart();
  const auto summary = [&]() -> ScanAndOrderTicketSummary* {
    return page->cartPane() ? page->cartPane()->summary() : nullptr;
  };
  const auto checkout = [&] {
    return summary() && summary()->mainButton() && summary()->mainButton()->isEnabled() &&
           summary()->mainButton()->property("label").toString().startsWith(QStringLiteral("Checkout"));
  };
  const auto gate = [&]() -> OnlineOrderOtpGate* {
    return page->openSheet() ? page->openSheet()->findChild<OnlineOrderOtpGate*>() : nullptr;
  };
  const auto cardForm = [&] {
    for (auto* d : device.findChildren<MagensaCardFormDialog*>())
      if (d->isVisible()) return true;
    return false;
  };
  const auto charges = [&] {
    return h.query("SELECT used_by FROM app_public.online_card_charges WHERE order_uuid = $1",
                   {QString::fromStdString(orderId)});
  };

  // Closing the sign-in stops the checkout before the card.
  ASSERT_TRUE(waitUntil(checkout, 30000));
  summary()->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return gate() || cardForm(); }, 20000));
  ASSERT_NE(gate(), nullptr) << "the card form came before the sign-in";
  page->openSheet()->finish(false);
  ASSERT_TRUE(waitUntil(checkout, 20000)) << "the checkout is not offered again";
  EXPECT_FALSE(cardForm());
  EXPECT_EQ(charges(), Json::array());

  // Checking out again: signed in (and the phone given) first, then the card.
  summary()->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return gate() || cardForm(); }, 20000));
  ASSERT_NE(gate(), nullptr) << "the card form came before the sign-in";
  guestTableOrderVerify(page, h);
  if (c.requirePhone) {
    ASSERT_TRUE(waitUntil([&] { return page->phonePrompt() || cardForm(); }, 20000));
    ASSERT_NE(page->phonePrompt(), nullptr) << "the card form came before the phone";
    EXPECT_EQ(charges(), Json::array());
    page->phonePrompt()->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("5551234567"));
    page->phonePrompt()->findChild<QPushButton*>(QStringLiteral("continue"))->click();
  }
  EXPECT_EQ(charges(), Json::array()) << "charged before the guest was ready";
  ASSERT_TRUE(guestTableOrderPayByCard(&device)) << "no card form";

  // The round reaches the station with the charge, and nothing is left to pay.
  ASSERT_TRUE(waitUntil([&] { return !guestTableOrderTickets(p).isEmpty(); }, 30000))
      << page->shownSnacks().join(" / ").toStdString();
  EXPECT_TRUE(guestTableOrderTickets(p)[0].contains("Edamame")) << guestTableOrderTickets(p)[0].toStdString();
  const bool paid = waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && jsonField(jsonField(*o, "facts"), "unpaid") == Json(false);
      },
      30000);
  const Json* held = station->getById(orderId);
  ASSERT_TRUE(paid) << (held ? jsonField(jsonField(*held, "data"), "pay").dump() : std::string("not on the station"));
  EXPECT_EQ(charges(), (Json::array({Json{{"used_by", orderId}}})));
}

INSTANTIATE_TEST_SUITE_P(GuestTableOrderBackend, GuestTablePayFirst,
                         ::testing::Values(GuestTablePayFirstCase{"SignInAsked", false},
                                           GuestTablePayFirstCase{"SignInAndPhoneAsked", true}),
                         [](const ::testing::TestParamInfo<GuestTablePayFirstCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrio
