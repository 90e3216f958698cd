#pragma once
#include "host/terminal_bridge/set/poslink_set_api.h"

namespace kestrio::host {
class TerminalSession;
}

namespace POSLinkSet {

// Serves the Set channels over a terminal session: the setting calls store the
// library's communication setting, the handshake opens the terminal on a worker.
class POSLinkPluginSet final : public POSLinkSetApi {
 public:
  explicit POSLinkPluginSet(kestrio::host::TerminalSession& session);

  std::optional<ChannelError> setAIDLSetting(const std::optional<std::string>& aidlHost) override;
  std::optional<ChannelError> setTCPSetting(const TCPSetting& setting) override;
  std::optional<ChannelError> setHttpSetting(const HttpSetting& setting) override;
  std::optional<ChannelError> setHttpsSetting(const HttpsSetting& setting) override;
  std::optional<ChannelError> setSslSetting(const SslSetting& setting) override;
  std::optional<ChannelError> setUsbSetting(const UsbSetting& setting) override;
  std::optional<ChannelError> setUartSetting(const UartSetting& setting) override;
  ErrorOr<std::vector<std::string>> getUartDevices() override;
  std::optional<ChannelError> setBTSetting(const BTSetting& setting) override;
  std::optional<ChannelError> cancel() override;
  void handshake(std::function<void(ErrorOr<bool>)> reply) override;
  std::optional<ChannelError> remove() override;

  // The number the library gets for a port or baud-rate text: atoi's reading,
  // -1 when absent.
  static std::int32_t portNumber(const std::optional<std::string>& text);

 private:
  kestrio::host::TerminalSession& session_;
};

}  // namespace POSLinkSet
