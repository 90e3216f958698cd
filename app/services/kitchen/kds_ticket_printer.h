#pragma once
// A kitchen-display job printed as one ESC/POS ticket: store, order and table header,
// time and station, then the job's items with their modifiers.
#include <QDateTime>
#include <optional>

#include "app/services/printing/printer_base.h"

namespace kestrio {

class KdsTicketPrinter : public PrinterBase {
 public:
  explicit KdsTicketPrinter(PrinterOptions options = {});

  // The time line's time; the current local time when unset.
  void setClock(QDateTime fixed) { clock_ = std::move(fixed); }

  QString ticketText(const Json& job, const Json& store, const std::optional<QString>& stationName);
  QCoro::Task<PrintResult> printKdsTicket(Json job, Json store, std::optional<QString> stationName);

  // Count, text and price in fixed columns; nothing is wrapped or cut.
  QString _lmr(const QString& left, const QString& middle, const QString& right, int width) const;
  static QString _s(const Json& value);

 private:
  std::optional<QDateTime> clock_;
};

}  // namespace kestrio
