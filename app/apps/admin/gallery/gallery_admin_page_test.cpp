/*
 * Drives the gallery page and its details dialog against a scripted remote and a scripted file
 * dialog, then checks both what was sent out and what the page shows. A rig wires the fakes to a
 * page for store "s1". The tests seed the remote's objects and rows, run one of the page's or
 * dialog's coroutines to its end with QCoro::waitFor, and read the recorded uploads, upserts and
 * removals. Hooks such as failUpload and failUpsert turn single calls into errors. Pictures reach
 * the page only through _refresh(), so seeding has to come before it, and selecting or opening a
 * picture after it.
 */
#include "app/apps/admin/gallery/gallery_admin_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/gallery/gallery_details_dialog.h"
#include "app/apps/admin/gallery/gallery_tile.h"
#include "app/apps/admin/gallery/test/scripted_gallery_remote.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/file_dialogs.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::ScriptedGalleryRemote;

// Stands in for the system's file dialogs, so no window opens and the test decides what was
// picked.
class GalleryPageFiles final : public FileDialogs {
 public:
  // Left empty, it plays a cancelled dialog.
  std::vector<PickedFile> toOpen;
  // Holds one entry per call, so comparing it with {true} or {false} checks both that the dialog
  // opened exactly once and whether it allowed several files.
  std::vector<bool> multiple;
  std::vector<PickedFile> openFiles(QWidget*, const QString&, const QStringList&, bool many) override {
    multiple.push_back(many);
    return toOpen;
  }
  // Nothing here saves a file, so this answers as a cancelled dialog would.
  std::optional<QString> savePath(QWidget*, const QString&, const QString&, const QStringList&) override {
    return std::nullopt;
  }
};

const QString kGalleryFolder = QStringLiteral("stores/s1/gallery");

// Members are destroyed in reverse order, so the page goes first, while the files object it points
// to still exists. The page keeps the address of that member, so a rig has to stay where it was
// built.
struct GalleryPageRig {
  std::shared_ptr<ScriptedGalleryRemote> remote = std::make_shared<ScriptedGalleryRemote>();
  GalleryPageFiles files;
  std::unique_ptr<GalleryAdminPage> page;
  GalleryPageRig() {
    AdminPageContext context;
    context.storeId = "s1";
    page = std::make_unique<GalleryAdminPage>(context, GalleryPageDeps{remote, &files});
    // Gives the page, which most tests never show, a definite size to lay out its tiles in.
    page->resize(900, 700);
  }
  // The label must exist, since the result of findChild is dereferenced at once. Labels that may
  // be absent are checked for null first, as with "galleryEmpty".
  QString text(const char* name) const { return page->findChild<QLabel*>(name)->text(); }
};

// Encodes a real picture of the given size, for tests where the bytes must decode or where the
// size decides the expected thumbnail.
QByteArray galleryJpeg(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG");
  return bytes;
}

// Keeps the page's own order, so a comparison checks the sorting as well as the content.
QStringList galleryPaths(const GalleryAdminPage& page) {
  QStringList out;
  for (const auto& tile : page.pictures()) out.append(tile.objectPath);
  return out;
}

TEST(GalleryAdminPage, AnEmptyStoreShowsNoImages) {
  GalleryPageRig rig;
  QCoro::waitFor(rig.page->_refresh());
  EXPECT_EQ(rig.text("galleryCount"), "0 images");
  ASSERT_NE(rig.page->findChild<QLabel*>("galleryEmpty"), nullptr);
  EXPECT_EQ(rig.text("galleryEmpty"), "No images yet. Upload images to build a store gallery.");
  // isVisibleTo asks whether the banner would show if the page did. The page is never shown here,
  // so isVisible would be false in either case and prove nothing.
  EXPECT_FALSE(rig.page->findChild<QWidget*>("galleryBanner")->isVisibleTo(rig.page.get()));
}

