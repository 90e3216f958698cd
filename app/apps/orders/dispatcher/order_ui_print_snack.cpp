// The print messages' snack.
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio::order_ui_dispatcher {

constexpr int kPrintSnackMs = 4000;

void _showSnackSafe(const OrderScreen& screen, const QString& message, std::optional<QColor> background) {
  if (screen.page && screen.snacks) {
    // A message is never worth a failure of the step that shows it.
    try {
      showSnack(*screen.snacks, screen.store ? &screen.store->documents().store() : nullptr, message,
                SnackOptions{background, kPrintSnackMs});
      return;
    } catch (const std::exception& e) {
      loge(kLogTag, QStringLiteral("SnackBar failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
      loge(kLogTag, QStringLiteral("SnackBar failed: unknown error"));
    }
  }
  logd(kLogTag, QStringLiteral("SnackBar: %1").arg(message));
}


}  // namespace kestrio::order_ui_dispatcher
