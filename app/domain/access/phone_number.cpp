/*
 * Strips a typed number to its digits, then tests the prefixes and lengths in a fixed order.
 */
#include "app/domain/access/phone_number.h"

namespace kestrio {

QString internationalPhoneNumber(const QString& typed) {
  const QString text = typed.trimmed();
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  if (digits.isEmpty()) return text;
  if (text.startsWith(u'+')) return QStringLiteral("+") + digits;
  // Comes before the ten-digit test: "0012345678" gives "+12345678", not "+10012345678".
  if (digits.startsWith(QLatin1String("00")) && digits.size() > 2) return QStringLiteral("+") + digits.mid(2);
  if (digits.size() == 10) return QStringLiteral("+1") + digits;
  if (digits.size() == 11 && digits.startsWith(u'1')) return QStringLiteral("+") + digits;
  return text;
}

}  // namespace kestrio
