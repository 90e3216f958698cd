#pragma once
// The Set group on the program's side: how the terminal library reaches the
// terminal, the handshake that opens it, cancel and remove.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"
#include "poslink/set_messages.h"

namespace POSLinkSet {

using kestrio::host::ChannelError;
using kestrio::host::ErrorOr;

class POSLinkSetApi {
 public:
  virtual ~POSLinkSetApi() = default;
  virtual std::optional<ChannelError> setAIDLSetting(const std::optional<std::string>& aidlHost) = 0;
  virtual std::optional<ChannelError> setTCPSetting(const TCPSetting& setting) = 0;
  virtual std::optional<ChannelError> setHttpSetting(const HttpSetting& setting) = 0;
  virtual std::optional<ChannelError> setHttpsSetting(const HttpsSetting& setting) = 0;
  virtual std::optional<ChannelError> setSslSetting(const SslSetting& setting) = 0;
  virtual std::optional<ChannelError> setUsbSetting(const UsbSetting& setting) = 0;
  virtual std::optional<ChannelError> setUartSetting(const UartSetting& setting) = 0;
  virtual ErrorOr<std::vector<std::string>> getUartDevices() = 0;
  virtual std::optional<ChannelError> setBTSetting(const BTSetting& setting) = 0;
  virtual std::optional<ChannelError> cancel() = 0;
  // Answers later, from a worker thread, through `reply`.
  virtual void handshake(std::function<void(ErrorOr<bool>)> reply) = 0;
  virtual std::optional<ChannelError> remove() = 0;

  // Registers the twelve channels served by `api`, or removes them when it is null.
  static void SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkSetApi* api);
};

}  // namespace POSLinkSet
