#pragma once
// The terminal library's own log settings, kept in the station's preferences
// ("LOG_ENABLE", "LOG_LEVEL", "LOG_DAYS", "LOG_FILE_NAME", "LOG_FILE_PATH") and
// applied on the LogSet channels.
#include <string>

#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/field_tables/sdk_view_model.h"

namespace kestrio {
class Preferences;
}

namespace kestrio::poslink {

class LogSettingViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  // Starts loading the stored values; listeners hear `changed` when it is done.
  LogSettingViewModel(BinaryMessenger& messenger, Preferences& preferences, QObject* parent = nullptr);

  bool enable = true;
  std::int64_t days = 30;
  std::string fileName = "POSLog";
  std::string filePath;

  POSLinkLogSet::LogLevel level() const { return level_; }
  void setLevel(POSLinkLogSet::LogLevel level);

  // A stored "LOG_LEVEL" outside ERROR and DEBUG fails the load there.
  ChannelResult<NoResult> loadLocalData();
  // Writes the five keys and notifies; the settings reach the library afterwards,
  // without the caller waiting (a failure there is logged, not returned).
  void save();
  QCoro::Task<ChannelResult<NoResult>> setLogSetting();
  QCoro::Task<ChannelResult<POSLinkLogSet::UploadResult>> upload();

 private:
  QCoro::Task<> applyAfterSave();
  BinaryMessenger& messenger_;
  Preferences& preferences_;
  POSLinkLogSet::LogLevel level_ = POSLinkLogSet::LogLevel::DEBUG;
};

// A raw command for an Android terminal host and the outcome shown for it.
class AndroidViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  explicit AndroidViewModel(BinaryMessenger& messenger, QObject* parent = nullptr)
      : SdkViewModel(parent), messenger_(messenger) {}

  // Control characters are written as two hex digits in brackets.
  std::string rawCommand = "[02]A00[1c]1.59[03]M";
  std::string rawResult;

  // Clears rawResult, sends rawCommand and shows the reply; a failed call leaves
  // rawResult empty and is returned.
  QCoro::Task<ChannelResult<NoResult>> sendRawCommand();

 private:
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::poslink
