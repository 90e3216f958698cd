#pragma once
// The print-out of one clock entry on the station's receipt printer: where it goes,
// its 48-column text and the send.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/services/reports/report_print_context.h"
#include "kestrio/json.h"

namespace kestrio {

class IoPrinterTransport;
class StoreContext;

namespace timecard {

struct TimecardPrinterAddress {
  QString ip;
  int port = 9100;
};

// The station's first receipt row's printer; the store's `receipt_ip` only when that
// row has no ip at all (an empty one stays empty). None: no printer to print on.
std::optional<TimecardPrinterAddress> timecardReceiptPrinter(const Json& stationReceiptRows,
                                                             const Json& printersData);

// The print-out text; the commands are written into it as characters.
QString _buildPrintableTimecardEntry(const QString& cashierTip, const QString& duration, const QString& employeeId,
                                     const QString& name, const QString& clockOut, const QString& group,
                                     const QString& note, const ReportPrintContext& context, const QString& clockIn,
                                     const QString& date);

// What the time clock prints for one entry of the identified employee.
struct TimecardPrintRequest {
  Json entry;
  Json row = Json::object();  // the employee's row of the day, empty when there is none
  std::optional<QString> userId;
  std::optional<QString> userName;
};

// Finds the printer, lays the entry out and sends it; the snack text of the outcome.
QCoro::Task<QString> _printTimecardEntry(const StoreContext& store, TimecardPrintRequest request, QDateTime now,
                                         IoPrinterTransport* transport = nullptr);

}  // namespace timecard
}  // namespace kestrio