TEST(GalleryAdminPage, UploadsNameTypeAndRecordEachFile) {
  GalleryPageRig rig;
  // The accented letter and the space each become "_", which gives "Caf__1.JPG" with the
  // extension's case kept. The last entry has no bytes, like a file that could not be read.
  rig.files.toOpen = {{QStringLiteral("Café 1.JPG"), {}, QByteArray("jpg")},
                      {QStringLiteral("scan.bmp"), {}, QByteArray("bmp")},
                      {QStringLiteral("unreadable.png"), {}, std::nullopt}};
  QCoro::waitFor(rig.page->_upload());
  EXPECT_EQ(rig.files.multiple, std::vector<bool>({true}));
  ASSERT_EQ(rig.remote->uploads.size(), 2u) << "a file without bytes is skipped";
  const auto& first = rig.remote->uploads[0];
  EXPECT_TRUE(first.path.startsWith(kGalleryFolder + "/"));
  // Only the end is compared, because the path puts a generated part before the cleaned name.
  EXPECT_TRUE(first.path.endsWith("_Caf__1.JPG")) << first.path.toStdString();
  EXPECT_EQ(first.contentType, "image/jpeg");
  // The type is left out for .bmp, while an upper-case .JPG is still recognised as image/jpeg.
  EXPECT_EQ(rig.remote->uploads[1].contentType, std::nullopt);
  // pending, then ready, per file.
  ASSERT_EQ(rig.remote->upserts.size(), 4u);
  // The title is the cleaned name without the generated front part of the path.
  EXPECT_EQ(rig.remote->upserts[0]["title"], "Caf__1.JPG");
  EXPECT_EQ(rig.remote->upserts[0]["status"], "pending");
  EXPECT_EQ(rig.remote->upserts[0]["thumb_status"], "none");
  EXPECT_EQ(rig.remote->upserts[1]["status"], "ready");
  // The unreadable file counts neither as uploaded nor as failed; otherwise the message would take
  // the "failed" form of the next test.
  EXPECT_EQ(rig.page->lastSnack(), "Uploaded 2 image(s)");
  EXPECT_EQ(rig.text("galleryCount"), "2 images");
  EXPECT_FALSE(rig.page->uploading());
}

TEST(GalleryAdminPage, AFailedFileIsCountedAndListedWithTheErrorSymbol) {
  GalleryPageRig rig;
  rig.files.toOpen = {{"a.png", {}, QByteArray("a")}, {"b.png", {}, QByteArray("b")}, {"c.png", {}, QByteArray("c")}};
  // Returning nullopt lets the upload go through, so only the middle file fails. That also shows
  // that the loop goes on to c.png after an error.
  rig.remote->failUpload = [](const QString& path) -> std::optional<supabase::SupabaseError> {
    if (!path.endsWith("_b.png")) return std::nullopt;
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "payload too large", 413);
  };
  QCoro::waitFor(rig.page->_upload());
  EXPECT_EQ(rig.page->lastSnack(), "Uploaded 2, failed 1");
  ASSERT_EQ(rig.page->pictures().size(), 3u);
  // The failed picture comes last although it was picked second: it has a row but no stored
  // object, and row-only pictures follow the stored ones.
  const auto& failed = rig.page->pictures().back();
  EXPECT_TRUE(failed.objectPath.endsWith("_b.png"));
  EXPECT_FALSE(failed.inStorage);
  EXPECT_EQ(failed.meta->status, "failed");
  EXPECT_TRUE(failed.meta->error->contains("payload too large"));
  auto* symbol = rig.page->tiles().back()->findChild<QLabel*>("galleryTileSymbol");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->text(), QStringLiteral("\u26D4"));
}

