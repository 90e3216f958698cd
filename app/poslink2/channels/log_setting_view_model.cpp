/*
 * Carries the log settings between this object's fields, the stored preferences and the terminal
 * library, which is reached over the messenger. Construction fills the fields from the
 * preferences; save() writes them back first and then sends them to the library. A second view
 * model sends a raw command and turns its reply into a text to show. Both emit changed() when
 * their fields have been refreshed.
 */
#include "app/poslink2/channels/log_setting_view_model.h"

#include <QPointer>

#include "app/platform/preferences.h"
#include "app/utils/log.h"

namespace kestrio::poslink {

using POSLinkLogSet::LogLevel;

LogSettingViewModel::LogSettingViewModel(BinaryMessenger& messenger, Preferences& preferences, QObject* parent)
    : SdkViewModel(parent), messenger_(messenger), preferences_(preferences) {
  const ChannelResult<NoResult> loaded = loadLocalData();
  if (!loaded)
    logw("LogSettingViewModel", "stored log settings not loaded", QString::fromStdString(*loaded.error().message));
}

void LogSettingViewModel::setLevel(LogLevel level) {
  level_ = level;
  emit changed();
}

ChannelResult<NoResult> LogSettingViewModel::loadLocalData() {
  const Preferences& p = preferences_;
  enable = p.getBool(QStringLiteral("LOG_ENABLE")).value_or(true);
  int levelIndex = p.getInt(QStringLiteral("LOG_LEVEL")).value_or(static_cast<int>(LogLevel::DEBUG));
  // A stored number may lie outside the enum, so it is checked before the cast: -1 or
  // kLogLevelCount itself is replaced by DEBUG.
  if (levelIndex < 0 || levelIndex >= static_cast<int>(POSLinkLogSet::kLogLevelCount)) {
    logw("LogSettingViewModel", "stored LOG_LEVEL is not a log level; using DEBUG", QString::number(levelIndex));
    levelIndex = static_cast<int>(LogLevel::DEBUG);
  }
  level_ = static_cast<LogLevel>(levelIndex);
  days = p.getInt(QStringLiteral("LOG_DAYS")).value_or(30);
  fileName = p.getString(QStringLiteral("LOG_FILE_NAME")).value_or(QStringLiteral("POSLog")).toStdString();
  filePath = p.getString(QStringLiteral("LOG_FILE_PATH")).value_or(QString()).toStdString();
  emit changed();
  return ChannelResult<NoResult>::success({});
}

QCoro::Task<ChannelResult<NoResult>> LogSettingViewModel::save() {
  Preferences& p = preferences_;
  // The preferences are written before the library is called, so a failed call leaves the new
  // settings stored; the failure is logged and returned. No member is used after the await.
  p.setBool(QStringLiteral("LOG_ENABLE"), enable);
  p.setInt(QStringLiteral("LOG_LEVEL"), static_cast<int>(level_));
  p.setInt(QStringLiteral("LOG_DAYS"), static_cast<int>(days));
  p.setString(QStringLiteral("LOG_FILE_NAME"), QString::fromStdString(fileName));
  p.setString(QStringLiteral("LOG_FILE_PATH"), QString::fromStdString(filePath));
  emit changed();
  const ChannelResult<NoResult> applied = co_await setLogSetting();
  if (!applied) {
    logw("LogSettingViewModel", "terminal library log setting not applied",
         QString::fromStdString(applied.error().code + ": " + applied.error().message.value_or(std::string())));
  }
  co_return applied;
}

QCoro::Task<ChannelResult<NoResult>> LogSettingViewModel::setLogSetting() {
  return POSLinkLogSetApi(messenger_)
      .setLogSetting(POSLinkLogSet::LogSetting(fileName, filePath, days, enable, level_));
}

QCoro::Task<ChannelResult<POSLinkLogSet::UploadResult>> LogSettingViewModel::upload() {
  return POSLinkLogSetApi(messenger_).upload();
}

QCoro::Task<ChannelResult<NoResult>> AndroidViewModel::sendRawCommand() {
  // The object may be destroyed while the reply is awaited. The guarded pointer is null then, and
  // the members are left alone.
  QPointer<AndroidViewModel> self(this);
  rawResult.clear();
  emit changed();
  const auto reply = co_await POSLinkAndroidApi(messenger_).sendRawCommand(rawCommand);
  // On a channel failure rawResult stays empty, as cleared above.
  if (!reply) co_return ChannelResult<NoResult>::failureOf(reply);
  if (!self) co_return ChannelResult<NoResult>::success({});
  const std::optional<POSLinkAndroid::RawResponse>& raw = reply.value();
  // An absent response and a refusal each get a text of their own, and a missing isSuccessful
  // counts as a refusal.
  if (!raw) {
    rawResult = "No Response";
  } else if (raw->isSuccessful.value_or(false)) {
    rawResult = raw->response.value_or(std::string());
  } else {
    rawResult = raw->errorMessage.value_or("Error Response");
  }
  emit changed();
  co_return ChannelResult<NoResult>::success({});
}

}  // namespace kestrio::poslink
