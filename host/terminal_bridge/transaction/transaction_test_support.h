#pragma once
// Waiting for the replies of Transaction calls made straight on the host object.
#include "host/terminal_bridge/test/replies.h"
#include "host/terminal_bridge/transaction/poslink_transaction_api.h"

namespace POSLinkTransaction::testing {

using kestrio::host::testing::Replies;

}  // namespace POSLinkTransaction::testing
