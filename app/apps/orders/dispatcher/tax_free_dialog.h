#pragma once
// The tax-free dialog of the "tax_free" action: the mark and the customer's EIN, typed
// on the keyboard or on the on-screen EIN keypad under the field.
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"

class QCheckBox;
class QLineEdit;

namespace kestrio {

// Digits and dashes, backspace and clear, always at the end of the field's text; after
// each key the field takes the focus and the host hears of the change.
class EinVirtualKeyboard : public QWidget {
  Q_OBJECT
 public:
  EinVirtualKeyboard(QLineEdit* field, std::function<void()> onChanged, QWidget* parent = nullptr,
                     const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  // "0".."9", "-", "BK" (backspace) or "CLR" (clear).
  void press(const QString& key);

 private:
  QLineEdit* field_;
  std::function<void()> onChanged_;
};

struct TaxFreeDialogResult {
  bool taxFree = false;
  QString ein;  // trimmed
};

class TaxFreeDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  TaxFreeDialog(QWidget* host, bool taxFree, QString ein,
                const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  QCheckBox* mark() const { return mark_; }
  QLineEdit* einField() const { return ein_; }
  EinVirtualKeyboard* keypad() const { return keypad_; }
  void save();

 private:
  QCheckBox* mark_;
  QLineEdit* ein_;
  EinVirtualKeyboard* keypad_;
};

namespace order_ui_dispatcher {
// None when cancelled or dismissed.
QCoro::Task<std::optional<TaxFreeDialogResult>> _showTaxFreeDialog(
    QWidget* page, bool taxFree, QString ein, l10n::AppLocalizations texts = l10n::AppLocalizations());
}  // namespace order_ui_dispatcher

}  // namespace kestrio
