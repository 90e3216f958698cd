#pragma once
// The terminal SDK's shared objects that an open store offers its screens and services:
// the two field-table stores and the fifteen view models. Each is made the first time
// it is read and disposed with the registry, so every opened store gets its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrio {
class BinaryMessenger;
class Preferences;
class StoreProviders;
}  // namespace kestrio

namespace kestrio::poslink {

class RequestDataBase;
class ResponseDataBase;
class CommSettingViewModel;
class LogSettingViewModel;
class MainPageViewModel;
class TransactionViewModel;
class BatchViewModel;
class DeviceViewModel;
class FormViewModel;
class ManageViewModel;
class PayloadViewModel;
class PedViewModel;
class ReportViewModel;
class ReportStatusViewModel;
class IOSLogViewModel;
class SelectIOSZipViewModel;
class AndroidViewModel;

// One object of one class, by the class's name.
struct PoslinkProvider {
  std::string className;
  // Adds the lazy entry of that class to the registry.
  std::function<void(StoreProviders&)> provide;
};

// The 17 registrations, in the order the store provides them. The messenger reaches
// the terminal bridge and the preferences hold the station's saved link and log
// settings; both must outlive every registry the entries are added to. Two calls give
// independent lists whose objects are made separately.
std::vector<PoslinkProvider> getPoslinkProviders(BinaryMessenger& messenger, Preferences& preferences);

// The creation routines, one per class, for scopes that keep a set of their own (the
// terminal dialog of the hardware administration shares only the store's link settings).
std::unique_ptr<RequestDataBase> createRequestDataBase();
std::unique_ptr<ResponseDataBase> createResponseDataBase();
// Loads the station's saved link settings.
std::unique_ptr<CommSettingViewModel> createCommSettingViewModel(BinaryMessenger& messenger, Preferences& preferences);
// Loads the station's saved log settings.
std::unique_ptr<LogSettingViewModel> createLogSettingViewModel(BinaryMessenger& messenger, Preferences& preferences);
std::unique_ptr<MainPageViewModel> createMainPageViewModel();
std::unique_ptr<TransactionViewModel> createTransactionViewModel();
std::unique_ptr<BatchViewModel> createBatchViewModel();
std::unique_ptr<DeviceViewModel> createDeviceViewModel();
std::unique_ptr<FormViewModel> createFormViewModel();
std::unique_ptr<ManageViewModel> createManageViewModel();
std::unique_ptr<PayloadViewModel> createPayloadViewModel();
std::unique_ptr<PedViewModel> createPedViewModel();
std::unique_ptr<ReportViewModel> createReportViewModel();
std::unique_ptr<ReportStatusViewModel> createReportStatusViewModel();
std::unique_ptr<IOSLogViewModel> createIOSLogViewModel();
std::unique_ptr<SelectIOSZipViewModel> createSelectIOSZipViewModel();
std::unique_ptr<AndroidViewModel> createAndroidViewModel(BinaryMessenger& messenger);

}  // namespace kestrio::poslink
