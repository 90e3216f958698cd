/*
 * Looks up a settings session by key and returns its data or its whole document. The null Json is
 * static, so the reference returned for a missing session stays valid after the call.
 */
#include "app/apps/orders/entry/entry_store_reads.h"

#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

const Json& entryDocumentData(const StoreContext& store, const std::string& key) {
  static const Json none;
  SettingSession* doc = store.session(key);
  return doc ? doc->curr({"data"}) : none;
}

const Json& entryDocument(const StoreContext& store, const std::string& key) {
  static const Json none;
  SettingSession* doc = store.session(key);
  return doc ? doc->curr() : none;
}

const StoreSettingsSession* entryStoreSettings(const StoreContext& store) { return &store.documents().store(); }

}  // namespace kestrio
