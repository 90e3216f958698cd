/*
 * Sends a batch close request as one record over the Batch channel and returns the typed response
 * or the call's failure.
 */
#include "app/poslink2/channels/poslink_batch_api.h"

namespace kestrio::poslink {

using namespace POSLinkBatch;

QCoro::Task<ChannelResult<BatchBatchCloseResponse>> POSLinkBatchApi::batchClose(BatchBatchCloseRequest request) {
  return callRecordChannel<BatchBatchCloseResponse>(messenger_, POSLinkBatchApiCodecSerializer::instance(), "Batch",
                                                    "batchClose", std::move(request));
}

}  // namespace kestrio::poslink
