// The customer display screen over the real gateway: a POS station sends, the display
// station shows the welcome, the order and the payment's states.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include "app/apps/customer_display/cust_disp_screen.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/customer_display/cust_disp_session.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/messages/msg_session.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// One signed-in station with its own services and local settings. Setup takes two steps because
// the constructor signs the member in, createStore needs that member, and open needs the resulting
// store id. The context is declared last, so it is destroyed before the fake backend and the
// temporary folder that holds its database file.
struct CustDispStation {
  Member member;
  QString name;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<MsgSession> messages;
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  std::unique_ptr<StoreContext> context;

  CustDispStation(const char* who, QString station) : member(signIn(who)), name(std::move(station)) {}
  // The event service comes first because the message session is built on it. A null custDisp
  // leaves the display settings unwritten.
  void open(const QString& storeId, Json custDisp = nullptr) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    messages = std::make_unique<MsgSession>(*events, name, storeId, *member.client);
    QCoro::waitFor(events->start());
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId,
                                             storeBackend);
    EXPECT_TRUE(awaitTask(context->load()).ok());
    // The station name selects the entry under "stations" that supplies the welcome text, so it
    // has to match the key used in the test's settings.
    EXPECT_TRUE(awaitTask(context->setStation(name)).ok());
    if (!custDisp.is_null()) {
      JsonPath path{"data"};
      EXPECT_TRUE(awaitTask(context->documents().custDisp().set_curr_and_save(std::move(path), std::move(custDisp))).ok());
    }
  }
  // Either pointer is null if open was never called. Both services are disposed while the objects
  // they were built on still exist, since members are destroyed only after this body.
  ~CustDispStation() {
    if (events) events->dispose();
    if (messages) messages->dispose();
  }
  // Waits out the loading view, so a test can check the content at once. A timeout is recorded as
  // a failure, but the screen is still returned. The screen holds plain pointers into this station
  // and must be destroyed before it.
  std::unique_ptr<CustDispScreen> screen() {
    CustDispScreenDeps deps;
    deps.messages = messages.get();
    deps.store = context.get();
    auto s = std::make_unique<CustDispScreen>(QString(), [] {}, std::move(deps));
    s->resize(1280, 800);
    s->show();
    EXPECT_TRUE(waitUntil([&] { return s->view() != CustDispScreen::View::loading; }, 15000));
    return s;
  }
};

// Each change draws a new body and drops the old one later: only what shows counts.
template <typename W>
std::vector<W*> custDispVisible(QWidget* screen, const char* name) {
  std::vector<W*> out;
  // isVisibleTo asks whether the widget would show if the screen did, so this also works for a
  // screen on which show() was never called.
  for (W* w : screen->findChildren<W*>(QString::fromLatin1(name)))
    if (w->isVisibleTo(screen)) out.push_back(w);
  return out;
}

// Without a visible label the result is a null QString, which equals "": a check against "" passes
// for a missing label as well as for an empty one.
QString custDispShown(QWidget* screen, const char* name) {
  const auto shown = custDispVisible<QLabel>(screen, name);
  return shown.empty() ? QString() : shown.front()->text();
}

QStringList custDispLabels(QWidget* screen) {
  QStringList out;
  for (auto* l : custDispVisible<QLabel>(screen, "custDispLabel")) out << l->text();
  return out;
}

// Without an order only the status is sent, and "idle" clears the display instead. The coroutine
// refers to the locals here, so it has to finish inside awaitTask.
void custDispSend(CustDispHelper& sender, const char* status, Json order = nullptr) {
  const QString id = QStringLiteral("o1"), s = QString::fromLatin1(status);
  awaitTask([&]() -> QCoro::Task<int> {
    if (s == QLatin1String("idle"))
      co_await sender.clearDisplay();
    else
      co_await sender.setDisplay(id, s, order);
    co_return 0;
  }());
}

// The figures agree: 2 × 5.00 plus 2.50 gives the subtotal 12.50. The first line is priced by
// count and unit price, the second by a ready subtotal, so both forms are drawn.
const Json kCustDispOrder{
    {"data",
     {{"details", {Json{{"name", "Burger"}, {"count", 2}, {"unit_price", "5.00"}}, Json{{"name", "Tea"}, {"sub_total", "2.50"}}}},
      {"order", {{"item_count", 3}, {"sub_total", "12.50"}, {"grand_total", "13.50"}}}}}};

class CustDispScreenBackend : public events_test::BackendTest {};

