#pragma once
// What the debug document applies a changed log setting to: the running file logger,
// which sits above the documents (app/services/logging) and implements this.
#include <QCoro/QCoroTask>
#include <optional>

#include "app/utils/log.h"

namespace kestrio {

struct FileLoggerUpdate {
  std::optional<bool> autoUpload;
  std::optional<bool> enabled;
  std::optional<LogLevel> minLevel;
  std::optional<int> retentionDays;
};

class FileLoggerTarget {
 public:
  virtual ~FileLoggerTarget() = default;
  virtual QCoro::Task<> updateSettings(FileLoggerUpdate update) = 0;
};

}  // namespace kestrio
