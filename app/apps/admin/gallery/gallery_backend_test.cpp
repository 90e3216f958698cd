// The gallery over the local backend: the bucket's and the table's access rules, the
// page's main paths, and the time a thumbnail of a large photo takes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include "app/apps/admin/gallery/gallery_admin_page.h"
#include "app/apps/admin/gallery/gallery_details_dialog.h"
#include "app/apps/admin/gallery/gallery_model.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/file_dialogs.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// One signed-in user who is admin of an organization and a store of their own. `remote` is built
// from `*client`, and since members are destroyed in reverse order, the struct lets go of `remote`
// before the client it was made from.
struct GalleryMember {
  QString email;
  QString storeId;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::shared_ptr<gallery::GalleryRemote> remote;
  QString folder() const { return gallery::prefixForStore(storeId); }
};

// The account, organization, membership and store go in through the harness, then the member signs
// in through an ordinary client, so calls on `remote` carry that user's own session. The
// membership needs both ids, so the user and the organization come first.
std::unique_ptr<GalleryMember> galleryMember(const QString& label) {
  BackendHarness& h = BackendHarness::shared();
  auto m = std::make_unique<GalleryMember>();
  m->email = label + "-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
  const QString userId = h.createUser(m->email);
  const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text", {label});
  const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {orgId, userId});
  const Json store = h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, $2) RETURNING id::text", {orgId, label});
  m->storeId = QString::fromStdString(store[0]["id"].get<std::string>());
  supabase::SupabaseOptions options;
  options.url = h.url();
  options.anonKey = h.anonKey();
  m->client = std::make_unique<supabase::SupabaseClient>(options);
  QCoro::waitFor(m->client->auth().initialize());
  // The sign-in has to be requested before latestCode can find a code for this address. These are
  // EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(awaitTask(m->client->auth().signInWithOtpEmail(m->email)).ok());
  EXPECT_TRUE(awaitTask(m->client->auth().verifyOtp("email", m->email, h.latestCode(m->email))).ok());
  m->remote = gallery::makeSupabaseGalleryRemote(*m->client);
  return m;
}

QByteArray galleryBackendJpeg(int w, int h) {
  // A busy picture, so the decoder has real work.
  QImage picture(w, h, QImage::Format_RGB32);
  // Format_RGB32 holds one 32-bit QRgb per pixel, so a scan line can be written as an array of
  // them. At x = 10, y = 4 the pixel is red (70 + 4) % 255 = 74, green 12 + 2 = 14 and blue 10 ^ 4
  // = 14.
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb((x * 7 + y) % 255, (y * 3 + x / 5) % 255, (x ^ y) % 255);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 85);
  return bytes;
}

// A plain GET without any session.
std::pair<int, QByteArray> galleryFetch(const QString& url) {
  QNetworkAccessManager net;
  QNetworkReply* reply = net.get(QNetworkRequest(QUrl(url)));
  // The local loop turns the asynchronous reply into a blocking call: `finished` ends it. Without
  // an HTTP answer the status attribute is unset and reads as 0, which fails a comparison with
  // 200.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  return {status, body};
}

// Stands in for the native file dialogs: a test fills `toOpen` beforehand and the page receives it
// as the user's choice. Saving acts like a cancelled dialog.
class GalleryFilesForBackend final : public FileDialogs {
 public:
  std::vector<PickedFile> toOpen;
  std::vector<PickedFile> openFiles(QWidget*, const QString&, const QStringList&, bool) override { return toOpen; }
  std::optional<QString> savePath(QWidget*, const QString&, const QString&, const QStringList&) override {
    return std::nullopt;
  }
};

class GalleryBackend : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so `a` and `b` are set whenever it
  // does. Both members are new for each test, with separate stores and thus separate folders.
  void SetUp() override {
    ASSERT_TRUE(BackendHarness::shared().ok()) << BackendHarness::shared().error().toStdString();
    a = galleryMember("gallery-a");
    b = galleryMember("gallery-b");
  }
  std::unique_ptr<GalleryMember> a;
  std::unique_ptr<GalleryMember> b;
};

TEST_F(GalleryBackend, AnotherStoresMemberCannotWriteRemoveOrRecordInThisFolder) {
  const QString path = a->folder() + "/1_own.png";
  ASSERT_TRUE(awaitTask(a->remote->upload(path, "own", QStringLiteral("image/png"))).ok());
  const Json own{{"object_path", path.toStdString()}, {"store_id", a->storeId.toStdString()}, {"title", "mine"}};
  ASSERT_TRUE(awaitTask(a->remote->upsert(own)).ok());

  // Two different attempts: a new name inside the other store's folder, and an overwrite of a file
  // that is already there.
  EXPECT_FALSE(awaitTask(b->remote->upload(a->folder() + "/2_intruder.png", "x", QStringLiteral("image/png"))).ok());
  EXPECT_FALSE(awaitTask(b->remote->upload(path, "overwrite", QStringLiteral("image/png"))).ok());
  (void)awaitTask(b->remote->remove({path}));
  // The result of the remove above is dropped on purpose; the row in storage.objects tells whether
  // the file is still there.
  const Json stillThere = BackendHarness::shared().query(
      "SELECT count(*)::int AS n FROM storage.objects WHERE bucket_id = 'store_gallery' AND name = $1", {path});
  EXPECT_EQ(stillThere[0]["n"], 1) << "the other store's remove reached nothing";

  const Json asA{{"object_path", path.toStdString()}, {"store_id", a->storeId.toStdString()}, {"title", "taken"}};
  EXPECT_FALSE(awaitTask(b->remote->upsert(asA)).ok());
  // The reverse of the row before: the store id is the member's own, but the path lies in the
  // other store's folder. Checking the store id alone would let this one in.
  const Json underOwnId{{"object_path", (a->folder() + "/3.png").toStdString()}, {"store_id", b->storeId.toStdString()}};
  EXPECT_FALSE(awaitTask(b->remote->upsert(underOwnId)).ok()) << "a row must lie in its own store's folder";
  // Reading is refused by filtering: the call succeeds and gives no rows, so both conditions are
  // checked.
  auto seen = awaitTask(b->remote->rows(a->storeId));
  ASSERT_TRUE(seen.ok());
  EXPECT_TRUE(seen->empty()) << "no store reads another's rows";
  // Shows that the refused upsert with the title "taken" left the stored row as it was.
  const Json title = BackendHarness::shared().query(
      "SELECT title FROM app_public.store_gallery_assets WHERE object_path = $1", {path});
  EXPECT_EQ(title[0]["title"], "mine");

  // Anyone reads a public link.
  const auto [status, body] = galleryFetch(a->remote->publicUrl(path));
  EXPECT_EQ(status, 200);
  // The original content also proves that the overwrite tried above changed nothing.
  EXPECT_EQ(body, QByteArray("own"));
}

