/*
 * Connects the Transaction channels to a host object: SetUpChannels wraps each command in a
 * handler, which takes the request out of the message, calls the command and turns its later
 * result into a success or error reply. The handlers keep the raw `api` pointer, so the object
 * must stay alive until the channels are removed by a call with null or set up for another object.
 */
#include "host/terminal_bridge/transaction/poslink_transaction_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkTransaction {

using kestrio::codec::Value;
using kestrio::host::ChannelHandler;
using kestrio::host::ChannelReply;
using kestrio::host::ErrorReply;
using kestrio::host::ExceptionReply;
using kestrio::host::requestArgument;
using kestrio::host::SuccessReply;

namespace {

constexpr const char* kNullRequest = "req_arg unexpectedly null.";

// The request is read in place, under an exact-class check (the classes are
// final); the host operation copies what it keeps.
template <typename Request, typename Response>
ChannelHandler commandHandler(POSLinkTransactionApi* api,
                              void (POSLinkTransactionApi::*command)(const Request&, Reply<Response>)) {
  return [api, command](const Value& message, ChannelReply reply) {
    const Value& argument = requestArgument(message);
    // A null request is answered at once and the command is never called.
    if (argument.isNull()) {
      reply(ExceptionReply(kNullRequest));
      return;
    }
    // A record of another class fails here, before the command starts.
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

const kestrio::codec::StandardCodec& POSLinkTransactionApi::GetCodec() {
  return POSLinkTransactionApiCodecSerializer::instance();
}

void POSLinkTransactionApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkTransactionApi* api) {
  const auto& codec = GetCodec();
  const auto set = [&](const char* method, ChannelHandler handler) {
    // With a null `api` each channel is given an empty handler, which removes it. commandHandler
    // has still been called by then, but it only stores the pointer.
    kestrio::host::setChannelHandler(messenger, "Transaction", method, codec, api ? std::move(handler) : ChannelHandler());
  };
  set("doCredit", commandHandler(api, &POSLinkTransactionApi::doCredit));
  set("doEbt", commandHandler(api, &POSLinkTransactionApi::doEbt));
  set("doDebit", commandHandler(api, &POSLinkTransactionApi::doDebit));
  set("doCash", commandHandler(api, &POSLinkTransactionApi::doCash));
  set("getCardInformation", commandHandler(api, &POSLinkTransactionApi::getCardInformation));
  set("doQrPayment", commandHandler(api, &POSLinkTransactionApi::doQrPayment));
  set("doLoyalty", commandHandler(api, &POSLinkTransactionApi::doLoyalty));
  set("doGift", commandHandler(api, &POSLinkTransactionApi::doGift));
}

}  // namespace POSLinkTransaction
