#pragma once
// The Payload group on the program's side (POSLinkPayload::POSLinkPayloadApi and
// POSLinkPluginPayload) is generated from its message table.
#include "poslink/payload_bridge.h"
