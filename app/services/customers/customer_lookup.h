#pragma once
// What the delivery customer page reads outside the station: earlier customers by
// phone and their last orders from the backend's order summaries, and the address
// and route services behind the "google-places-proxy" function. A seam: the real one
// goes through the backend client, tests may script one.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class LookupOutcome { ok, failed };
using LookupRows = Result<LookupOutcome, Json>;

struct PlacesAnswer {
  int status = 0;
  Json body;  // decoded JSON, null without one
};
using PlacesResult = Result<LookupOutcome, PlacesAnswer>;

class CustomerLookup {
 public:
  virtual ~CustomerLookup() = default;
  // order_facts rows of the store whose customer_phone holds the digits, newest first.
  virtual QCoro::Task<LookupRows> customersByPhone(QString storeId, QString digits) = 0;
  virtual QCoro::Task<LookupRows> orderHistory(QString storeId, QString digits) = 0;
  // The order_tb row ({"data": order}) of an order, null when there is none.
  virtual QCoro::Task<LookupRows> orderRow(QString orderId) = 0;
  // One call of "google-places-proxy"; an error status fails with the error.
  virtual QCoro::Task<PlacesResult> places(Json request) = 0;
};

// Over the module's backend client; the client must outlive it. A places lookup names
// the open store (storeId) unless its request names one.
std::unique_ptr<CustomerLookup> makeSupabaseCustomerLookup(supabase::SupabaseClient& client, QString storeId);

}  // namespace kestrio
