#pragma once
// Card data as guests type it: the number and expiry formatters, the Luhn test and the
// field checks shared by every guest card form.
#include <QString>
#include <optional>

namespace kestrio {

// A field's text with its caret.
struct EditValue {
  QString text;
  int caret = 0;
};

// Shapes a field's text while it is typed.
class InputFormatter {
 public:
  virtual ~InputFormatter() = default;
  virtual EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const = 0;
};

// Groups of four digits with one blank between them; the caret goes to the end.
class CardNumberFormatter : public InputFormatter {
 public:
  EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const override;
};

// "MM/YY": the "/" appears once a third digit is typed; the caret goes to the end.
class ExpirationFormatter : public InputFormatter {
 public:
  EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const override;
};

// Digits only; callers remove blanks first.
bool luhnCheck(const QString& digits);

// Each check gives the field's message, or none when it is accepted.
std::optional<QString> cardNumberCheck(const std::optional<QString>& text);
// `invalidMonth` is the message for a month outside 1 to 12 (the card form names it apart).
std::optional<QString> expiryCheck(const std::optional<QString>& text, const QString& invalidMonth = "Invalid");
std::optional<QString> requiredCheck(const std::optional<QString>& text);
// Three digits or more (four on some cards).
std::optional<QString> cvvCheck(const std::optional<QString>& text);

}  // namespace kestrio
