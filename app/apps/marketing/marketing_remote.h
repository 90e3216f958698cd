#pragma once
// What the marketing screens read and call on the backend: the store's customers, the
// coupons a campaign may carry, the campaign log and the message functions.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}

namespace marketing {

// A function's answer: its data (an object, or the text of the body when it was not
// JSON), or the failure's text.
struct MarketingCall {
  bool ok = false;
  Json data;
  QString error;
};

class MarketingRemote {
 public:
  virtual ~MarketingRemote() = default;
  // customer_tb "phone, name, email" of the store; none on failure.
  virtual QCoro::Task<std::optional<std::vector<Json>>> customers(QString storeId) = 0;
  // Active coupons of the organisation valid in the store, not "checkin" or "points",
  // newest first; none on failure.
  virtual QCoro::Task<std::optional<std::vector<Json>>> coupons(QString orgId, QString storeId) = 0;
  // The store's 500 newest "marketing" email_log rows; none on failure.
  virtual QCoro::Task<std::optional<std::vector<Json>>> campaignLog(QString storeId) = 0;
  virtual QCoro::Task<MarketingCall> invoke(QString function, Json body) = 0;
};

// Over the program's backend client, which must outlive it.
std::shared_ptr<MarketingRemote> makeSupabaseMarketingRemote(supabase::SupabaseClient& client);

}  // namespace marketing
}  // namespace kestrio
