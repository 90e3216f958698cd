#pragma once
// The tip presets of the guest dialogs: fractions of an amount (0.15 is 15 %), the
// tip of each to the cent, its label, and the tip typed into a field.
#include <QString>
#include <vector>

namespace kestrio::guest_tip {

// The given presets, or 15, 18 and 20 % when there are none.
std::vector<double> presets(const std::vector<double>& given);
// The preset highlighted when a dialog opens: the second, or the only one.
int initialPreset(std::size_t count);
// amount x fraction to the cent, halves away from zero.
double tipForPercent(double amount, double fraction);
// The whole percent and "%": 0.175 gives "18%".
QString percentLabel(double fraction);
// The field's text as a number; unreadable (the empty text included) or above
// 9,999,999.99 counts as 0.
double parseTip(const QString& text);
// "2.70" and "$2.70".
QString fieldText(double value);
QString moneyShown(double value);

}  // namespace kestrio::guest_tip
