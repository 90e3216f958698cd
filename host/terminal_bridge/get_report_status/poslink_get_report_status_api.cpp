#include "host/terminal_bridge/get_report_status/poslink_get_report_status_api.h"

#include "common/codec/standard_codec.h"
#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkGetReportStatus {

using kestrio::codec::Map;
using kestrio::codec::Value;

Value ErrorMap(const ChannelError& error) {
  return Value(Map{
      {Value("code"), Value(error.code)}, {Value("message"), Value(error.message)}, {Value("details"), error.details}});
}

Value ExceptionMapReply(const std::string& text) {
  return Value(Map{{Value("error"), ErrorMap(ChannelError{"Error", text, {}})}});
}

void POSLinkGetReportStatusApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkGetReportStatusApi* api) {
  kestrio::host::ChannelHandler handler;
  if (api != nullptr) {
    handler = [api](const Value&, kestrio::host::ChannelReply reply) {
      api->getReportStatus([reply](const ErrorOr<std::int64_t>& status) {
        if (status.hasError()) {
          reply(Value(Map{{Value("error"), ErrorMap(status.error())}}));
        } else {
          reply(Value(Map{{Value("result"), Value(status.value())}}));
        }
      });
    };
  }
  kestrio::host::setChannelHandler(messenger, "GetReportStatus", "getReportStatus",
                                   kestrio::codec::StandardCodec::instance(), std::move(handler), &ExceptionMapReply);
}

}  // namespace POSLinkGetReportStatus
