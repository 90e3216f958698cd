// The log page against the real gateway's bucket "logs": uploads, listing, archiving and
// download links of one signed-in store member.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUuid>

#include "app/apps/admin/logs/log_admin_page.h"
#include "app/apps/admin/logs/test/log_page_fixture.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/logging/supabase_log_storage.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// A store with one signed-in member, its client and the page fixture over its bucket.
struct LogBackendStore {
  // Returns early when the harness is not up, leaving client and storage null and signedIn false.
  // Each test therefore asserts ready() before it touches anything else.
  LogBackendStore() : h(BackendHarness::shared()), page(QStringLiteral("Bar1")) {
    if (!h.ok()) return;
    // The harness is shared, so ten random characters give each store its own member, and
    // latestCode(email) finds the code sent to that address.
    const QString email = "logpage-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
    const QString user = h.createUser(email);
    // Ids are cast to text so that the JSON holds strings, which get<std::string>() needs.
    const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Log Page Org') RETURNING id::text");
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {orgId, user});
    const Json store = h.query(
        "INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Log Page Store') RETURNING id::text", {orgId});
    storeId = QString::fromStdString(store[0]["id"].get<std::string>());
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.anonKey = h.anonKey();
    client = std::make_unique<supabase::SupabaseClient>(options);
    QCoro::waitFor(client->auth().initialize());
    // The && fixes the order: latestCode() is read only after the request for a code has
    // succeeded. A failure in either step leaves signedIn false.
    signedIn = QCoro::waitFor(client->auth().signInWithOtpEmail(email)).ok() &&
               QCoro::waitFor(client->auth().verifyOtp("email", email, h.latestCode(email))).ok();
    // Storage is given a bare pointer to the client, which stays owned by this struct.
    storage = std::make_shared<SupabaseLogStorage>(client.get());
    page.logger().setStorage(storage);
    page.startLogger(true, storeId);
  }
  bool ready() const { return h.ok() && signedIn; }
  // ASSERT_TRUE leaves only this helper. A failed upload is reported, but the calling test runs
  // on.
  void put(const QString& path, const QByteArray& bytes) {
    auto done = awaitTask(storage->upload(path, bytes));
    ASSERT_TRUE(done.ok()) << done.message();
  }
  // Reads the bucket's table through the harness instead of the page's client, so the checks do
  // not depend on the listing under test. The sorted names let a test compare whole lists.
  QStringList objects(const QString& prefix) {
    const Json rows = h.query("SELECT name FROM storage.objects WHERE bucket_id = 'logs' AND name LIKE $1 ORDER BY name",
                              {prefix + "%"});
    QStringList names;
    for (const Json& row : rows) names << QString::fromStdString(row["name"].get<std::string>());
    return names;
  }
  // Then lets the queued redraw run.
  bool waitFor(const std::function<bool()>& done) {
    // The event loop runs while the condition is polled, so network replies keep arriving. After
    // 15 seconds this gives false, which the callers assert on.
    const bool met = QTest::qWaitFor(done, 15000);
    page.settle();
    return met;
  }

  // Declaration order matters: members are destroyed in reverse, so the page fixture goes first,
  // then storage, and the client it points to after both.
  BackendHarness& h;
  QString storeId;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::shared_ptr<SupabaseLogStorage> storage;
  bool signedIn = false;
  LogPageFixture page;
};

