/*
 * Drives OnlineOrderLandingPage over a fake store backend, scripted one-time codes, a recording
 * launcher and a fixed date, so the results depend on neither a real backend nor the current day.
 * Each test calls the fixture's open(), which loads settings into a real PublicStoreContext and
 * then builds and shows the page over it. The test then clicks, drags or resizes, and reads the
 * outcome from the page's accessors and from what the fixture recorded. A redraw may come a turn
 * later and may replace widgets, so tests wait or process events first and ask the page for its
 * buttons again.
 */
#include "app/apps/online_order/widgets/landing_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/platform/local_box.h"
#include "app/platform/url_launcher.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// A Monday, to match the one day with hours in landingPageFullSettings(): today's line is then
// also the line with open slots.
const QDate kLandingPageMonday(2026, 12, 14);

// Records each URL in click order and reports success, so no dialer or browser opens during a
// test.
class LandingPageLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// Settings with deliberate gaps: an empty second address line and state, hours for Monday alone,
// and one data: entry among four gallery pictures. Tests erase or replace keys in their own copy.
Json landingPageFullSettings() {
  return Json::parse(R"({
    "store_name": "Noodle Bar", "store_phone": "(555) 123-45 67",
    "store_addr1": "1 Main St", "store_addr2": "", "store_city": "Springfield", "store_state": "",
    "store_zip": "94000",
    "store_hours": {"monday": {"enabled": true,
                               "slots": [{"open": "11:00", "close": "14:00"}, {"open": "17:00", "close": "21:30"}]}},
    "store_gallery": ["http://127.0.0.1:9/a.png", "data:image/png;base64,AAAA", "http://127.0.0.1:9/b.png",
                      "https://127.0.0.1:9/c.png"],
    "store_icon": "http://127.0.0.1:9/logo.png"
  })");
}

// Holds everything the page points or refers to, so it must outlive the page. Members are
// destroyed in reverse order: the page, declared last, would go before the store, the launcher and
// the image loader, and the directory goes after the box whose file it contains.
struct LandingPageTest : ::testing::Test {
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PublicStoreContext> store;
  testing::ScriptedOtpClient codes;
  LandingPageLauncher launcher;
  NetworkImageLoader images;
  QStringList went;
  bool guestSignedIn = false;
  bool askingFails = false;
  int signOuts = 0;
  bool signOutThrows = false;
  std::unique_ptr<OnlineOrderLandingPage> page;

