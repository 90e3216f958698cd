// The settings side of the kiosk screen station; the settings documents and the order
// session declare types of the same name, so they live in separate files.
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "tests/chaos/kiosk_screen_station.h"

namespace kestrio::chaos {

void setKioskStoreDocument(StoreContext& store, const std::string& key, const JsonPath& path, Json value) {
  store.session(key)->set_curr(path, std::move(value));
}

}  // namespace kestrio::chaos
