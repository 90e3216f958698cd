#pragma once
// The Report group on the program's side (POSLinkReport::POSLinkReportApi and
// POSLinkPluginReport) is generated from its message table.
#include "poslink/report_bridge.h"
