#pragma once
// The keypad arithmetic of the gift-card and points dialogs: an amount typed as cents
// and a phone of at most ten digits.
#include <QString>

namespace kestrio::pay_keypad {

// The amount text after a key ("0".."9", "00", "←", "CC"): the text without its point
// is a whole number of cents (0 when it does not parse), shown back with two decimals.
QString amountAfterKey(const QString& amountText, const QString& key);
// The digits grouped "555-123-4567"; digits past the tenth are not shown.
QString formatPhone(const QString& text);
// The phone text after a key: digits are added only while fewer than ten are held.
QString phoneAfterKey(const QString& phoneText, const QString& key);
// The digits of a text.
QString digitsOf(const QString& text);
// The last four characters, or the whole text when it is shorter.
QString lastFour(const QString& text);

}  // namespace kestrio::pay_keypad
