#pragma once
// The store-wide hold of an order during a card sale, kept by the backend: a second
// device's sale of that order is refused and told which station runs the first.
#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

#include "app/apps/payments/services/card_sale.h"
#include "kestrio/json.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class Clock;

class BackendCardSaleLease final : public CardSaleLease {
 public:
  // Every tender asks the hold: a backend that hangs holds each one up only this long.
  static constexpr std::chrono::milliseconds kCallTimeout{4000};
  // After a call that failed the hold is not asked again for this long (unless a call
  // succeeds first), so the next tender does not wait once more.
  static constexpr std::chrono::seconds kUnreachableFor{60};

  BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client);
  BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client, const Clock& clock,
                       std::chrono::milliseconds callTimeout = kCallTimeout);
  QCoro::Task<std::optional<Taken>> take(std::string orderId, Holder holder, int seconds,
                                         bool unsettled = false) override;
  QCoro::Task<bool> release(std::string orderId, Holder holder) override;
  QCoro::Task<bool> settle(std::string orderId, Holder holder) override;
  QCoro::Task<bool> answered(std::string orderId, Holder holder, int seconds, bool unknown = false) override;
  QCoro::Task<std::optional<State>> state(std::string orderId) override;
  // A call failed less than a minute ago and none has succeeded since.
  bool unreachable() const;

 private:
  // The call's reply row (or rows), none when it failed or was not sent.
  QCoro::Task<std::optional<Json>> call(QString function, Json args, const char* failure);

  QString storeId_;
  supabase::SupabaseClient& client_;
  const Clock& clock_;
  std::chrono::milliseconds callTimeout_;
  std::optional<QDateTime> failedAt_;
};

}  // namespace kestrio
