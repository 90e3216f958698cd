/*
 * Reads the receipt settings from the store's printers document, giving an empty object for a null
 * store or non-object settings.
 */
#include "app/apps/payments/views/receipt_layout.h"

#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

Json receiptLayout(const StoreContext* store) {
  if (!store) return Json::object();
  Json layout = store->documents().printers().receipt_settings();
  return layout.is_object() ? layout : Json::object();
}

}  // namespace kestrio