  // Loads the context before the page is built, so the first drawing already has the settings.
  // Flags such as askingFails must be set beforehand if they are to affect that drawing.
  void open(Json settings, int width = 1000, int height = 800) {
    box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
    backend.onlineSettings = Json{{"settings", std::move(settings)}};
    store = std::make_unique<PublicStoreContext>(box, "s1", backend);
    QCoro::waitFor(store->load());
    codes.account.reset();
    OnlineOrderLandingPage::Deps deps;
    deps.codes = &codes;
    // Reads the flags at each call instead of copying them, so a test can change the guest's state
    // while the page is open.
    deps.signedIn = [this] {
      if (askingFails) throw std::runtime_error("no auth state");
      return guestSignedIn;
    };
    // Counts before it throws, so a failed attempt is counted too. Being a coroutine, it hands the
    // exception to whoever awaits the task, not to the code that merely calls it.
    deps.signOut = [this]() -> QCoro::Task<> {
      ++signOuts;
      if (signOutThrows) throw std::runtime_error("network unreachable");
      guestSignedIn = false;
      co_return;
    };
    deps.go = [this](QString location) { went << location; };
    deps.launcher = &launcher;
    deps.images = &images;
    deps.today = [] { return kLandingPageMonday; };
    page = std::make_unique<OnlineOrderLandingPage>("s1", *store, std::move(deps));
    page->resize(width, height);
    page->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    page.reset();
    // Sheets and pages left go at the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Phone, address and hours are still in the settings here, yet their blocks must be missing:
// without a name the store's details are not shown at all. Payment and gallery do not hang on the
// name.
TEST_F(LandingPageTest, AStoreWithoutANameShowsOnlyPaymentAcceptedAndSignsInUnderItsId) {
  Json settings = landingPageFullSettings();
  settings.erase("store_name");
  open(settings);
  EXPECT_EQ(page->nameLabel()->text(), "");
  EXPECT_EQ(page->welcomeLabel()->text(), "Welcome To !");
  EXPECT_EQ(page->mapButton(), nullptr);
  EXPECT_EQ(page->callButton(), nullptr);
  EXPECT_EQ(page->contactBlock(), nullptr);
  EXPECT_EQ(page->addressBlock(), nullptr);
  EXPECT_EQ(page->hoursBlock(), nullptr);
  ASSERT_NE(page->paymentBlock(), nullptr);
  QStringList badges;
  // Each badge's text has a part before its first blank; section(' ', 1) drops it and leaves the
  // brand, so the list checks both names and order.
  for (QLabel* l : page->paymentBlock()->findChildren<QLabel*>("landingCardBadge")) badges << l->text().section(' ', 1);
  EXPECT_EQ(badges, (QStringList{"Amex", "Visa", "Discover", "Mastercard"}));
  EXPECT_EQ(page->galleryCount(), 3) << "the gallery is a setting of its own";

  page->loginButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return page->openSheet() != nullptr; }));
  auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
  ASSERT_NE(gate, nullptr);
  bool titled = false;
  for (QLabel* l : gate->findChildren<QLabel*>()) titled = titled || l->text() == "s1";
  EXPECT_TRUE(titled) << "without a store name the gate names the store by its id";
  page->openSheet()->finish();
  ASSERT_TRUE(testing::waitUntil([&] { return page->openSheet() == nullptr; }));
  // Gives the rest of login() a turn after the sheet has gone, so a wrongly made navigation would
  // be recorded before the list is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(went.isEmpty()) << "a sheet closed without a sign-in stays on the landing page";
  EXPECT_NE(page->loginButton(), nullptr);
}

TEST_F(LandingPageTest, TheStoreShowsItsContactAddressHoursAndLinks) {
  open(landingPageFullSettings());
  EXPECT_EQ(page->nameLabel()->text(), "Noodle Bar");
  EXPECT_EQ(page->welcomeLabel()->text(), "Welcome To Noodle Bar!");
  EXPECT_EQ(page->logo()->url(), "http://127.0.0.1:9/logo.png");
  ASSERT_TRUE(testing::waitUntil([&] { return page->logo()->state() == NetworkImage::State::failed; }, 5000));
  EXPECT_EQ(page->logo()->fallback().glyph, iconGlyph("storefront")) << "a logo that fails shows the storefront";
  ASSERT_EQ(page->contactLines().size(), 1u) << "the store card carries no e-mail";
  EXPECT_EQ(page->contactLines()[0]->text(), "Phone: (555) 123-45 67");
  ASSERT_NE(page->addressText(), nullptr);
  // The empty second line and state leave neither a blank line nor a doubled comma.
  EXPECT_EQ(page->addressText()->text(), "1 Main St\nSpringfield, 94000");

  ASSERT_NE(page->mapButton(), nullptr);
  EXPECT_EQ(page->mapButton()->toolTip(), "View on Map");
  page->mapButton()->click();
  ASSERT_NE(page->callButton(), nullptr);
  page->callButton()->click();
  ASSERT_EQ(launcher.opened.size(), 2u);
  // The map was clicked first, so it is entry 0. Its query is compared decoded because blanks and
  // commas are percent-encoded in the URL, and the address's line break has become a comma and a
  // blank.
  EXPECT_EQ(QUrlQuery(launcher.opened[0]).queryItemValue("query", QUrl::FullyDecoded), "1 Main St, Springfield, 94000");
  EXPECT_EQ(QUrlQuery(launcher.opened[0]).queryItemValue("api"), "1");
  EXPECT_EQ(launcher.opened[1].toString(), "tel:5551234567");

  // All seven days get a line although the settings name only Monday; a day without an entry reads
  // as closed.
  ASSERT_EQ(page->hoursLabels().size(), 7u);
  EXPECT_EQ(page->hoursLabels()[0]->text(), "11:00 AM to 2:00 PM, 5:00 PM to 9:30 PM on Monday");
  EXPECT_EQ(page->hoursLabels()[1]->text(), "Closed on Tuesday");
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(page->hoursLabels()[i]->property("today").toBool(), i == 0) << i;
    EXPECT_EQ(page->hoursLabels()[i]->styleSheet().contains("bold"), i == 0) << i;
  }

  page->orderButton()->click();
  EXPECT_EQ(went, QStringList{"/online/s1/menu"});
  page->backButton()->click();
  EXPECT_EQ(went.back(), "/landing");
}

