/*
 * Checks which rows the picker lists, what selecting does in both modes and which URLs come back.
 * The first tests never show the dialog: they wait for _load, tap tiles by index and read the
 * fields. The last two go through pickUrls over a shown window, because only there are the waiting
 * caller and the closing of the dialog involved together. Each dialog needs a finished _load
 * before its tiles can be tapped, since tapTile ignores an index past the list.
 */
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/gallery/test/scripted_gallery_remote.h"
#include "app/platform/await_task_for_test.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::ScriptedGalleryRemote;

const char* const kStoreGalleryPickerBase = "http://127.0.0.1:1/storage/v1/object/public/store_gallery/";

// The rows in turn: a ready thumbnail, a blank thumbnail path, a failed thumbnail, an empty path,
// no path, another store. The dialog does not compare store_id itself, so the last row stays out
// only if rows filters by the store it is given.
std::shared_ptr<ScriptedGalleryRemote> storeGalleryPickerRows() {
  auto remote = std::make_shared<ScriptedGalleryRemote>();
  remote->rowList = Json::parse(R"([
    {"store_id":"s","object_path":"stores/s/gallery/a.png","thumb_path":"stores/s/gallery/thumbs/a_thumb.png","thumb_status":"ready","title":"A"},
    {"store_id":"s","object_path":"stores/s/gallery/b.png","thumb_path":" ","thumb_status":"none"},
    {"store_id":"s","object_path":"stores/s/gallery/c.png","thumb_path":"stores/s/gallery/thumbs/c_thumb.png","thumb_status":"failed"},
    {"store_id":"s","object_path":""},
    {"store_id":"s","title":"no path"},
    {"store_id":"other","object_path":"stores/other/gallery/z.png"}
  ])");
  return remote;
}

QStringList storeGalleryPickerPaths(const StoreGalleryPickerDialog& dialog) {
  QStringList out;
  for (const auto& asset : dialog.assets()) out.append(asset.objectPath);
  return out;
}

