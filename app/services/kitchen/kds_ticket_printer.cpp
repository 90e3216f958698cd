/*
 * Lays out a kitchen job as fixed-width ticket text and sends it to the printer. ticketText builds
 * the page from top to bottom: heading, guest and table, time and station, then the items with
 * their subs. Font and bold commands are mixed into the text, and the header font also changes how
 * center() counts, so these calls must stay in print order. printKdsTicket builds that text and
 * hands back the result of the send.
 */
#include "app/services/kitchen/kds_ticket_printer.h"
#include "app/domain/orders/ticket_number.h"
#include "app/utils/json_text.h"

#include "app/utils/string_utils.h"

namespace kestrio {
namespace {



// Integers and integer texts; anything else is 1.
int countOf(const Json& value) {
  // A decimal such as 2.0 is not an integer to this check and counts as 1, as does the text "2.5",
  // while the text " 3 " gives 3.
  if (value.is_number_integer()) return value.get<int>();
  if (value.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    if (ok) return n;
  }
  return 1;
}

double priceOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed().toDouble();
  return 0;
}

// A missing price, or one of 0 or less, gives empty text, which makes _lmr leave out the right
// column. A price of 12.5 gives 12.50.
QString priceText(const Json& value) {
  const double p = priceOf(value);
  return p > 0 ? QString::number(p, 'f', 2) : QString();
}

}  // namespace

KdsTicketPrinter::KdsTicketPrinter(PrinterOptions options) : PrinterBase(std::move(options)) {}

QString KdsTicketPrinter::_s(const Json& value) { return sanitizePrintable(jsonText(value)); }

// The columns are padded to 4, width - 12 and 8 characters: at a width of 42 that is 4 + 30 + 8.
// The width must be above 12 for the middle to get room. Without a right text its 8 characters are
// not filled.
QString KdsTicketPrinter::_lmr(const QString& left, const QString& middle, const QString& right, int width) const {
  QString line = padR(left, 4) + padR(middle, width - 12);
  if (!right.trimmed().isEmpty()) line += padL(right, 8);
  return line;
}

QString KdsTicketPrinter::ticketText(const Json& job, const Json& store, const std::optional<QString>& stationName) {
  const int w = columns();
  QString out;
  out += fontHeader() + boldOn();
  // center() already counts the header font's doubled characters, so the header is
  // centred over the whole paper width; over half of it a long store name was cut.
  const QString storeName = _s(jsonField(store, "name"));
  if (!storeName.isEmpty()) out += center(storeName, w) + "\n";
  const QString type = jsonText(jsonField(job, "order_type"));
  QString seq = jsonText(jsonField(job, "daily_seq"));
  // A local number, when there is one to show, replaces daily_seq in the heading.
  if (std::optional<std::string> local = localNumberShown(job)) seq = QString::fromStdString(*local);
  if (!type.isEmpty() || !seq.isEmpty()) out += center(type.toUpper() + " #" + seq, w) + "\n";
  out += boldOff();
  out += fontNormal();
  const QString guest = _s(jsonField(job, "guest_name"));
  if (!guest.isEmpty()) out += "Guest: " + guest + "\n";
  const QString table = _s(jsonField(job, "table_no"));
  if (!table.isEmpty()) {
    // Each command is its own statement: the header font changes how center() counts.
    out += fontHeader();
    out += boldOn() + center(table, w) + "\n";
    out += boldOff() + fontNormal();
  }
  // This is the time of printing, or clock_ when that is set, not the job's created_at, so a
  // ticket printed late shows the later time.
  QString time = clock_.value_or(QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  if (stationName && !stationName->isEmpty()) time += "  " + *stationName;
  out += time + "\n";
  out += hr(w) + "\n";
  out += fontNormal();
  const Json& items = jsonField(job, "items");
  if (items.is_array()) {
    for (const Json& item : items) {
      if (!item.is_object()) continue;
      const QString kind = jsonText(jsonField(item, "kind"));
      if (kind == "SEPARATOR") {
        out += hr(w, QStringLiteral("=")) + "\n";
      } else if (kind == "NOTE") {
        out += _lmr(QStringLiteral(" "), "  [Note] " + _s(jsonField(item, "name")), {}, w) + "\n";
      } else {
        out += _lmr(QString::number(countOf(jsonField(item, "count"))), _s(jsonField(item, "name")),
                    priceText(jsonField(item, "unit_price")), w) +
               "\n";
        const Json& subs = jsonField(item, "subs");
        // Ends only this item; the items after it still print.
        if (!subs.is_array()) continue;
        for (const Json& sub : subs) {
          if (!sub.is_object()) continue;
          const int n = countOf(jsonField(sub, "count"));
          // A count of 1 leaves the column blank, while 3 prints as (3).
          const QString qty = n >= 2 ? "(" + QString::number(n) + ")" : QString();
          const QString prefix = jsonText(jsonField(sub, "kind")) == "NOTE" ? QStringLiteral("  -> ") : QStringLiteral("  + ");
          out += _lmr(qty, prefix + _s(jsonField(sub, "name")), priceText(jsonField(sub, "unit_price")), w) + "\n";
        }
      }
    }
  }
  out += fontNormal();
  out += hr(w) + "\n\n\n\n\n";
  return out;
}

QCoro::Task<PrintResult> KdsTicketPrinter::printKdsTicket(Json job, Json store, std::optional<QString> stationName) {
  QString text = ticketText(job, store, stationName);
  PrintResult sent = co_await sendRawTextWithVoidRasterStrike(std::move(text));
  co_return sent;
}

}  // namespace kestrio