// Follows two ticked hours from the selection to one stored archive and back into the page's
// server list.
TEST(LogPageBackend, UploadNamesTheArchiveAfterItsHoursAndClearsTheSelection) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  LogPageFixture& f = s.page;
  const QString nine = f.writeLog("09", "nine\n");
  const QString ten = f.writeLog("10", "ten\n");
  f.open();
  ASSERT_TRUE(s.waitFor([&] { return !f.page->loadingServer(); }));
  EXPECT_NE(f.page->findChild<QWidget*>("noServerLogs"), nullptr);
  f.click(f.fileTick(nine));
  f.click(f.fileTick(ten));
  // Clicked directly and checked with no wait in between, so the running state is seen before the
  // event loop can deliver a reply.
  f.button("uploadButton")->click();
  // The upload now waits on the network: one at a time, the button is disabled.
  ASSERT_TRUE(f.page->uploading());
  // A redraw otherwise waits for the next turn of the event loop, and the button would still show
  // its state from before the click.
  f.page->redrawNow();
  EXPECT_FALSE(f.button("uploadButton")->isEnabled());
  EXPECT_TRUE(f.button("uploadButton")->text().endsWith("Upload (2)"));
  // Both flags are needed: the list is read again after the upload, and the checks below look at
  // that new list.
  ASSERT_TRUE(s.waitFor([&] { return !f.page->uploading() && !f.page->loadingServer(); }));
  EXPECT_EQ(f.page->lastSnack(), "Logs uploaded successfully");
  EXPECT_TRUE(f.page->selection().isEmpty());

  // Station, first hour, last hour: files 09 and 10 of 2025-03-07 give this name. A single file
  // gives its hour once, as in Bar1_2025-03-07_09.zip.
  const QString archive = "Bar1_2025-03-07_09_2025-03-07_10.zip";
  const QStringList stored = s.objects(s.storeId + "/");
  ASSERT_EQ(stored.size(), 1) << stored.join(", ").toStdString();
  EXPECT_TRUE(stored[0].startsWith(s.storeId + "/Bar1_")) << stored[0].toStdString();
  EXPECT_TRUE(stored[0].endsWith("/" + archive)) << stored[0].toStdString();

  // The list was read again: the new archive shows with its device and time.
  ASSERT_EQ(f.page->serverLogs().size(), 1u);
  const ServerLogInfo& info = f.page->serverLogs()[0];
  EXPECT_EQ(info.fileName, archive);
  EXPECT_EQ(info.path, stored[0]);
  QWidget* row = f.page->findChild<QWidget*>("serverLog:" + info.path);
  ASSERT_NE(row, nullptr);
  const QString meta = row->findChild<QLabel*>("serverMeta")->text();
  EXPECT_TRUE(meta.startsWith("Device: " + info.folder + " - ")) << meta.toStdString();
}

// Deleting a ticked file does not untick it: the count stays at 2, and the archive name still
// spans 09 to 10 although the file of 09 is gone.
TEST(LogPageBackend, ADeletedSelectedFileStaysCountedAndTheUploadSkipsIt) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  LogPageFixture& f = s.page;
  const QString nine = f.writeLog("09", "nine\n");
  const QString ten = f.writeLog("10", "ten\n");
  f.open();
  f.click(f.fileTick(nine));
  f.click(f.fileTick(ten));
  f.click(f.fileButton(nine, "delete"));
  EXPECT_TRUE(f.button("uploadButton")->text().endsWith("Upload (2)"));
  f.click(f.button("uploadButton"));
  ASSERT_TRUE(s.waitFor([&] { return !f.page->uploading(); }));
  EXPECT_EQ(f.page->lastSnack(), "Logs uploaded successfully");
  const QStringList stored = s.objects(s.storeId + "/");
  ASSERT_EQ(stored.size(), 1);
  EXPECT_TRUE(stored[0].endsWith("/Bar1_2025-03-07_09_2025-03-07_10.zip")) << stored[0].toStdString();
}

TEST(LogPageBackend, ArchivingMovesTheObjectAndOnlyZipsAreListed) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  // Of these four objects only this one may be listed. The others are a non-zip in the same folder
  // and placeholders in a folder and at the store's root.
  s.put(s.storeId + "/Till_host/Till_2025-03-07_09.zip", "PK zip");
  s.put(s.storeId + "/Till_host/notes.txt", "not an archive");
  s.put(s.storeId + "/Empty_host/.emptyFolderPlaceholder", "");
  s.put(s.storeId + "/.emptyFolderPlaceholder", "");
  LogPageFixture& f = s.page;
  f.open();
  ASSERT_TRUE(s.waitFor([&] { return !f.page->loadingServer(); }));
  ASSERT_EQ(f.page->serverLogs().size(), 1u);
  // A copy, not a reference: the list is replaced after archiving, and info.path is still used
  // then.
  const ServerLogInfo info = f.page->serverLogs()[0];
  EXPECT_EQ(info.path, s.storeId + "/Till_host/Till_2025-03-07_09.zip");
  EXPECT_EQ(info.folder, "Till_host");

  // The refusal comes first, while the object is still in place, to show that answering no moves
  // nothing.
  f.answer = false;
  f.click(f.page->findChild<QWidget*>("serverLog:" + info.path)->findChild<QPushButton*>("archive"));
  EXPECT_EQ(f.questions.back(), "Archive Server Log");
  EXPECT_EQ(s.objects(s.storeId + "/_deleted/").size(), 0);

  f.answer = true;
  f.click(f.page->findChild<QWidget*>("serverLog:" + info.path)->findChild<QPushButton*>("archive"));
  // loadingServer() is already false before the click, so the snack must be awaited too, or the
  // wait could end before the archiving has.
  ASSERT_TRUE(s.waitFor([&] { return f.page->lastSnack() == "Log archived" && !f.page->loadingServer(); }));
  EXPECT_TRUE(f.page->serverLogs().empty());
  EXPECT_NE(f.page->findChild<QWidget*>("noServerLogs"), nullptr);
  // Archiving puts _deleted after the store id and keeps the rest of the path. The moved object is
  // still a zip, yet the page's list above is empty.
  EXPECT_EQ(s.objects(s.storeId + "/_deleted/"),
            (QStringList{s.storeId + "/_deleted/Till_host/Till_2025-03-07_09.zip"}));
  EXPECT_FALSE(s.objects(s.storeId + "/Till_host/").contains(info.path));
}

