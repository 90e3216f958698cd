#pragma once
// The store's customer records (customer_tb, by store and phone) as loyalty counting
// and the points tender read and write them. Points and counters change only by
// increments in one backend call, so stations never write back values read earlier.
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class StoreContext;

// Amounts added to a customer's counters; 0 leaves a counter as it is.
struct CustomerCounters {
  std::int64_t checkin = 0;
  std::int64_t point = 0;  // negative: points spent
  std::int64_t ticket = 0;
  double spending = 0;
};

class CustomerService {
 public:
  // Made on demand; the context and the client must outlive it.
  CustomerService(QString storeId, const StoreContext& context, supabase::SupabaseClient& client);

  // The row with exactly that phone, or null (none, or a failed call).
  QCoro::Task<Json> getByPhone(std::string phone);
  // Writes the form's fields to the row; false on error.
  QCoro::Task<bool> update(std::string phone, Json form);
  // Takes point2dollar x amount points (truncated) off the customer; the new balance,
  // or none for an unknown customer, too few points or a failed call.
  QCoro::Task<std::optional<std::int64_t>> redeemPoints(std::string phone, double amount);
  // Adds the counters in one locked update; the row's new counters ({point, ticket,
  // checkin, spending}), or null when refused (unknown customer, too few points) or failed.
  QCoro::Task<Json> addCounters(std::string phone, CustomerCounters counters);

  // The "customer" setting point2dollar: points worth one dollar (10 when absent).
  std::int64_t pointsPerDollar() const;

 private:
  QString storeId_;
  const StoreContext& context_;
  supabase::SupabaseClient& client_;
};

// Points that pay `amount` dollars at `pointsPerDollar`, truncated toward zero.
std::int64_t pointsForAmount(std::int64_t pointsPerDollar, double amount);

}  // namespace kestrio
