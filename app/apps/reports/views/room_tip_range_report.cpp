/*
 * Supplies the rule by which the shared TipRangeReport groups tips by room, and a view that is
 * that report with this rule.
 */
#include "app/apps/reports/views/room_tip_range_report.h"

namespace kestrio::reports {

TipRangeRule roomTipRule() {
  TipRangeRule rule;
  rule.idColumn = QStringLiteral("room_id");
  rule.nameColumn = QStringLiteral("room_name");
  // The name is the group key as well as the label, so ids 4 and 9 both named "Patio" fall into
  // one group. The id serves only for a row without a name.
  rule.group = [](const QString& id, const QString& name) -> std::optional<TipRangeGroup> {
    if (!name.isEmpty()) return TipRangeGroup{name, name};
    if (!id.isEmpty()) return TipRangeGroup{id, id};
    return TipRangeGroup{QStringLiteral("unknown"), QStringLiteral("Unknown")};
  };
  rule.linesLabel = QStringLiteral("Rooms");
  rule.nameHeading = QStringLiteral("Room");
  rule.title = QStringLiteral("ROOM TIP REPORT");
  rule.printedMessage = QStringLiteral("Room tip report sent to printer");
  // Six days back plus today make seven.
  rule.initialDaysBack = 6;
  rule.objectName = QStringLiteral("roomTipRangeReport");
  return rule;
}

RoomTipRangeReport::RoomTipRangeReport(ReportContext context, QWidget* parent)
    : TipRangeReport(std::move(context), roomTipRule(), parent) {}

}  // namespace kestrio::reports