TEST(LogPageBackend, DownloadHandsASignedLinkToTheSystemOpener) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  const QByteArray bytes("PK archive bytes");
  s.put(s.storeId + "/Till_host/Till_2025-03-07_09.zip", bytes);
  LogPageFixture& f = s.page;
  f.open();
  ASSERT_TRUE(s.waitFor([&] { return !f.page->loadingServer(); }));
  ASSERT_EQ(f.page->serverLogs().size(), 1u);
  f.click(f.page->findChild<QWidget*>("serverLog:" + f.page->serverLogs()[0].path)->findChild<QPushButton*>("download"));
  // The link is requested from the server first, so the opener is called some time after the
  // click.
  ASSERT_TRUE(s.waitFor([&] { return !f.launcher.opened.empty(); }));
  ASSERT_EQ(f.launcher.opened.size(), 1u);
  const QUrl link = f.launcher.opened[0];
  EXPECT_TRUE(link.toString().startsWith(s.h.url() + "/storage/v1/object/sign/logs/")) << link.toString().toStdString();

  // The link itself serves the archive, without the member's token.
  QNetworkAccessManager network;
  // A fresh network manager shares nothing with the signed-in client, so the signature in the link
  // is all that grants access. The reply is declared after the manager and so is destroyed before
  // it.
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(link)));
  QEventLoop wait;
  QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
  EXPECT_EQ(reply->readAll(), bytes);
}

// The page is destroyed while its upload waits on the network. With no page left to ask, the
// bucket itself is polled for the finished archive.
TEST(LogPageBackend, AnUploadOutlivesThePageThatStartedIt) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  LogPageFixture& f = s.page;
  const QString nine = f.writeLog("09", "nine\n");
  f.open();
  f.click(f.fileTick(nine));
  f.button("uploadButton")->click();
  ASSERT_TRUE(f.page->uploading());
  f.page.reset();
  ASSERT_TRUE(s.waitFor([&] { return s.objects(s.storeId + "/").size() == 1; }));
  EXPECT_TRUE(s.objects(s.storeId + "/")[0].endsWith("/Bar1_2025-03-07_09.zip"));
}

TEST(LogPageBackend, APageClosedDuringItsLoadsLeavesNothingBehind) {
  LogBackendStore s;
  ASSERT_TRUE(s.ready()) << s.h.error().toStdString();
  s.put(s.storeId + "/Till_host/Till_2025-03-07_09.zip", "PK");
  LogPageFixture& f = s.page;
  LogAdminDeps deps;
  deps.logger = &f.logger();
  deps.launcher = &f.launcher;
  // Built here instead of through open(), so no event loop turn comes between the constructor,
  // which already starts the listing, and the reset below.
  auto page = std::make_unique<LogAdminPage>(f.store.pageContext(), deps);
  EXPECT_TRUE(page->loadingServer());
  page.reset();
  // The listing still in flight answers into a page that is gone.
  QTest::qWait(500);
  // The logger outlives the page and must still answer: it finds the one archive put there above.
  EXPECT_EQ(QCoro::waitFor(f.logger().listServerLogs()).size(), 1u);
}

}  // namespace
}  // namespace kestrio
