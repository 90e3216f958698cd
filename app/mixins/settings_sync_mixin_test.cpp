/*
 * Drives the mixin and its button against a real sync service whose remote is scripted, so no
 * network is needed. Each fixture test starts from a stored "fees" document with empty data, lets
 * a click run through the mixin, the service and the remote, and then checks the page status, the
 * messages in snacks_ and the revisions pushed. Unless the remote is told to hold, its answers
 * come without waiting, so results can be checked right after click(). The look and icon tests
 * need no fixture.
 */
#include "app/mixins/settings_sync_mixin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QImage>
#include <QWidget>

#include "app/mixins/settings_sync_button.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/settings_test_support.h"
#include "app/state/store_settings_remote.h"

namespace kestrio {
namespace {

// Answers every push with the given outcome; holds it until released when asked.
class ScriptedRemote final : public QObject, public StoreSettingsRemote {
  Q_OBJECT
 public:
  bool applied = true;
  // Takes precedence over applied when set. With 5, a push from revision 5 applies and one from 4
  // is refused.
  std::optional<std::int64_t> acceptedBase;  // when set, only a push from this revision applies
  bool hold = false;
  std::optional<SettingEnvelope> cloud;  // what a fetch finds
  std::vector<std::int64_t> pushedFrom;
  std::vector<Json> pushed;
  void release() { emit released(); }

  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope envelope, std::int64_t baseRev) override {
    // The wait comes before anything is recorded, so a held push is missing from pushedFrom and
    // pushed until release() is called.
    if (hold) co_await qCoro(this, &ScriptedRemote::released);
    pushedFrom.push_back(baseRev);
    pushed.push_back(envelope.data);
    const bool applies = acceptedBase ? baseRev == *acceptedBase : applied;
    // A refused push is still an ok outcome of the call; the refusal is carried by the first value
    // of the answer. The second is one above the base, so 6 for a push from 5.
    co_return RemoteResult<PushAnswer>::success(RemoteOutcome::ok, PushAnswer{applies, baseRev + 1});
  }
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString, QString) override {
    co_return RemoteResult<std::optional<SettingEnvelope>>::success(RemoteOutcome::ok, cloud);
  }
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString, QStringList) override {
    co_return RemoteResult<std::vector<SettingEnvelope>>::success(RemoteOutcome::ok, std::vector<SettingEnvelope>());
  }
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString) override {
    co_return RemoteResult<std::map<std::string, std::int64_t>>::success(RemoteOutcome::ok,
                                                                         std::map<std::string, std::int64_t>());
  }

 signals:
  void released();
};

class SettingsSyncMixinTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // A new page over an empty box, as at the start of each test.
  void fresh() {
    // Teardown runs from user to used: the page takes its child mixin with it, then the service
    // goes, then the documents the service was built on by reference.
    delete page_;
    mixin_ = nullptr;
    sync_.reset();
    docs_.reset();
    ASSERT_TRUE(store_.box()->clearSync().ok());
    snacks_.clear();
    docs_ = std::make_unique<SettingsDocuments>(store_.box());
    ASSERT_TRUE(awaitTask(docs_->load(Json{{"fees", {{"data", Json::object()}}}})).ok());
    remote_ = std::make_shared<ScriptedRemote>();
    sync_ = std::make_unique<SettingsSyncService>("s1", *docs_, remote_, nullptr);
    // The service needs the documents in its constructor, so the link back can only be set once
    // both exist.
    docs_->setSyncService(sync_.get());
    page_ = new QWidget();
    // Owned by page_, so it is never deleted by itself. initSync is left to each test, because
    // some want a null service or a status prepared beforehand.
    mixin_ = new SettingsSyncMixin(page_, "fees", l10n::AppLocalizations(),
                                   [this](const QString& m) { snacks_.push_back(m); });
  }
  void TearDown() override { delete page_; }

  // Members are destroyed in reverse order, so the service goes before the documents and the store
  // goes last.
  TempStore store_;
  std::unique_ptr<SettingsDocuments> docs_;
  std::shared_ptr<ScriptedRemote> remote_;
  std::unique_ptr<SettingsSyncService> sync_;
  QWidget* page_ = nullptr;
  SettingsSyncMixin* mixin_ = nullptr;
  std::vector<QString> snacks_;
};

TEST(SyncButtonLook, EveryStatusShowsWhatItIs) {
  struct Case {
    SyncStatus status;
    const char* label;
    bool pressable;
  };
  const Case cases[] = {{SyncStatus::clean, "synced", true},     {SyncStatus::dirty, "sync_to_cloud", true},
                        {SyncStatus::syncing, "syncing", false}, {SyncStatus::error, "sync_failed", true},
                        {SyncStatus::stale, "sync_stale", true}, {SyncStatus::conflict, "sync_conflict", true}};
  for (const auto& c : cases) {
    const SyncButtonLook look = syncButtonLook(c.status, std::nullopt);
    EXPECT_EQ(look.labelKey, c.label) << syncStatusText(c.status).toStdString();
    EXPECT_EQ(look.pressable, c.pressable) << syncStatusText(c.status).toStdString();
  }
  // The optional colour replaces white for the syncing look; the second check passes black to
  // prove that it is used.
  EXPECT_EQ(syncButtonLook(SyncStatus::syncing, std::nullopt).color, QColor(Qt::white));
  EXPECT_EQ(syncButtonLook(SyncStatus::syncing, QColor(Qt::black)).color, QColor(Qt::black));
}

