#pragma once
// The settings the entry screens read, behind a file of their own so the entry
// screens need not include the settings headers.
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class StoreContext;
class StoreSettingsSession;

// data of the store's document under `key`; null when the store has none.
const Json& entryDocumentData(const StoreContext& store, const std::string& key);
// The whole document (the users document's salt sits beside its data).
const Json& entryDocument(const StoreContext& store, const std::string& key);
const StoreSettingsSession* entryStoreSettings(const StoreContext& store);

}  // namespace kestrio
