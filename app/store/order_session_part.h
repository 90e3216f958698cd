#pragma once
// The order session as the store boundary's day session, kept apart from the settings
// headers.
#include <functional>
#include <memory>
#include <string>

#include "app/state/store/store_parts.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;
class KitchenWork;
class OrderBackend;
class OrderSession;
class StoreProviders;
class StoreSession;
class TimerFactory;

class OrderDayPart : public DaySessionPart {
 public:
  virtual OrderSession& session() = 0;
  // The order tables the session reads and writes through.
  virtual OrderBackend& backend() = 0;
  // The owner of the store's kitchen sends; none when the part has no kitchen.
  virtual KitchenWork* kitchenWork() { return nullptr; }
};

struct OrderPartInputs {
  std::shared_ptr<LocalBox> box;
  std::string storeId;
  // A settings document by key, whole, or null.
  std::function<Json(const std::string& key)> document;
  std::function<std::string()> station;
  // A saved menu node by section and id.
  std::function<Json(const std::string& section, const std::string& id)> menuNode;
  // Makes the store's kitchen-send owner; none: released lines are only marked sent.
  std::function<std::unique_ptr<KitchenWork>()> kitchenWork;
};

// Over the backend client; the client, clock and timers must outlive the part.
std::unique_ptr<OrderDayPart> makeOrderSessionPart(OrderPartInputs inputs, supabase::SupabaseClient& client,
                                                   Clock& clock, TimerFactory& timers);

// The open store's OrderSession and its OrderBackend, for the screens that read them by
// type; nothing when the store's order part is a stand-in.
void provideOrderSession(StoreProviders& providers, StoreSession& session);

}  // namespace kestrio
