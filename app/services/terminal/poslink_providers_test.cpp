#include "app/services/terminal/poslink_providers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <tuple>
#include <utility>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/state/store/store_providers.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink {
namespace {

// No bridge behind it: with nothing stored the view models send nothing when made.
class SilentMessenger final : public BinaryMessenger {
 public:
  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString&) const override { return false; }
  void send(const QString& channel, const QByteArray&, std::function<void(const QByteArray&)> onReply) override {
    sent << channel;
    onReply({});
  }
  QStringList sent;
};

// The classes in the order the store provides them.
using Classes = std::tuple<RequestDataBase, ResponseDataBase, CommSettingViewModel, LogSettingViewModel,
                           MainPageViewModel, TransactionViewModel, BatchViewModel, DeviceViewModel, FormViewModel,
                           ManageViewModel, PayloadViewModel, PedViewModel, ReportViewModel, ReportStatusViewModel,
                           IOSLogViewModel, SelectIOSZipViewModel, AndroidViewModel>;
constexpr size_t kClassCount = std::tuple_size_v<Classes>;

template <typename Check, size_t... I>
void forEachClass(Check check, std::index_sequence<I...>) {
  (check.template operator()<std::tuple_element_t<I, Classes>>(I), ...);
}
template <typename Check>
void forEachClass(Check check) {
  forEachClass(check, std::make_index_sequence<kClassCount>{});
}

std::string bareName(const QMetaObject& meta) {
  const std::string qualified = meta.className();
  return qualified.substr(qualified.rfind(':') + 1);
}

class PoslinkProviders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    box = LocalBox::openFile(dir.filePath("prefs.db"), "prefs");
    ASSERT_TRUE(box && box->isOpen());
    prefs = std::make_unique<Preferences>(box);
  }

  static std::unique_ptr<StoreProviders> registryOf(const std::vector<PoslinkProvider>& list) {
    auto registry = std::make_unique<StoreProviders>();
    for (const PoslinkProvider& entry : list) entry.provide(*registry);
    return registry;
  }

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<Preferences> prefs;
  SilentMessenger messenger;
};

TEST_F(PoslinkProviders, SeventeenEntriesInOrderEachProvidingTheClassItNames) {
  const auto list = getPoslinkProviders(messenger, *prefs);
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.className);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "RequestDataBase", "ResponseDataBase", "CommSettingViewModel", "LogSettingViewModel",
                       "MainPageViewModel", "TransactionViewModel", "BatchViewModel", "DeviceViewModel",
                       "FormViewModel", "ManageViewModel", "PayloadViewModel", "PedViewModel", "ReportViewModel",
                       "ReportStatusViewModel", "IOSLogViewModel", "SelectIOSZipViewModel", "AndroidViewModel"}));
  ASSERT_EQ(list.size(), kClassCount);
  forEachClass([&]<typename T>(size_t i) {
    StoreProviders alone;
    list[i].provide(alone);
    EXPECT_EQ(bareName(T::staticMetaObject), list[i].className) << "entry " << i;
    EXPECT_TRUE(alone.provides<T>()) << list[i].className;
    EXPECT_NE(alone.read<T>(), nullptr) << list[i].className;
    forEachClass([&]<typename U>(size_t j) {
      if (j != i) {
        EXPECT_FALSE(alone.provides<U>()) << list[i].className << " also provides " << j;
      }
    });
  });
}

TEST_F(PoslinkProviders, LinkAndLogSettingsAreReadAtTheFirstReadNotAtRegistration) {
  auto registry = registryOf(getPoslinkProviders(messenger, *prefs));
  // Saved after the store opened, before anything asked for the view models.
  prefs->setInt("TYPE", 2);
  prefs->setString("IP", "10.0.0.5");
  prefs->setString("PORT", "8080");
  prefs->setInt("TIMEOUT", 5000);
  prefs->setInt("LOG_DAYS", 7);
  prefs->setString("LOG_FILE_NAME", "Terminal");

  CommSettingViewModel* comm = registry->read<CommSettingViewModel>();
  ASSERT_NE(comm, nullptr);
  EXPECT_EQ(comm->type(), CommSettingType::HTTP);
  EXPECT_EQ(comm->ip, std::optional<std::string>("10.0.0.5"));
  EXPECT_EQ(comm->port, "8080");
  EXPECT_EQ(comm->timeout, 5000);
  LogSettingViewModel* log = registry->read<LogSettingViewModel>();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->days, 7);
  EXPECT_EQ(log->fileName, "Terminal");
  EXPECT_TRUE(messenger.sent.isEmpty());

  // Later saves are not re-read by the object already made.
  prefs->setString("PORT", "9090");
  EXPECT_EQ(registry->read<CommSettingViewModel>()->port, "8080");
}

