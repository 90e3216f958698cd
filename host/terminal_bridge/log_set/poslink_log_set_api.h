#pragma once
// The LogSet group on the program's side: the library's own log settings and the
// upload of the terminal's log.
#include <functional>
#include <optional>

#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"
#include "poslink/log_set_messages.h"

namespace POSLinkLogSet {

using kestrio::host::ChannelError;
using kestrio::host::ErrorOr;

class POSLinkLogSetApi {
 public:
  virtual ~POSLinkLogSetApi() = default;
  virtual std::optional<ChannelError> setLogSetting(const LogSetting& setting) = 0;
  // Answers later, from a worker thread, through `reply`.
  virtual void upload(std::function<void(ErrorOr<UploadResult>)> reply) = 0;

  // Registers both channels served by `api`, or removes them when it is null.
  static void SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkLogSetApi* api);
};

}  // namespace POSLinkLogSet
