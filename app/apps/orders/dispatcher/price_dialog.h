#pragma once
// "Set Price": one field for a line's new unit price.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"

class QLineEdit;

namespace kestrio {

class PriceDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  PriceDialog(QWidget* host, double currentPrice, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  QLineEdit* field() const { return field_; }
  void confirm();

 private:
  QLineEdit* field_;
};

// The field's trimmed text on "OK"; none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showPriceDialog(QWidget* host, double currentPrice,
                                                    l10n::AppLocalizations texts = l10n::AppLocalizations());

}  // namespace kestrio