TEST_F(PoslinkProviders, StartingValues) {
  auto registry = registryOf(getPoslinkProviders(messenger, *prefs));
  for (std::size_t g = 0; g < kestrio::poslink::kCommandCount; ++g) {
    EXPECT_FALSE(registry->read<RequestDataBase>()->holds(static_cast<kestrio::poslink::Command>(g)));
    EXPECT_FALSE(registry->read<ResponseDataBase>()->holds(static_cast<kestrio::poslink::Command>(g)));
  }

  const CommSettingViewModel& comm = *registry->read<CommSettingViewModel>();
  EXPECT_EQ(comm.type(), CommSettingType::TCP);
  EXPECT_EQ(comm.timeout, 60000);
  EXPECT_EQ(comm.port, "10009");
  EXPECT_EQ(comm.baudRate, "9600");
  EXPECT_EQ(comm.ip, std::nullopt);

  const LogSettingViewModel& log = *registry->read<LogSettingViewModel>();
  EXPECT_TRUE(log.enable);
  EXPECT_EQ(log.level(), POSLinkLogSet::LogLevel::DEBUG);
  EXPECT_EQ(log.days, 30);
  EXPECT_EQ(log.fileName, "POSLog");

  const MainPageViewModel& mainPage = *registry->read<MainPageViewModel>();
  EXPECT_TRUE(mainPage.status);
  EXPECT_FALSE(mainPage.successfulTransaction);
  EXPECT_TRUE(registry->read<SelectIOSZipViewModel>()->files.empty());
  const AndroidViewModel& android = *registry->read<AndroidViewModel>();
  EXPECT_EQ(android.rawCommand, "[02]A00[1c]1.59[03]M");
  EXPECT_EQ(android.rawResult, "");
}

TEST_F(PoslinkProviders, OneObjectPerClassForTheLifeOfTheRegistry) {
  const auto list = getPoslinkProviders(messenger, *prefs);
  auto registry = registryOf(list);
  std::vector<QObject*> objects;
  forEachClass([&]<typename T>(size_t) {
    T* first = registry->read<T>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registry->read<T>(), first) << bareName(T::staticMetaObject);
    objects.push_back(first);
  });

  int destroyed = 0;
  for (QObject* object : objects) QObject::connect(object, &QObject::destroyed, [&] { ++destroyed; });
  registry.reset();
  EXPECT_EQ(destroyed, static_cast<int>(kClassCount));
}

TEST_F(PoslinkProviders, AStoreOpenedAgainGetsFreshTablesAndTheSavedSettings) {
  const auto list = getPoslinkProviders(messenger, *prefs);
  auto first = registryOf(list);
  using kestrio::poslink::Command;
  first->read<RequestDataBase>()->setData(
      Command::TRANSACTION, {std::make_shared<kestrio::poslink::Entry>(kestrio::poslink::Entry{{"kID", "x"}, {"kValue", "1"}})});
  first->read<ResponseDataBase>()->setData(Command::TRANSACTION, {});
  EXPECT_EQ(first->read<CommSettingViewModel>()->port, "10009");
  prefs->setString("PORT", "7777");  // a link setting saved while the store was open
  first.reset();

  // The same list and a second call of getPoslinkProviders both start from scratch.
  std::vector<std::unique_ptr<StoreProviders>> reopened;
  reopened.push_back(registryOf(list));
  reopened.push_back(registryOf(getPoslinkProviders(messenger, *prefs)));
  for (const auto& registry : reopened) {
    EXPECT_FALSE(registry->read<RequestDataBase>()->holds(Command::TRANSACTION));
    EXPECT_FALSE(registry->read<ResponseDataBase>()->holds(Command::TRANSACTION));
    EXPECT_EQ(registry->read<CommSettingViewModel>()->port, "7777");
  }
}

TEST_F(PoslinkProviders, DisposeDropsTheListeners) {
  auto registry = registryOf(getPoslinkProviders(messenger, *prefs));
  forEachClass([&]<typename T>(size_t) {
    T& object = *registry->read<T>();
    int heard = 0;
    QObject::connect(&object, &T::changed, [&] { ++heard; });
    emit object.changed();
    object.dispose();
    emit object.changed();
    EXPECT_EQ(heard, 1) << bareName(T::staticMetaObject);
  });
}

}  // namespace
}  // namespace kestrio::poslink