TEST_F(SettingsSyncMixinTest, WithoutASyncServiceNothingIsPushed) {
  int rebuilt = 0;
  QObject::connect(mixin_, &SettingsSyncMixin::rebuildRequested, [&] { ++rebuilt; });
  mixin_->initSync(nullptr);
  QWidget* button = mixin_->buildSyncButton(page_);
  EXPECT_EQ(button->size(), QSize(0, 0));
  mixin_->markDirtyAndNotify();
  // The one redraw comes from the branch without a service. That branch does not set dirty, which
  // is why the status is still clean at the end.
  EXPECT_EQ(rebuilt, 1);
  QCoro::waitFor(mixin_->syncToCloud(nullptr, nullptr));
  // syncToCloud returned before runSync, which would have added two redraws, one for syncing and
  // one for the result. The null callbacks are never called.
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(mixin_->pageStatus(), SyncStatus::clean);
}

TEST_F(SettingsSyncMixinTest, PressPushesAndReportsTheOutcome) {
  mixin_->initSync(sync_.get());
  auto* button = qobject_cast<SettingsSyncButton*>(mixin_->buildSyncButton(page_));
  ASSERT_NE(button, nullptr);
  mixin_->markDirtyAndNotify();
  EXPECT_EQ(button->text(), "Sync to Cloud");
  button->click();
  EXPECT_EQ(mixin_->pageStatus(), SyncStatus::clean);
  EXPECT_EQ(snacks_, std::vector<QString>{"Successfully synced to cloud"});

  // The status is clean here, and a press on clean pushes as well, so the second click reaches the
  // remote and is refused.
  remote_->applied = false;  // another station moved the row on
  button->click();
  EXPECT_EQ(mixin_->pageStatus(), SyncStatus::conflict);
  EXPECT_EQ(snacks_.back(), "Failed to sync to cloud: Sync failed with status: SyncStatus.conflict");
  EXPECT_NE(button->text(), "Synced");
}

TEST_F(SettingsSyncMixinTest, PressWhileSyncingDoesNothingAndAClosedPageHearsNothing) {
  mixin_->initSync(sync_.get());
  auto* button = qobject_cast<SettingsSyncButton*>(mixin_->buildSyncButton(page_));
  // Must be set before the click; otherwise the push would finish inside click() and the syncing
  // state could not be seen.
  remote_->hold = true;
  button->click();
  EXPECT_EQ(button->status(), SyncStatus::syncing);
  EXPECT_FALSE(button->isEnabled());
  // click() on a disabled button emits nothing, so no second sync starts.
  button->click();
  delete page_;  // the page goes while the push is in flight
  // TearDown deletes page_ too; a null pointer makes that a no-op.
  page_ = nullptr;
  remote_->release();
  // The held push resumes through a queued call.
  for (int i = 0; i < 50 && sync_->getStatus("fees") == SyncStatus::syncing; ++i) QCoreApplication::processEvents();
  // The service finishes the push without the page, while runSync stops at its check of self and
  // reports nothing.
  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::clean);
  EXPECT_TRUE(snacks_.empty());
}

