#pragma once
// The open store's coupons and their redemptions; using a claimed redemption for a paid
// order goes through the backend's coupon_use_redemption.
#include <QObject>
#include <QString>
#include <vector>

#include "app/services/payments/coupon_redeemer.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

class CouponService : public QObject, public CouponRedeemer {
  Q_OBJECT
 public:
  // No I/O. The client must outlive the service.
  CouponService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent = nullptr);
  ~CouponService() override;

  const QString& orgId() const { return orgId_; }
  const QString& storeId() const { return storeId_; }
  // Newest first.
  const std::vector<Json>& coupons() const { return coupons_; }
  bool loading() const { return loading_; }

  QCoro::Task<bool> useRedemption(std::string code, std::string orderId) override;

  // Stops notifications.
  void dispose();

 signals:
  void changed();

 private:
  QString orgId_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  std::vector<Json> coupons_;
  bool loading_ = false;
};

}  // namespace kestrio
