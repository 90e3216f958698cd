#pragma once
// The Batch group on the program's side (POSLinkBatch::POSLinkBatchApi and
// POSLinkPluginBatch) is generated from its message table.
#include "poslink/batch_bridge.h"
