/*
 * Finds the number in a modem line by trying patterns from the most explicit to the loosest
 * context, and cuts incoming text into trimmed lines while keeping the unfinished rest for the
 * next call.
 */
#include "app/services/caller_id/caller_id_parser.h"

#include <QRegularExpression>

namespace kestrio::caller_id {

std::optional<QString> parseCallerIdLine(const QString& line) {
  static const QRegularExpression nmbr(QStringLiteral("NMBR\\s*[=:]\\s*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bare(QStringLiteral("\\b(\\d{10,})\\b"));
  static const QRegularExpression ring(QStringLiteral("RING[:\\s]+(\\d{10,})"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression cid(QStringLiteral("CID[:\\s]+(\\d{10,})"),
                                      QRegularExpression::CaseInsensitiveOption);

  if (auto m = nmbr.match(line); m.hasMatch()) return m.captured(1);
  // A long digit run on a date or time line is a timestamp, not a number.
  const bool dated = line.contains(QLatin1String("DATE")) || line.contains(QLatin1String("TIME"));
  // The check is case-sensitive, so a lower-case "date" does not stop the bare run from matching.
  if (!dated) {
    if (auto m = bare.match(line); m.hasMatch()) return m.captured(1);
  }
  if (auto m = ring.match(line); m.hasMatch()) return m.captured(1);
  if (auto m = cid.match(line); m.hasMatch()) return m.captured(1);
  return std::nullopt;
}

QStringList takeLines(QString& buffer, const QString& chunk) {
  buffer += chunk;
  QStringList pieces = buffer.split(QLatin1Char('\n'));
  // Splitting text that ends in a line feed leaves an empty last piece, and it stays in the
  // result: "A\n" gives "A" and "".
  if (buffer.endsWith(QLatin1Char('\n'))) {
    buffer.clear();
  } else {
    buffer = pieces.takeLast();
    // Keeps the end, so the newest text survives.
    if (buffer.size() > kMaxLineBuffer) buffer = buffer.right(kMaxLineBuffer);
  }
  for (QString& p : pieces) p = p.trimmed();
  return pieces;
}

}  // namespace kestrio::caller_id
