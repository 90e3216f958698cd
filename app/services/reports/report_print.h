#pragma once
// How every report prints: the station's receipt printer (its first receipt row, else the
// printers document's receipt_ip), the shared 48-column frame (store heading, title,
// centred information lines, rules, two-column rows, footer) and the message the user sees.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/domain/reports/dashboard_rows.h"
#include "app/services/reports/report_print_context.h"

namespace kestrio {
class IoPrinterTransport;
}

namespace kestrio::reports {

enum class ReportStationLookup {
  station1WhenNone,  // the station's rows, "station1" when the store has no station
  none,              // no receipt row is looked up: receipt_ip only
};

struct ReportPrinterTarget {
  QString ip;  // empty: no printer
  int port = 9100;
};

// Where a report prints from this store and station.
ReportPrinterTarget reportPrinterTarget(const StoreContext& store, ReportStationLookup lookup);

// The title in double size and bold, centred for 24 double-width columns, then an empty line.
QString reportTitleText(const QString& title);
// A line centred in 48 columns (one of 48 or more as it is), then a line end.
QString reportInfoLine(const QString& line);
// Header rows as section headings; other rows label, two spaces and the value ending in column 48.
QString reportRowsText(const std::vector<SummaryRow>& rows);
// The whole print-out: heading, title, information lines, a rule of "=", the body, the footer.
QString buildReportText(const ReportPrintContext& context, const QString& title, const QStringList& infoLines,
                        const QString& body);

struct ReportPrintRequest {
  QString successMessage;
  ReportStationLookup lookup = ReportStationLookup::station1WhenNone;
  IoPrinterTransport* transport = nullptr;  // none: the shared one
  std::function<QDateTime()> now;           // none: the system clock
};

// Finds the printer, builds the text with the print context and sends it; the message to
// show: "No receipt printer configured", the success message, or "Print failed: <error>".
QCoro::Task<QString> printReport(const StoreContext& store, std::function<QString(const ReportPrintContext&)> build,
                                 ReportPrintRequest request);

}  // namespace kestrio::reports
