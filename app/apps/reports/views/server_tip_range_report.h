#pragma once
// Card tips and gratuity per server over a range of days (today at first).
#include "app/apps/reports/views/tip_range_report.h"

namespace kestrio::reports {

// Grouped by the trimmed server id, rows without one left out; named by the newest row's
// server name, else the id.
TipRangeRule serverTipRule();

class ServerTipRangeReport : public TipRangeReport {
  Q_OBJECT
 public:
  explicit ServerTipRangeReport(ReportContext context, QWidget* parent = nullptr);
};

}  // namespace kestrio::reports
