// The print messages' snack.
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio::order_ui_dispatcher {

constexpr int kPrintSnackMs = 4000;

void _showSnackSafe(const OrderScreen& screen, const QString& message, std::optional<QColor> background) {
  if (!screen.page || !screen.snacks) {
    logd(kLogTag, QStringLiteral("SnackBar: %1").arg(message));
    return;
  }
  showSnack(*screen.snacks, screen.store ? &screen.store->documents().store() : nullptr, message,
            SnackOptions{background, kPrintSnackMs});
}


}  // namespace kestrio::order_ui_dispatcher
