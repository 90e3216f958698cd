/*
 * Reads the settings the pay panel needs from the store's documents at the time of the call and
 * keeps no copy of them. Without a store the flags answer false, the close time is 15 and the
 * document is null, so a caller needs no store check of its own.
 */
#include "app/apps/payments/views/pay_panel_settings.h"

#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/utils/string_utils.h"

namespace kestrio {

bool PaySettings::defaultToCredit() const {
  // Compared with the JSON boolean itself: a stored text "true" or number 1 leaves it off.
  return store_ && store_->documents().payment().getStoreWideSetting("default_to_credit", Json(false)) == Json(true);
}

bool PaySettings::workflowOn(const char* key) const {
  return store_ && settings::isTrue(store_->documents().workflow().curr({"data", key}));
}

int PaySettings::tenderCloseSeconds() const {
  if (!store_) return 15;
  const Json value = store_->documents().payment().getStoreWideSetting("tender_close", Json("15"));
  const auto seconds = parseInt64(settings::textOr(value, "15"));
  // Text such as "abc" or a number beyond int gives 15, and the range test has to come before the
  // narrowing cast. Zero and negative numbers pass through.
  return seconds && *seconds >= INT32_MIN && *seconds <= INT32_MAX ? static_cast<int>(*seconds) : 15;
}

bool PaySettings::additionalReceiptOnCc() const {
  return store_ && settings::isTrue(store_->documents().printers().receipt_settings().value(
                       "additional_receipt_on_cc", Json(nullptr)));
}

bool PaySettings::customerPayMode() const {
  return store_ && store_->station() && store_->documents().custDisp().isCustomerPay(store_->station()->toStdString());
}

const StoreSettingsSession* PaySettings::storeDocument() const {
  return store_ ? &store_->documents().store() : nullptr;
}

}  // namespace kestrio
