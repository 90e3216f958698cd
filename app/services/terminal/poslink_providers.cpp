#include "app/services/terminal/poslink_providers.h"

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/state/store/store_providers.h"

namespace kestrio::poslink {

namespace {

// Every class disposes itself in its destructor, so the registry dropping an entry
// drops its listeners.
template <typename T>
PoslinkProvider lazy(std::string className, std::function<std::unique_ptr<T>()> make) {
  return {std::move(className),
          [make = std::move(make)](StoreProviders& providers) { providers.provideLazy<T>(make); }};
}

}  // namespace

std::unique_ptr<RequestDataBase> createRequestDataBase() { return std::make_unique<RequestDataBase>(); }
std::unique_ptr<ResponseDataBase> createResponseDataBase() { return std::make_unique<ResponseDataBase>(); }

std::unique_ptr<CommSettingViewModel> createCommSettingViewModel(BinaryMessenger& messenger, Preferences& preferences) {
  return std::make_unique<CommSettingViewModel>(messenger, preferences);
}

std::unique_ptr<LogSettingViewModel> createLogSettingViewModel(BinaryMessenger& messenger, Preferences& preferences) {
  return std::make_unique<LogSettingViewModel>(messenger, preferences);
}

std::unique_ptr<MainPageViewModel> createMainPageViewModel() { return std::make_unique<MainPageViewModel>(); }
std::unique_ptr<TransactionViewModel> createTransactionViewModel() { return std::make_unique<TransactionViewModel>(); }
std::unique_ptr<BatchViewModel> createBatchViewModel() { return std::make_unique<BatchViewModel>(); }
std::unique_ptr<DeviceViewModel> createDeviceViewModel() { return std::make_unique<DeviceViewModel>(); }
std::unique_ptr<FormViewModel> createFormViewModel() { return std::make_unique<FormViewModel>(); }
std::unique_ptr<ManageViewModel> createManageViewModel() { return std::make_unique<ManageViewModel>(); }
std::unique_ptr<PayloadViewModel> createPayloadViewModel() { return std::make_unique<PayloadViewModel>(); }
std::unique_ptr<PedViewModel> createPedViewModel() { return std::make_unique<PedViewModel>(); }
std::unique_ptr<ReportViewModel> createReportViewModel() { return std::make_unique<ReportViewModel>(); }
std::unique_ptr<ReportStatusViewModel> createReportStatusViewModel() {
  return std::make_unique<ReportStatusViewModel>();
}
std::unique_ptr<IOSLogViewModel> createIOSLogViewModel() { return std::make_unique<IOSLogViewModel>(); }
std::unique_ptr<SelectIOSZipViewModel> createSelectIOSZipViewModel() {
  return std::make_unique<SelectIOSZipViewModel>();
}

std::unique_ptr<AndroidViewModel> createAndroidViewModel(BinaryMessenger& messenger) {
  return std::make_unique<AndroidViewModel>(messenger);
}

std::vector<PoslinkProvider> getPoslinkProviders(BinaryMessenger& messenger, Preferences& preferences) {
  BinaryMessenger* m = &messenger;
  Preferences* p = &preferences;
  return {
      lazy<RequestDataBase>("RequestDataBase", createRequestDataBase),
      lazy<ResponseDataBase>("ResponseDataBase", createResponseDataBase),
      lazy<CommSettingViewModel>("CommSettingViewModel", [m, p] { return createCommSettingViewModel(*m, *p); }),
      lazy<LogSettingViewModel>("LogSettingViewModel", [m, p] { return createLogSettingViewModel(*m, *p); }),
      lazy<MainPageViewModel>("MainPageViewModel", createMainPageViewModel),
      lazy<TransactionViewModel>("TransactionViewModel", createTransactionViewModel),
      lazy<BatchViewModel>("BatchViewModel", createBatchViewModel),
      lazy<DeviceViewModel>("DeviceViewModel", createDeviceViewModel),
      lazy<FormViewModel>("FormViewModel", createFormViewModel),
      lazy<ManageViewModel>("ManageViewModel", createManageViewModel),
      lazy<PayloadViewModel>("PayloadViewModel", createPayloadViewModel),
      lazy<PedViewModel>("PedViewModel", createPedViewModel),
      lazy<ReportViewModel>("ReportViewModel", createReportViewModel),
      lazy<ReportStatusViewModel>("ReportStatusViewModel", createReportStatusViewModel),
      lazy<IOSLogViewModel>("IOSLogViewModel", createIOSLogViewModel),
      lazy<SelectIOSZipViewModel>("SelectIOSZipViewModel", createSelectIOSZipViewModel),
      lazy<AndroidViewModel>("AndroidViewModel", [m] { return createAndroidViewModel(*m); }),
  };
}

}  // namespace kestrio::poslink
