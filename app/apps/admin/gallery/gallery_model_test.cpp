/*
 * Checks the gallery's path, thumbnail, metadata and retry rules without a backend. The pure
 * functions are run over tables of inputs and expected values, and the thumbnail test makes its
 * own JPEG in memory. For the retry, a ScriptedGalleryRemote refuses upserts through its
 * failUpsert hook and records the rows it was sent, while QCoro::waitFor runs each coroutine to
 * its end inside the test.
 */
#include "app/apps/admin/gallery/gallery_model.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "app/apps/admin/gallery/test/scripted_gallery_remote.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio::gallery {
namespace {

TEST(GalleryModel, PathsNamesAndContentTypes) {
  EXPECT_EQ(prefixForStore("s1"), "stores/s1/gallery");
  // The accented letter and the space each turn into one underscore, which gives "Caf__1"; the
  // ending keeps its capitals.
  EXPECT_EQ(objectPath("stores/s1/gallery", 1734170000000000, QStringLiteral("Café 1.JPG")),
            "stores/s1/gallery/1734170000000000_Caf__1.JPG");
  EXPECT_EQ(safeName(QStringLiteral("a (b) [c].png")), "a__b___c_.png");
  struct Case {
    const char* name;
    std::optional<QString> type;
  };
  // Covers endings in either case, a known picture kind that has no entry, and a bare "png", which
  // has no type because the dot belongs to the ending.
  const Case cases[] = {{"x.png", "image/png"},   {"X.PNG", "image/png"},  {"a.jpg", "image/jpeg"},
                        {"b.JPEG", "image/jpeg"}, {"c.webp", "image/webp"}, {"d.gif", "image/gif"},
                        {"e.bmp", std::nullopt},  {"png", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(contentTypeForFileName(c.name), c.type) << c.name;
}

// The two calls may fall within the same microsecond, so this relies on nowMicros counting on from
// its last stamp. Two files with the same name then still get different paths.
TEST(GalleryModel, StampsNeverRepeat) {
  const qint64 a = nowMicros();
  const qint64 b = nowMicros();
  EXPECT_LT(a, b);
  EXPECT_NE(objectPath("f", a, "same.png"), objectPath("f", b, "same.png"));
}

TEST(GalleryModel, ThumbnailSizesAndPaths) {
  struct Case {
    int w, h;
    QSize want;
  };
  // The narrow cases pin the rounding and the lower bound: 1x1000 computes 0.32 and is held at 1,
  // while 640x1 computes exactly 0.5 and rounds up to 1. 3x2 gives 213.33, so 213.
  const Case cases[] = {{1000, 500, {320, 160}}, {500, 1000, {160, 320}}, {100, 100, {320, 320}},
                        {1, 1000, {1, 320}},     {640, 1, {320, 1}},       {3, 2, {320, 213}}};
  for (const Case& c : cases) EXPECT_EQ(thumbnailSize(c.w, c.h), c.want) << c.w << "x" << c.h;
  EXPECT_EQ(thumbPath("F", "t_Caf__1.JPG"), "F/thumbs/t_Caf__1_thumb.png");
  EXPECT_EQ(thumbPath("F", ".hidden"), "F/thumbs/.hidden_thumb.png");
  EXPECT_EQ(thumbPath("F", "a.b.c"), "F/thumbs/a.b_thumb.png");
}

// Twice as wide as high, 1000x500 must come out as 320x160. The size is checked both as reported
// and by decoding the PNG again, so a wrong report could not hide behind a right picture.
TEST(GalleryModel, AThumbnailIsDecodedAtItsSizeAsPng) {
  QImage picture(1000, 500, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "JPEG"));
  auto made = makeThumbnail(jpeg);
  ASSERT_TRUE(std::holds_alternative<Thumbnail>(made));
  const Thumbnail& thumb = std::get<Thumbnail>(made);
  EXPECT_EQ(thumb.size, QSize(320, 160));
  QImage back;
  ASSERT_TRUE(back.loadFromData(thumb.png, "PNG"));
  EXPECT_EQ(back.size(), QSize(320, 160));
  // These bytes have no readable size and do not decode either, so the failure is the one about
  // dimensions and not the one about encoding.
  auto broken = makeThumbnail(QByteArray("not a picture"));
  ASSERT_TRUE(std::holds_alternative<QString>(broken));
  EXPECT_EQ(std::get<QString>(broken), "Invalid image dimensions");
}

TEST(GalleryModel, MetaRowsAreReadLeniently) {
  // The blank tag is dropped, "b " keeps its space, and the number and the null inside the list
  // become the texts "3" and "null". The absent status columns take their defaults.
  auto meta = GalleryMeta::fromRow(Json::parse(R"({"title":"T","tags":["a"," ","b ",3,null],"thumb_path":"p"})"));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->title, "T");
  EXPECT_EQ(meta->tags, QStringList({"a", "b ", "3", "null"}));
  EXPECT_EQ(meta->status, "ready");
  EXPECT_EQ(meta->thumbStatus, "none");
  EXPECT_TRUE(meta->usableThumb());
  EXPECT_FALSE(GalleryMeta::fromRow(Json::parse(R"({"tags":"a,b"})"))) << "tags of another kind fail the read";
  auto failed = GalleryMeta::fromRow(Json::parse(R"({"thumb_path":"p","thumb_status":"failed"})"));
  EXPECT_FALSE(failed->usableThumb());
  // The tile has a thumbnail path but a failed thumbnail, so it shows the picture's own URL.
  // Swapping in the usable record switches it to the thumbnail and leaves the name as it was.
  GalleryObject tile{"n", "path", "http://x/path", std::nullopt, failed, true};
  const auto url = [](const QString& p) { return "http://x/" + p; };
  EXPECT_EQ(tile.displayUrl(url), "http://x/path");
  EXPECT_EQ(tile.copyWith(meta).displayUrl(url), "http://x/p");
  EXPECT_EQ(tile.copyWith(meta).name, "n");
}

TEST(GalleryModel, StorageMessagesNameThisProjectsMigration) {
  EXPECT_EQ(mapStorageError("http 404: Bucket not found"),
            "Storage bucket 'store_gallery' not found. Create it in Supabase Storage or apply the repo migration "
            "`backend/migrations/1130_store_gallery.sql`.");
  EXPECT_TRUE(mapStorageError("new row violates row-level security policy")
                  .startsWith("Unauthorized by Storage RLS. Apply `backend/migrations/1130_store_gallery.sql`"));
  // A text with none of the known fragments comes back word for word.
  EXPECT_EQ(mapStorageError("offline"), "offline");
}

TEST(GalleryModel, UpsertDropsOnlyTheColumnsTheRefusalNames) {
  struct Case {
    const char* message;
    std::vector<std::string> kept;
  };
  // Each list holds the columns expected in the second try. Since names are matched as substrings,
  // thumb_status also takes out "status" and thumb_error also takes out "error", whereas
  // thumb_path goes alone.
  const Case cases[] = {
      {"Could not find the 'thumb_status' column", {"object_path", "store_id", "title", "thumb_path", "error", "thumb_error"}},
      {"Could not find the 'thumb_error' column", {"object_path", "store_id", "title", "thumb_path", "status", "thumb_status"}},
      {"Could not find the 'thumb_path' column", {"object_path", "store_id", "title", "status", "error", "thumb_status", "thumb_error"}},
  };
  for (const Case& c : cases) {
    testing::ScriptedGalleryRemote remote;
    int calls = 0;
    remote.failUpsert = [&](const Json&) -> std::optional<supabase::SupabaseError> {
      // Refuses the first call and accepts later ones, so the test passes only if a second try is
      // made.
      if (calls++ > 0) return std::nullopt;
      return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, c.message, 400, "PGRST204");
    };
    Json row{{"object_path", "p"}, {"store_id", "s"}, {"title", "t"}, {"thumb_path", "x"}, {"status", "ready"},
             {"error", nullptr}, {"thumb_status", "none"}, {"thumb_error", nullptr}};
    auto result = QCoro::waitFor(upsertMetaSafe(remote, row));
    EXPECT_TRUE(result.ok()) << c.message;
    // The refused attempt is recorded too, so index 0 is the full row and index 1 the reduced one.
    ASSERT_EQ(remote.upserts.size(), 2u) << c.message;
    std::vector<std::string> keys;
    for (auto it = remote.upserts[1].begin(); it != remote.upserts[1].end(); ++it) keys.push_back(it.key());
    std::vector<std::string> want = c.kept;
    // Both lists are sorted, so the comparison does not depend on the order in which the row
    // yields its keys.
    std::sort(keys.begin(), keys.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want) << c.message;
  }
  testing::ScriptedGalleryRemote refused;
  refused.failUpsert = [](const Json&) -> std::optional<supabase::SupabaseError> {
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "denied", 403, "42501");
  };
  EXPECT_FALSE(QCoro::waitFor(upsertMetaSafe(refused, Json{{"object_path", "p"}})).ok());
  EXPECT_EQ(refused.upserts.size(), 1u) << "other refusals are not retried";
  // Code and column name must both match: the second error has the same code but names another
  // column.
  EXPECT_TRUE(isThumbPathMissingColumn(
      supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "no 'thumb_path' column", 400, "PGRST204")));
  EXPECT_FALSE(isThumbPathMissingColumn(
      supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, "no 'note' column", 400, "PGRST204")));
}

}  // namespace
}  // namespace kestrio::gallery
