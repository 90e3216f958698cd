/*
 * Edits the guest number as text: a key is appended or the last digit cut, then the result is
 * parsed and clamped.
 */
#include "app/apps/orders/entry/guest_pad.h"

#include <algorithm>

namespace kestrio::guest_pad {

int clampGuests(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, kMaxGuests)); }

int _onDigit(int value, const QString& digit) {
  const QString text = (value == 0 ? QString() : QString::number(value)) + digit;
  bool ok = false;
  const long long parsed = text.toLongLong(&ok);
  if (!ok) return value;
  // 12 and "3" give 123; 999 and "5" parse as 9995 and become 999.
  return clampGuests(parsed);
}

int _onBackspace(int value) {
  const QString text = QString::number(value);
  if (text.size() <= 1) return 0;
  bool ok = false;
  const int parsed = text.chopped(1).toInt(&ok);
  return ok ? clampGuests(parsed) : 0;
}

}  // namespace kestrio::guest_pad
