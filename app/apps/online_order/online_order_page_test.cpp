/*
 * Drives a real OnlineOrderPage in a running Qt event loop, with fakes for the store settings, the
 * order backend, the guest procedures and the one-time codes. The fixture builds store context,
 * then session, then page, and hands the page its outside world as callbacks that read or write
 * fixture fields. Tests act through the page's own methods and widgets, turn the event loop, and
 * then compare three places: the page, the session's current order and what the fakes recorded.
 * Settings and the store key must be set before the context is loaded; later changes of settings
 * go through a refresh. Work that waits for the guest is started without blocking, since the test
 * itself has to answer the sheet or dialog.
 */
#include "app/apps/online_order/online_order_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/kestrio_online/widgets/menu_item_tile.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/apps/online_order/widgets/profile_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/otp/one_time_code_client.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/sms_disclosure.h"

namespace kestrio {
namespace {

// The store's side of guest orders: submissions are kept, may be held or refused.
class OnlineOrderPageOrders final : public GuestOrderBackend {
 public:
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  // Waits while held, then answers by the refusal flag. The flag is read after the wait, so a test
  // could still change the answer of a submission in progress.
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) override {
    // Recorded before the wait and the refusal, so a pending or refused submission counts too.
    // Tests use this to see that a placement has reached the backend while it is still running.
    submitted.push_back(params);
    while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (refuse) co_return Result<GuestCallOutcome, Json>::failure(GuestCallOutcome::failed, "refused");
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, {});
  }
  // Succeeds without a status for whatever order is asked about.
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, std::nullopt);
  }
  std::vector<Json> submitted;
  bool hold = false;
  bool refuse = false;
};

// The guest procedures: the profile read answered from a field, every call kept.
class OnlineOrderPageBackend final : public GuestPaymentBackend {
 public:
  // Answers two procedures and throws for the rest. Because the body has co_return, it is a
  // coroutine: the exception is kept in the task and reaches whoever awaits it, not the caller at
  // the call.
  QCoro::Task<Json> rpc(QString function, Json args) override {
    // Kept before the answer is chosen, so count() includes reads that fail.
    calls.emplace_back(function, args);
    if (function == u"customer_profile_read") {
      // A null profile stands for a failing read. That is the starting state, so tests that set no
      // profile also show that the page carries on without one.
      if (profile.is_null()) throw std::runtime_error("no profile");
      co_return profile;
    }
    if (function == u"get_customer_orders") co_return orders;
    throw std::runtime_error("no procedure " + function.toStdString());
  }
  // Has no co_return, so this is a plain function and the exception leaves the call itself.
  // Nothing is added to the kept calls.
  QCoro::Task<Reply> invoke(QString function, Json) override {
    throw std::runtime_error("no function " + function.toStdString());
  }
  int count(const char* function) const {
    int n = 0;
    // The comparison gives 0 or 1, so the sum is the number of kept calls with this name.
    for (const auto& c : calls) n += c.first == QLatin1String(function);
    return n;
  }
  std::vector<std::pair<QString, Json>> calls;
  Json profile;
  Json orders = Json::array();
};

// Sends to anyone and accepts one code.
class OnlineOrderPageCodes final : public OneTimeCodeClient {
 public:
  // Reports nobody as signed in; a restored sign-in reaches the page through the fixture's user
  // instead.
  std::optional<OtpAccount> signedInAccount() const override { return std::nullopt; }
  QCoro::Task<OtpReply> sendEmailCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> sendSmsCode(QString) override { co_return OtpReply{}; }
  // A default reply means accepted. Any code but 123456 gets an auth failure, which is an answer
  // in the reply and not an exception.
  QCoro::Task<OtpReply> verifyEmailCode(QString, QString code) override {
    co_return code == "123456" ? OtpReply{} : OtpReply{OtpReply::Failure::auth, "Invalid OTP"};
  }
  QCoro::Task<OtpReply> verifySmsCode(QString, QString code) override {
    co_return code == "123456" ? OtpReply{} : OtpReply{OtpReply::Failure::auth, "Invalid OTP"};
  }
};

// Counts the call and then fails. The co_return after the throw is never reached, but it makes the
// function a coroutine, so the failure arrives when the task is awaited rather than at the call.
QCoro::Task<> onlineOrderPageTestFailingSignOut(int* calls) {
  ++*calls;
  throw std::runtime_error("client not ready");
  co_return;
}

// Members are destroyed in reverse order of declaration, so the page goes before the session, the
// session before the context, and all three before the fakes they were given. Keep that order when
// adding members.
struct OnlineOrderPageTest : ::testing::Test {
  // Must stay above the box, whose initializer already opens a file in this directory.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  OnlineOrderPageOrders orders;
  OnlineOrderPageBackend backend;
  OnlineOrderPageCodes codes;
  NetworkImageLoader images;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  // Null means nobody is signed in. The page gets it through a callback, so a change after the
  // page has opened is seen at the next question.
  Json user;  // the guest client's signed-in user
  int signOuts = 0;
  // Places the page asked to go to, in order; no navigation takes place.
  QStringList went;
  std::unique_ptr<OnlineOrderPage> page;
  // Change it before load(), because context, session and page are all built from it.
  QString storeKey = QStringLiteral("s1");  // the route's store id

