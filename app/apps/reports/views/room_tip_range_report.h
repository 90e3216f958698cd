#pragma once
// Card tips and gratuity per room over a range of days (the last seven at first).
#include "app/apps/reports/views/tip_range_report.h"

namespace kestrio::reports {

// Grouped by the room name, else the room id, else "unknown" (shown "Unknown"); no row
// is left out, so rooms of one name are one line.
TipRangeRule roomTipRule();

class RoomTipRangeReport : public TipRangeReport {
  Q_OBJECT
 public:
  explicit RoomTipRangeReport(ReportContext context, QWidget* parent = nullptr);
};

}  // namespace kestrio::reports
