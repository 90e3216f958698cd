// The Instagram page over the real gateway: what it shows with and without an account,
// the gallery it offers, Connect end to end through the local login page, publishing
// and disconnecting.
#include "app/apps/admin/instagram/instagram_admin_page.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/url_launcher.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/shell/store_shell.h"

namespace kestrio {
namespace {

using events_test::harness;

// Runs one GET to its end before returning: the local event loop spins until the reply reports
// finished, so the caller reads like plain blocking code. Status and body are copied out first,
// because the reply belongs to the manager that dies on return. A request that never got an HTTP
// answer has no status attribute and comes back as 0.
std::pair<int, QString> instagramPageFetch(const QUrl& url) {
  QNetworkAccessManager net;
  QNetworkReply* reply = net.get(QNetworkRequest(url));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString body = QString::fromUtf8(reply->readAll());
  reply->deleteLater();
  return {status, body};
}

// The browser: opens the login page and presses its Allow.
class InstagramPageBrowser final : public UrlLauncher {
 public:
  // Addresses in the order they were launched, so a test can count the launches and read the query
  // the page sent.
  std::vector<QUrl> opened;
  // Stays 0 until a callback has been requested, which tells a login page that failed to load from
  // a callback that was refused.
  int callbackStatus = 0;
  bool canLaunchUrl(const QUrl&) override { return true; }
  // Plays the whole login inside the call: by the time it returns true, the callback has already
  // been answered and the page can look for its account. A login page that does not answer 200
  // still counts as launched, as a real browser would, and leaves callbackStatus untouched.
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    const auto [status, page] = instagramPageFetch(url);
    if (status != 200) return true;
    // The form is read by pattern rather than submitted: its action gives the callback's address,
    // its two hidden values become the query. A value the pattern does not find is sent empty.
    const QRegularExpression action(QStringLiteral("action=\"([^\"]+)\""));
    const QRegularExpression code(QStringLiteral("name=code value=\"([^\"]+)\""));
    const QRegularExpression state(QStringLiteral("name=state value=\"([^\"]+)\""));
    QUrl callback(action.match(page).captured(1));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("code"), code.match(page).captured(1));
    q.addQueryItem(QStringLiteral("state"), state.match(page).captured(1));
    callback.setQuery(q);
    callbackStatus = instagramPageFetch(callback).first;
    return true;
  }
};

// Collects the texts of the labels sharing one object name, in the order the widget tree yields
// them. No match gives an empty list, so callers use value(0) where a label may be absent.
QStringList instagramPageTexts(QWidget* root, const char* name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

class InstagramPage : public events_test::BackendTest {
 protected:
  // The base set-up has to run first, then the member signs in, because the store is created for
  // that member.
  void SetUp() override {
    BackendTest::SetUp();
    member = std::make_unique<events_test::Member>(events_test::signIn("insta-page"));
    storeId = events_test::createStore({member.get()});
  }
  // The App ID row is keyed by its own name and not by a store, so it would outlive the test that
  // wrote it; the Connect test needs it absent at its start.
  void TearDown() override { harness().query("DELETE FROM app_public.platform_settings WHERE id = 'instagram_app_id'"); }

  // Builds the page as a store member would see it and returns once its first read is over. Rows
  // must therefore be written before this call. The two questions are answered by the fixture:
  // authorization is counted and accepted, the disconnect question follows the confirm flag.
  InstagramAdminPage& open() {
    AdminPageContext context = f.pageContext();
    InstagramAdminPageDeps deps;
    deps.shell = context.shell;
    deps.client = member->client.get();
    deps.storeId = storeId;
    deps.facebookHost = harness().url();
    deps.launcher = &browser;
    deps.now = [] { return QDateTime::currentDateTimeUtc(); };
    deps.askAuthorization = [this](QWidget*) {
      ++authorizationAsked;
      return true;
    };
    deps.confirmDisconnect = [this](QWidget*) { return confirm; };
    page = new InstagramAdminPage(std::move(deps));
    f.host(page, QSize(900, 900));
    waitUntil([&] { return !page->loading(); });
    return *page;
  }
  // Polls up to 500 times with 10 ms of event processing between, about five seconds, since
  // replies arrive only while the loop runs. It returns void because ASSERT_TRUE needs that.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    ASSERT_TRUE(done());
  }
  // The expiry is an SQL expression and is joined into the statement, while the other values are
  // bound. The default of 30 hours divides to 1 whole day and stays there for six more hours, so a
  // slow run does not change the text.
  void account(const QString& username, const QString& userId, const QString& expires = "now() + interval '30 hours'") {
    harness().query("INSERT INTO app_public.instagram_accounts (store_id, username, user_id, access_token, expires_at) "
                    "VALUES ($1::uuid, $2, $3, 'IGQsecret', " + expires + ")",
                    {storeId, username, userId});
  }
  // Adds just the listing row of a picture, without any bytes, which is what the gallery is listed
  // from.
  void picture(const QString& name) {
    harness().query("INSERT INTO storage.objects (bucket_id, name) VALUES ('store_gallery', $1)",
                    {"stores/" + storeId + "/gallery/" + name});
  }
  void logRow(const QString& status, const QString& caption) {
    harness().query("INSERT INTO app_public.instagram_post_log (store_id, status, caption) VALUES ($1::uuid, $2, $3)",
                    {storeId, status, caption});
  }
  QString status() { return instagramPageTexts(page->content(), "instagramStatus").value(0); }

  AdminPageFixture f;
  InstagramPageBrowser browser;
  std::unique_ptr<events_test::Member> member;
  QString storeId;
  InstagramAdminPage* page = nullptr;  // owned by the store frame
  int authorizationAsked = 0;
  bool confirm = true;
};

