/*
 * Turns a report into receipt printer text and sends it as one job. printReport resolves the
 * address first, so a store with no printer gets its message before any text is built; it then
 * fixes the print time, runs the caller's build function and awaits the send. buildReportText
 * frames a body that reportRowsText can supply. Bold and double size are ESC/POS commands within
 * the text, and each piece that turns one on turns it off again.
 */
#include "app/services/reports/report_print.h"

#include "app/services/receipts/receipt_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/string_utils.h"

namespace kestrio::reports {
namespace {

// Characters per line at normal size; double width halves this to the 24 used for the title.
constexpr int kReportColumns = 48;

// A text of a map; absent (or no text) is none, which an empty text is not.
std::optional<QString> reportPrintText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

ReportPrinterTarget reportPrinterTarget(const StoreContext& store, ReportStationLookup lookup) {
  ReportPrinterTarget target;
  std::optional<QString> ip;
  const PrintersSettingsSession& printers = store.documents().printers();
  if (lookup == ReportStationLookup::station1WhenNone) {
    const QString station = store.station().value_or(QStringLiteral("station1"));
    const Json rows = printers.receipt_rows_for_station(station.toStdString());
    if (rows.is_array() && !rows.empty() && rows[0].is_object()) {
      // Later rows are ignored. This row's port is kept even when it has no ip, so receipt_ip is
      // then paired with it.
      const Json printer = rows[0].value("printer", Json::object());
      ip = reportPrintText(printer, "ip");
      target.port = static_cast<int>(safeInt(printer.is_object() ? printer.value("port", Json()) : Json(), 9100));
    }
  }
  // Only a row without an address falls back; an empty address means no printer.
  if (!ip) ip = reportPrintText(printers.curr({"data"}), "receipt_ip");
  target.ip = ip.value_or(QString());
  return target;
}

QString reportTitleText(const QString& title) {
  // Upper-cased before measuring, as that can lengthen a text. DAILY SUMMARY has 13 characters:
  // (24 - 13) / 2 gives 5 spaces.
  const QString upper = title.toUpper();
  QString out = QString::fromLatin1("\x1D\x21\x11\x1B\x45\x01");
  out += QString(std::max<qsizetype>(0, (24 - upper.size()) / 2), QLatin1Char(' ')) + upper + QLatin1Char('\n');
  // The zero byte is added as QChar(0) because a string literal would end at it.
  out += QString::fromLatin1("\x1B\x45") + QChar(0) + QString::fromLatin1("\x1D\x21") + QChar(0);
  out += QLatin1Char('\n');
  return out;
}

QString reportInfoLine(const QString& line) {
  // An odd spare column falls on the right: 23 characters get 12 spaces before them.
  const qsizetype pad = line.size() < kReportColumns ? (kReportColumns - line.size()) / 2 : 0;
  return QString(pad, QLatin1Char(' ')) + line + QLatin1Char('\n');
}

QString reportRowsText(const std::vector<SummaryRow>& rows) {
  QString out;
  for (const SummaryRow& row : rows) {
    if (row.header) {
      out += QLatin1Char('\n') + QString::fromLatin1("\x1B\x45\x01") + row.label + QLatin1Char('\n');
      out += QString::fromLatin1("\x1B\x45") + QChar(0) + QString(kReportColumns, QLatin1Char('-')) + QLatin1Char('\n');
      continue;
    }
    // A 6-character value leaves 48 - 2 - 6 = 40 for the label, which is cut or padded to exactly
    // that. The floor of 0 matters because left() returns the whole text for a negative count.
    const qsizetype width = std::max<qsizetype>(0, kReportColumns - 2 - row.value.size());
    out += row.label.left(width).leftJustified(width, QLatin1Char(' ')) + QStringLiteral("  ") + row.value +
           QLatin1Char('\n');
  }
  return out;
}

QString buildReportText(const ReportPrintContext& context, const QString& title, const QStringList& infoLines,
                        const QString& body) {
  PrinterOptions options;
  options.is80mm = true;
  PrinterBase printer(options);
  QString out = printer.buildStoreHeader(context.storeData);
  out += reportTitleText(title);
  for (const QString& line : infoLines) out += reportInfoLine(line);
  out += QString(kReportColumns, QLatin1Char('=')) + QLatin1Char('\n');
  // Added as it is, so the body must bring its own line ends and column widths.
  out += body;
  out += printer.buildReportFooter(context.operatorName, context.printTime, context.station);
  return out;
}

QCoro::Task<QString> printReport(const StoreContext& store, std::function<QString(const ReportPrintContext&)> build,
                                 ReportPrintRequest request) {
  const ReportPrinterTarget target = reportPrinterTarget(store, request.lookup);
  if (target.ip.isEmpty()) co_return QStringLiteral("No receipt printer configured");
  const QDateTime now = request.now ? request.now() : QDateTime::currentDateTime();
  // The store is last read here, before the await; the success message used afterwards lives in
  // the by-value request.
  const QString text = build(ReportPrintContext::fromStoreContext(store, now));
  PrinterOptions options;
  options.ip = target.ip;
  options.port = target.port;
  options.is80mm = true;
  options.bottomMargin = 5;
  options.transport = request.transport;
  ReceiptPrinter printer(options);
  // An undelivered job fails its result, so success means the printer took it.
  const PrintResult sent = co_await printer.sendRawText(text);
  if (!sent.ok()) co_return QStringLiteral("Print failed: ") + QString::fromStdString(sent.message());
  co_return request.successMessage;
}

}  // namespace kestrio::reports
