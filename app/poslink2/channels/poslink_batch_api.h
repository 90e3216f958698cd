#pragma once
// The module's client of the Batch group, as far as the point of sale uses it:
// the batch close. Holds no state: every call makes its channel, sends once,
// awaits once.
#include "app/poslink2/channels/channel_call.h"
#include "poslink/batch_messages.h"

namespace kestrio::poslink {

class POSLinkBatchApi {
 public:
  explicit POSLinkBatchApi(BinaryMessenger& messenger) : messenger_(messenger) {}

  QCoro::Task<ChannelResult<POSLinkBatch::BatchBatchCloseResponse>> batchClose(
      POSLinkBatch::BatchBatchCloseRequest request);

 private:
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::poslink