TEST(GalleryAdminPage, DeleteStaysUsableWhileAnUploadRuns) {
  GalleryPageRig rig;
  rig.remote->objects[kGalleryFolder + "/1_old.png"] = "x";
  QCoro::waitFor(rig.page->_refresh());
  // The delete buttons need a selection to act on, so a stored picture is selected before the
  // upload begins.
  rig.page->_toggleSelected(kGalleryFolder + "/1_old.png");
  rig.files.toOpen = {{"n.png", {}, QByteArray("n")}};
  std::map<std::string, bool> during;
  GalleryAdminPage* page = rig.page.get();
  // The hook runs in the middle of _upload(), which is the moment when the buttons' state can be
  // read. Once waitFor returns, the upload is over.
  rig.remote->failUpload = [&during, page](const QString&) -> std::optional<supabase::SupabaseError> {
    during["delete"] = page->findChild<QToolButton*>("galleryDelete")->isEnabled();
    during["bottom delete"] = page->findChild<QPushButton*>("galleryBottomDelete")->isEnabled();
    during["refresh"] = page->findChild<QToolButton*>("galleryRefresh")->isEnabled();
    during["upload"] = page->findChild<QToolButton*>("galleryUpload")->isEnabled();
    during["clear selection"] = page->findChild<QPushButton*>("galleryClearSelection")->isEnabled();
    return std::nullopt;
  };
  QCoro::waitFor(rig.page->_upload());
  // Deleting stays possible during an upload, so the delete buttons cannot simply follow busy(),
  // which is also true while uploading. Comparing whole maps reports every wrong button at once.
  const std::map<std::string, bool> want{{"delete", true}, {"bottom delete", true}, {"refresh", false},
                                         {"upload", false}, {"clear selection", false}};
  EXPECT_EQ(during, want);
}

TEST(GalleryAdminPage, ListingNamesRowsAndTheirOrder) {
  GalleryPageRig rig;
  rig.remote->objects[kGalleryFolder + "/2_b.png"] = "b";
  // The rows are deliberately out of order. By name alone 0_aa would come before 2_b, but 2_b is
  // the only one in storage and so leads; 0_aa and 9_zz follow by name, and the menu_items row is
  // dropped.
  rig.remote->rowList = Json::parse(R"([
    {"store_id":"s1","object_path":"stores/s1/gallery/9_zz.png","status":"pending","title":"later"},
    {"store_id":"s1","object_path":"stores/s1/gallery/0_aa.png","status":"failed"},
    {"store_id":"s1","object_path":"stores/s1/menu_items/i/1.png"},
    {"store_id":"s1","object_path":"stores/s1/gallery/2_b.png","title":"B","thumb_path":"stores/s1/gallery/thumbs/2_b_thumb.png","thumb_status":"ready"}
  ])");
  QCoro::waitFor(rig.page->_refresh());
  EXPECT_EQ(galleryPaths(*rig.page), QStringList({kGalleryFolder + "/2_b.png", kGalleryFolder + "/0_aa.png",
                                                   kGalleryFolder + "/9_zz.png"}))
      << "stored first; row-only ones by name; none outside the folder";
  EXPECT_EQ(rig.page->pictures()[1].name, "0_aa.png");
  // A thumbnail marked ready is shown in place of the full picture.
  EXPECT_EQ(rig.page->pictures()[0].displayUrl([&](const QString& p) { return rig.remote->publicUrl(p); }),
            rig.remote->publicUrl("stores/s1/gallery/thumbs/2_b_thumb.png"));
  EXPECT_EQ(rig.page->tiles()[2]->findChild<QLabel*>("galleryTileSymbol")->text(), QStringLiteral("\u2B06"));

  // Names as the storage lists them: a "/" is kept, backslashes become "/".
  struct Listing : ScriptedGalleryRemote {
    QCoro::Task<supabase::ApiResult<Json>> list(QString, supabase::ListOptions) override {
      // In the raw string the two backslashes are JSON's escape for a single one. The blank name
      // is skipped, and so is "thumbs", whose null id marks a folder in a storage listing.
      co_return Json::parse(R"([{"name":"stores/s1/gallery/x.png","id":"1"},{"name":"sub\\y.png","id":"2"},
                                {"name":"  ","id":"3"},{"name":"thumbs","id":null}])");
    }
  };
  auto listing = std::make_shared<Listing>();
  AdminPageContext context;
  context.storeId = "s1";
  GalleryAdminPage page(context, GalleryPageDeps{listing, nullptr});
  QCoro::waitFor(page._refresh());
  // Sorting by the finished path would turn this round, since "sub/y.png" comes before "x.png"
  // inside the folder.
  EXPECT_EQ(galleryPaths(page), QStringList({"stores/s1/gallery/x.png", "stores/s1/gallery/sub/y.png"}))
      << "by name as listed: \"stores/...\" before \"sub\\\\y.png\"";
}

