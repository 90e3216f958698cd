#include "host/terminal_bridge/log_set/poslink_log_set_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkLogSet {

using kestrio::codec::Value;
using kestrio::host::ChannelHandler;
using kestrio::host::ChannelReply;
using kestrio::host::ErrorReply;
using kestrio::host::ExceptionReply;
using kestrio::host::SuccessReply;

void POSLinkLogSetApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkLogSetApi* api) {
  const auto& codec = POSLinkLogSetApiCodecSerializer::instance();
  const auto set = [&](const char* method, ChannelHandler handler) {
    kestrio::host::setChannelHandler(messenger, "LogSet", method, codec, api ? std::move(handler) : ChannelHandler());
  };
  set("setLogSetting", [api](const Value& request, ChannelReply reply) {
    const Value& arg = kestrio::host::requestArgument(request);
    if (arg.isNull()) {
      reply(ExceptionReply("log_setting_arg unexpectedly null."));
      return;
    }
    const std::optional<ChannelError> error = api->setLogSetting(arg.record<LogSetting>());
    reply(error ? ErrorReply(*error) : SuccessReply(Value()));
  });
  set("upload", [api](const Value&, ChannelReply reply) {
    api->upload([reply](const ErrorOr<UploadResult>& result) {
      reply(result.hasError() ? ErrorReply(result.error())
                              : SuccessReply(Value(std::make_shared<UploadResult>(result.value()))));
    });
  });
}

}  // namespace POSLinkLogSet