// The log row is there on purpose: an empty postLog() then shows that nothing was read, not that
// there was nothing to read.
TEST_F(InstagramPage, WithoutAnAccountOnlyTheConnectionCardShowsAndNoLogIsRead) {
  logRow("published", "Old post");
  open();
  EXPECT_EQ(status(), "Not Connected");
  ASSERT_NE(page->connectButton(), nullptr);
  EXPECT_TRUE(page->content()->findChildren<QWidget*>("instagramPublish").isEmpty());
  EXPECT_TRUE(page->content()->findChildren<QWidget*>("instagramPostLog").isEmpty());
  EXPECT_TRUE(page->postLog().empty()) << "the log is read only for a connected account";
}

TEST_F(InstagramPage, ANameWithoutAnIdIsNotConnected) {
  account("shop", "");
  open();
  EXPECT_EQ(status(), "Not Connected");
  EXPECT_TRUE(page->postLog().empty());
}

TEST_F(InstagramPage, AConnectedAccountShowsItsExpiryPicturesAndPosts) {
  account("corner_cafe", "17841");
  // Three padded digits make name order equal number order, so the first 100 of the 150 are p000
  // to p099.
  for (int i = 0; i < 150; ++i) picture(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
  // One character over the limit of 60, so the title is cut; the second row has neither caption
  // nor error and shows both fallback texts.
  logRow("published", QString(61, 'x'));
  logRow("failed", "");
  open();
  EXPECT_EQ(status(), "Connected");
  const QStringList info = instagramPageTexts(page->content(), "instagramInfo");
  ASSERT_EQ(info.size(), 2);
  EXPECT_TRUE(info[0].endsWith("@corner_cafe")) << info[0].toStdString();
  EXPECT_TRUE(info[1].endsWith("1 days remaining")) << info[1].toStdString();
  ASSERT_EQ(page->gallery().size(), 100) << "the first 100 by name";
  EXPECT_TRUE(page->gallery().front().endsWith("/gallery/p000.jpg"));
  EXPECT_TRUE(page->gallery().back().endsWith("/gallery/p099.jpg"));
  EXPECT_EQ(instagramPageTexts(page->content(), "instagramPostTitle"), (QStringList{"(no caption)", QString(60, 'x') + "..."}))
      << "newest first";
  EXPECT_EQ(instagramPageTexts(page->content(), "instagramPostSubtitle").value(0), "Failed: unknown");
  EXPECT_FALSE(page->postButton()->isEnabled()) << "no picture chosen";
}

TEST_F(InstagramPage, AFolderOfDotNamesIsAnEmptyGallery) {
  account("corner_cafe", "17841");
  picture(".emptyFolderPlaceholder");
  open();
  EXPECT_TRUE(page->gallery().isEmpty());
  EXPECT_EQ(instagramPageTexts(page->content(), "instagramNoImages"),
            QStringList{"No images in store gallery. Upload images in Gallery admin first."});
}

TEST_F(InstagramPage, APostClearsTheFormAndShowsAtTheTopOfTheLog) {
  account("corner_cafe", "17841");
  picture("brunch.jpg");
  picture("dinner.jpg");
  open();
  ASSERT_EQ(page->gallery().size(), 2);
  auto tiles = page->content()->findChildren<QPushButton*>("instagramPicture");
  ASSERT_EQ(tiles.size(), 2);
  // The tile at an index stands for the gallery entry at the same index, which the next line
  // checks.
  tiles[1]->click();
  EXPECT_EQ(page->chosen(), page->gallery()[1]);
  EXPECT_TRUE(page->postButton()->isEnabled());
  QTest::keyClicks(page->captionField(), "Dinner tonight");
  EXPECT_EQ(page->counter()->text(), "14/2200");
  // waitFor runs the event loop until the coroutine ends, so the snack and the cleared form can be
  // checked straight after.
  QCoro::waitFor(page->_publish());
  EXPECT_EQ(page->lastSnack(), "Posted to Instagram!");
  EXPECT_TRUE(page->captionField()->toPlainText().isEmpty());
  EXPECT_TRUE(page->chosen().isEmpty());
  EXPECT_EQ(instagramPageTexts(page->content(), "instagramPostTitle").value(0), "Dinner tonight");

  // A picture gone from the gallery is refused; the form keeps what was typed.
  harness().query("DELETE FROM storage.objects WHERE name = $1", {"stores/" + storeId + "/gallery/brunch.jpg"});
  // The page still holds the list it read on opening, so the deleted picture can be chosen and it
  // is the publish call that refuses it.
  page->choose(page->gallery()[0]);
  QTest::keyClicks(page->captionField(), "Brunch");
  QCoro::waitFor(page->_publish());
  EXPECT_EQ(page->lastSnack(), "Publish failed: no such picture in the store's gallery");
  EXPECT_EQ(page->captionField()->toPlainText(), "Brunch");
  EXPECT_FALSE(page->chosen().isEmpty());
}

TEST_F(InstagramPage, ConnectCompletesThroughTheLocalLoginPage) {
  open();
  // Without an App ID the attempt ends before the browser is launched.
  QCoro::waitFor(page->_connectInstagram());
  EXPECT_EQ(page->lastSnack(), "Instagram App ID not configured. Set instagram_app_id in platform_settings.");
  EXPECT_TRUE(browser.opened.empty());

  harness().query("INSERT INTO app_public.platform_settings (id, label, value) VALUES ('instagram_app_id', 'App', '4242')");
  QCoro::waitFor(page->_connectInstagram());
  ASSERT_EQ(browser.opened.size(), 1u);
  const QUrlQuery sent(browser.opened[0]);
  EXPECT_EQ(sent.queryItemValue("client_id"), "4242");
  EXPECT_NE(sent.queryItemValue("state"), storeId) << "the state is a single-use token, not the store";
  EXPECT_EQ(browser.callbackStatus, 200);
  EXPECT_EQ(authorizationAsked, 1);
  waitUntil([&] { return !page->loading(); });
  EXPECT_EQ(status(), "Connected");
  EXPECT_FALSE(page->username().isEmpty());

  // The same call is made twice, first with the question declined and then accepted; the last
  // query checks that the account row itself is gone and not just the page's view of it.
  confirm = false;
  QCoro::waitFor(page->_disconnect());
  EXPECT_EQ(status(), "Connected") << "Cancel keeps the account";
  confirm = true;
  QCoro::waitFor(page->_disconnect());
  EXPECT_EQ(page->lastSnack(), "Instagram disconnected");
  EXPECT_EQ(status(), "Not Connected");
  EXPECT_TRUE(harness().query("SELECT 1 FROM app_public.instagram_accounts WHERE store_id = $1::uuid", {storeId}).empty());
}

TEST_F(InstagramPage, AFailedCredentialsReadDuringConnectIsShown) {
  open();
  // Another store's page: the member may not read its account.
  const events_test::Member other = events_test::signIn("insta-other");
  const QString otherStore = events_test::createStore({&other});
  AdminPageContext context = f.pageContext();
  InstagramAdminPageDeps deps;
  // The first member's client is paired with the other member's store, so both the first read and
  // the read inside Connect come back as errors. Connect has to stop there without launching the
  // browser.
  deps.shell = context.shell;
  deps.client = member->client.get();
  deps.storeId = otherStore;
  deps.launcher = &browser;
  page = new InstagramAdminPage(std::move(deps));
  f.host(page, QSize(900, 900));
  waitUntil([&] { return !page->loading(); });
  ASSERT_TRUE(page->error().has_value());
  EXPECT_TRUE(page->errorLabel()->text().startsWith("Error: ")) << page->errorLabel()->text().toStdString();
  QCoro::waitFor(page->_connectInstagram());
  EXPECT_TRUE(page->lastSnack().startsWith("Error: ")) << page->lastSnack().toStdString();
  EXPECT_TRUE(browser.opened.empty());
}

}  // namespace
}  // namespace kestrio
