#pragma once
// The terminal test console's view models that hold no link or log settings: the
// console's main page, one per command group, and the two that exist only so that the
// set of SDK objects is the same on every platform. Their operations come with the
// console; here they are what a store provides, with their starting values.
#include <optional>
#include <string>
#include <vector>

#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/sdk_view_model.h"

namespace kestrio::poslink {

class TransactionViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  using SdkViewModel::SdkViewModel;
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
