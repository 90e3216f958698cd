// A guest's table order from the station's home to its kitchen printer, over the real
// gateway: the demo store opens as "Counter 1", which processes guest orders; its online
// ordering tile opens the guest page and its back arrow returns to the home; a guest on a
// device of their own proves an e-mail address with the code from the outbox and places
// two rounds; the station takes each in and prints only the new lines on its kitchen
// printer, while its own staff sign-in stays as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUuid>

#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/guards/supabase_auth_source.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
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
  }))
      << guestTableOrderTickets(p)[0].toStdString();
  EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:")).match(guestTableOrderTickets(p)[0]).hasMatch())
      << guestTableOrderTickets(p)[0].toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")).match(guestTableOrderTickets(p)[0]).hasMatch())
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

}  // namespace
}  // namespace kestrio
