#include "app/mixins/settings_sync_mixin.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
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
  bool hold = false;
  void release() { emit released(); }

  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope, std::int64_t baseRev) override {
    if (hold) co_await qCoro(this, &ScriptedRemote::released);
    co_return RemoteResult<PushAnswer>::success(RemoteOutcome::ok, PushAnswer{applied, baseRev + 1});
  }
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString, QString) override {
    co_return RemoteResult<std::optional<SettingEnvelope>>::success(RemoteOutcome::ok, std::nullopt);
  }
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString, QStringList) override {
    co_return RemoteResult<std::vector<SettingEnvelope>>::success(RemoteOutcome::ok, std::vector<SettingEnvelope>());
  }
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString) override {
    co_return RemoteResult<std::map<std::string, std::int64_t>>::success(RemoteOutcome::ok, std::map<std::string, std::int64_t>());
  }

 signals:
  void released();
};

class SettingsSyncMixinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs_ = std::make_unique<SettingsDocuments>(store_.box());
    ASSERT_TRUE(awaitTask(docs_->load(Json{{"fees", {{"data", Json::object()}}}})).ok());
    remote_ = std::make_shared<ScriptedRemote>();
    sync_ = std::make_unique<SettingsSyncService>("s1", *docs_, remote_, nullptr);
    docs_->setSyncService(sync_.get());
    page_ = new QWidget();
    mixin_ = new SettingsSyncMixin(page_, "fees", l10n::AppLocalizations(), [this](const QString& m) { snacks_.push_back(m); });
  }
  void TearDown() override { delete page_; }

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
  const Case cases[] = {{SyncStatus::clean, "synced", true},         {SyncStatus::dirty, "sync_to_cloud", true},
                        {SyncStatus::syncing, "syncing", false},     {SyncStatus::error, "sync_failed", true},
                        {SyncStatus::stale, "sync_stale", true},     {SyncStatus::conflict, "sync_conflict", true}};
  for (const auto& c : cases) {
    const SyncButtonLook look = syncButtonLook(c.status, std::nullopt);
    EXPECT_EQ(look.labelKey, c.label) << syncStatusText(c.status).toStdString();
    EXPECT_EQ(look.pressable, c.pressable) << syncStatusText(c.status).toStdString();
  }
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
  EXPECT_EQ(rebuilt, 1);
  QCoro::waitFor(mixin_->syncToCloud(nullptr, nullptr));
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

  remote_->applied = false;  // another station moved the row on
  button->click();
  EXPECT_EQ(mixin_->pageStatus(), SyncStatus::conflict);
  EXPECT_EQ(snacks_.back(), "Failed to sync to cloud: Sync failed with status: SyncStatus.conflict");
  EXPECT_NE(button->text(), "Synced");
}

TEST_F(SettingsSyncMixinTest, PressWhileSyncingDoesNothingAndAClosedPageHearsNothing) {
  mixin_->initSync(sync_.get());
  auto* button = qobject_cast<SettingsSyncButton*>(mixin_->buildSyncButton(page_));
  remote_->hold = true;
  button->click();
  EXPECT_EQ(button->status(), SyncStatus::syncing);
  EXPECT_FALSE(button->isEnabled());
  button->click();
  delete page_;  // the page goes while the push is in flight
  page_ = nullptr;
  remote_->release();
  // The held push resumes through a queued call.
  for (int i = 0; i < 50 && sync_->getStatus("fees") == SyncStatus::syncing; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::clean);
  EXPECT_TRUE(snacks_.empty());
}

}  // namespace
}  // namespace kestrio

#include "settings_sync_mixin_test.moc"
