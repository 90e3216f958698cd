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
};

class DeviceViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class FormViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class ManageViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class PayloadViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class PedViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class ReportViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
};

class ReportStatusViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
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
