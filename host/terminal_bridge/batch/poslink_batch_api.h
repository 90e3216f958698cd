#pragma once
// The Batch group on the program's side. The point of sale closes the batch; the
// group's other commands have no handler yet and answer "channel-error".
#include <functional>

#include "host/terminal_bridge/core/channel_error.h"
#include "kestrio/host_api.h"
#include "poslink/batch_messages.h"

namespace POSLinkBatch {

using kestrio::host::ChannelError;
using kestrio::host::ErrorOr;

template <typename Response>
using Reply = std::function<void(ErrorOr<Response>)>;

class POSLinkBatchApi {
 public:
  virtual ~POSLinkBatchApi() = default;
  virtual void batchClose(const BatchBatchCloseRequest& request, Reply<BatchBatchCloseResponse> reply) = 0;

  // The group's codec, made once for the process.
  static const kestrio::codec::StandardCodec& ChannelCodec();
  // Registers the batch close channel served by `api`, or removes it when it is null.
  static void SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkBatchApi* api);
};

}  // namespace POSLinkBatch