  static Json baseSettings() { return Json{{"store_name", "Noodle Bar"}}; }
  // Builds the context and waits for its load before the session is made, since the session works
  // on the loaded context. Tests with their own settings call this before open(), which loads the
  // defaults only when there is no context yet.
  void load(Json settings = baseSettings(), Json menu = testing::guestMenuFixtureMenu()) {
    // The shape of the store backend's answer: settings, menu and a template from which orders
    // begin. The template holds just an empty order here.
    storeBackend.onlineSettings = Json{{"settings", std::move(settings)},
                                       {"menu", std::move(menu)},
                                       {"order_template", {{"data", {{"order", Json::object()}}}}}};
    context = std::make_unique<PublicStoreContext>(box, storeKey, storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, orders, storeKey.toStdString());
    (void)awaitTask(session->load());
  }
  // Changes the settings of a store that is already loaded, as an owner would while a guest has
  // the page open. Menu and template stay; load() must have run, or there is no context to
  // refresh.
  void publish(Json settings) {
    storeBackend.onlineSettings["settings"] = std::move(settings);
    QCoro::waitFor(context->refreshSettings());
  }
  // Builds the page, shows it and returns once its start-up is done. The default width gives the
  // desktop layout; tests for the narrow one pass 700.
  OnlineOrderPage& open(int width = 1200, int height = 800) {
    if (!context) load();
    OnlineOrderPage::Deps d;
    // Captures the fixture and not the value, so the page gets the user as it is at the time of
    // the call.
    d.currentUser = [this] { return user; };
    // Sign-out fails in every test here; the one that logs out relies on it.
    d.signOut = [this] { return onlineOrderPageTestFailingSignOut(&signOuts); };
    d.codes = &codes;
    d.backend = &backend;
    d.publicWebBase = "https://guests.example";
    d.go = [this](QString location) { went << location; };
    d.haptic = [] {};
    d.images = &images;
    page = std::make_unique<OnlineOrderPage>(storeKey, *session, *context, nullptr, std::move(d));
    page->resize(width, height);
    page->show();
    // Start-up runs asynchronously, so the page is not ready when show() returns. Checks made
    // before this point would see a page without its sign-in and menu state.
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return page->started(); }));
    settle();
    return *page;
  }
  // Lets queued work run, forces the redraw and runs the loop once more. The number of turns is
  // fixed, so it suits work that is already queued; for anything that takes longer the tests use
  // waitUntil.
  void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    // There may be no page yet, as when a line is added before open().
    if (page) page->redrawNow();
    QCoreApplication::processEvents();  // widgets new in a shown layout show at the next turn
  }
  // Empty when the page has no draft, so a test can check it without touching the optional.
  std::string draftId() const { return page->mechanics().draftOrderId.value_or(""); }
  // Needs a draft, since the looked-up order is dereferenced unchecked. Tests whose draft is in
  // doubt check draftId() first.
  const Json& order() const { return *session->getById(draftId()); }
  const Json& details() const { return order().at("data").at("details"); }
  // Adds through the page's own add, as a tap does.
  void add(const char* item, const char* name, const char* cat) {
    // Blocks until the add has finished. With an unverified guest it would wait on a sheet that
    // nobody answers, so those tests start the add with QCoro::connect instead.
    QCoro::waitFor(page->mechanics().addItemToCart(item, name, cat));
    settle();
  }
  // A line straight into the session's order (the page's draft once drawn).
  void addDirect(const char* cat, const char* item, std::int64_t qty = 1) {
    // Allows a call before open(), which lets a test have an order waiting when the page starts.
    if (!context) load();
    (void)session->getCurrentOnlineOrder();
    (void)awaitTask(session->insertDetailIntoCurrentOrderFromMenu(cat, item, qty, "pickup"));
    settle();
  }
  BottomSheet* sheet() const { return page->openSheet(); }
  // Looked up anew at each call, and null while no sheet is open or the open one has no code step.
  // That makes it fit for polling.
  OnlineOrderOtpGate* gate() const { return sheet() ? sheet()->findChild<OnlineOrderOtpGate*>() : nullptr; }
  // Walks the code step from choosing a way to entering the code. It returns after the last click,
  // not after the check, so callers wait for the result. A failed ASSERT leaves just this helper
  // and the calling test goes on.
  void verifyInSheet(bool byEmail, const QString& contact) {
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return gate() != nullptr; }));
    OnlineOrderOtpGate* g = gate();
    (byEmail ? g->emailButton() : g->phoneButton())->click();
    // The text message way has a consent box, which is ticked before sending; the e-mail way has
    // none to tick here.
    if (!byEmail) g->consent()->findChild<QCheckBox*>()->click();
    g->contactField()->setText(contact);
    g->sendButton()->click();
    // Sending is asynchronous, and the code can be entered once the step knows it was sent.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return g->codeSent(); }));
    g->codeField()->setText("123456");
    g->verifyButton()->click();
  }
};

// ---- page state ----