TEST(GalleryAdminPage, DeletingRemovesPictureThumbnailAndRow) {
  GalleryPageRig rig;
  const QString path = kGalleryFolder + "/5_p.png";
  const QString thumb = kGalleryFolder + "/thumbs/5_p_thumb.png";
  rig.remote->objects[path] = "p";
  rig.remote->objects[thumb] = "t";
  // The row is the page's source for the thumbnail's path; the deletion has no other way to learn
  // of it here.
  rig.remote->rowList = Json::array({Json{{"store_id", "s1"}, {"object_path", path.toStdString()},
                                          {"thumb_path", thumb.toStdString()}, {"thumb_status", "ready"}}});
  QCoro::waitFor(rig.page->_refresh());
  rig.page->_toggleSelected(path);
  EXPECT_EQ(rig.text("gallerySelectedCount"), "1 selected");
  EXPECT_TRUE(rig.page->findChild<QWidget*>("galleryBottomBar")->isVisibleTo(rig.page.get()));
  QCoro::waitFor(rig.page->_deleteSelected());
  // One remove call list carries the picture and its thumbnail, while the row is deleted by the
  // picture's path alone.
  EXPECT_EQ(rig.remote->removed, QStringList({path, thumb}));
  EXPECT_EQ(rig.remote->deletedRows, QStringList({path}));
  EXPECT_EQ(rig.page->lastSnack(), "Deleted 1 image(s)");
  EXPECT_TRUE(rig.page->selection().isEmpty());
  EXPECT_TRUE(rig.page->pictures().empty());
}

// The thumbnail's path comes from the picture's row; one that leads out of the store's
// folder is never removed.
TEST(GalleryAdminPage, AThumbnailPathOutsideTheStoresFolderIsNotRemoved) {
  // In turn: another store's folder; the right prefix with ".." climbing out; ".." after thumbs; a
  // sibling folder, "stores/s1/gallerys", that a prefix check without the closing "/" would
  // accept; an empty segment; and a leading "/".
  const QString foreign[] = {"stores/s2/gallery/thumbs/x_thumb.png", kGalleryFolder + "/../../s2/gallery/x.png",
                             kGalleryFolder + "/thumbs/../../../s2/x.png", kGalleryFolder + "s/x.png",
                             kGalleryFolder + "/thumbs//x.png", "/" + kGalleryFolder + "/thumbs/x.png"};
  for (const QString& thumb : foreign) {
    // A new rig for each path keeps the removal of one case out of the next one's record.
    GalleryPageRig rig;
    const QString path = kGalleryFolder + "/5_p.png";
    rig.remote->objects[path] = "p";
    rig.remote->rowList = Json::array({Json{{"store_id", "s1"}, {"object_path", path.toStdString()},
                                            {"thumb_path", thumb.toStdString()}, {"thumb_status", "ready"}}});
    QCoro::waitFor(rig.page->_refresh());
    rig.page->_toggleSelected(path);
    QCoro::waitFor(rig.page->_deleteSelected());
    // The bad thumbnail path does not stop the deletion: the picture itself is still removed.
    EXPECT_EQ(rig.remote->removed, QStringList({path})) << thumb.toStdString();
  }
}

TEST(GalleryAdminPage, APictureTheStorageKeepsIsToldAndKeepsItsRow) {
  // Refused by the storage's rules: the answer is 200 with nothing removed.
  struct Refusing : ScriptedGalleryRemote {
    // Records the request but leaves the objects alone and answers with an empty list. The page
    // can notice the refusal only by comparing the answer with what it asked for, as no error is
    // returned.
    QCoro::Task<supabase::ApiResult<Json>> remove(QStringList paths) override {
      removed.append(paths);
      co_return Json::array();
    }
  };
  auto refusing = std::make_shared<Refusing>();
  const QString path = kGalleryFolder + "/5_p.png";
  refusing->objects[path] = "p";
  refusing->rowList = Json::array({Json{{"store_id", "s1"}, {"object_path", path.toStdString()}, {"title", "p"}}});
  AdminPageContext context;
  context.storeId = "s1";
  GalleryAdminPage page(context, GalleryPageDeps{refusing, nullptr});
  QCoro::waitFor(page._refresh());
  page._toggleSelected(path);
  QCoro::waitFor(page._deleteSelected());
  EXPECT_EQ(page.lastSnack(), "Delete failed: the storage kept 1 of the selected image(s)");
  // The row must outlive a refused removal, or the stored picture would lose its title and tags.
  EXPECT_TRUE(refusing->deletedRows.isEmpty());
  // The picture stays selected, so the deletion can be tried again.
  EXPECT_TRUE(page.selection().contains(path));
  EXPECT_EQ(page.errorText(), "the storage kept 1 of the selected image(s)");
}