TEST(StoreGalleryPicker, ListsRowsInTheBackendsOrderAndFiltersThumbnails) {
  auto remote = storeGalleryPickerRows();
  StoreGalleryPickerDialog all({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(all._load());
  EXPECT_EQ(storeGalleryPickerPaths(all), QStringList({"stores/s/gallery/a.png", "stores/s/gallery/b.png", "stores/s/gallery/c.png"}))
      << "rows with an empty or missing path are never listed";
  EXPECT_FALSE(all.loading());

  // Thumbnails only: b has a blank thumb_path and c a failed status, so just a remains.
  StoreGalleryPickerDialog thumbs({nullptr, remote}, false, "s", StoreGalleryPickerResultMode::thumb, true);
  QCoro::waitFor(thumbs._load());
  EXPECT_EQ(storeGalleryPickerPaths(thumbs), QStringList({"stores/s/gallery/a.png"}));

  // A row without a thumb_path is dropped too, and with nothing left the dialog shows its text for
  // an empty list.
  auto none = std::make_shared<ScriptedGalleryRemote>();
  none->rowList = Json::parse(R"([{"store_id":"s","object_path":"stores/s/gallery/b.png"}])");
  StoreGalleryPickerDialog empty({nullptr, none}, true, "s", StoreGalleryPickerResultMode::original, true);
  QCoro::waitFor(empty._load());
  EXPECT_TRUE(empty.assets().empty());
  auto* emptyText = empty.findChild<QLabel*>("pickerEmpty");
  ASSERT_NE(emptyText, nullptr);
  EXPECT_EQ(emptyText->text(), "No images found");
}

TEST(StoreGalleryPicker, ResultUrlsFollowTheModeAndTheListedOrder) {
  auto remote = storeGalleryPickerRows();
  StoreGalleryPickerDialog thumb({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::thumb, false);
  QCoro::waitFor(thumb._load());
  // Tapped in reverse; handed back in listed order, thumbnails where usable.
  thumb.tapTile(2);
  thumb.tapTile(1);
  thumb.tapTile(0);
  EXPECT_EQ(thumb.findChild<QLabel*>("pickerCount")->text(), "3 selected");
  thumb._finish();
  const QString base = QString::fromLatin1(kStoreGalleryPickerBase);
  // b has no usable thumbnail path and c a failed status, so both fall back to the original even
  // in thumb mode.
  EXPECT_EQ(thumb.urls(), QStringList({base + "stores/s/gallery/thumbs/a_thumb.png", base + "stores/s/gallery/b.png",
                                         base + "stores/s/gallery/c.png"}));

  StoreGalleryPickerDialog original({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(original._load());
  // The mode decides only what is handed back; the tile still shows the thumbnail.
  EXPECT_EQ(original._displayUrl(original.assets()[0]), base + "stores/s/gallery/thumbs/a_thumb.png");
  original.tapTile(0);
  original._finish();
  EXPECT_EQ(original.urls(), QStringList({base + "stores/s/gallery/a.png"}));
}

TEST(StoreGalleryPicker, SelectionRulesOfBothModes) {
  auto remote = storeGalleryPickerRows();
  // The second row for a.png lands at index 3, after a, b and c, because the rows without a path
  // and the other store's row are not listed.
  remote->rowList.push_back(Json::parse(R"({"store_id":"s","object_path":"stores/s/gallery/a.png","title":"twin"})"));
  StoreGalleryPickerDialog multi({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(multi._load());
  auto* add = multi.findChild<QPushButton*>("pickerAdd");
  EXPECT_FALSE(add->isEnabled()) << "Add waits for a selection";
  multi.tapTile(3);  // the twin of the first row
  // The selection is a set of paths, so both rows count as one picture here, while _finish below
  // walks the rows and gives the URL twice.
  EXPECT_EQ(multi.selection().size(), 1);
  EXPECT_TRUE(multi.findChild<QPushButton*>("pickerAdd")->isEnabled());
  multi._finish();
  const QString a = QString::fromLatin1(kStoreGalleryPickerBase) + "stores/s/gallery/a.png";
  EXPECT_EQ(multi.urls(), QStringList({a, a})) << "two rows of one path are chosen together";

  StoreGalleryPickerDialog single({nullptr, remote}, false, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(single._load());
  EXPECT_EQ(single.findChild<QPushButton*>("pickerAdd"), nullptr) << "no footer in single mode";
  // One tap selects, fills the result and closes, so there is no call to _finish.
  single.tapTile(1);
  EXPECT_EQ(single.urls(), QStringList({QString::fromLatin1(kStoreGalleryPickerBase) + "stores/s/gallery/b.png"}));
  EXPECT_EQ(single.result(), QDialog::Accepted);
}

TEST(StoreGalleryPicker, DismissingGivesNoneAndARefreshCanLeaveAnEmptyList) {
  auto remote = storeGalleryPickerRows();
  StoreGalleryPickerDialog dialog({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(dialog._load());
  dialog.tapTile(0);
  // Only _finish fills the result, so the tap before this leaves nothing behind.
  dialog.reject();
  EXPECT_FALSE(dialog.urls().has_value());

  StoreGalleryPickerDialog gone({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(gone._load());
  gone.tapTile(0);
  remote->rowList = Json::array();
  QCoro::waitFor(gone._load());
  EXPECT_EQ(gone.findChild<QLabel*>("pickerCount")->text(), "1 selected") << "the selection survives a refresh";
  gone._finish();
  // An empty list is still an answer, unlike the missing value after a dismissal.
  ASSERT_TRUE(gone.urls().has_value());
  EXPECT_TRUE(gone.urls()->isEmpty());
}

TEST(StoreGalleryPicker, AFailedReadKeepsTheListAndShowsTheError) {
  auto remote = storeGalleryPickerRows();
  StoreGalleryPickerDialog dialog({nullptr, remote}, true, "s", StoreGalleryPickerResultMode::original, false);
  QCoro::waitFor(dialog._load());
  // The next read fails, while the three pictures of the first one must stay listed.
  remote->failRows = supabase::SupabaseError::make(supabase::SupabaseError::Kind::network, "offline");
  QCoro::waitFor(dialog._load());
  EXPECT_EQ(dialog.assets().size(), 3u);
  ASSERT_TRUE(dialog.errorText());
  EXPECT_TRUE(dialog.errorText()->contains("offline"));
  EXPECT_FALSE(dialog.loading());
  // 100 / 140 gives 0 and is raised to 3, 700 / 140 is 5, and 5000 / 140 gives 35 and is held at
  // 8.
  EXPECT_EQ(StoreGalleryPickerDialog::columnsFor(100), 3);
  EXPECT_EQ(StoreGalleryPickerDialog::columnsFor(700), 5);
  EXPECT_EQ(StoreGalleryPickerDialog::columnsFor(5000), 8);
  EXPECT_EQ(toString(StoreGalleryPickerResultMode::thumb), "StoreGalleryPickerResultMode.thumb");
}

TEST(StoreGalleryPicker, ATapOutsideGivesNoneEvenWithASelection) {
  QWidget window;
  window.resize(1000, 800);
  window.show();
  // A QCoro task starts at once, so by the time the call returns the dialog exists and pickUrls is
  // waiting for it to finish.
  QCoro::Task<std::optional<QStringList>> picked =
      StoreGalleryPickerDialog::pickUrls({&window, storeGalleryPickerRows()}, true, "s");
  QApplication::processEvents();
  auto* dialog = window.findChild<StoreGalleryPickerDialog*>();
  ASSERT_NE(dialog, nullptr);
  // pickUrls has started a load of its own; waiting for this one makes sure there is a list to
  // tap.
  QCoro::waitFor(dialog->_load());
  dialog->tapTile(0);
  auto* barrier = window.findChild<QWidget*>("dialogBarrier");
  ASSERT_NE(barrier, nullptr);
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(QCoro::waitFor(std::move(picked)), std::nullopt);
}

// "Add" tapped as a finger taps it, inside the running event loop: the chosen picture
// reaches the caller (a dialog deleted as it closed took the caller's resumption along).
TEST(StoreGalleryPicker, ATappedAddGivesTheCallerThePicture) {
  QWidget window;
  window.resize(1000, 800);
  window.show();
  testing::Answer<std::optional<QStringList>> picked(
      StoreGalleryPickerDialog::pickUrls({&window, storeGalleryPickerRows()}, true, "s"));
  StoreGalleryPickerDialog* dialog = nullptr;
  ASSERT_TRUE(testing::waitUntil([&] { return (dialog = window.findChild<StoreGalleryPickerDialog*>()) != nullptr; }));
  QCoro::waitFor(dialog->_load());
  // Add stays disabled until something is selected, so the tile has to be tapped first.
  dialog->tapTile(0);
  auto* add = dialog->findChild<QPushButton*>("pickerAdd");
  ASSERT_NE(add, nullptr);
  testing::tapInLoop(add);
  // Checked first, as the value below is there to read only once the caller has its answer.
  ASSERT_TRUE(picked.given());
  EXPECT_EQ(picked.value(), QStringList({QString::fromLatin1(kStoreGalleryPickerBase) + "stores/s/gallery/a.png"}));
}

}  // namespace
}  // namespace kestrio
