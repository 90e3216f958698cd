#pragma once
// The module's client of the Batch group (kestrio::poslink::POSLinkBatchApi) is
// generated from the group's message table.
#include "poslink/batch_client.h"
