#pragma once
#include "host/terminal_bridge/batch/poslink_batch_api.h"

namespace kestrio::host {
class TerminalSession;
}

namespace POSLinkBatch {

// Serves the Batch channels over a terminal session: each command runs on a
// detached worker that builds the library's request, calls the current terminal's
// Batch group and answers exactly once. A failed command answers a response with
// no response code and the failure in its response message.
class POSLinkPluginBatch final : public POSLinkBatchApi {
 public:
  explicit POSLinkPluginBatch(kestrio::host::TerminalSession& session);

  void batchClose(const BatchBatchCloseRequest& request, Reply<BatchBatchCloseResponse> reply) override;

 private:
  kestrio::host::TerminalSession& session_;
};

}  // namespace POSLinkBatch
