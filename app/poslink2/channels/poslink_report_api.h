#pragma once
// The module's client of the Report group (kestrio::poslink::POSLinkReportApi) is
// generated from the group's message table.
#include "poslink/report_client.h"