TEST_F(SettingsSyncMixinTest, StaleAndConflictHaveAWayOut) {
  struct Case {
    const char* name;
    bool localChange;                      // the page saved a change before the other station's event
    std::optional<ConflictChoice> choice;  // none: the chooser must not be asked
    std::optional<std::int64_t> acceptedBase;
    SyncStatus after;
    const char* tax;  // the document's data.tax afterwards
    std::vector<std::int64_t> pushedFrom;
    const char* snack;  // "" for none
  };
  // The cloud copy has tax 0.200 at revision 5 and the local change sets 0.075. Keeping the local
  // copy pushes from 5: with acceptedBase 5 it applies and ends clean, with 6 it is refused and
  // the conflict stays, local value included. Pulling and cancelling push nothing.
  const Case cases[] = {
      {"stale pulls the newer copy",
       false,
       std::nullopt,
       std::nullopt,
       SyncStatus::clean,
       "0.200",
       {},
       "Successfully synced to cloud"},
      {"conflict, use the cloud copy",
       true,
       ConflictChoice::useCloud,
       std::nullopt,
       SyncStatus::clean,
       "0.200",
       {},
       "Successfully synced to cloud"},
      {"conflict, keep mine over the latest revision",
       true,
       ConflictChoice::keepMine,
       5,
       SyncStatus::clean,
       "0.075",
       {5},
       "Successfully synced to cloud"},
      {"conflict, keep mine, moved on again meanwhile",
       true,
       ConflictChoice::keepMine,
       6,
       SyncStatus::conflict,
       "0.075",
       {5},
       "Failed to sync to cloud: Sync failed with status: SyncStatus.conflict"},
      {"conflict, cancelled", true, ConflictChoice::cancel, std::nullopt, SyncStatus::conflict, "0.075", {}, ""},
  };
  for (const auto& c : cases) {
    // Cases share one test body, so each needs a new page, service and remote; otherwise earlier
    // pushes and messages would leak into its checks.
    fresh();
    SettingEnvelope cloud;
    cloud.storeId = "s1";
    cloud.id = "fees";
    cloud.data = Json{{"id", "fees"}, {"data", {{"tax", "0.200"}}}};
    cloud.cloudRev = 5;
    remote_->cloud = cloud;
    remote_->acceptedBase = c.acceptedBase;
    sync_->setPullDelayMs(24 * 3600 * 1000);  // the automatic pull stays out of the way
    SettingSession* fees = docs_->session("fees");
    ASSERT_NE(fees, nullptr);
    // The saved, unpushed change decides how the event for revision 5 is taken: with it the
    // document is in conflict, without it merely stale.
    if (c.localChange) {
      fees->set_curr({"data", "tax"}, "0.075");
      ASSERT_TRUE(awaitTask(fees->save()).ok()) << c.name;
    }
    sync_->handleSettingsEvent(SettingsStoreEvent{"fees", 5});
    ASSERT_EQ(sync_->getStatus("fees"), c.localChange ? SyncStatus::conflict : SyncStatus::stale) << c.name;

    int asked = 0;
    // Replaces the modal dialog, which would block the test in exec(). The counter shows whether
    // the user was asked at all, which must not happen for a stale document.
    mixin_->setConflictChooser([&](QWidget* page) {
      ++asked;
      EXPECT_EQ(page, page_);
      return c.choice.value_or(ConflictChoice::cancel);
    });
    // Called after the event on purpose: the mixin copies the service's status here, and the press
    // chooses its operation from that copy.
    mixin_->initSync(sync_.get());
    auto* button = qobject_cast<SettingsSyncButton*>(mixin_->buildSyncButton(page_));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->text(), "Synced") << c.name;
    button->click();
    EXPECT_EQ(asked, c.choice ? 1 : 0) << c.name;
    EXPECT_EQ(mixin_->pageStatus(), c.after) << c.name;
    EXPECT_EQ(button->status(), c.after) << c.name;
    EXPECT_EQ(fees->curr({"data", "tax"}), c.tax) << c.name;
    EXPECT_EQ(remote_->pushedFrom, c.pushedFrom) << c.name;
    // back() on an empty vector is undefined, and the cases that pull or cancel leave it empty.
    if (!remote_->pushed.empty()) {
      EXPECT_EQ(remote_->pushed.back()["data"]["tax"], "0.075") << c.name;
    }
    EXPECT_EQ(snacks_.empty() ? QString() : snacks_.back(), QString::fromUtf8(c.snack)) << c.name;
  }
}

TEST(SyncButtonIcon, DrawnWithoutAnIconThemeAndSpinsWhileSyncing) {
  // Counts the pixels that are not fully transparent, so an icon that was not drawn gives 0.
  auto painted = [](const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 0) ++opaque;
    return opaque;
  };
  for (SyncStatus status : {SyncStatus::clean, SyncStatus::dirty, SyncStatus::syncing, SyncStatus::error,
                            SyncStatus::stale, SyncStatus::conflict}) {
    const SyncButtonLook look = syncButtonLook(status, QColor(Qt::white));
    const QIcon icon = syncButtonIcon(look);
    EXPECT_GT(painted(icon), 10) << syncStatusText(status).toStdString();
    EXPECT_EQ(look.busy, status == SyncStatus::syncing);
  }
  const SyncButtonLook syncing = syncButtonLook(SyncStatus::syncing, std::nullopt);
  // A quarter turn has to change the picture; equal images would mean the angle is ignored.
  EXPECT_NE(syncButtonIcon(syncing, 0).pixmap(16, 16).toImage(), syncButtonIcon(syncing, 90).pixmap(16, 16).toImage());
  // The syncing button is disabled; its spinner is not greyed out.
  const QIcon spinner = syncButtonIcon(syncButtonLook(SyncStatus::syncing, QColor(0xFF, 0xD5, 0x4F)));
  // QIcon normally derives a greyed pixmap for the disabled mode, so equality shows that the icon
  // supplies its own.
  EXPECT_EQ(spinner.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), spinner.pixmap(QSize(16, 16)).toImage());

  SettingsSyncButton button(l10n::AppLocalizations(), std::nullopt);
  EXPECT_FALSE(button.spinning());
  button.setStatus(SyncStatus::syncing);
  EXPECT_TRUE(button.spinning());
  EXPECT_EQ(button.iconSize(), QSize(16, 16));
  // Leaving syncing has to stop the timer.
  button.setStatus(SyncStatus::clean);
  EXPECT_FALSE(button.spinning());
}

}  // namespace
}  // namespace kestrio

#include "settings_sync_mixin_test.moc"