TEST_F(OnlineOrderPageTest, TheCodeSettingDecidesWhetherTheGuestIsAskedAtAll) {
  // A missing setting asks for the code just as true does; false alone lets the guest in at once.
  // When no code is asked for, the order still has to get its fees and an empty contact.
  struct Case {
    const char* name;
    Json setting;  // null: missing
    bool required;
  } cases[] = {
      {"missing", nullptr, true},
      {"true", true, true},
      {"false", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = baseSettings();
    settings["online_fees"] = Json::array({Json{{"id", "svc"}, {"name", "Service"}, {"value", "1.00"}, {"kind", "$"},
                                                {"active", true}}});
    // Null leaves the key out altogether, so the first case tests a missing setting and not a null
    // one.
    if (!c.setting.is_null()) settings["online_require_otp"] = c.setting;
    // Each case has its own file, such as pub_missing.db, so an order stored by one case cannot
    // turn up in the next.
    box = LocalBox::openFile(dir.filePath(QStringLiteral("pub_%1.db").arg(c.name)), "store_s1_public");
    load(settings);
    backend.calls.clear();
    OnlineOrderPage& p = open();
    EXPECT_EQ(p.isOtpRequired(), c.required);
    EXPECT_EQ(p.mechanics().verified, !c.required) << "verified at start-up without a code";
    if (c.required) {
      // Started without waiting, because the add stays suspended until the sheet is answered, and
      // the next lines do that.
      QCoro::connect(p.mechanics().addItemToCart("udon", "Udon", "c-noodle"), &p, [] {});
      ASSERT_TRUE(supabase::testing::waitUntil([&] { return gate() != nullptr; }));
      // Closes the sheet without a code. The add must then end without a draft and without a
      // message.
      sheet()->finish();
      settle();
      EXPECT_TRUE(draftId().empty()) << "a dismissed sheet stops the add";
      EXPECT_TRUE(p.shownSnacks().isEmpty());
    } else {
      add("udon", "Udon", "c-noodle");
      EXPECT_EQ(p.sheetsOpened(), 0) << "no sheet";
      EXPECT_EQ(backend.count("customer_profile_read"), 0) << "no phone, no profile";
      ASSERT_FALSE(draftId().empty());
      const Json& customer = order()["data"]["customer"];
      // The fallback "-" tells a missing key from an empty one: both keys must be there and hold
      // empty text.
      for (const char* key : {"phone", "normed_phone"}) EXPECT_EQ(customer.value(key, "-"), "") << key;
      EXPECT_EQ(order()["data"]["order"].value("cust_phone", "-"), "");
      EXPECT_EQ(details().size(), 1u);
      EXPECT_TRUE(order()["data"]["order"]["fee"]["data"].contains("online_fee_0")) << "the online fees are applied";
    }
    // Taken down from the user to the used: the page refers to the session and the session to the
    // context. The next case loads new ones.
    page.reset();
    session.reset();
    context.reset();
  }
}

// The demo copy: a cart without a sign-in, no order at checkout, and nothing asked of the
// backend with "demo" as a store id.
TEST_F(OnlineOrderPageTest, TheDemoCopyAddsWithoutASignInAndTakesNoOrder) {
  // Set before load(), so that context, session and page all see the demo key.
  storeKey = QStringLiteral("demo");
  Json settings = baseSettings();
  // Turned on to show that the demo key outweighs the setting.
  settings["online_require_otp"] = true;
  load(settings);
  OnlineOrderPage& p = open();
  EXPECT_FALSE(p.isOtpRequired());
  add("udon", "Udon", "c-noodle");
  EXPECT_EQ(p.sheetsOpened(), 0) << "no sign-in";
  ASSERT_FALSE(draftId().empty());
  EXPECT_EQ(details().size(), 1u);
  // Makes sure the cart is on screen, because building its summary is what could cause a call with
  // the demo id. Without it the search through the calls below would prove little.
  if (!p.cartPane()) p.toggleCart();
  settle();
  ASSERT_TRUE(p.cartPane()) << "the cart's summary is what would ask for the store's gateway";
  p.openCheckout(false);
  settle();
  ASSERT_FALSE(p.shownSnacks().isEmpty());
  EXPECT_EQ(p.shownSnacks().last(), "This is a demo: it takes no orders.");
  EXPECT_FALSE(p.showCheckout());
  EXPECT_TRUE(orders.submitted.empty());
  for (const auto& [function, args] : backend.calls) {
    const std::string dump = args.dump();
    // The quotes are part of the search, so it finds a key or value that is exactly demo, at any
    // depth, and not longer words containing it.
    EXPECT_EQ(dump.find("\"demo\""), std::string::npos) << function.toStdString() << " " << dump;
  }
}

// Any signed-in user counts as verified, even with just an e-mail. The account's own phone wins
// over the one in the metadata: with 5550199 and 111 the page takes 5550199. An empty phone counts
// as none, so no profile is read.
TEST_F(OnlineOrderPageTest, ARestoredSignInGivesThePhoneOrTheEmailAndLoadsTheProfileOnlyWithAPhone) {
  struct Case {
    const char* name;
    Json user;
    bool verified;
    const char* phone;
    std::optional<QString> email;
    int profileReads;
  } cases[] = {
      {"nobody", Json(), false, "", std::nullopt, 0},
      {"empty phone, an e-mail", Json{{"phone", ""}, {"email", "ada@example.com"}}, true, "", "ada@example.com", 0},
      {"phone only in the metadata", Json{{"user_metadata", {{"phone", "5550100"}}}}, true, "5550100", std::nullopt,
       1},
      {"own phone", Json{{"phone", "5550199"}, {"user_metadata", {{"phone", "111"}}}}, true, "5550199", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user = c.user;
    backend.calls.clear();
    backend.profile = Json{{"name", "Ada"}, {"street", "1 Elm St"}};
    OnlineOrderPage& p = open();
    EXPECT_EQ(p.mechanics().verified, c.verified);
    EXPECT_EQ(p.mechanics().customerPhone, QString(c.phone));
    EXPECT_EQ(p.mechanics().customerEmail, c.email);
    // With no read expected this is true at once. The second count after settle() is what catches
    // a read that comes late or twice.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return backend.count("customer_profile_read") == c.profileReads; }));
    settle();
    EXPECT_EQ(backend.count("customer_profile_read"), c.profileReads);
    if (c.profileReads) {
      // Compared as a whole, so an extra or missing argument fails as well.
      EXPECT_EQ(backend.calls[0].second, (Json{{"p_store_id", "s1"}, {"p_phone", c.phone}}));
      ASSERT_TRUE(p.customerProfile());
    }
    page.reset();
  }
}

TEST_F(OnlineOrderPageTest, ASignInFoundOnlyAtTheFirstAddStillBringsTheProfile) {
  backend.profile = Json{{"name", "Ada"}, {"street", "1 Elm St"}};
  OnlineOrderPage& p = open();
  EXPECT_FALSE(p.mechanics().verified);
  // Set after start-up, when the page has already found nobody. The add must ask for the user
  // again before it thinks of opening a sheet.
  user = Json{{"phone", "5550100"}};  // signed in meanwhile, on the landing page
  add("udon", "Udon", "c-noodle");
  EXPECT_EQ(p.sheetsOpened(), 0) << "no code asked again";
  ASSERT_EQ(details().size(), 1u);
  // The add does not promise that the profile has arrived when it finishes, so the test waits for
  // it.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return p.customerProfile().has_value(); }));
  EXPECT_EQ(p.address().value(0), "1 Elm St");
  settle();
  // Counted after another settle, to show that late discovery reads the profile once and not a
  // second time.
  EXPECT_EQ(backend.count("customer_profile_read"), 1);
}

// The proven contact replaces both old ones instead of joining them. After an e-mail code the
// phone is empty, and after a text message the e-mail is gone.
TEST_F(OnlineOrderPageTest, VerifyingByEmailEmptiesThePhoneAndBySmsSetsIt) {
  struct Case {
    bool byEmail;
    const char* contact;
    const char* phone;
    std::optional<QString> email;
  } cases[] = {{true, "ada@example.com", "", "ada@example.com"}, {false, "5550123", "5550123", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contact);
    backend.calls.clear();
    OnlineOrderPage& p = open();
    // Stale values are planted for both contacts, so a path that sets one and forgets to clear the
    // other fails.
    p.mechanics().customerPhone = "5559999";          // left from before
    p.mechanics().customerEmail = "old@example.com";  // likewise
    QCoro::connect(p.mechanics().addItemToCart("udon", "Udon", "c-noodle"), &p, [] {});
    verifyInSheet(c.byEmail, c.contact);
    // Verifying lets the suspended add continue by itself; the test does not add again.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return !draftId().empty() && details().size() == 1; }));
    EXPECT_TRUE(p.mechanics().verified);
    EXPECT_EQ(p.mechanics().customerPhone, QString(c.phone));
    EXPECT_EQ(p.mechanics().customerEmail, c.email);
    const Json& customer = order()["data"]["customer"];
    EXPECT_EQ(customer.value("phone", "-"), c.phone) << "the draft carries the proven contact";
    // The profile belongs to a phone, so an e-mail code causes no read. For the phone the read is
    // counted though it fails here, and the add goes through all the same.
    EXPECT_EQ(backend.count("customer_profile_read"), c.byEmail ? 0 : 1);
    // The page takes over the session's current order at start-up, so without this the second case
    // would begin with a line already in its draft.
    session->clearCurrentOrder();
    page.reset();
  }
}

// Address fields run street, second line, city, state, zip. With an empty street the profile fills
// the other four and leaves "Apt 2" alone; with "9 Oak Ave" typed nothing changes, not even the
// empty city. The numeric zip 62704 arrives as text.
TEST_F(OnlineOrderPageTest, TheProfileFillsTheAddressOnlyWhileTheStreetIsEmptyAndNeverTheSecondLine) {
  struct Case {
    const char* name;
    QStringList before;
    QStringList after;
  } cases[] = {
      {"empty street", {"", "Apt 2", "", "", ""}, {"1 Elm St", "Apt 2", "Springfield", "IL", "62704"}},
      {"street typed", {"9 Oak Ave", "", "", "", ""}, {"9 Oak Ave", "", "", "", ""}},
  };
  backend.profile = Json{{"street", "1 Elm St"}, {"city", "Springfield"}, {"state", "IL"}, {"zip", 62704},
                         {"addr2", "ignored"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineOrderPage& p = open();
    p.setAddress(c.before);
    // Set by hand because nobody is signed in, and the profile is looked up by phone.
    p.mechanics().customerPhone = "5550100";
    QCoro::waitFor(p.loadCustomerProfile());
    EXPECT_EQ(p.address(), c.after);
    page.reset();
  }
  // An answer of another shape, here a list around an otherwise usable record, must count as no
  // profile and leave the address empty.
  backend.profile = Json::array({Json{{"street", "x"}}});
  OnlineOrderPage& p = open();
  p.mechanics().customerPhone = "5550100";
  QCoro::waitFor(p.loadCustomerProfile());
  EXPECT_FALSE(p.customerProfile()) << "only a map counts";
  EXPECT_EQ(p.address().value(0), "");
}

TEST_F(OnlineOrderPageTest, StoreNameFallsBackToTheStoreIdAndOnlyTheBooleanFalseCloses) {
  // A name of blanks counts as no name, so the title becomes the store id s1.
  load(Json{{"store_name", "  "}});
  OnlineOrderPage& p = open();
  EXPECT_EQ(p.title(), "s1");

  // Ordering is open unless the setting is the boolean false; the text "false" and a missing key
  // both leave it open.
  struct Case {
    const char* name;
    Json open;
    bool banner;
  } cases[] = {{"text false", "false", false}, {"boolean false", false, true}, {"missing", nullptr, false}};
  user = Json{{"phone", "5550100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = baseSettings();
    if (!c.open.is_null()) settings["online_open"] = c.open;
    publish(settings);
    // Starts each case without an order, so the empty draft in the closed case can come only from
    // the refused add.
    session->clearCurrentOrder();
    OnlineOrderPage& q = open();
    EXPECT_EQ(q.isOnlineOpen(), !c.banner);
    EXPECT_EQ(q.banner()->isVisible(), c.banner);
    EXPECT_NE(q.desktopMenu(), nullptr) << "the menu stays for browsing";
    add("udon", "Udon", "c-noodle");
    if (c.banner) {
      EXPECT_TRUE(draftId().empty());
      // The whole list is compared: one message, and no confirmation beside it.
      EXPECT_EQ(q.shownSnacks(), QStringList{"Online ordering is currently not available"});
    } else {
      EXPECT_EQ(details().size(), 1u);
      EXPECT_EQ(q.shownSnacks(), QStringList{"Added Udon"});
    }
    page.reset();
  }
}

// The failure of the sign-out must not stop the rest: order, contact, draft and profile view are
// all cleared and the guest is sent to the store's landing page. The typed address is kept on
// purpose.
TEST_F(OnlineOrderPageTest, LogoutWithAFailingSignOutStillClearsAndReturnsToTheLanding) {
  user = Json{{"phone", "5550100"}, {"email", "ada@example.com"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  ASSERT_FALSE(draftId().empty());
  p.setShowProfile(true);
  p.setAddress({"1 Elm St", "", "Springfield", "IL", "62704"});
  QCoro::waitFor(p.logout());
  EXPECT_EQ(signOuts, 1);
  // Passes both when there is no current order id and when it is empty.
  EXPECT_FALSE(session->currentOrderId().has_value() && !session->currentOrderId()->empty());
  EXPECT_FALSE(p.mechanics().verified);
  EXPECT_TRUE(p.mechanics().customerPhone.isEmpty());
  EXPECT_FALSE(p.mechanics().customerEmail);
  EXPECT_FALSE(p.mechanics().draftOrderId);
  EXPECT_FALSE(p.showProfile());
  EXPECT_EQ(p.address().value(0), "1 Elm St") << "the address stays";
  EXPECT_EQ(went, QStringList{"/online/s1"});
}

// ---- frame and menu ----

TEST_F(OnlineOrderPageTest, WidthsSwitchLooksAndLayouts) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  struct Case {
    int width;
    bool desktop, compact, pane, bar;
  } cases[] = {
      {599, false, true, false, true},
      {600, false, false, false, true},
      {899, false, false, false, true},
      {900, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    p.resize(c.width, 800);
    settle();
    // A minimum size in the layout could keep the window wider than asked, and the case would then
    // test the wrong width.
    ASSERT_EQ(p.width(), c.width);
    EXPECT_EQ(p.desktopMenu() != nullptr, c.desktop);
    EXPECT_EQ(p.menuView() != nullptr, !c.desktop);
    if (p.menuView()) {
      // Opens a category only if none is open, so one that stayed open over a resize is not tapped
      // again.
      if (!p.menuView()->expandedCategoryId()) p.menuView()->tapCategory("c-noodle");
      settle();
      ASSERT_FALSE(p.menuView()->tiles().empty());
      EXPECT_EQ(p.menuView()->tiles().front()->data().compact, c.compact);
    }
    EXPECT_EQ(p.cartColumn()->isVisible(), c.pane);
    EXPECT_EQ(p.cartBar()->isVisible(), c.bar);
    EXPECT_TRUE(p.cartButton()->isVisible());
    EXPECT_EQ(p.cartBadge()->text(), "1");
  }
}

TEST_F(OnlineOrderPageTest, NoLinesNoCartButtonNorBar) {
  // Narrow, where a cart with a line would show both the button and the bar.
  OnlineOrderPage& p = open(700);
  EXPECT_FALSE(p.cartButton()->isVisible());
  EXPECT_FALSE(p.cartBar()->isVisible());
}

TEST_F(OnlineOrderPageTest, TheAccountMenuFollowsTheGuestsState) {
  OnlineOrderPage& p = open();
  EXPECT_EQ(p.accountEntries(), QStringList{"language"});
  // The entry is not offered at this point, and choosing it anyway must do nothing.
  p.chooseAccountEntry("profile");
  EXPECT_FALSE(p.showProfile()) << "no profile for a guest nobody verified";
  p.chooseAccountEntry("language");
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return context->isLan2(); }));

  // Reports a proven phone directly, which spares this test the sheet and the code.
  p.onVerified("5550100", std::nullopt);
  settle();
  EXPECT_EQ(p.accountEntries(), (QStringList{"profile", "language", "logout"}));
  p.chooseAccountEntry("profile");
  settle();
  ASSERT_NE(p.profilePage(), nullptr);
  EXPECT_TRUE(p.profilePage()->isVisible());
  // A hidden desktop menu and none at all both pass; what matters is that the profile takes its
  // place.
  EXPECT_FALSE(p.desktopMenu() && p.desktopMenu()->isVisible());
}

// No icon, text that is no picture and blanks all end in the failed state, which is where the
// storefront glyph is shown. The page needs no branch of its own for a missing icon to pass.
TEST_F(OnlineOrderPageTest, StoreIconFallsBackToTheStorefront) {
  struct Case {
    const char* name;
    Json icon;
    NetworkImage::State state;
  } cases[] = {{"none", nullptr, NetworkImage::State::failed},
               {"not loadable", "not-a-picture", NetworkImage::State::failed},
               {"blank", "  ", NetworkImage::State::failed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = baseSettings();
    if (!c.icon.is_null()) settings["store_icon"] = c.icon;
    load(settings);
    OnlineOrderPage& p = open();
    ASSERT_NE(p.storeIcon(), nullptr);
    EXPECT_EQ(p.storeIcon()->state(), c.state);
    EXPECT_EQ(p.storeIcon()->fallback().glyph, "🏪");
    page.reset();
  }
}

TEST_F(OnlineOrderPageTest, TheSessionsCurrentOrderBecomesThePagesDraft) {
  // Added before the page exists, so the page has to find the order at start-up rather than create
  // one.
  addDirect("c-noodle", "udon", 2);
  const std::string id = session->currentOrderId().value_or("");
  ASSERT_FALSE(id.empty());
  OnlineOrderPage& p = open(700);
  EXPECT_EQ(p.mechanics().draftOrderId.value_or(""), id);
  // One line of two udon at 9.00 each: the bar counts lines, hence "1 Item", while the price
  // covers the quantity, 18.00.
  EXPECT_EQ(p.cartBarLabel()->text(), "1 Item | $18.00");
}

TEST_F(OnlineOrderPageTest, WideMenuSelectsTheFirstCategoryAndCountsItsLines) {
  OnlineOrderPage& p = open(1200);
  ASSERT_EQ(p.categories().size(), 3u);
  ASSERT_TRUE(p.selectedCategoryId());
  EXPECT_EQ(*p.selectedCategoryId(), "c-noodle");
  ASSERT_NE(p.categoryTitle(), nullptr);
  EXPECT_EQ(p.categoryTitle()->text(), "Noodles");
  EXPECT_EQ(p.categoryCount()->text(), "3 Items");
  EXPECT_EQ(p.itemTiles().size(), 3u);

  // Quantities add up over the cases: 1, then 1 + 98 = 99, then 100. The badge shows 99 in full
  // and turns to "99+" above it.
  struct Case {
    std::int64_t qty;
    const char* badge;
  } cases[] = {{1, "1"}, {98, "99"}, {1, "99+"}};
  for (const Case& c : cases) {
    addDirect("c-noodle", "udon", c.qty);
    ASSERT_EQ(p.categoryRows().size(), 3u);
    EXPECT_TRUE(p.categoryRows()[0].badge->isVisibleTo(&p)) << c.badge;
    EXPECT_EQ(p.categoryRows()[0].badge->text(), c.badge);
    // The neighbouring category has nothing in the cart and must not show a badge.
    EXPECT_FALSE(p.categoryRows()[1].badge->isVisibleTo(&p));
  }

  // The third category is the fixture's empty one, which has to show a text instead of tiles.
  p.categoryRows()[2].button->click();
  settle();
  EXPECT_EQ(*p.selectedCategoryId(), "c-empty");
  ASSERT_NE(p.itemsText(), nullptr);
  EXPECT_EQ(p.itemsText()->text(), "No items in this category");
}

TEST_F(OnlineOrderPageTest, AQuickItemWhoseLinesCarryModifiersHasNoMinus) {
  OnlineOrderPage& p = open(1200);
  addDirect("c-noodle", "udon");
  // Searches the tiles anew at each use, because a redraw may replace them and a kept pointer
  // could then be stale. Tiles of another type are passed over by the cast.
  const auto udonTile = [&]() -> ScanAndOrderMenuItemTile* {
    for (const auto& t : p.itemTiles()) {
      auto* tile = dynamic_cast<ScanAndOrderMenuItemTile*>(t.data());
      if (tile && tile->data().name == "Udon") return tile;
    }
    return nullptr;
  };
  ASSERT_NE(udonTile(), nullptr);
  EXPECT_EQ(udonTile()->data().quantity, 1);
  EXPECT_TRUE(udonTile()->data().onDecrement) << "a plain line: the minus acts";
  const std::string id = session->currentOrderId().value_or("");
  // Marks the one line as modified behind the page's back. The tile must still count it as 1 but
  // offer no minus, since the minus acts on plain lines.
  QCoro::waitFor(session->editOrder(
      id, [](Json& o) { o["data"]["details"][0]["has_mods"] = true; }, -1));
  settle();
  ASSERT_NE(udonTile(), nullptr);
  EXPECT_EQ(udonTile()->data().quantity, 1);
  EXPECT_FALSE(udonTile()->data().onDecrement) << "no plain line to take one from";
}

TEST_F(OnlineOrderPageTest, AnItemWithModifierGroupsOpensTheEditorInsteadOfTheConfirmation) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open(1200);
  add("udon", "Udon", "c-noodle");
  EXPECT_EQ(p.shownSnacks(), QStringList{"Added Udon"});
  // Not awaited: the add opens an editor that has to be closed by the test first.
  QCoro::connect(p.mechanics().addItemToCart("ramen", "Ramen", "c-noodle"), &p, [] {});
  QDialog* editor = nullptr;
  // The editor is a window of its own and the page gives no access to it, so the visible dialogs
  // of the application are searched.
  ASSERT_TRUE(supabase::testing::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) editor = d;
    return editor != nullptr;
  }));
  editor->reject();
  settle();
  EXPECT_EQ(p.shownSnacks(), QStringList{"Added Udon"}) << "the editor, no confirmation";
  // The line is in the order before the editor opens, and rejecting the editor leaves it there:
  // udon and ramen make two.
  EXPECT_EQ(details().size(), 2u);
}

