#pragma once
// The order search's reads of the backend: rows of the per-order summary `order_facts`
// under structured filters, newest first. A seam, so the search runs against the real
// gateway in tests and a hosted project in the program alike.
#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

#include "app/platform/supabase/postgrest_filter.h"
#include "app/state/orders/order_backend.h"

namespace kestrio {

class OrderFactsReader {
 public:
  virtual ~OrderFactsReader() = default;
  // Every row matching all filters, ordered by `created_at` newest first; the value is
  // the array of rows.
  virtual QCoro::Task<OrderBackendResult> searchFacts(std::vector<supabase::FilterNode> filters) = 0;
};

// Over the module's backend client; the client must outlive it.
std::unique_ptr<OrderFactsReader> makeSupabaseOrderFactsReader(supabase::SupabaseClient& client);

}  // namespace kestrio
