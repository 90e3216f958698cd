#pragma once
// The GetReportStatus group on the program's side: what the terminal waits for
// while a command runs. Its channel uses the plain standard encoding and answers
// maps: {"result": code} or {"error": {"code", "message", "details"}}.
#include <cstdint>
#include <functional>
#include <string>

#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"

namespace POSLinkGetReportStatus {

using kestrio::host::ChannelError;
using kestrio::host::ErrorOr;

class POSLinkGetReportStatusApi {
 public:
  virtual ~POSLinkGetReportStatusApi() = default;
  // Answers once, later, from a worker thread, through `reply`.
  virtual void getReportStatus(std::function<void(ErrorOr<std::int64_t>)> reply) = 0;

  // Registers the channel served by `api`, or removes it when it is null.
  static void SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkGetReportStatusApi* api);
};

kestrio::codec::Value ErrorMap(const ChannelError& error);
// {"error": {"code": "Error", "message": text, "details": null}}
kestrio::codec::Value ExceptionMapReply(const std::string& text);

}  // namespace POSLinkGetReportStatus