// The final order would look right even if fees and contact came after the line. Therefore each
// state of the order is kept, and the first one with a line is examined.
TEST_F(OnlineOrderPageTest, TheFirstAddCreatesTheDraftWithFeesAndContactBeforeTheLine) {
  Json settings = baseSettings();
  settings["online_fees"] =
      Json::array({Json{{"id", "svc"}, {"name", "Service"}, {"value", "1.00"}, {"kind", "$"}, {"active", true}}});
  load(settings);
  user = Json{{"phone", "5550100"}, {"email", "ada@example.com"}};
  // Copies and not pointers, because the session goes on changing the order after the signal.
  std::vector<Json> seen;
  // Connected after load() and before the first add, so the draft's creation is among the states.
  QObject::connect(session.get(), &BaseOrderSession::ordersChanged, [&] {
    if (const Json* o = session->currentOrder()) seen.push_back(*o);
  });
  open();
  add("udon", "Udon", "c-noodle");
  ASSERT_FALSE(draftId().empty());
  // Points into the kept states, which no longer change once the add is done.
  const Json* firstWithLine = nullptr;
  for (const Json& o : seen) {
    if (!o["data"]["details"].empty()) {
      firstWithLine = &o;
      break;
    }
  }
  ASSERT_NE(firstWithLine, nullptr);
  EXPECT_EQ((*firstWithLine)["data"]["customer"].value("phone", ""), "5550100");
  EXPECT_EQ((*firstWithLine)["data"]["customer"].value("email", ""), "ada@example.com");
  EXPECT_EQ((*firstWithLine)["data"]["order"].value("cust_email", ""), "ada@example.com");
  EXPECT_TRUE((*firstWithLine)["data"]["order"]["fee"]["data"].contains("online_fee_0"));
}

