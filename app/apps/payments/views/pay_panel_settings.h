#pragma once
// The store settings the pay panel reads, in one place: the settings documents and the
// order session declare types of the same name, so no file includes both.
#include <optional>
#include <string>

namespace kestrio {

class StoreContext;
class StoreSettingsSession;

class PaySettings {
 public:
  explicit PaySettings(const StoreContext* store) : store_(store) {}

  // Store-wide payment setting "default_to_credit" is the boolean true.
  bool defaultToCredit() const;
  // Workflow switches ("cash_confirm", "post_confirm", "post_credit_confirm").
  bool workflowOn(const char* key) const;
  // "tender_close" as whole seconds, 15 when absent or unreadable.
  int tenderCloseSeconds() const;
  // The receipt setting additional_receipt_on_cc.
  bool additionalReceiptOnCc() const;
  // The station's customer display asks the customer to pay.
  bool customerPayMode() const;
  const StoreSettingsSession* storeDocument() const;

 private:
  const StoreContext* store_;
};

}  // namespace kestrio
