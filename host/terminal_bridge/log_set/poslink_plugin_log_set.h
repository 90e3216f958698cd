#pragma once
#include <string>

#include "host/terminal_bridge/log_set/poslink_log_set_api.h"

namespace kestrio::host {
class TerminalSession;
}

namespace POSLinkLogSet {

class POSLinkPluginLogSet final : public POSLinkLogSetApi {
 public:
  explicit POSLinkPluginLogSet(kestrio::host::TerminalSession& session);

  std::optional<ChannelError> setLogSetting(const LogSetting& setting) override;
  void upload(std::function<void(ErrorOr<UploadResult>)> reply) override;

  // The texts of the library's upload code and of its communication code; an
  // unknown code gives the empty text.
  static std::string uploadCodeText(std::int32_t code);
  static std::string communicationCodeText(std::int32_t code);

 private:
  kestrio::host::TerminalSession& session_;
};

}  // namespace POSLinkLogSet