// ---- cart side ----

TEST_F(OnlineOrderPageTest, CheckoutValuesComeFromTheSettings) {
  struct Case {
    const char* name;
    Json settings;
    int interval, lead;
    bool pickup, delivery;
  } cases[] = {
      {"defaults", Json::object(), 15, 30, true, true},
      {"texts that are numbers", Json{{"online_time_slot_interval", "20"}, {"online_lead_time_minutes", " 45 "}}, 20,
       45, true, true},
      {"a word and a number", Json{{"online_time_slot_interval", "twenty"}, {"online_lead_time_minutes", 10}}, 15, 10,
       true, true},
      {"flags as text are off", Json{{"online_pickup_enabled", "true"}, {"online_delivery_enabled", false}}, 15, 30,
       false, false},
      {"booleans", Json{{"online_pickup_enabled", true}, {"online_delivery_enabled", true}}, 15, 30, true, true},
  };
  OnlineOrderPage& p = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = baseSettings();
    // Laid over fresh base settings, so nothing from an earlier case remains and the defaults are
    // tested again where a key is missing.
    settings.update(c.settings);
    publish(settings);
    EXPECT_EQ(p.slotIntervalMinutes(), c.interval);
    EXPECT_EQ(p.leadTimeMinutes(), c.lead);
    EXPECT_EQ(p.pickupEnabled(), c.pickup);
    EXPECT_EQ(p.deliveryEnabled(), c.delivery);
  }
}

