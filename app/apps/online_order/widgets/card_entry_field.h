#pragma once
// One filter chain for a card field: digits only, then an optional formatter, then a
// length limit, applied to every edit the guest makes.
#include <QObject>
#include <memory>

#include "app/apps/online_order/card_entry.h"

class QLineEdit;

namespace kestrio {

struct CardFieldChain {
  std::shared_ptr<const InputFormatter> formatter;  // none: digits only
  int maxLength = 0;                                // 0: no limit
};

// The chain's answer for one edit: what the field shows after it.
EditValue applyCardFieldChain(const CardFieldChain& chain, const EditValue& oldValue, const EditValue& newValue);

// Installs the chain on `edit`; it lives as long as the field.
void installCardFieldChain(QLineEdit* edit, CardFieldChain chain);

}  // namespace kestrio