// Walks one display through welcome, order, payment states and back to welcome, then opens a
// second screen in the middle of a payment state. The steps build on each other: the later
// statuses carry no order and rely on the one sent first.
TEST_F(CustDispScreenBackend, TheDisplayFollowsThePosStation) {
  CustDispStation display("cds-disp", QStringLiteral("disp")), pos("cds-pos", QStringLiteral("pos"));
  const QString storeId = createStore({&display.member, &pos.member});
  display.open(storeId, Json{{"stations", {{"disp", {{"welcome_msg", "Welcome to Kiko!"}}}}}});
  pos.open(storeId);
  // The display has to be connected before the first message is sent; the checks below wait for
  // live updates.
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(*display.events); }, 15000));

  auto screen = display.screen();
  EXPECT_EQ(screen->view(), CustDispScreen::View::welcome);
  EXPECT_EQ(custDispShown(screen.get(), "custDispWelcomeText"), "Welcome to Kiko!");

  CustDispHelper sender(*pos.messages, QStringLiteral("disp"));
  custDispSend(sender, "order", kCustDispOrder);
  // Delivery is asynchronous, so the test polls for the expected content before comparing it.
  ASSERT_TRUE(waitUntil([&] { return custDispLabels(screen.get()).size() == 2; }, 15000));
  EXPECT_EQ(custDispLabels(screen.get()), (QStringList{"Burger", "Tea"}));
  EXPECT_TRUE(custDispVisible<QWidget>(screen.get(), "custDispOverlay").empty());
  const auto values = custDispVisible<QLabel>(screen.get(), "custDispTotalValue");
  ASSERT_FALSE(values.empty());
  // The grand total is expected as the last visible value of the summary.
  EXPECT_EQ(values.back()->text(), "$13.50");

  custDispSend(sender, "approved");
  ASSERT_TRUE(waitUntil([&] { return custDispShown(screen.get(), "custDispOverlayTitle") == "Payment Approved"; }, 15000));
  custDispSend(sender, "changeDue");
  ASSERT_TRUE(waitUntil([&] { return custDispShown(screen.get(), "custDispOverlayTitle") == "Change Due"; }, 15000));
  EXPECT_EQ(custDispLabels(screen.get()), (QStringList{"Burger", "Tea"})) << "the order stays under the overlay";
  EXPECT_EQ(custDispShown(screen.get(), "custDispOverlayLine"), "") << "the change is not shown";

  custDispSend(sender, "customerPay");
  // The amount comes from the order sent earlier, as this message has none. Waiting for the line
  // also ensures that the new overlay is up before its title is checked.
  ASSERT_TRUE(waitUntil([&] { return custDispShown(screen.get(), "custDispOverlayLine") == "$13.50"; }, 15000));
  EXPECT_EQ(custDispShown(screen.get(), "custDispOverlayTitle"), "Please Complete Payment");

  custDispSend(sender, "idle");
  ASSERT_TRUE(waitUntil([&] { return screen->view() == CustDispScreen::View::welcome; }, 15000));
  EXPECT_EQ(custDispShown(screen.get(), "custDispWelcomeText"), "Welcome to Kiko!");

  // A status read at start without an order copy: the overlay over an empty body.
  custDispSend(sender, "declined");
  // Once the first screen has reacted, the status has arrived, and the second screen can be opened
  // to pick it up at start.
  ASSERT_TRUE(waitUntil([&] { return screen->view() == CustDispScreen::View::order; }, 15000));
  auto reopened = display.screen();
  EXPECT_EQ(reopened->view(), CustDispScreen::View::order);
  EXPECT_EQ(custDispShown(reopened.get(), "custDispOverlayTitle"), "Payment Declined");
  EXPECT_EQ(custDispShown(reopened.get(), "custDispOverlayLine"), "Please try again");
  EXPECT_TRUE(custDispLabels(reopened.get()).isEmpty());
}

TEST_F(CustDispScreenBackend, WelcomeTextFallsBack) {
  CustDispStation display("cds-bare", QStringLiteral("disp2"));
  const QString storeId = createStore({&display.member});
  // Another station's entry only.
  display.open(storeId, Json{{"stations", {{"disp", {{"welcome_msg", "Not mine"}}}}}});
  auto screen = display.screen();
  EXPECT_EQ(custDispShown(screen.get(), "custDispWelcomeText"), "Welcome!");

  // No message channel and no store: the welcome for good.
  CustDispScreen bare(QString(), [] {}, CustDispScreenDeps{});
  // Checked without waiting: with no message session the screen has no loading phase.
  EXPECT_EQ(bare.view(), CustDispScreen::View::welcome);
  EXPECT_EQ(custDispShown(&bare, "custDispWelcomeText"), "Welcome!");
}

}  // namespace
}  // namespace kestrio
