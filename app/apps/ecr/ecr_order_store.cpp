/*
 * Binds a recording to the open store: the store id is copied once, while station, cashier and
 * provider are callables asked again at each use.
 */
#include "app/apps/ecr/ecr_order.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"

namespace kestrio {

EcrOrderStore EcrOrderStore::of(const StoreContext& store, std::function<std::optional<PaymentProvider>()> provider) {
  EcrOrderStore s;
  s.storeId = store.storeId().toStdString();
  const StoreContext* context = &store;
  s.station = [context] { return context->station().value_or(QString()).toStdString(); };
  s.cashier = [context]() -> Json {
    // No users session, a document that is not an object and a missing current_user all come out
    // as null.
    const SettingSession* users = context->session("users");
    if (!users) return nullptr;
    const Json& doc = users->curr();
    return doc.is_object() && doc.contains("current_user") ? doc["current_user"] : Json(nullptr);
  };
  s.provider = std::move(provider);
  return s;
}

}  // namespace kestrio
