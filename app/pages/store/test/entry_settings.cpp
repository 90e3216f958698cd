/*
 * Copies a JSON object's entries one by one under a settings document's "data" key, or does
 * nothing without that document's session.
 */
#include "app/pages/store/test/entry_settings.h"

#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"

namespace kestrio::testing {

void setDocumentData(StoreContext& store, const std::string& document, const Json& entries) {
  SettingSession* doc = store.session(document);
  if (!doc) return;
  for (const auto& [key, value] : entries.items()) doc->set_curr({"data", key}, value);
}

}  // namespace kestrio::testing
