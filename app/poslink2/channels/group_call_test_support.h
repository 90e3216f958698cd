#pragma once
// For the end-to-end tests of the groups' clients: a command's reply reduced to its
// response message, and whether that was the response's only field (a failure
// answer), or the channel's failure.
#include <optional>
#include <string>

#include "app/poslink2/channels/channel_result.h"

namespace kestrio::poslink::testing {

struct Sent {
  ChannelResult<std::optional<std::string>> message;
  bool onlyMessage = false;
};

template <typename Response>
Sent sent(ChannelResult<Response> r) {
  if (!r) return {ChannelResult<std::optional<std::string>>::failureOf(r), false};
  Response only;
  only.responseMessage = r.value().responseMessage;
  return {ChannelResult<std::optional<std::string>>::success(r.value().responseMessage), r.value() == only};
}

}  // namespace kestrio::poslink::testing
