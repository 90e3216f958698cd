#pragma once
// The guest pad's keys: a whole number of guests, 0 to 999, typed digit by digit.
#include <QString>

namespace kestrio::guest_pad {

inline constexpr int kMaxGuests = 999;

int clampGuests(long long value);
// The value's digits (none for 0) followed by the key, clamped: a fourth digit gives
// 999 and a leading 0 disappears. A key that is no digit leaves the value.
int _onDigit(int value, const QString& digit);
// Drops the last digit; a single digit leaves 0.
int _onBackspace(int value);

}  // namespace kestrio::guest_pad
