/*
 * Turns two store settings documents into plain lists of strings to choose from; each function
 * goes from the store context to one document and answers an empty list when there is no store.
 */
#include "app/apps/orders/recall/recall_store_reads.h"

#include "app/state/house_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"

namespace kestrio {

std::vector<std::string> recallServerChoices(const StoreContext* store) {
  std::vector<std::string> out;
  if (!store) return out;
  const Json employees = store->documents().users().employees();
  if (!employees.is_array()) return out;
  for (const auto& e : employees) {
    if (!e.is_object()) continue;
    auto id = e.find("id");
    if (id == e.end() || id->is_null()) continue;
    // An id that is no string goes in as its JSON text, so the number 7 becomes "7".
    out.push_back(id->is_string() ? id->get<std::string>() : id->dump());
  }
  return out;
}

std::vector<std::string> recallTableChoices(const StoreContext* store) {
  if (!store) return {};
  return store->documents().house().table_names();
}

}  // namespace kestrio