TEST(GalleryAdminPage, AMissingBucketShowsTheBannerAndNoTiles) {
  GalleryPageRig rig;
  rig.remote->objects[kGalleryFolder + "/1.png"] = "x";
  // Fills the page first, so that the empty list below shows that a failed listing clears the old
  // tiles.
  QCoro::waitFor(rig.page->_refresh());
  rig.remote->failList = supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "Bucket not found", 404);
  QCoro::waitFor(rig.page->_refresh());
  EXPECT_EQ(rig.text("galleryBannerText"),
            "Storage error: Storage bucket 'store_gallery' not found. Create it in Supabase Storage or apply the repo "
            "migration `backend/migrations/1130_store_gallery.sql`.");
  EXPECT_TRUE(rig.page->pictures().empty());
  rig.page->findChild<QPushButton*>("galleryDismiss")->click();
  EXPECT_FALSE(rig.page->errorText().has_value());
}

TEST(GalleryAdminPage, ColumnsFollowTheWidth) {
  // The cases fit one column per 140 pixels, held between 2 and 10: 419 gives 2, 420 gives 3, 700
  // gives 5, and 4000 would give 28 but is cut to 10.
  const std::pair<int, int> cases[] = {{0, 2}, {419, 2}, {420, 3}, {700, 5}, {1400, 10}, {4000, 10}};
  for (auto [width, columns] : cases) EXPECT_EQ(GalleryAdminPage::columnsFor(width), columns) << width;
}

// Adds a details dialog over the first picture. The dialog is a member of the derived rig, so it
// is destroyed before the page it was built on.
struct GalleryDetailsRig : GalleryPageRig {
  QString path = kGalleryFolder + "/7_t_Caf__1.JPG";
  std::unique_ptr<GalleryDetailsDialog> dialog;
  explicit GalleryDetailsRig(bool stored = true) {
    // Without the stored object only the "failed" row remains, which makes the picture row-only
    // and gives the dialog its retry button.
    if (stored) remote->objects[path] = galleryJpeg(1000, 500);
    remote->rowList = Json::array({Json{{"store_id", "s1"}, {"object_path", path.toStdString()},
                                        {"status", stored ? "ready" : "failed"}, {"title", "Old"}}});
    // The dialog takes pictures().front(), so the list must be loaded and not empty by then.
    QCoro::waitFor(page->_refresh());
    dialog = std::make_unique<GalleryDetailsDialog>(page.get(), page->pictures().front());
  }
};

TEST(GalleryDetails, ATapOutsideClosesTheDialog) {
  GalleryPageRig rig;
  rig.remote->objects[kGalleryFolder + "/1_a.png"] = galleryJpeg(10, 10);
  QCoro::waitFor(rig.page->_refresh());
  rig.page->show();
  // A QCoro task starts at once and runs to its first suspension, so the dialog opens while the
  // test goes on. The task is kept so that its end can be awaited after the click.
  QCoro::Task<> open = rig.page->_openDetails(rig.page->pictures().front());
  QApplication::processEvents();
  auto* dialog = rig.page->findChild<GalleryDetailsDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  auto* barrier = rig.page->findChild<QWidget*>("dialogBarrier");
  ASSERT_NE(barrier, nullptr);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
  QCoro::waitFor(std::move(open));
  // Objects released with deleteLater go only when their deferred delete event is delivered.
  // Outside a running event loop that has to be forced before checking that they are gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rig.page->findChild<GalleryDetailsDialog*>(), nullptr);
  EXPECT_EQ(rig.page->findChild<QWidget*>("dialogBarrier"), nullptr);
}

