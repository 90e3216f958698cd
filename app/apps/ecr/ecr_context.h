#pragma once
// What a screen hands the terminal layer: the open store's objects it reaches and the
// view its dialogs open over. Callers make one per use; nothing here is owned.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrio {

class PaxOperations;
class StoreContext;

namespace poslink {
class CommSettingViewModel;
class POSLinkSetApi;
}  // namespace poslink

struct EcrContext {
  const StoreContext* store = nullptr;
  // The station's saved PAX link; absent where the store provides none.
  poslink::CommSettingViewModel* commSettings = nullptr;
  // The terminal link's Set group: the processing dialog's Cancel goes there.
  poslink::POSLinkSetApi* setApi = nullptr;
  // Makes the PAX terminal service for one operation; absent: PAX cannot connect.
  std::function<std::unique_ptr<PaxOperations>()> paxService;
  // The calling view; once it is gone no dialog opens.
  QPointer<QWidget> view;
  // How long the CodePay connection test waits.
  std::chrono::milliseconds codePayTestLimit{5000};
};

}  // namespace kestrio
