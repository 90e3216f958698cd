#pragma once
// The "Add Gift Card" dialog: a card swiped or typed, checked against the organisation's
// cards to tell a new card from a reload, and the amount to sell or load.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

class QWidget;

namespace kestrio {

struct GiftCardDialogDeps {
  // The card row of a trimmed number among this store's and the shared cards; null: none.
  std::function<QCoro::Task<Json>(std::string number)> findByCardNumber;
  // The card row anywhere in the organisation; null: none.
  std::function<QCoro::Task<Json>(std::string number)> findByCardNumberInOrg;
};

struct _GiftCardDialogResult {
  std::string cardNumber;  // trimmed
  double amount = 0;       // above 0
  bool isReload = false;   // the last check found the card in this store or shared
  std::optional<double> existingBalance;
};

namespace order_ui_dispatcher {

// None on Cancel or dismissal.
QCoro::Task<std::optional<_GiftCardDialogResult>> _showGiftCardDialog(QWidget* over, GiftCardDialogDeps deps);

}  // namespace order_ui_dispatcher
}  // namespace kestrio