// Hours are given out when the store has a name and the hours are a map. The second case has sound
// hours and still yields none.
TEST_F(OnlineOrderPageTest, StoreHoursOnlyWithStoreInformation) {
  const Json hours{{"monday", {{"enabled", true}, {"slots", Json::array({Json{{"open", "09:00"}, {"close", "17:00"}}})}}}};
  struct Case {
    const char* name;
    Json settings;
    bool hasHours;
  } cases[] = {
      {"named store", Json{{"store_name", "Noodle Bar"}, {"store_hours", hours}}, true},
      {"no store name", Json{{"store_hours", hours}}, false},
      {"hours not a map", Json{{"store_name", "Noodle Bar"}, {"store_hours", "9-5"}}, false},
  };
  OnlineOrderPage& p = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.settings);
    EXPECT_EQ(p.storeHours().has_value(), c.hasHours);
    if (c.hasHours) EXPECT_EQ(*p.storeHours(), hours);
  }
}

// The bar counts lines and sums prices: udon 9.00 and tea 3.00 make "2 Items | $12.00". The text
// shows the full count, and just the round badges stop at 99.
TEST_F(OnlineOrderPageTest, TheCartBarCountsLinesAndItsBubbleStopsAt99) {
  OnlineOrderPage& p = open(700);
  addDirect("c-noodle", "udon");
  EXPECT_EQ(p.cartBarLabel()->text(), "1 Item | $9.00");
  EXPECT_EQ(p.cartBarBadge()->text(), "1");
  addDirect("c-drink", "tea");
  EXPECT_EQ(p.cartBarLabel()->text(), "2 Items | $12.00");
  const std::string id = session->currentOrderId().value_or("");
  QCoro::waitFor(session->editOrder(
      id,
      [](Json& o) {
        Json& lines = o["data"]["details"];
        // A copy and not a reference: push_back below may move the array's elements, and a
        // reference to the first would then dangle.
        const Json first = lines[0];
        // 2 lines and 98 copies make 100, the first round number past the badge's limit. The
        // copies get their own ids so that they stay separate lines.
        for (int i = 0; i < 98; ++i) {
          Json copy = first;
          copy["id"] = "copy-" + std::to_string(i);
          lines.push_back(copy);
        }
      },
      -1));
  settle();
  // The price is left out of the check; the count is the point.
  EXPECT_TRUE(p.cartBarLabel()->text().startsWith("100 Items | "));
  EXPECT_EQ(p.cartBarBadge()->text(), "99+");
  EXPECT_EQ(p.cartBadge()->text(), "99+");
  p.toggleCart();
  settle();
  EXPECT_NE(p.sheetCartPane(), nullptr) << "narrow: the cart opens in its sheet";
}

// On a narrow page, cart and checkout do not share a sheet: one closes and another opens. The
// count of opened sheets goes 1, 2, 3 on the way from cart to checkout and back.
TEST_F(OnlineOrderPageTest, NarrowCheckoutReopensTheSheetWithThePanelAndBackWithTheCart) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open(700);
  add("udon", "Udon", "c-noodle");
  p.toggleCart();
  settle();
  ASSERT_NE(p.sheetCartPane(), nullptr);
  // A closed sheet may be deleted, which sets this pointer to null. The checks therefore accept
  // either null or a hidden sheet.
  QPointer<BottomSheet> first = p.openSheet();
  EXPECT_EQ(p.sheetsOpened(), 1);

  p.openCheckout(true);
  settle();
  EXPECT_TRUE(p.showCheckout());
  EXPECT_TRUE(!first || !first->isVisible()) << "the cart's sheet closed";
  EXPECT_EQ(p.sheetsOpened(), 2);
  ASSERT_NE(p.sheetCheckoutPanel(), nullptr);
  EXPECT_TRUE(p.sheetCheckoutPanel()->isVisible());
  EXPECT_EQ(p.sheetCheckoutPanel()->values().serviceKind, "pickup");
  QPointer<BottomSheet> second = p.openSheet();

  p.sheetCheckoutPanel()->backButton()->click();
  settle();
  EXPECT_FALSE(p.showCheckout());
  EXPECT_TRUE(!second || !second->isVisible());
  // The cart comes back in a sheet of its own after the checkout's has closed, which may take more
  // turns than settle() gives.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return p.sheetsOpened() == 3; }));
  settle();
  ASSERT_NE(p.sheetCartPane(), nullptr) << "back in the cart";
  EXPECT_TRUE(p.sheetCartPane()->isVisible());
}

// On a wide page the checkout stands in place of the menu, the closed banner and the cart column.
// Closing the store meanwhile does not throw the guest out of an open checkout, but a new one
// cannot be started.
TEST_F(OnlineOrderPageTest, WideCheckoutReplacesMenuBannerAndCartEvenWhenClosed) {
  user = Json{{"phone", "5550100"}};
  backend.profile = Json{{"name", "Ada"}, {"street", "1 Elm St"}, {"city", "Springfield"}};
  OnlineOrderPage& p = open(1200);
  add("udon", "Udon", "c-noodle");
  ASSERT_TRUE(p.customerProfile());
  // Set after the profile has loaded, so the street is empty again. The panel must be given a mix:
  // street and city from the profile, "Apt 2" from the page.
  p.setAddress({"", "Apt 2", "", "", ""});
  p.openCheckout(false);
  settle();
  ASSERT_NE(p.checkoutPanel(), nullptr);
  EXPECT_TRUE(p.checkoutPanel()->isVisible());
  EXPECT_LE(p.checkoutPanel()->width(), 600);
  EXPECT_FALSE(p.cartColumn()->isVisible());
  EXPECT_EQ(p.checkoutPanel()->values().customerName, "Ada");
  EXPECT_EQ(p.checkoutPanel()->values().addr1, "1 Elm St") << "the profile's street for the panel";
  EXPECT_EQ(p.checkoutPanel()->values().addr2, "Apt 2");
  EXPECT_EQ(p.checkoutPanel()->values().city, "Springfield");
  EXPECT_EQ(p.address().value(0), "") << "the page's own field stays";

  Json closed = baseSettings();
  closed["online_open"] = false;
  // Published while the checkout is open. The banner must wait until the guest goes back.
  publish(closed);
  settle();
  EXPECT_FALSE(p.banner()->isVisible());
  EXPECT_TRUE(p.checkoutPanel()->isVisible());
  p.checkoutBack();
  settle();
  EXPECT_EQ(p.checkoutPanel(), nullptr);
  EXPECT_TRUE(p.banner()->isVisible());
  p.openCheckout(false);
  settle();
  EXPECT_FALSE(p.showCheckout()) << "no checkout while ordering is closed";
  EXPECT_EQ(p.shownSnacks().back(), "Online ordering is currently not available");
}

