#pragma once
// The Ped group on the program's side (POSLinkPed::POSLinkPedApi and
// POSLinkPluginPed) is generated from its message table.
#include "poslink/ped_bridge.h"
