/*
 * Turns one clock entry into a 48-column receipt text and sends it to the station's printer. The
 * coroutine at the end drives it: it picks the address first and stops there if none is found,
 * then gathers the texts from the request and the store's settings, has them laid out, and sends
 * the result. Picking the address and laying out the text work on their arguments alone, so they
 * can be tested without a printer. Every outcome comes back as a text to show.
 */
#include "app/apps/timecard/home/timecard_entry_print.h"

#include "app/domain/timecard/timecard_entry.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_text.h"
#include "app/utils/string_utils.h"

namespace kestrio::timecard {
namespace {

constexpr int kTimecardPrintColumns = 48;

// Centred by characters; a line as wide as the paper or wider stays as it is.
QString timecardCentred(const QString& line) {
  if (line.size() >= kTimecardPrintColumns) return line;
  // "Date: 2026-03-10" has 16 characters, so (48 - 16) / 2 = 16 spaces go in front. With an odd
  // remainder the division rounds down and the spare column ends up on the right.
  return QString((kTimecardPrintColumns - line.size()) / 2, QLatin1Char(' ')) + line;
}

// Each value becomes one character, a zero included, which the commands that switch a mode off
// rely on.
QString timecardCommand(std::initializer_list<int> bytes) {
  QString out;
  for (int b : bytes) out += QChar(b);
  return out;
}

}  // namespace

std::optional<TimecardPrinterAddress> timecardReceiptPrinter(const Json& stationReceiptRows,
                                                             const Json& printersData) {
  // The optional keeps "no ip given" apart from "ip given but empty". Only the first lets the
  // store's address step in.
  std::optional<QString> ip;
  int port = 9100;
  if (stationReceiptRows.is_array() && !stationReceiptRows.empty()) {
    const Json& printer = jsonField(stationReceiptRows.front(), "printer");
    const Json& rowIp = jsonField(printer, "ip");
    if (!rowIp.is_null()) ip = jsonText(rowIp);
    // A port stored as the text "9101" is read as a number; a missing one or a text such as "x"
    // gives 9100.
    port = static_cast<int>(safeInt(jsonField(printer, "port"), 9100));
  }
  if (!ip) {
    const Json& fallback = jsonField(printersData, "receipt_ip");
    if (!fallback.is_null()) ip = jsonText(fallback);
  }
  if (!ip || ip->isEmpty()) return std::nullopt;
  return TimecardPrinterAddress{*ip, port};
}

// The parameters are nearly all strings and do not follow the printed order: the tip comes first
// and clock-out before clock-in. Swapped arguments would compile without a warning.
QString _buildPrintableTimecardEntry(const QString& cashierTip, const QString& duration, const QString& employeeId,
                                     const QString& name, const QString& clockOut, const QString& group,
                                     const QString& note, const ReportPrintContext& context, const QString& clockIn,
                                     const QString& date) {
  PrinterOptions options;
  options.is80mm = true;
  // This printer only builds the header text and has no address; the sending one is set up
  // separately.
  ReceiptPrinter printer(options);
  const QString rule = QString(kTimecardPrintColumns, QLatin1Char('='));
  QString out = printer.buildStoreHeader(context.storeData, true);
  // Double width and height, bold: the title; both off again open the next line.
  out += timecardCommand({0x1D, '!', 0x11}) + timecardCommand({0x1B, 'E', 1});
  // At double width the 8 spaces take 16 columns and the 8 letters another 16, which leaves 16 on
  // the right, so the title is centred. timecardCentred() counts characters and would push it too
  // far right.
  out += QStringLiteral("        TIMECARD\n");
  out += timecardCommand({0x1B, 'E', 0}) + timecardCommand({0x1D, '!', 0});
  out += QLatin1Char('\n');
  out += timecardCentred(QStringLiteral("Date: ") + date) + QLatin1Char('\n');
  // Both values go in with one call, so a "%2" inside a name is printed as it is and not replaced.
  out += timecardCentred(QStringLiteral("Employee: %1 (%2)").arg(name, employeeId)) + QLatin1Char('\n');
  // An empty group drops its line, while empty notes keep theirs with a dash.
  if (!group.isEmpty()) out += timecardCentred(QStringLiteral("Group: ") + group) + QLatin1Char('\n');
  out += rule + QLatin1Char('\n');
  out += QStringLiteral("Clock In : ") + clockIn + QLatin1Char('\n');
  out += QStringLiteral("Clock Out: ") + clockOut + QLatin1Char('\n');
  out += QStringLiteral("Duration : ") + duration + QLatin1Char('\n');
  out += QStringLiteral("Cashier Tip: ") + cashierTip + QLatin1Char('\n');
  out += QString(kTimecardPrintColumns, QLatin1Char('-')) + QLatin1Char('\n');
  out += QStringLiteral("Notes: ") + (note.isEmpty() ? QStringLiteral("-") : note) + QLatin1Char('\n');
  out += rule + QLatin1Char('\n');
  out += timecardCentred(QStringLiteral("Printed: ") + context.printTime) + QLatin1Char('\n');
  out += QLatin1Char('\n');
  return out;
}

// The request is taken by value so that it lives in the coroutine across the send. The store is
// only referenced and must outlive the task. One `now` serves the date, the print time and the
// duration of an open entry, so they agree.
QCoro::Task<QString> _printTimecardEntry(const StoreContext& store, TimecardPrintRequest request, QDateTime now,
                                         IoPrinterTransport* transport) {
  const PrintersSettingsSession& printers = store.documents().printers();
  // Without a station there are no rows, which leaves the store's receipt_ip as the only source.
  const Json rows = store.station() ? printers.receipt_rows_for_station(store.station()->toStdString()) : Json::array();
  const auto address = timecardReceiptPrinter(rows, printers.curr({"data"}));
  if (!address) co_return QStringLiteral("No receipt printer configured");

  const ReportPrintContext context = ReportPrintContext::fromStoreContext(store, now);
  const Json& workflow = store.documents().workflow().curr({"data"});
  const QString date = QString::fromStdString(y_m_d(workflow.is_object() ? workflow : Json::object(), now));
  QString employeeId = jsonText(jsonField(request.row, "employee_id"));
  if (employeeId.isEmpty()) employeeId = request.userId.value_or(QString());
  QString name = request.userName.value_or(QString());
  // Without a name the id stands in for it, so the line reads "Employee: e1 (e1)".
  if (name.isEmpty()) name = request.userId.value_or(QString());
  const Json& data = jsonField(request.row, "data");
  const Json& tip = jsonField(data, "cashier_tip");
  // A tip that is present is printed as stored: 12.5 stays "12.5" and is not padded to two
  // decimals.
  const QString cashierTip = tip.is_null() ? QStringLiteral("0.00") : jsonText(tip);
  const Json& start = jsonField(request.entry, "start");
  const Json& end = jsonField(request.entry, "end");
  QString clockOut = formatTs(end);
  if (clockOut.isEmpty()) clockOut = QStringLiteral("OPEN");
  const QString text = _buildPrintableTimecardEntry(
      cashierTip, hoursMinutesText(start, end, now), employeeId, name, clockOut,
      jsonText(jsonField(request.entry, "group_name")), jsonText(jsonField(request.entry, "note")), context,
      formatTs(start), date);

  PrinterOptions options;
  options.ip = address->ip;
  options.port = address->port;
  options.is80mm = true;
  options.bottomMargin = 5;
  options.transport = transport;
  ReceiptPrinter printer(options);
  const PrintResult sent = co_await printer.sendRawText(text);
  if (sent.ok()) co_return QStringLiteral("Timecard entry sent to printer");
  co_return QStringLiteral("Print failed: ") + QString::fromStdString(sent.message());
}

}  // namespace kestrio::timecard