TEST_F(GalleryBackend, ThePageUploadsListsMakesAThumbnailAndDeletes) {
  GalleryFilesForBackend files;
  AdminPageContext context;
  context.storeId = a->storeId;
  GalleryAdminPage page(context, GalleryPageDeps{a->remote, &files});
  page.resize(900, 700);
  QCoro::waitFor(page._refresh());
  EXPECT_EQ(page.findChild<QLabel*>("galleryCount")->text(), "0 images");
  EXPECT_FALSE(page.errorText().has_value()) << page.errorText().value_or("").toStdString();

  // The name has an accent, a space and an upper-case extension. The accented letter and the space
  // each become an underscore, giving "Caf__1.JPG", and the type recorded below must still be
  // image/jpeg.
  files.toOpen = {{QStringLiteral("Café 1.JPG"), {}, galleryBackendJpeg(1000, 500)}};
  QCoro::waitFor(page._upload());
  EXPECT_EQ(page.lastSnack(), "Uploaded 1 image(s)");
  ASSERT_EQ(page.pictures().size(), 1u);
  const gallery::GalleryObject picture = page.pictures().front();
  EXPECT_TRUE(picture.objectPath.endsWith("_Caf__1.JPG"));
  EXPECT_TRUE(picture.inStorage);
  ASSERT_TRUE(picture.meta.has_value());
  EXPECT_EQ(picture.meta->title, "Caf__1.JPG");
  EXPECT_EQ(picture.meta->status, "ready");
  const Json type = BackendHarness::shared().query(
      "SELECT metadata->>'mimetype' AS type FROM storage.objects WHERE bucket_id = 'store_gallery' AND name = $1",
      {picture.objectPath});
  ASSERT_EQ(type.size(), 1u);
  EXPECT_EQ(type[0]["type"], "image/jpeg");

  // The dialog is never shown; its coroutine is run directly and reports through the page's snack.
  GalleryDetailsDialog details(&page, picture);
  QCoro::waitFor(details.createThumbnail());
  EXPECT_EQ(page.lastSnack(), "Thumbnail created");
  // section('.', 0, -2) drops just the part after the last dot, so a name ending in "_Caf__1.JPG"
  // has a thumbnail ending in "_Caf__1_thumb.png".
  const QString thumb = a->folder() + "/thumbs/" + picture.name.section('.', 0, -2) + "_thumb.png";
  const auto [status, png] = galleryFetch(a->remote->publicUrl(thumb));
  ASSERT_EQ(status, 200);
  QImage made;
  ASSERT_TRUE(made.loadFromData(png, "PNG"));
  // 1000 by 500 shrinks by 0.32 to 320 by 160, keeping its proportions.
  EXPECT_EQ(made.size(), QSize(320, 160));

  // A fresh listing, now that the folder also holds thumbs/, must still count one picture.
  QCoro::waitFor(page._refresh());
  ASSERT_EQ(page.pictures().size(), 1u) << "the thumbs folder is no picture";
  page._toggleSelected(picture.objectPath);
  QCoro::waitFor(page._deleteSelected());
  EXPECT_EQ(page.lastSnack(), "Deleted 1 image(s)");
  // The prefix also matches names under thumbs/, so zero objects means the thumbnail went together
  // with its picture.
  const Json left = BackendHarness::shared().query(
      "SELECT (SELECT count(*)::int FROM storage.objects WHERE bucket_id = 'store_gallery' AND starts_with(name, $1)) AS objects, "
      "(SELECT count(*)::int FROM app_public.store_gallery_assets WHERE store_id = $2::uuid) AS rows",
      {a->folder(), a->storeId});
  EXPECT_EQ(left[0]["objects"], 0);
  EXPECT_EQ(left[0]["rows"], 0);
}

// Its speed is measured by bench/gallery.
TEST_F(GalleryBackend, APhotoOf4000By3000GivesItsThumbnail) {
  const QString path = a->folder() + "/1_big.jpg";
  ASSERT_TRUE(awaitTask(a->remote->upload(path, galleryBackendJpeg(4000, 3000), QStringLiteral("image/jpeg"))).ok());
  auto bytes = awaitTask(a->remote->download(path));
  ASSERT_TRUE(bytes.ok());
  // The result holds either a thumbnail or an error text, hence the check of the alternative
  // before std::get. 4000 by 3000 scaled by 0.08 gives 320 by 240.
  auto made = gallery::makeThumbnail(*bytes);
  ASSERT_TRUE(std::holds_alternative<gallery::Thumbnail>(made));
  EXPECT_EQ(std::get<gallery::Thumbnail>(made).size, QSize(320, 240));
}

}  // namespace
}  // namespace kestrio