// The same tap outside as a finger makes it, inside the running event loop: the page's
// wait for the dialog ends (a dialog deleted as it closed took the page's resumption along).
TEST(GalleryDetails, ATapOutsideInTheLoopEndsThePagesWait) {
  GalleryPageRig rig;
  rig.remote->objects[kGalleryFolder + "/1_a.png"] = galleryJpeg(10, 10);
  QCoro::waitFor(rig.page->_refresh());
  rig.page->show();
  testing::Answer<bool> closed(testing::ended(rig.page->_openDetails(rig.page->pictures().front())));
  QWidget* barrier = nullptr;
  // The lambda also stores the barrier it finds, so the tap below has its target as soon as the
  // wait succeeds.
  ASSERT_TRUE(testing::waitUntil([&] { return (barrier = rig.page->findChild<QWidget*>("dialogBarrier")) != nullptr; }));
  testing::tapInLoop(barrier, QPoint(4, 4));
  EXPECT_TRUE(closed.given());
  // Polled rather than checked once, since the dialog may be deleted some time after the page's
  // wait has ended.
  EXPECT_TRUE(testing::waitUntil([&] { return rig.page->findChild<GalleryDetailsDialog*>() == nullptr; }));
}

TEST(GalleryDetails, TagsAndTheSavedRow) {
  GalleryDetailsRig rig;
  // Tags are trimmed before they are compared, so "  spicy " and "spicy" count as one, and a tag
  // of spaces is dropped.
  rig.dialog->addTag("  spicy ");
  rig.dialog->addTag("spicy");
  rig.dialog->addTag("   ");
  EXPECT_EQ(rig.dialog->tags(), QStringList({"spicy"}));
  // A title of spaces and an empty note are both saved as null, which clears the old title "Old"
  // instead of storing blanks.
  rig.dialog->titleField()->setText("   ");
  rig.dialog->noteField()->setPlainText("");
  QCoro::waitFor(rig.dialog->saveMeta());
  const Json& row = rig.remote->upserts.back();
  EXPECT_TRUE(row["title"].is_null());
  EXPECT_TRUE(row["note"].is_null());
  EXPECT_EQ(row["tags"], Json::array({"spicy"}));
  EXPECT_TRUE(row.contains("thumb_path"));
  EXPECT_FALSE(row.contains("status")) << "a save writes only its own columns";
  EXPECT_EQ(rig.page->lastSnack(), "Saved");
  // The save also updates the page's own record, with no refresh in between.
  EXPECT_FALSE(rig.page->meta().value(rig.path).title.has_value());
}

TEST(GalleryDetails, AFailedSaveSaysSoAndAMissingColumnStillSaves) {
  GalleryDetailsRig rig;
  rig.dialog->titleField()->setText("New");
  rig.remote->failUpsert = [](const Json&) -> std::optional<supabase::SupabaseError> {
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::network, "offline");
  };
  QCoro::waitFor(rig.dialog->saveMeta());
  EXPECT_EQ(rig.page->lastSnack(), "Save failed: network: offline");
  EXPECT_EQ(rig.dialog->titleField()->text(), "New") << "the dialog keeps its fields";
  // The page's record changes only after the remote has accepted the row.
  EXPECT_EQ(rig.page->meta().value(rig.path).title, "Old");

  // Rejects rows that carry thumb_path, as PostgREST does with PGRST204 for a column it does not
  // know. The save has to try again without that key to succeed.
  rig.remote->failUpsert = [](const Json& row) -> std::optional<supabase::SupabaseError> {
    if (!row.contains("thumb_path")) return std::nullopt;
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "Could not find the 'thumb_path' column",
                                         400, "PGRST204");
  };
  QCoro::waitFor(rig.dialog->saveMeta());
  EXPECT_FALSE(rig.remote->upserts.back().contains("thumb_path"));
  EXPECT_EQ(rig.page->meta().value(rig.path).title, "New");
  const QStringList& shown = rig.page->snackLog();
  // Guards the index below, since size() - 2 would be negative with fewer than two messages.
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown[shown.size() - 2],
            "DB missing 'thumb_path'. Apply `backend/migrations/1130_store_gallery.sql` and reload PostgREST.");
  EXPECT_EQ(shown.back(), "Saved");
}

