#pragma once
// Item labels on a TSPL label printer (203 dpi): one label per unit of every item of
// an order, headed by the table or store name, the label's number and the ticket number.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/services/printing/print_result.h"
#include "kestrio/json.h"

namespace kestrio {

class IoPrinterTransport;

struct TsplSettings {
  std::optional<QString> ip;
  int port = 9100;
  std::optional<QString> printerName;
  double width = 2.0;   // inches
  double height = 1.0;  // inches
  double gapM = 0.08;   // gap between labels, inches
  double gapN = 0.0;    // gap offset, inches
  double offset = 0.0;
  int direction = 1;
  int referenceX = 0;
  int referenceY = 0;
  int shift = 0;
  double speed = 4.0;
  int density = 8;
  int backfeed = 0;  // dots
  // The shared transport when null.
  IoPrinterTransport* transport = nullptr;

  // A printer-pool entry, with the usual defaults for a missing key.
  static TsplSettings fromPoolEntry(const Json& entry);
};

class TsplLabelPrinter {
 public:
  explicit TsplLabelPrinter(TsplSettings settings);

  // Every label of the order, one transmission each, stopping at the first that fails;
  // says how many went out.
  QCoro::Task<TicketsSent> printOrderLabels(Json config, Json order);
  QCoro::Task<PrintResult> printLabel(int ticketNumber, QString itemName, int index, QString title, int total,
                                      QStringList modifiers = {}, Json config = Json::object());
  QCoro::Task<PrintResult> sendHome();

  // The command text of one label: the setup block and the label content.
  QString labelCommands(int ticketNumber, const QString& itemName, int index, const QString& title, int total,
                        const QStringList& modifiers) const;
  QString _writeSetup() const;
  int widthDots() const;

  static QStringList _getModNames(const Json& line, bool lan2Only);
  static QString _sanitize(const QString& text);
  static Json _getList(const Json& map, const std::vector<std::string>& path);
  static QString _getStr(const Json& map, const std::vector<std::string>& path);
  static double _getNum(const Json& map, const std::vector<std::string>& path);
  // What goes on the wire: one byte per code unit, "?" for anything past ASCII.
  static QByteArray _wireBytes(const QString& commands);

 private:
  QString _writeLabelContent(const QString& ticketNumber, const QString& itemName, int index, const QString& title,
                             int total, const QStringList& modifiers) const;
  QCoro::Task<PrintResult> _send(QString commands);

  TsplSettings settings_;
  IoPrinterTransport* transport_;
};

}  // namespace kestrio
