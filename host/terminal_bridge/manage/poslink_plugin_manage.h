#pragma once
// The Manage group on the program's side (POSLinkManage::POSLinkManageApi and
// POSLinkPluginManage) is generated from its message table.
#include "poslink/manage_bridge.h"
