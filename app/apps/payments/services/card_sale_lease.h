#pragma once
// The store-wide hold of an order during a card sale, kept by the backend: a second
// device's sale of that order is refused and told which station runs the first.
#include <QString>

#include "app/apps/payments/services/card_sale.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}

class BackendCardSaleLease final : public CardSaleLease {
 public:
  BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client);
  QCoro::Task<std::optional<Taken>> take(std::string orderId, Holder holder, int seconds,
                                         bool unsettled = false) override;
  QCoro::Task<> release(std::string orderId, Holder holder) override;
  QCoro::Task<> settle(std::string orderId, Holder holder) override;
  QCoro::Task<> answered(std::string orderId, Holder holder, int seconds, bool unknown = false) override;
  QCoro::Task<std::optional<State>> state(std::string orderId) override;

 private:
  QString storeId_;
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
