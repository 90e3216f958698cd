#pragma once
// The module's client of the Set group: how the program's terminal library reaches
// the terminal, the handshake, cancel and remove.
#include <optional>
#include <string>
#include <vector>

#include "app/poslink2/channels/channel_call.h"
#include "poslink/set_messages.h"

namespace kestrio::poslink {

using POSLinkSet::BTSetting;
using POSLinkSet::HttpSetting;
using POSLinkSet::HttpsSetting;
using POSLinkSet::SslSetting;
using POSLinkSet::TCPSetting;
using POSLinkSet::UartSetting;
using POSLinkSet::UsbSetting;

// Holds no state of its own: every call makes its channel, sends once, awaits once.
class POSLinkSetApi {
 public:
  explicit POSLinkSetApi(BinaryMessenger& messenger) : messenger_(messenger) {}

  QCoro::Task<ChannelResult<NoResult>> setAIDLSetting(std::optional<std::string> aidlHost);
  QCoro::Task<ChannelResult<NoResult>> setTCPSetting(TCPSetting setting);
  QCoro::Task<ChannelResult<NoResult>> setHttpSetting(HttpSetting setting);
  QCoro::Task<ChannelResult<NoResult>> setHttpsSetting(HttpsSetting setting);
  QCoro::Task<ChannelResult<NoResult>> setSslSetting(SslSetting setting);
  QCoro::Task<ChannelResult<NoResult>> setUsbSetting(UsbSetting setting);
  QCoro::Task<ChannelResult<NoResult>> setUartSetting(UartSetting setting);
  QCoro::Task<ChannelResult<std::vector<std::optional<std::string>>>> getUartDevices();
  QCoro::Task<ChannelResult<NoResult>> setBTSetting(BTSetting setting);
  QCoro::Task<ChannelResult<NoResult>> cancel();
  QCoro::Task<ChannelResult<bool>> handshake();
  QCoro::Task<ChannelResult<NoResult>> remove();

 private:
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::poslink
