/*
 * Reduces a text to its ASCII digits, drops a 1 that leads eleven or more, keeps ten, then puts
 * the punctuation back in front of the digits it precedes.
 */
#include "app/apps/waiting/models/phone_number_formatter.h"

namespace kestrio {

QString phoneDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  return digits;
}

QString phoneDigitsWithoutCountryCode(const QString& text) {
  QString digits = phoneDigits(text);
  if (digits.size() > 10 && digits.startsWith(QLatin1Char('1'))) digits.remove(0, 1);
  return digits;
}

QString tenDigitPhone(const QString& text) { return phoneDigitsWithoutCountryCode(text).left(10); }

PhoneFieldEdit PhoneNumberFormatter::formatEditUpdate(const QString& newText) {
  const QString digits = tenDigitPhone(newText);
  QString text;
  // Punctuation appears only once a digit follows it: "555" gives "(555", so deleting back over a
  // bracket never leaves it stuck.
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
