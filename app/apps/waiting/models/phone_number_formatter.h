#pragma once
// The guest phone field's display form: every edit shows the number's ten digits as
// "(555) 123-4567", whatever was typed or pasted. A leading 1 (or +1) before ten digits
// is the country code, as the sign-in reads it, not a digit of the number.
#include <QString>

namespace kestrio {

struct PhoneFieldEdit {
  QString text;
  int cursor = 0;  // always the end of the text
  bool operator==(const PhoneFieldEdit&) const = default;
};

struct PhoneNumberFormatter {
  // The longest text the field holds: a whole number formatted.
  static constexpr int kMaxLength = 14;
  // A pure function of the edited text; the text before the edit plays no part.
  static PhoneFieldEdit formatEditUpdate(const QString& newText);
};

// The digits of a text, every other character dropped.
QString phoneDigits(const QString& text);
// The digits of a text without the country code 1 that leads eleven or more of them.
QString phoneDigitsWithoutCountryCode(const QString& text);
// Those digits, at most ten: what the guest's phone field keeps.
QString tenDigitPhone(const QString& text);

}  // namespace kestrio
