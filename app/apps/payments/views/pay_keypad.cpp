/*
 * Each function works from the text it is given and keeps no state: it strips the text to whole
 * cents or plain digits, applies the key, then formats the result again, so the text shown is the
 * only memory between two key presses.
 */
#include "app/apps/payments/views/pay_keypad.h"

#include "app/utils/money.h"

namespace kestrio::pay_keypad {
namespace {

// Ten million dollars: more digits are not taken.
constexpr qint64 kMaxCents = 999'999'999;

}  // namespace

QString amountAfterKey(const QString& amountText, const QString& key) {
  QString bare = amountText;
  bare.remove(QLatin1Char('.'));
  bool ok = false;
  qint64 cents = bare.trimmed().toLongLong(&ok);
  if (!ok || cents < 0) cents = 0;
  if (key == QLatin1String("CC")) {
    cents = 0;
  } else if (key == QStringLiteral("←")) {
    cents /= 10;
  } else if (key == QLatin1String("00")) {
    // A key that would pass the cap is ignored, not clamped: 9,999,999 cents still takes 00, while
    // 10,000,000 stays as it is.
    if (cents <= kMaxCents / 100) cents *= 100;
  } else if (key.size() == 1 && key.at(0).isDigit()) {
    const int d = key.at(0).digitValue();
    // For "1.23" and key 4, 123 cents become 1234, shown as 12.34.
    if (cents <= (kMaxCents - d) / 10) cents = cents * 10 + d;
  }
  return QString::fromStdString(centsToMoneyText(cents));
}

QString digitsOf(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits.append(c);
  return digits;
}

QString formatPhone(const QString& text) {
  const QString d = digitsOf(text);
  if (d.size() <= 3) return d;
  if (d.size() <= 6) return d.left(3) + QLatin1Char('-') + d.mid(3);
  return d.left(3) + QLatin1Char('-') + d.mid(3, 3) + QLatin1Char('-') + d.mid(6, 4);
}

QString phoneAfterKey(const QString& phoneText, const QString& key) {
  QString d = digitsOf(phoneText);
  if (key == QLatin1String("CC")) return {};
  if (key == QStringLiteral("←")) {
    d.chop(1);
  } else if (d.size() < 10 && (key == QLatin1String("00") || (key.size() == 1 && key.at(0).isDigit()))) {
    // With nine digits held, 00 makes eleven, and the cut leaves just one of the zeros.
    d += key;
    d.truncate(10);
  }
  return formatPhone(d);
}

QString lastFour(const QString& text) { return text.size() <= 4 ? text : text.right(4); }

}  // namespace kestrio::pay_keypad
