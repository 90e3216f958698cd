#include "host/terminal_bridge/set/poslink_set_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkSet {

using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::ChannelHandler;
using kestrio::host::ChannelReply;
using kestrio::host::ErrorReply;
using kestrio::host::ExceptionReply;
using kestrio::host::requestArgument;
using kestrio::host::SuccessReply;

namespace {

constexpr const char* kNullSetting = "setting_arg unexpectedly null.";

void answer(const ChannelReply& reply, const std::optional<ChannelError>& error) {
  reply(error ? ErrorReply(*error) : SuccessReply(Value()));
}

// A channel whose argument is one setting record of class R.
template <typename R>
ChannelHandler settingHandler(POSLinkSetApi* api, std::optional<ChannelError> (POSLinkSetApi::*call)(const R&)) {
  return [api, call](const Value& request, ChannelReply reply) {
    const Value& arg = requestArgument(request);
    if (arg.isNull()) {
      reply(ExceptionReply(kNullSetting));
      return;
    }
    answer(reply, (api->*call)(arg.record<R>()));
  };
}

ChannelHandler noArgumentHandler(POSLinkSetApi* api, std::optional<ChannelError> (POSLinkSetApi::*call)()) {
  return [api, call](const Value&, ChannelReply reply) { answer(reply, (api->*call)()); };
}

}  // namespace

void POSLinkSetApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkSetApi* api) {
  const auto& codec = POSLinkSetApiCodecSerializer::instance();
  const auto set = [&](const char* method, ChannelHandler handler) {
    kestrio::host::setChannelHandler(messenger, "Set", method, codec, api ? std::move(handler) : ChannelHandler());
  };
  set("setAIDLSetting", [api](const Value& request, ChannelReply reply) {
    const Value& arg = requestArgument(request);
    // No null check: anything but a text counts as no host.
    const std::optional<std::string> host =
        arg.is<std::string>() ? std::optional<std::string>(arg.as<std::string>()) : std::nullopt;
    answer(reply, api->setAIDLSetting(host));
  });
  set("setTCPSetting", settingHandler<TCPSetting>(api, &POSLinkSetApi::setTCPSetting));
  set("setHttpSetting", settingHandler<HttpSetting>(api, &POSLinkSetApi::setHttpSetting));
  set("setHttpsSetting", settingHandler<HttpsSetting>(api, &POSLinkSetApi::setHttpsSetting));
  set("setSslSetting", settingHandler<SslSetting>(api, &POSLinkSetApi::setSslSetting));
  set("setUsbSetting", settingHandler<UsbSetting>(api, &POSLinkSetApi::setUsbSetting));
  set("setUartSetting", settingHandler<UartSetting>(api, &POSLinkSetApi::setUartSetting));
  set("getUartDevices", [api](const Value&, ChannelReply reply) {
    const ErrorOr<std::vector<std::string>> devices = api->getUartDevices();
    if (devices.hasError()) {
      reply(ErrorReply(devices.error()));
      return;
    }
    List names;
    for (const std::string& name : devices.value()) names.emplace_back(name);
    reply(SuccessReply(Value(std::move(names))));
  });
  set("setBTSetting", settingHandler<BTSetting>(api, &POSLinkSetApi::setBTSetting));
  set("cancel", noArgumentHandler(api, &POSLinkSetApi::cancel));
  set("handshake", [api](const Value&, ChannelReply reply) {
    api->handshake([reply](const ErrorOr<bool>& opened) {
      reply(opened.hasError() ? ErrorReply(opened.error()) : SuccessReply(Value(opened.value())));
    });
  });
  set("remove", noArgumentHandler(api, &POSLinkSetApi::remove));
}

}  // namespace POSLinkSet
