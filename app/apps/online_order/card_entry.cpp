/*
 * Reformats card fields while they are typed and checks them afterwards. Formatters and checks
 * share one approach: they strip the separators first and work on what remains, so spaced and
 * unspaced input give the same result. The checks treat an absent text as an empty one, and the
 * card number's length is tested before luhnCheck runs.
 */
#include "app/apps/online_order/card_entry.h"

namespace kestrio {

namespace {
EditValue cardEntryAtEnd(QString text) {
  const int end = static_cast<int>(text.size());
  return EditValue{std::move(text), end};
}
}  // namespace

// Regroups from scratch on each edit: "4111 11112" becomes "4111 1111 2". The blank is added only
// before a following digit, so there is no trailing blank to block deleting backwards.
EditValue CardNumberFormatter::formatEditUpdate(const EditValue&, const EditValue& newValue) const {
  QString digits = newValue.text;
  digits.remove(' ');
  QString out;
  out.reserve(digits.size() + digits.size() / 4);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += digits[i];
  }
  return cardEntryAtEnd(out);
}

EditValue ExpirationFormatter::formatEditUpdate(const EditValue&, const EditValue& newValue) const {
  QString digits = newValue.text;
  digits.remove('/');
  // "123" becomes "12/3", and deleting the 3 leaves "12" without the slash, so the user can go on
  // deleting.
  if (digits.size() >= 3) return cardEntryAtEnd(digits.left(2) + '/' + digits.mid(2));
  return cardEntryAtEnd(digits);
}

// Walks from the right and doubles every second digit: "18" gives 8 + 2 = 10 and passes. An empty
// string sums to 0 and passes too, so callers must test the length themselves.
bool luhnCheck(const QString& digits) {
  int sum = 0;
  bool doubled = false;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    const QChar c = digits[i];
    if (!c.isDigit()) return false;
    int d = c.digitValue();
    if (doubled) {
      d *= 2;
      // Same as adding the two digits of the product: 7 doubled is 14, and 14 - 9 = 5 = 1 + 4.
      if (d > 9) d -= 9;
    }
    sum += d;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

std::optional<QString> cardNumberCheck(const std::optional<QString>& text) {
  QString digits = text.value_or(QString());
  digits.remove(' ');
  if (digits.size() < 13 || digits.size() > 19) return QStringLiteral("Enter a valid card number");
  if (!luhnCheck(digits)) return QStringLiteral("Invalid card number");
  return std::nullopt;
}

std::optional<QString> expiryCheck(const std::optional<QString>& text, const QString& invalidMonth) {
  QString digits = text.value_or(QString());
  digits.remove('/');
  if (digits.size() != 4) return QStringLiteral("MM/YY");
  bool ok = false;
  int month = digits.left(2).toInt(&ok);
  // Text that is not a number becomes month 0, so it gets the same message as "13/25".
  if (!ok) month = 0;
  if (month < 1 || month > 12) return invalidMonth;
  return std::nullopt;
}

std::optional<QString> cvvCheck(const std::optional<QString>& text) {
  // Blanks around the code do not count towards the three characters.
  if (text.value_or(QString()).trimmed().size() < 3) return QStringLiteral("Required");
  return std::nullopt;
}

std::optional<QString> requiredCheck(const std::optional<QString>& text) {
  if (text.value_or(QString()).trimmed().isEmpty()) return QStringLiteral("Required");
  return std::nullopt;
}

}  // namespace kestrio