TEST_F(LandingPageTest, TheGalleryTurnsByDraggingAndShowsDotsForMoreThanOnePicture) {
  open(landingPageFullSettings());
  ASSERT_EQ(page->galleryCount(), 3) << "entries without http or https are dropped";
  ASSERT_NE(page->galleryDots(), nullptr);
  QWidget* hero = page->hero();
  // Sends events straight to the hero at a fixed height. The buttons argument is the state after
  // the event, hence NoButton on release.
  auto send = [hero](QEvent::Type type, int x, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, 100), hero->mapToGlobal(QPointF(x, 100)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(hero, &e);
  };
  // From 800 to 400 is 400 pixels to the left. With a page 1000 wide, a fifth is about 200, so the
  // gallery moves on by one picture.
  send(QEvent::MouseButtonPress, 800, Qt::LeftButton);
  send(QEvent::MouseMove, 500, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 400, Qt::NoButton);
  EXPECT_EQ(page->galleryIndex(), 1) << "a drag past a fifth of the width turns the page";
  QTest::qWait(400);  // the strip slides into place
  // Only 50 pixels to the right, well under a fifth of the width, so picture 1 stays.
  send(QEvent::MouseButtonPress, 400, Qt::LeftButton);
  send(QEvent::MouseMove, 450, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 450, Qt::NoButton);
  EXPECT_EQ(page->galleryIndex(), 1) << "a short drag springs back";
  // Indexes out of range are clamped, not wrapped: with three pictures 7 becomes 2 and -1 becomes
  // 0.
  page->turnGalleryTo(7);
  EXPECT_EQ(page->galleryIndex(), 2);
  page->turnGalleryTo(-1);
  EXPECT_EQ(page->galleryIndex(), 0);

  // A context that changes draws the page again, keeping the picture on screen.
  page->turnGalleryTo(2);
  // Picture 2 is showing when the gallery shrinks to one entry, so the index has to fall back to
  // 0.
  Json one = landingPageFullSettings();
  one["store_gallery"] = Json::array({"https://127.0.0.1:9/only.png"});
  one["store_name"] = "Ramen Bar";
  backend.onlineSettings = Json{{"settings", one}};
  QCoro::waitFor(store->refreshSettings());
  ASSERT_TRUE(testing::waitUntil([&] { return page->nameLabel()->text() == "Ramen Bar"; }));
  EXPECT_EQ(page->galleryCount(), 1);
  EXPECT_EQ(page->galleryIndex(), 0);
  EXPECT_EQ(page->galleryDots(), nullptr) << "one picture shows no dots";
}

