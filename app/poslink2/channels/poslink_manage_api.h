#pragma once
// The module's client of the Manage group (kestrio::poslink::POSLinkManageApi) is
// generated from the group's message table.
#include "poslink/manage_client.h"
