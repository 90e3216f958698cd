/*
 * Connects the batchClose channel to a host object through the group's shared codec. A null object
 * becomes an empty handler, which makes setChannelHandler remove the channel's handler, so the
 * same call registers and unregisters.
 */
#include "host/terminal_bridge/batch/poslink_batch_api.h"

#include "host/terminal_bridge/core/channel_replies.h"

namespace POSLinkBatch {

using kestrio::host::ChannelHandler;
using kestrio::host::recordCommandHandler;

const kestrio::codec::StandardCodec& POSLinkBatchApi::ChannelCodec() {
  return POSLinkBatchApiCodecSerializer::instance();
}

void POSLinkBatchApi::SetUpChannels(kestrio::BinaryMessenger& messenger, POSLinkBatchApi* api) {
  kestrio::host::setChannelHandler(messenger, "Batch", "batchClose", ChannelCodec(),
                                   api ? recordCommandHandler(api, &POSLinkBatchApi::batchClose) : ChannelHandler());
}

}  // namespace POSLinkBatch
