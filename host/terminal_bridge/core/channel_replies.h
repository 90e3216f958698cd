#pragma once
// The reply shapes of the terminal channels on the program's side, and the
// registration of one channel handler with its group's codec.
#include <functional>
#include <stdexcept>
#include <string>

#include "common/codec/standard_codec.h"
#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"

namespace kestrio::host {

// [code, message, details]
codec::Value ErrorReply(const ChannelError& error);
// [text, "Error", null]: a bad argument or an exception, the text in the code place.
codec::Value ExceptionReply(const std::string& text);
// [value]; null for an operation without a result.
codec::Value SuccessReply(codec::Value value);

// Sends the reply value of one call, encoded with the channel's codec; the first
// call counts. Callable from any thread.
using ChannelReply = std::function<void(const codec::Value& reply)>;
using ChannelHandler = std::function<void(const codec::Value& request, ChannelReply reply)>;
// The reply for an exception's text; groups answer in lists or, GetReportStatus, in maps.
using ExceptionReplyShape = codec::Value (*)(const std::string& text);

// Registers `handler` on "<prefix>.POSLink<group>Api.<method>", or removes the
// channel's handler when `handler` is empty. A message that cannot be decoded, and
// any exception the handler raises, is answered with `exceptionReply`: nothing
// escapes into the messenger and every call gets its one reply.
void setChannelHandler(BinaryMessenger& messenger, const std::string& group, const std::string& method,
                       const codec::StandardCodec& codec, ChannelHandler handler,
                       ExceptionReplyShape exceptionReply = &ExceptionReply);

// The texts of a malformed call's exception reply: a value of another kind where a
// list or a request message belongs, and a request message of another class.
inline constexpr const char* kWrongKindText = "bad variant access";
inline constexpr const char* kWrongClassText = "Bad any_cast";

// The argument of a request [argument]: a request that is not a list ("bad variant
// access"), or is empty ("invalid vector subscript"), throws; null is returned as null.
const codec::Value& requestArgument(const codec::Value& request);

// The request message an argument carries, of exactly class R; another kind of value
// or another class throws with the texts above.
template <typename R>
const R& requestRecord(const codec::Value& argument) {
  if (!argument.is<codec::RecordPtr>()) throw std::runtime_error(kWrongKindText);
  const auto* typed = dynamic_cast<const R*>(argument.as<codec::RecordPtr>().get());
  if (!typed) throw std::runtime_error(kWrongClassText);
  return *typed;
}

// The handler of a channel whose argument is one request record: a null argument
// gets the exception reply "req_arg unexpectedly null." and reaches no operation;
// otherwise the request is read in place (an exact-class check) and handed to the
// operation, whose result becomes the success or error reply.
template <typename Api, typename Request, typename Response>
ChannelHandler recordCommandHandler(Api* api,
                                    void (Api::*command)(const Request&, std::function<void(ErrorOr<Response>)>)) {
  return [api, command](const codec::Value& message, ChannelReply reply) {
    const codec::Value& argument = requestArgument(message);
    if (argument.isNull()) {
      reply(ExceptionReply("req_arg unexpectedly null."));
      return;
    }
    const Request& request = requestRecord<Request>(argument);
    (api->*command)(request, [reply](ErrorOr<Response> result) {
      if (result.hasError()) {
        reply(ErrorReply(result.error()));
        return;
      }
      reply(SuccessReply(codec::Value(std::make_shared<Response>(std::move(result).value()))));
    });
  };
}

}  // namespace kestrio::host
