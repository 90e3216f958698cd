#pragma once
// The Device group on the program's side (POSLinkDevice::POSLinkDeviceApi and
// POSLinkPluginDevice) is generated from its message table.
#include "poslink/device_bridge.h"
