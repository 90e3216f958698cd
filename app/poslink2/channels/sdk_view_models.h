#pragma once
// The terminal test console's view models that hold no link or log settings: the
// console's main page, one per command group, and the two that exist only so that the
// set of SDK objects is the same on every platform. Their operations come with the
// console; here they are what a store provides, with their starting values.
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

class ReportStatusViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;

  // Set to end every poll started on this view model; absent when made.
  std::optional<bool> stopped;
  // Asks the terminal for its report status every 100 ms and shows each answer in a
  // short toast, until `stopped` is true.
  void startPolling(BinaryMessenger& messenger);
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
