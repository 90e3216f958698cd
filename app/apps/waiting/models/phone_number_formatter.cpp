#include "app/apps/waiting/models/phone_number_formatter.h"

namespace kestrio {

QString phoneDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  return digits;
}

PhoneFieldEdit PhoneNumberFormatter::formatEditUpdate(const QString& newText) {
  const QString digits = phoneDigits(newText).left(10);
  QString text;
  for (int i = 0; i < digits.size(); ++i) {
    if (i == 0) text.append(QLatin1Char('('));
    if (i == 3) text.append(QStringLiteral(") "));
    if (i == 6) text.append(QLatin1Char('-'));
    text.append(digits.at(i));
  }
  text.truncate(kMaxLength);
  return PhoneFieldEdit{text, static_cast<int>(text.size())};
}

}  // namespace kestrio
