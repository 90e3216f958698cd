#pragma once
// The store's customer records (customer_tb, by store and phone): the admin page's list
// and edits, VIP check-ins, loyalty counting and the points tender. Points and counters
// change only by increments in one backend call, so stations never write back values
// read earlier.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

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
  // Applied once under this reference: a repeat is answered as done and changes nothing.
  std::optional<std::string> reference;
};

class CustomerService {
 public:
  // Made on demand; the context and the client must outlive it. Without a context the
  // loyalty settings read as their defaults.
  CustomerService(QString storeId, const StoreContext& context, supabase::SupabaseClient& client);
  CustomerService(QString storeId, supabase::SupabaseClient& client);

  // Every record of the store, last visit newest first, never-visited last; empty on failure.
  QCoro::Task<std::vector<Json>> getAll();
  // The row with exactly that phone, or null (none, more than one, or a failed call).
  QCoro::Task<Json> getByPhone(std::string phone);
  // Inserts the form (null counters as 0, "pvt" as the note, "source" kept); false on error.
  QCoro::Task<bool> add(Json form);
  // Writes the form's fields to the row of `phone` (never its phone or source); false on
  // error or when no row of the store has that phone.
  QCoro::Task<bool> update(std::string phone, Json form);
  QCoro::Task<bool> delete_(std::string phone);
  // A VIP check-in: too soon, an unknown phone's visit count, or the known customer's
  // new balance; null on failure.
  QCoro::Task<Json> checkIn(std::string phone);
  // Takes point2dollar x amount points (truncated) off the customer; the new balance,
  // or none for an unknown customer, too few points or a failed call. Under a reference
  // ("PAY-<payment id>") the spend is made once: a try again after a lost answer is
  // answered with the balance as it is.
  QCoro::Task<std::optional<std::int64_t>> redeemPoints(std::string phone, double amount,
                                                        std::optional<std::string> reference = std::nullopt);
  // A points spend as the backend answered it: `answered` when a row came back (a
  // refusal then has no points), the points left when it was made (or was done before
  // under the same reference).
  struct PointsSpend {
    bool answered = false;
    std::optional<std::int64_t> points;
  };
  QCoro::Task<PointsSpend> spendPoints(std::string phone, double amount, std::string reference);
  // Adds the counters in one locked update; the row's new counters ({point, ticket,
  // checkin, spending}), or null when refused (unknown customer, too few points) or failed.
  QCoro::Task<Json> addCounters(std::string phone, CustomerCounters counters);

  // The "customer" setting point2dollar: points worth one dollar (10 when absent).
  std::int64_t pointsPerDollar() const;

  // The record as the admin page shows it: every display key, no nulls.
  static Json formatForUI(const Json& record);
  // The calendar date of a stored last visit ("" for none, the text itself when it is no time).
  static std::string formatLastVisit(const Json& value);

  // Tests move the clock; the wall clock otherwise.
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

 private:
  Json setting(const char* document, const char* key) const;
  // The counters call: whether a row came back, and the row when it succeeded.
  QCoro::Task<std::pair<bool, Json>> countersCall(std::string phone, CustomerCounters counters);

  QString storeId_;
  const StoreContext* context_ = nullptr;
  supabase::SupabaseClient& client_;
  std::function<QDateTime()> now_;
};

// Points that pay `amount` dollars at `pointsPerDollar`, truncated toward zero.
std::int64_t pointsForAmount(std::int64_t pointsPerDollar, double amount);

// A typed last visit in the form stored: ISO-8601 with milliseconds (microseconds kept),
// UTC with "Z" when a zone was given, else local time with its offset. None when empty
// or not a date.
std::optional<std::string> normaliseLastVisit(const std::string& text);

// "Please wait <n> more day(s) before checking in again", or none when `frequency` days
// (at most) have passed since `lastVisit`; days still to wait in *remaining.
std::optional<std::string> checkInTooSoon(const QDateTime& lastVisit, const QDateTime& now, std::int64_t frequency,
                                          std::int64_t* remaining);

}  // namespace kestrio
