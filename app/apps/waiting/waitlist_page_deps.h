#pragma once
// What the waitlist's pages are given by the store's app host.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kestrio {

class Clock;
class SnackSink;
class WaitlistSession;
struct AppBarActions;

struct WaitlistPageDeps {
  WaitlistSession* session = nullptr;  // none: the pages refuse to write
  QString storeId;
  QString storeName;
  std::shared_ptr<AppBarActions> actions;  // the language and theme toggles'
  SnackSink* snacks = nullptr;             // the messages; they outlive the page that shows them
  Clock* clock = nullptr;                  // none: the system clock
  // "send-sms" with a one-number list for the store: the error text, or none once sent.
  // None: the session's.
  std::function<QCoro::Task<std::optional<QString>>(QString phone, QString body)> sendSms;
};

}  // namespace kestrio
