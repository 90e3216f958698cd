#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"

#include <array>

#include "host/terminal_bridge/core/com_text.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/core/terminal_worker.h"

namespace POSLinkLogSet {

namespace terminal = kestrio::terminal;
using kestrio::host::TerminalSession;

POSLinkPluginLogSet::POSLinkPluginLogSet(TerminalSession& session) : session_(session) {}

std::string POSLinkPluginLogSet::uploadCodeText(std::int32_t code) {
  static constexpr std::array<const char*, 5> kTexts = {"OK", "SFTP connect error", "Upload data error",
                                                        "No data to upload", "SFTP parameter not received"};
  return code >= 0 && code < static_cast<std::int32_t>(kTexts.size()) ? kTexts[code] : "";
}

std::string POSLinkPluginLogSet::communicationCodeText(std::int32_t code) {
  static constexpr std::array<const char*, 7> kTexts = {"OK",
                                                        "Communication error",
                                                        "Abort",
                                                        "Connect error",
                                                        "Unknown error",
                                                        "SFTP Communication Error",
                                                        "No data to upload"};
  return code >= 0 && code < static_cast<std::int32_t>(kTexts.size()) ? kTexts[code] : "";
}

std::optional<ChannelError> POSLinkPluginLogSet::setLogSetting(const LogSetting& setting) {
  const auto semi = session_.posLinkSemi();
  // Answering success here would tell the caller its log setting is in force.
  if (!semi) return ChannelError{"terminal-library-error", "The terminal library is not available.", {}};
  auto object = session_.create<terminal::LogSetting>(terminal::progid::kLogSetting);
  if (!object) {
    return ChannelError{"terminal-library-error",
                        "The terminal library could not create " + std::string(terminal::progid::kLogSetting) + ".",
                        {}};
  }
  if (setting.filePath) object->setFilePath(kestrio::host::utf8ToBstr(*setting.filePath));
  if (setting.fileName) object->setFileName(kestrio::host::utf8ToBstr(*setting.fileName));
  if (setting.days) object->setDays(static_cast<std::int32_t>(static_cast<std::uint32_t>(*setting.days & 0xFFFFFFFF)));
  if (setting.level) object->setLevel(static_cast<std::int32_t>(*setting.level));
  if (setting.enable) object->setEnable(*setting.enable);
  semi->setLogSetting(object);
  return std::nullopt;
}

void POSLinkPluginLogSet::upload(std::function<void(ErrorOr<UploadResult>)> reply) {
  TerminalSession* session = &session_;
  kestrio::host::startTerminalWorker([session, reply = std::move(reply)] {
    // uploadLog
    UploadResult result;
    if (const auto terminal = session->currentTerminal()) {
      if (const auto uploaded = terminal->logUpload(nullptr)) {
        result.isSuccessful = uploaded->successFlag() != 0;
        result.sn = kestrio::host::bstrToUtf8(uploaded->serialNumber());
        result.posLinkUploadErrorCode = uploadCodeText(uploaded->uploadCode());
        result.terminalUploadErrorCode = communicationCodeText(uploaded->communicationCode());
      }
    }
    reply(result);
  });
}

}  // namespace POSLinkLogSet