// A report updates the page and the session's order alike. The second report shows what is held
// back: a pickup leaves the stored address as it was, and an empty name does not erase "Ada".
TEST_F(OnlineOrderPageTest, ThePanelsReportsReachTheSession) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  OnlineOrderCheckoutPanel::Changed c;
  c.serviceKind = "delivery";
  c.isAsap = false;
  c.serviceTime = QDateTime(QDate(2026, 12, 17), QTime(18, 30));
  c.addr1 = "12 Oak Ave";
  c.addr2 = "Unit 4";
  c.city = "Springfield";
  c.state = "IL";
  c.zip = "62704";
  c.customerName = "Ada";
  p.checkoutChanged(c);
  settle();
  EXPECT_EQ(p.serviceKind(), "delivery");
  EXPECT_FALSE(p.isAsap());
  EXPECT_EQ(p.address(), (QStringList{"12 Oak Ave", "Unit 4", "Springfield", "IL", "62704"}));
  EXPECT_EQ(order().value("kind", ""), "delivery");
  const Json& customer = order()["data"]["customer"];
  EXPECT_EQ(customer.value("addr1", ""), "12 Oak Ave");
  EXPECT_EQ(customer.value("zip", ""), "62704");
  EXPECT_EQ(customer.value("name", ""), "Ada");

  c.serviceKind = "pickup";
  // Sent along with a pickup, so the order must go on holding "12 Oak Ave".
  c.addr1 = "changed";
  c.customerName.clear();
  p.checkoutChanged(c);
  settle();
  EXPECT_EQ(order().value("kind", ""), "pickup");
  EXPECT_EQ(order()["data"]["customer"].value("addr1", ""), "12 Oak Ave") << "pickup writes no address";
  EXPECT_EQ(order()["data"]["customer"].value("name", ""), "Ada") << "an empty name changes nothing";
}

// Clearing removes the lines but not the order: id and contact stay, so the guest need not be
// verified again for the next add.
TEST_F(OnlineOrderPageTest, ClearingTheCartKeepsTheOrder) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  const std::string id = draftId();
  QCoro::waitFor(p.clearTicket());
  settle();
  EXPECT_EQ(draftId(), id);
  EXPECT_TRUE(details().empty());
  EXPECT_EQ(order()["data"]["customer"].value("phone", ""), "5550100");
  EXPECT_FALSE(p.cartButton()->isVisible());
}

// Lines are added by item and category id. In the first case the ramen has no category and is
// skipped, yet the message says 3, the number of lines asked for. A past address replaces the
// current one whole, so city and state become empty instead of keeping "Springfield".
TEST_F(OnlineOrderPageTest, ReorderAddsLinesByIdsAndCountsEveryLine) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  p.setAddress({"9 Oak Ave", "", "Springfield", "IL", "62701"});
  p.setShowProfile(true);
  struct Case {
    const char* name;
    std::vector<Json> lines;
    std::optional<Json> customer;
    const char* message;
    QStringList address;
  } cases[] = {
      {"no addr1: the address stays",
       {Json{{"item_id", "udon"}, {"cat_id", "c-noodle"}, {"count", "2"}}, Json{{"item_id", "tea"}, {"cat_id", "c-drink"}},
        Json{{"item_id", "ramen"}}},
       Json{{"addr2", "x"}, {"city", "Elsewhere"}},
       "3 items added to cart",
       {"9 Oak Ave", "", "Springfield", "IL", "62701"}},
      {"addr1: the past address",
       {Json{{"item_id", "tea"}, {"cat_id", "c-drink"}, {"count", "x"}}},
       Json{{"addr1", "1 Elm St"}, {"zip", 62704}},
       "1 item added to cart",
       {"1 Elm St", "", "", "", "62704"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCoro::waitFor(p.handleReorder(c.lines, c.customer));
    settle();
    EXPECT_EQ(p.shownSnacks().back(), c.message);
    EXPECT_FALSE(p.showProfile()) << "back to the menu";
    EXPECT_EQ(p.address(), c.address);
  }
  std::map<std::string, int> counts;
  // Sums counts per item, so it does not matter whether equal items share a line. Tea comes to 1
  // for the missing count plus 1 for the count "x", and udon to 2.
  for (const Json& l : details()) counts[l.value("item_id", "")] += std::stoi(l.value("count", "0"));
  EXPECT_EQ(counts, (std::map<std::string, int>{{"udon", 2}, {"tea", 2}}))
      << "no cat_id: skipped; a count that is no number: 1";
}

// Placement needs a draft, runs once at a time, and sends what the checkout last reported rather
// than what the session holds at that moment.
TEST_F(OnlineOrderPageTest, PlacingWritesKindTimeAndAddressAgainAndAnswersWhetherItWentThrough) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  EXPECT_FALSE(QCoro::waitFor(p.placeOrder())) << "no draft: nothing";
  EXPECT_TRUE(orders.submitted.empty());

  add("udon", "Udon", "c-noodle");
  OnlineOrderCheckoutPanel::Changed c;
  c.serviceKind = "delivery";
  c.isAsap = false;
  c.serviceTime = QDateTime(QDate(2026, 12, 17), QTime(18, 30));
  c.addr1 = "12 Oak Ave";
  c.city = "Springfield";
  c.state = "IL";
  c.zip = "62704";
  p.checkoutChanged(c);
  settle();
  // Written again at placement: edits between the report and the placement do not stand.
  QCoro::waitFor(session->setOnlineOrderKind("pickup"));

  // Keeps the first placement in the backend, so that the second one surely comes while it is
  // running.
  orders.hold = true;
  bool firstDone = false, firstPlaced = false;
  // Started without waiting; a blocking wait would never end while the backend holds the
  // submission.
  QCoro::connect(p.placeOrder(), &p, [&](bool placed) {
    firstDone = true;
    firstPlaced = placed;
  });
  // The fake records before it waits, so one submission here means the placement is under way and
  // not finished.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return orders.submitted.size() == 1; }));
  EXPECT_TRUE(p.placing());
  EXPECT_FALSE(QCoro::waitFor(p.placeOrder())) << "a second placement meanwhile does nothing";
  orders.hold = false;
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return firstDone; }));
  EXPECT_TRUE(firstPlaced);
  EXPECT_FALSE(p.placing());
  ASSERT_EQ(orders.submitted.size(), 1u);
  const Json& sent = orders.submitted[0]["p_data"];
  // The session was switched to pickup after the report, so delivery here proves the kind was
  // written again.
  EXPECT_EQ(sent.value("kind", ""), "delivery");
  EXPECT_EQ(sent["data"]["customer"].value("addr1", ""), "12 Oak Ave");
  EXPECT_FALSE(p.shownSnacks().contains("Failed to place order: Could not submit order"));
}

