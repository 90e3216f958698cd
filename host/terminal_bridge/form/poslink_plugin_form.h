#pragma once
// The Form group on the program's side (POSLinkForm::POSLinkFormApi and
// POSLinkPluginForm) is generated from its message table.
#include "poslink/form_bridge.h"
