/*
 * Supplies the rule by which the shared TipRangeReport groups tips by server, and a view that is
 * that report with this rule.
 */
#include "app/apps/reports/views/server_tip_range_report.h"

namespace kestrio::reports {

TipRangeRule serverTipRule() {
  TipRangeRule rule;
  rule.idColumn = QStringLiteral("server_id");
  rule.nameColumn = QStringLiteral("server_name");
  // The key is the id and the name is just the label, so two servers of the same name stay apart.
  // Returning nullopt drops the row.
  rule.group = [](const QString& id, const QString& name) -> std::optional<TipRangeGroup> {
    if (id.isEmpty()) return std::nullopt;
    return TipRangeGroup{id, name.isEmpty() ? id : name};
  };
  rule.linesLabel = QStringLiteral("Servers");
  rule.nameHeading = QStringLiteral("Server");
  rule.title = QStringLiteral("SERVER TIP REPORT");
  rule.printedMessage = QStringLiteral("Server tip report sent to printer");
  // No days back: the range starts as today alone.
  rule.initialDaysBack = 0;
  rule.objectName = QStringLiteral("serverTipRangeReport");
  return rule;
}

ServerTipRangeReport::ServerTipRangeReport(ReportContext context, QWidget* parent)
    : TipRangeReport(std::move(context), serverTipRule(), parent) {}

}  // namespace kestrio::reports