// A refusal is shown in the page's own words, not the backend's, and leaves checkout and draft in
// place for another try.
TEST_F(OnlineOrderPageTest, ARefusedPlacementSaysSoAndKeepsTheCheckout) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  p.openCheckout(false);
  orders.refuse = true;
  EXPECT_FALSE(QCoro::waitFor(p.placeOrder(true)));
  settle();
  EXPECT_EQ(p.shownSnacks().back(), "Failed to place order: Could not submit order");
  EXPECT_FALSE(p.placing());
  EXPECT_TRUE(p.showCheckout());
  EXPECT_FALSE(draftId().empty());

  Json closed = baseSettings();
  closed["online_open"] = false;
  publish(closed);
  // The backend would accept again, so the closed store alone has to stop this placement. The
  // count stays at 1, the refused submission, which the fake kept.
  orders.refuse = false;
  EXPECT_FALSE(QCoro::waitFor(p.placeOrder()));
  EXPECT_EQ(p.shownSnacks().back(), "Online ordering is currently not available");
  EXPECT_EQ(orders.submitted.size(), 1u);
}

// A hosted checkout left unpaid: the order was placed and nothing is new. Pressing card
// again keeps its one pending record (its checkout opens again); "Pay in Store" then
// places it as submitted.
TEST_F(OnlineOrderPageTest, AnUnpaidCheckoutThenCardAgainThenPayInStore) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  ASSERT_TRUE(QCoro::waitFor(p.placeOrder(true)));
  ASSERT_EQ(orders.submitted.size(), 1u);
  // Copied out, because the second submission may move the vector's elements.
  const Json firstPay = orders.submitted[0]["p_data"]["data"]["pay"];
  ASSERT_EQ(firstPay.size(), 1u);
  EXPECT_EQ(firstPay[0]["status"], "PENDING");

  EXPECT_TRUE(QCoro::waitFor(p.placeOrder(true))) << "placed before, nothing new: placed";
  EXPECT_EQ(orders.submitted.size(), 1u) << "its pending record stays the one to pay";
  const Json* held = session->currentOrder();
  ASSERT_TRUE(held);
  EXPECT_EQ((*held)["data"]["pay"].size(), 1u);

  EXPECT_TRUE(QCoro::waitFor(p.placeOrder(false))) << "Pay in Store places it";
  settle();
  // The first submission was for the card and the second for paying in the store; the card press
  // between them sent nothing.
  ASSERT_EQ(orders.submitted.size(), 2u);
  EXPECT_EQ(orders.submitted[1]["p_status"], "submitted");
  for (const QString& snack : p.shownSnacks()) EXPECT_FALSE(snack.startsWith("Failed to place order")) << snack.toStdString();
}

// On the site every card payment goes through the checkout's payment step: the cart
// never charges before the order is placed, whatever "pay_before_order" says.
TEST_F(OnlineOrderPageTest, TheCartNeverChargesBeforeTheOrderIsPlaced) {
  user = Json{{"phone", "5550100"}};
  Json settings = baseSettings();
  // Both settings are on, so a cart that followed them would charge early and fail here.
  settings["credit_pay"] = true;
  settings["pay_before_order"] = true;
  load(settings);
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  settle();
  ASSERT_TRUE(p.cartPane() && p.cartPane()->summary());
  EXPECT_FALSE(p.cartPane()->summary()->chargesBeforeOrder());
}

TEST_F(OnlineOrderPageTest, AFinishedOrderResetsThePage) {
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open(700);
  add("udon", "Udon", "c-noodle");
  p.toggleCart();
  settle();
  p.openCheckout(true);
  settle();
  ASSERT_NE(p.openSheet(), nullptr);
  // Taken before the reset, to tell its one new read of the settings from those made earlier.
  const int loads = storeBackend.onlineSettingsCalls;
  // Goes before the reset, because the page takes the session's current order as its draft and
  // would otherwise pick up the finished one.
  session->clearCurrentOrder();  // the receipt step's part
  p.resetAfterOrder();
  settle();
  EXPECT_TRUE(p.openSheet() == nullptr || !p.openSheet()->isVisible());
  EXPECT_FALSE(p.mechanics().draftOrderId);
  EXPECT_FALSE(p.showCheckout());
  EXPECT_FALSE(p.mechanics().cartOpen);
  // The settings are read again in the background, so the test waits for the count to rise by
  // exactly one.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return storeBackend.onlineSettingsCalls == loads + 1; }));
  add("tea", "Tea", "c-drink");
  EXPECT_EQ(details().size(), 1u) << "the next add starts a new order";
}

// Reporting or placing a delivery writes the kind again, and that must not put the flat fee back
// over the one set by distance.
TEST_F(OnlineOrderPageTest, PlacingKeepsTheDeliveryFeeTheDistanceSet) {
  Json settings = baseSettings();
  settings["delivery_fees"] = Json::array({"2.00", "4.00", "9.00"});
  settings["by_distance"] = Json::array({2, 5});
  load(settings);
  user = Json{{"phone", "5550100"}};
  OnlineOrderPage& p = open();
  add("udon", "Udon", "c-noodle");
  OnlineOrderCheckoutPanel::Changed c;
  c.serviceKind = "delivery";
  c.addr1 = "12 Oak Ave";
  c.city = "Springfield";
  c.state = "IL";
  c.zip = "62704";
  p.checkoutChanged(c);
  settle();
  EXPECT_EQ(order()["data"]["order"]["fee"]["data"]["delivery"].value("value", ""), "2.00") << "the flat fee first";
  // With limits 2 and 5, a distance of 4.2 is past the first and within the second, so the second
  // fee, 4.00, replaces the flat 2.00.
  QCoro::waitFor(session->setDeliveryFeeByDistance(4.2));
  p.checkoutChanged(c);  // the payment step's report: the kind is the same
  settle();
  ASSERT_TRUE(QCoro::waitFor(p.placeOrder()));
  ASSERT_EQ(orders.submitted.size(), 1u);
  // Read from what was sent, since placement itself writes the kind once more after the last
  // report.
  EXPECT_EQ(orders.submitted[0]["p_data"]["data"]["order"]["fee"]["data"]["delivery"].value("value", ""), "4.00");
}

}  // namespace
}  // namespace kestrio