TEST(GalleryDetails, AThumbnailIsMadeAndRecorded) {
  GalleryDetailsRig rig;
  rig.dialog->titleField()->setText(" Caption ");
  QCoro::waitFor(rig.dialog->createThumbnail());
  // The thumbnail's name is the picture's without its extension, plus "_thumb.png", in the thumbs
  // folder.
  const QString thumb = kGalleryFolder + "/thumbs/7_t_Caf__1_thumb.png";
  ASSERT_TRUE(rig.remote->objects.contains(thumb));
  QImage made;
  ASSERT_TRUE(made.loadFromData(rig.remote->objects.value(thumb), "PNG"));
  // The 1000x500 picture is scaled by 0.32 to 320 wide, and the height follows to 160, so the
  // proportions are kept.
  EXPECT_EQ(made.size(), QSize(320, 160));
  EXPECT_EQ(rig.remote->uploads.back().contentType, "image/png");
  // The row is marked pending before the work and ready after it, so an interrupted run does not
  // leave a row that claims a finished thumbnail.
  EXPECT_EQ(rig.remote->upserts.front()["thumb_status"], "pending");
  EXPECT_EQ(rig.remote->upserts.back()["thumb_status"], "ready");
  // Making a thumbnail also writes the dialog's current title, trimmed, without a separate save.
  EXPECT_EQ(rig.remote->upserts.back()["title"], "Caption");
  EXPECT_EQ(rig.page->meta().value(rig.path).thumbPath, thumb);
  EXPECT_EQ(rig.page->lastSnack(), "Thumbnail created");
  EXPECT_FALSE(rig.dialog->creating());
}

TEST(GalleryDetails, AFailedRecordRemovesTheThumbnailAndMarksItFailed) {
  GalleryDetailsRig rig;
  rig.remote->failUpsert = [](const Json& row) -> std::optional<supabase::SupabaseError> {
    // Only the final "ready" row is refused. The "pending" row before it and the "failed" row
    // after it pass, so the clean-up can be recorded.
    if (row.value("thumb_status", std::string()) != "ready") return std::nullopt;
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "denied", 403, "42501");
  };
  QCoro::waitFor(rig.dialog->createThumbnail());
  const QString thumb = kGalleryFolder + "/thumbs/7_t_Caf__1_thumb.png";
  // The thumbnail was already uploaded when its row was refused; removing it keeps a file that no
  // row names out of the bucket.
  EXPECT_FALSE(rig.remote->objects.contains(thumb));
  EXPECT_EQ(rig.remote->upserts.back()["thumb_status"], "failed");
  EXPECT_TRUE(rig.page->lastSnack().startsWith("Thumbnail failed: ")) << rig.page->lastSnack().toStdString();
  EXPECT_FALSE(rig.page->meta().value(rig.path).thumbPath.has_value()) << "the page's record is unchanged";
}

TEST(GalleryDetails, RetryUploadsToTheSamePathAndCancelChangesNothing) {
  GalleryDetailsRig rig(/*stored=*/false);
  ASSERT_NE(rig.dialog->findChild<QPushButton*>("detailsRetry"), nullptr);
  // toOpen is still empty here, so the file dialog counts as cancelled.
  QCoro::waitFor(rig.dialog->retryUpload());
  EXPECT_TRUE(rig.remote->upserts.empty()) << "a cancelled file dialog writes nothing";
  EXPECT_TRUE(rig.remote->uploads.empty());
  // A retry replaces a single picture, so the dialog is asked for one file only.
  EXPECT_EQ(rig.files.multiple, std::vector<bool>({false}));

  rig.files.toOpen = {{"again.jpg", {}, galleryJpeg(10, 10)}};
  QCoro::waitFor(rig.dialog->retryUpload());
  ASSERT_EQ(rig.remote->uploads.size(), 1u);
  // The new file's name, "again.jpg", is ignored. Keeping the old path is what joins the upload to
  // the existing row.
  EXPECT_EQ(rig.remote->uploads[0].path, rig.path);
  EXPECT_EQ(rig.remote->uploads[0].contentType, std::nullopt);
  EXPECT_EQ(rig.remote->upserts.back()["status"], "ready");
  EXPECT_TRUE(rig.page->pictures().front().inStorage) << "the page reloaded";
  // A successful retry closes the dialog as accepted.
  EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace kestrio