// The cases sit on both sides of the limits at 600 and 900. The wide hero is 440 because 0.55 of
// the height 800 lies within the allowed 400 to 550.
TEST_F(LandingPageTest, WidthsChooseNarrowMediumAndWideSizes) {
  struct Case {
    int width;
    online_landing::LandingWidth expected;
    int hero;
    bool columns;
  } cases[] = {
      {599, online_landing::LandingWidth::narrow, 350, false},
      {600, online_landing::LandingWidth::medium, 400, false},
      {899, online_landing::LandingWidth::medium, 400, false},
      {900, online_landing::LandingWidth::wide, 440, true},
  };
  // Starts wide, so that the first case, 599, is a real change of class.
  open(landingPageFullSettings(), 1200, 800);
  for (const Case& c : cases) {
    page->resize(c.width, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->widthClass(), c.expected) << c.width;
    EXPECT_EQ(page->hero()->height(), c.hero) << c.width;
    EXPECT_EQ(page->infoInColumns(), c.columns) << c.width;
    EXPECT_GT(page->orderButton()->minimumHeight(), 0);
  }
  page->resize(900, 800);
  QCoreApplication::processEvents();
  // Kept as a number before the page shrinks, since the button may be a different widget after the
  // redraw.
  const int wideButton = page->orderButton()->minimumHeight();
  page->resize(899, 800);
  QCoreApplication::processEvents();
  EXPECT_GT(wideButton, page->orderButton()->minimumHeight()) << "buttons are larger when wide";

  // Wide without hours: the left column alone.
  Json noHours = landingPageFullSettings();
  noHours.erase("store_hours");
  backend.onlineSettings = Json{{"settings", noHours}};
  page->resize(1000, 800);
  QCoro::waitFor(store->refreshSettings());
  // Draws at once, so the checks need not wait for the redraw that the refreshed settings ask for.
  page->redrawNow();
  EXPECT_EQ(page->hoursBlock(), nullptr);
  EXPECT_FALSE(page->infoInColumns());
}

TEST_F(LandingPageTest, AVerifiedSignInInTheSheetGoesToTheMenu) {
  // Set to true on purpose: the throw comes before this value is returned, so a login button
  // proves that the failure decides, not the flag.
  guestSignedIn = true;
  askingFails = true;  // a sign-in state that cannot be read counts as signed out
  open(landingPageFullSettings(), 420, 800);
  ASSERT_NE(page->loginButton(), nullptr);
  EXPECT_EQ(page->profileButton(), nullptr);
  page->loginButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return page->openSheet() != nullptr; }));
  auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
  ASSERT_NE(gate, nullptr);
  EXPECT_NEAR(page->openSheet()->fraction(), 0.7, 1e-9);
  gate->emailButton()->click();
  gate->contactField()->setText("guest@example.com");
  gate->sendButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }));
  gate->codeField()->setText("123456");
  gate->verifyButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }));
  EXPECT_EQ(went, QStringList{"/online/s1/menu"});
  // The exact list shows that one code was sent and one verified, in that order, both for the
  // address typed in.
  EXPECT_EQ(codes.calls, (QStringList{"email:guest@example.com", "verify-email:guest@example.com:123456"}));
  ASSERT_TRUE(testing::waitUntil([&] { return page->openSheet() == nullptr; }));
}

TEST_F(LandingPageTest, LogoutShowsLoginAgainAndAFailedSignOutIsIgnored) {
  guestSignedIn = true;
  open(landingPageFullSettings());
  EXPECT_EQ(page->loginButton(), nullptr);
  ASSERT_NE(page->profileButton(), nullptr);
  page->profileButton()->click();
  EXPECT_EQ(went, QStringList{"/online/s1/menu"}) << "My Profile and Order Online lead to the same page";

  // The guest client could not sign out: the header says what the client holds.
  signOutThrows = true;
  ASSERT_NE(page->logoutButton(), nullptr);
  page->logoutButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return signOuts == 1; }));
  // The counter rises before the sign-out fails, so logout() may still have work to do; this turn
  // lets it finish before the header is checked.
  QCoreApplication::processEvents();
  ASSERT_NE(page->logoutButton(), nullptr);

  signOutThrows = false;
  page->logoutButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return page->loginButton() != nullptr; }));
  EXPECT_EQ(signOuts, 2);
  EXPECT_EQ(page->logoutButton(), nullptr);
  EXPECT_EQ(page->profileButton(), nullptr);
}

}  // namespace
}  // namespace kestrio
