#include "host/terminal_bridge/batch/poslink_batch_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkBatch {

using kestrio::codec::Value;
using kestrio::host::ChannelHandler;
using kestrio::host::ChannelReply;
using kestrio::host::ErrorReply;
using kestrio::host::ExceptionReply;
using kestrio::host::requestArgument;
using kestrio::host::SuccessReply;

namespace {

constexpr const char* kNullRequest = "req_arg unexpectedly null.";

template <typename Request, typename Response>
ChannelHandler commandHandler(POSLinkBatchApi* api, void (POSLinkBatchApi::*command)(const Request&, Reply<Response>)) {
  return [api, command](const Value& message, ChannelReply reply) {
    const Value& argument = requestArgument(message);
    if (argument.isNull()) {
      reply(ExceptionReply(kNullRequest));
      return;
    }
    const Request& request = argument.record<Request>();
    (api->*command)(request, [reply](ErrorOr<Response> result) {
      if (result.hasError()) {
        reply(ErrorReply(result.error()));
        return;
      }
      reply(SuccessReply(Value(std::make_shared<Response>(std::move(result).value()))));
    });
  };
}

}  // namespace

const kestrio::codec::StandardCodec& POSLinkBatchApi::ChannelCodec() {
  return POSLinkBatchApiCodecSerializer::instance();
}

void POSLinkBatchApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkBatchApi* api) {
  kestrio::host::setChannelHandler(messenger, "Batch", "batchClose", ChannelCodec(),
                                   api ? commandHandler(api, &POSLinkBatchApi::batchClose) : ChannelHandler());
}

}  // namespace POSLinkBatch
