#pragma once
// The terminal test console's view models that hold no link or log settings: the
// console's main page, one per command group, and the two that exist only so that the
// set of SDK objects is the same on every platform. Their operations come with the
// console; here they are what a store provides, with their starting values.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/channel_result.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/sdk_view_model.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink {

class ResponseDataBase;

// Runs the Transaction command a request table describes (its first entry's
// command) and writes the reply into the response store's Transaction table.
class TransactionViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Completes with the reply record, or the channel's failure. Before anything is
  // sent, and from the call itself: a command of another group throws
  // std::runtime_error("undefined function"), a table value of the wrong kind
  // FieldTypeError. A fill
  // that fails on the reply (an absent item in a list, a table that changed length)
  // throws from the awaited task, leaving the entries after the failing one as they were.
  static QCoro::Task<ChannelResult<codec::RecordPtr>> start(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                            Table request);
};

class BatchViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Batch command the request table's first entry names and fills the
  // store's Batch response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startBatch(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class DeviceViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Device command the request table's first entry names and fills the
  // store's Device response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startDevice(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class FormViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Form command the request table's first entry names and fills the
  // store's Form response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startForm(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class ManageViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Manage command the request table's first entry names and fills the
  // store's Manage response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startManage(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class PayloadViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Payload command the request table's first entry names and fills the
  // store's Payload response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startPayload(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class PedViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Ped command the request table's first entry names and fills the
  // store's Ped response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startPed(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

class ReportViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Runs the Report command the request table's first entry names and fills the
  // store's Report response table; fails as TransactionViewModel::start fails.
  static QCoro::Task<ChannelResult<NoResult>> startReport(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                  Table request);
};

// The ticks of one status poll; stop() ends them for good.
class PollTimer {
 public:
  virtual ~PollTimer() = default;
  virtual void stop() = 0;
};

class ReportStatusViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  // Starts ticking every `period`; tests put a timer they drive in place of Qt's.
  using TimerFactory =
      std::function<std::unique_ptr<PollTimer>(std::chrono::milliseconds period, std::function<void()> tick)>;
  // Where each status goes; the console shows it with ToastUtil::showToast.
  using ToastSink = std::function<void(const QString& text)>;

  explicit ReportStatusViewModel(QObject* parent = nullptr);
  ~ReportStatusViewModel() override;

  // Set to end every poll started on this view model; absent when made.
  std::optional<bool> stopped;
  // Asks the terminal for its report status every 100 ms and shows each answer in a
  // short toast, until `stopped` is true. Ticks do not wait for earlier answers; a
  // failing request is logged and fails only its own tick.
  void startPolling(BinaryMessenger& messenger);
  // One request on a fresh client: the status as decimal text.
  static QCoro::Task<ChannelResult<std::string>> _start(BinaryMessenger& messenger);

  // Until a sink is set, statuses go to the log.
  void setToastSink(ToastSink sink) { toast_ = std::move(sink); }
  void setTimerFactory(TimerFactory factory) { timers_ = std::move(factory); }

 private:
  struct Poll;
  void tick(Poll& poll, BinaryMessenger& messenger);

  ToastSink toast_;
  TimerFactory timers_;
  std::vector<std::unique_ptr<Poll>> polls_;
};

class IOSLogViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class SelectIOSZipViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
  std::vector<std::optional<std::string>> files;
};

}  // namespace kestrio::poslink
