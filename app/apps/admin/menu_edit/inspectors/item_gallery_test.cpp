/*
 * Drives a real ItemInspector through its picture gallery and icon pick, then checks the saved
 * draft node as well as what the widget shows. The fixture stands in for the outside world: file
 * dialog, URL prompt, picture picker, gallery manager and remote storage are scripted through
 * plain members. A test calls open() with a starting gallery, sets the answer it needs, runs the
 * action to its end, and compares saved(), _gallery() and galleryIds(). Answers may be set after
 * open() because the callbacks read them when called, but a replaced remote must be in place
 * before it.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/gallery/test/scripted_gallery_remote.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/file_dialogs.h"
#include "app/theme/touch_mouse_scroll_behavior.h"

namespace kestrio::menu_edit {
namespace {

// Both overrides ignore their arguments: openFiles hands back whatever the test put in toOpen, and
// savePath behaves like a dismissed dialog.
class ItemGalleryFiles final : public FileDialogs {
 public:
  std::vector<PickedFile> toOpen;
  std::vector<PickedFile> openFiles(QWidget*, const QString&, const QStringList&, bool) override { return toOpen; }
  std::optional<QString> savePath(QWidget*, const QString&, const QString&, const QStringList&) override {
    return std::nullopt;
  }
};

// One recorded call of the picker. The fields are filled by position in open(), in the order
// multi, mode, thumbsOnly, storeId, which is not the order of the callback's parameters, so
// reordering them here means changing that push_back too.
struct ItemGalleryPick {
  bool multi = false;
  StoreGalleryPickerResultMode mode = StoreGalleryPickerResultMode::original;
  bool thumbsOnly = false;
  QString storeId;
};

class ItemGalleryTest : public ::testing::Test {
 protected:
  // Builds a fresh inspector on item i1 with the given gallery value, which need not be a list.
  // Calling it again within a test replaces the draft data and the inspector, so widget pointers
  // and ids taken earlier belong to the old one.
  ItemInspector& open(Json gallery) {
    Json data = testing::menuEditFixtureData();
    data["menu"]["i1"] = Json{{"id", "i1"}, {"kind", "ITEM"}, {"name", "Latte"}, {"gallery", std::move(gallery)}};
    m.open(data);
    InspectorDeps deps = m.deps();
    // The shared pointer is copied here, so assigning another remote later does not reach an
    // inspector that is already open.
    deps.gallery = remote;
    deps.files = &files;
    deps.askUrl = [this](QWidget*) { return askAnswer; };
    // Records what the inspector passed in before answering. managerAnswer is empty unless a test
    // sets it, and an empty answer counts as Cancel.
    deps.manageGallery = [this](QWidget*, QStringList urls, QStringList ids) -> std::optional<GalleryEditResult> {
      managed = GalleryEditResult{urls, ids};
      return managerAnswer;
    };
    deps.pickUrls = [this](StoreGalleryPickerContext, bool multi, QString storeId, StoreGalleryPickerResultMode mode,
                           bool thumbsOnly) -> QCoro::Task<std::optional<QStringList>> {
      picks.push_back({multi, mode, thumbsOnly, storeId});
      co_return pickAnswer;
    };
    item = std::make_unique<ItemInspector>(deps, "c1", "i1");
    // A fixed size and a shown, settled widget give the tiles real positions, which the drag tests
    // need for their pixel arithmetic.
    item->resize(520, 900);
    item->show();
    settleAdminPage();
    return *item;
  }
  // Reads the draft rather than the widget, so it proves that an edit was written through. The
  // entries must be strings, since get<std::string>() throws on other types.
  QStringList saved() {
    QStringList out;
    const Json node = m.draftNode("i1");
    for (const Json& url : node["gallery"]) out.append(QString::fromStdString(url.get<std::string>()));
    return out;
  }
  QPushButton* button(const char* name) { return item->findChild<QPushButton*>(name); }

  testing::MenuEditFixture m;
  std::shared_ptr<testing::ScriptedGalleryRemote> remote = std::make_shared<testing::ScriptedGalleryRemote>();
  ItemGalleryFiles files;
  std::optional<QString> askAnswer;
  std::optional<GalleryEditResult> managerAnswer;
  std::optional<GalleryEditResult> managed;
  std::optional<QStringList> pickAnswer;
  std::vector<ItemGalleryPick> picks;
  // Declared last so that it is destroyed first: the inspector holds a pointer to files and
  // callbacks that capture this fixture.
  std::unique_ptr<ItemInspector> item;
};

TEST_F(ItemGalleryTest, DraggingMovesPicturesAndTheirIds) {
  open(Json::array({"A", "B", "C"}));
  const QStringList ids = item->galleryIds();
  ASSERT_EQ(ids.size(), 3);
  // The second argument is an insertion slot counted before the picture is taken out. Moving 0 to
  // slot 2 puts A in front of C, and with A gone from the front that is index 1, giving B, A, C.
  item->_reorderGallery(0, 2);
  EXPECT_EQ(item->_gallery(), QStringList({"B", "A", "C"}));
  EXPECT_EQ(item->galleryIds(), QStringList({ids[1], ids[0], ids[2]}));
  EXPECT_EQ(saved(), QStringList({"B", "A", "C"}));
  item->_reorderGallery(2, 0);
  EXPECT_EQ(item->_gallery(), QStringList({"C", "B", "A"}));
  // Index 5 is no picture and slot 4 lies beyond the end of three pictures, so neither call may
  // change the order.
  item->_reorderGallery(5, 0);
  item->_reorderGallery(0, 4);
  EXPECT_EQ(item->_gallery(), QStringList({"C", "B", "A"})) << "out of range moves are ignored";

  open(Json::array({"A", "B", "C"}));
  item->_reorderGallery(2, 0);
  EXPECT_EQ(item->_gallery(), QStringList({"C", "A", "B"}));
}

// Carries the tile at `from` by its handle to `x` pixels into the strip's row of tiles.
void itemGalleryCarry(ItemInspector& item, int from, int x, const std::function<void(QWidget*)>& whileLifted = {}) {
  const QList<QWidget*> tiles = item.galleryStrip()->findChildren<QWidget*>("galleryTile");
  // A failed ASSERT returns from this helper alone; the calling test runs on and fails at its own
  // checks.
  ASSERT_GT(tiles.size(), from);
  QWidget* handle = tiles[from]->findChild<QWidget*>("galleryHandle");
  ASSERT_NE(handle, nullptr);
  QWidget* row = tiles[from]->parentWidget();
  // QTest takes positions relative to the widget that gets the event, so the row position is
  // turned into handle coordinates by way of the screen. It is worked out anew for each event,
  // which keeps the target right even if the handle has moved meanwhile.
  const auto toHandle = [&](int rowX) { return handle->mapFromGlobal(row->mapToGlobal(QPoint(rowX, 50))); };
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(handle, toHandle(x));
  // Runs between move and release, the one moment at which the lifted tile can be examined.
  if (whileLifted) whileLifted(handle);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, toHandle(x));
  // Lets events queued by the drop run before the caller looks at the result.
  QApplication::processEvents();
}

TEST_F(ItemGalleryTest, ATileCarriedByItsHandleIsLiftedAndDroppedWhereItIsLetGo) {
  open(Json::array({"A", "B", "C"}));
  const QStringList ids = item->galleryIds();
  // Into the left half of the third tile: slot 2.
  itemGalleryCarry(*item, 0, 2 * 92 + 10, [this](QWidget*) {
    // Searched from the window, not the strip, so the check holds wherever in the window the
    // lifted tile is parented.
    auto* lifted = item->window()->findChild<QWidget*>("galleryLiftedTile");
    ASSERT_NE(lifted, nullptr);
    EXPECT_LT(lifted->property("elevation").toDouble(), 6.0) << "it rises, it does not jump";
    const QList<QWidget*> tiles = item->galleryStrip()->findChildren<QWidget*>("galleryTile");
    EXPECT_GT(lifted->mapToGlobal(QPoint(0, 0)).x(), tiles[1]->mapToGlobal(QPoint(0, 0)).x()) << "it follows the pointer";
    // The elevation is animated: below 6 right after the move, and exactly 6 once this wait is
    // over. A longer animation needs a longer wait.
    QTest::qWait(260);
    EXPECT_DOUBLE_EQ(lifted->property("elevation").toDouble(), 6.0);
    EXPECT_NE(lifted->graphicsEffect(), nullptr);
  });
  EXPECT_EQ(item->window()->findChild<QWidget*>("galleryLiftedTile"), nullptr);
  EXPECT_EQ(saved(), QStringList({"B", "A", "C"}));
  EXPECT_EQ(item->galleryIds(), QStringList({ids[1], ids[0], ids[2]}));

  // Under the frame's kinetic scrolling, which holds presses back to tell drags from taps.
  open(Json::array({"A", "B", "C"}));
  // Has to follow open(), because the new inspector brings new scroll areas.
  for (QAbstractScrollArea* area : item->findChildren<QAbstractScrollArea*>()) TouchMouseScrollBehavior::enable(area);
  itemGalleryCarry(*item, 2, 5);
  // x = 5 is in the left half of the first tile, so C goes to slot 0 and the others shift right.
  EXPECT_EQ(saved(), QStringList({"C", "A", "B"}));
  // Let go over its own place: nothing moves, and the tile shows again.
  itemGalleryCarry(*item, 1, 92 + 30);
  // 92 + 30 = 122 lies within the second tile's own stretch, 92 to 184, so the order stays.
  EXPECT_EQ(saved(), QStringList({"C", "A", "B"}));
  // An effect left on a tile in the strip would mean that it is still drawn as taken away.
  for (QWidget* tile : item->galleryStrip()->findChildren<QWidget*>("galleryTile")) EXPECT_EQ(tile->graphicsEffect(), nullptr);
}

TEST_F(ItemGalleryTest, RemovingKeepsTheOthersIdsAndClearEmpties) {
  open(Json::array({"A", "B"}));
  // Kept from before the removal, to show that B carries its id along when its index drops from 1
  // to 0.
  const QString second = item->galleryIds()[1];
  item->_removeGalleryAt(0);
  EXPECT_EQ(item->_gallery(), QStringList({"B"}));
  EXPECT_EQ(item->galleryIds(), QStringList({second}));
  // One picture is left, so index 3 is out of range and must be ignored.
  item->_removeGalleryAt(3);
  EXPECT_EQ(item->_gallery(), QStringList({"B"}));
  // click() does nothing on a disabled button, so this check tells a disabled button apart from a
  // clear that failed.
  EXPECT_TRUE(button("galleryClear")->isEnabled());
  button("galleryClear")->click();
  EXPECT_TRUE(saved().isEmpty());
  EXPECT_TRUE(item->galleryIds().isEmpty());
  EXPECT_FALSE(button("galleryClear")->isEnabled());
  EXPECT_FALSE(button("galleryManage")->isEnabled());
  EXPECT_TRUE(item->findChild<QLabel*>("galleryEmptyText")->isVisibleTo(item.get()));
}

TEST_F(ItemGalleryTest, PicksAndUploadsAddOnlyNewUrlsWhileAddUrlAlwaysAdds) {
  open(Json::array({"http://x/a.png"}));
  // One URL is already in the gallery and the other comes twice in the same pick, so duplicates
  // must be dropped against both the gallery and the pick itself. Of three picked URLs one is
  // added.
  pickAnswer = QStringList({"http://x/a.png", "http://x/b.png", "http://x/b.png"});
  QCoro::waitFor(item->_pickGalleryFromStore());
  EXPECT_EQ(saved(), QStringList({"http://x/a.png", "http://x/b.png"}));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_TRUE(picks[0].multi);
  EXPECT_EQ(picks[0].mode, StoreGalleryPickerResultMode::original);
  EXPECT_FALSE(picks[0].thumbsOnly);
  EXPECT_EQ(picks[0].storeId, m.deps().store->storeId());

  // The typed URL is trimmed and then added although the gallery already has it, unlike a picked
  // one.
  askAnswer = QStringLiteral("  http://x/a.png ");
  QCoro::waitFor(item->_addGalleryUrl());
  EXPECT_EQ(saved(), QStringList({"http://x/a.png", "http://x/b.png", "http://x/a.png"}));
  // Blank input trims to nothing and adds no entry.
  askAnswer = QStringLiteral("   ");
  QCoro::waitFor(item->_addGalleryUrl());
  EXPECT_EQ(saved().size(), 3);
  const QStringList ids = item->galleryIds();
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3) << "a URL listed twice has two ids";

  pickAnswer = std::nullopt;
  QCoro::waitFor(item->_pickGalleryFromStore());
  EXPECT_EQ(saved().size(), 3) << "a dismissed picker changes nothing";
}

TEST_F(ItemGalleryTest, UploadsGoUnderTheItemsFolderAsSeparateObjects) {
  open(Json::array());
  // Two files share a name and the third has no bytes. The unreadable one is skipped, so two
  // uploads are expected.
  files.toOpen = {{"Menu (1).PNG", {}, QByteArray("a")}, {"Menu (1).PNG", {}, QByteArray("b")}, {"none.png", {}, std::nullopt}};
  QCoro::waitFor(item->_uploadGalleryImages());
  ASSERT_EQ(remote->uploads.size(), 2u);
  const QString folder = "stores/" + m.deps().store->storeId() + "/menu_items/i1/";
  EXPECT_TRUE(remote->uploads[0].path.startsWith(folder)) << remote->uploads[0].path.toStdString();
  // The space and both parentheses each become an underscore, while the letter case of the
  // extension stays. The leading underscore separates the name from the part that makes the two
  // paths differ.
  EXPECT_TRUE(remote->uploads[0].path.endsWith("_Menu__1_.PNG"));
  EXPECT_NE(remote->uploads[0].path, remote->uploads[1].path);
  EXPECT_EQ(remote->uploads[0].contentType, "image/png");
  EXPECT_TRUE(remote->upserts.empty()) << "item pictures get no gallery row";
  EXPECT_EQ(saved().size(), 2);
  EXPECT_FALSE(item->galleryUploading());

  // Uploading a picture whose URL is already there adds nothing.
  struct SamePath : testing::ScriptedGalleryRemote {
    QString publicUrl(const QString&) const override { return "http://x/same.png"; }
  };
  // Replaced before open(), which passes the remote on. Every upload now gets the same public URL,
  // whatever its path.
  remote = std::make_shared<SamePath>();
  open(Json::array({"http://x/same.png"}));
  files.toOpen = {{"same.png", {}, QByteArray("a")}};
  QCoro::waitFor(item->_uploadGalleryImages());
  EXPECT_EQ(saved(), QStringList({"http://x/same.png"}));

  files.toOpen = {{"empty.png", {}, std::nullopt}};
  QCoro::waitFor(item->_uploadGalleryImages());
  EXPECT_EQ(saved(), QStringList({"http://x/same.png"}));
}

TEST_F(ItemGalleryTest, AFailedUploadLeavesTheGallery) {
  open(Json::array({"http://x/a.png"}));
  // Makes each upload fail, to show that the gallery keeps its picture and that the uploading
  // state is cleared on the error path too.
  remote->failUpload = [](const QString&) -> std::optional<supabase::SupabaseError> {
    return supabase::SupabaseError::make(supabase::SupabaseError::Kind::network, "offline");
  };
  files.toOpen = {{"b.png", {}, QByteArray("b")}};
  QCoro::waitFor(item->_uploadGalleryImages());
  EXPECT_EQ(saved(), QStringList({"http://x/a.png"}));
  EXPECT_FALSE(item->galleryUploading());
}

TEST_F(ItemGalleryTest, ANonListGalleryShowsEmptyAndBecomesAList) {
  // A bare string instead of a list: the inspector treats it as no pictures, and the first added
  // URL replaces it with a proper list.
  open(Json("http://x/a.png"));
  EXPECT_TRUE(item->_gallery().isEmpty());
  EXPECT_TRUE(item->findChild<QLabel*>("galleryEmptyText")->isVisibleTo(item.get()));
  askAnswer = QStringLiteral("http://x/b.png");
  QCoro::waitFor(item->_addGalleryUrl());
  // Checked separately because looping over a lone JSON string also yields one element, so saved()
  // could not tell it from a list of one.
  EXPECT_TRUE(m.draftNode("i1")["gallery"].is_array());
  EXPECT_EQ(saved(), QStringList({"http://x/b.png"}));
}

TEST_F(ItemGalleryTest, TheManagerChangesTheDraftOnlyOnDone) {
  open(Json::array({"A", "B"}));
  const QStringList ids = item->galleryIds();
  QCoro::waitFor(item->_openGalleryManager());
  ASSERT_TRUE(managed);
  EXPECT_EQ(managed->ids, ids);
  EXPECT_EQ(saved(), QStringList({"A", "B"})) << "Cancel changes nothing";
  // The answer brings URLs and ids together, and both must be taken over: B keeps the id it had
  // before.
  managerAnswer = GalleryEditResult{{"B"}, {ids[1]}};
  QCoro::waitFor(item->_openGalleryManager());
  EXPECT_EQ(saved(), QStringList({"B"}));
  EXPECT_EQ(item->galleryIds(), QStringList({ids[1]}));

  // The dialog by itself follows the same slot rule as the inspector, moving URLs and ids in step.
  // Rejecting it leaves edited() empty even though its own lists have changed.
  GalleryManagerDialog dialog({"A", "B", "C"}, {"1", "2", "3"});
  dialog._reorder(0, 2);
  EXPECT_EQ(dialog.urls(), QStringList({"B", "A", "C"}));
  EXPECT_EQ(dialog.ids(), QStringList({"2", "1", "3"}));
  dialog._removeAt(0);
  EXPECT_EQ(dialog.urls(), QStringList({"A", "C"}));
  dialog.reject();
  EXPECT_FALSE(dialog.edited());
}

TEST_F(ItemGalleryTest, TheIconPickTakesAThumbnailAndPreviewsWebIcons) {
  open(Json::array());
  // Without an icon there is no preview widget at all, so the later lookup proves that the pick
  // created one.
  EXPECT_EQ(item->findChild<QWidget*>("iconPreview"), nullptr);
  pickAnswer = QStringList({"http://x/thumbs/a_thumb.png"});
  QCoro::waitFor(item->_pickIconFromThumbnails());
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_FALSE(picks[0].multi);
  EXPECT_TRUE(picks[0].thumbsOnly);
  EXPECT_EQ(picks[0].mode, StoreGalleryPickerResultMode::thumb);
  EXPECT_EQ(m.draftNode("i1")["icon"], "http://x/thumbs/a_thumb.png");
  EXPECT_EQ(item->field("icon")->text(), "http://x/thumbs/a_thumb.png");
  // The preview is looked up only after the page has settled.
  settleAdminPage();
  auto* preview = item->findChild<QWidget*>("iconPreview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->size(), QSize(32, 32));
}

}  // namespace
}  // namespace kestrio::menu_edit
