#pragma once
// The open store's coupons and their redemptions: the coupons this store can see
// (org-wide ones and its own), their administration, a claim for a phone, the lookup
// of a claimed code and its use for a paid order, all over the backend's procedures.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "app/services/payments/coupon_redeemer.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class PostgrestQuery;
class SupabaseClient;
}  // namespace supabase

// The reply of a claim.
struct CouponResult {
  bool success = false;
  std::string message;
  Json couponId = nullptr;        // text or null
  Json redemptionId = nullptr;    // text or null
  Json redemptionCode = nullptr;  // text or null
  Json discountType = nullptr;    // text or null
  Json discountScope = nullptr;   // text or null
  Json discountAmount = nullptr;  // number (double) or null
  Json couponData = nullptr;      // map or null

  // `success`, else `valid`; absent fields give the defaults. Throws
  // std::invalid_argument for a value of the wrong type.
  static CouponResult fromRow(const Json& row);
};

// What a new coupon holds; the meaning of type, scope, value and data is the
// administration page's.
struct CouponDraft {
  std::string code;
  std::string name;
  std::string type;
  std::string scope;  // "" for any: written as null
  double value = 0;
  std::string description;
  std::string imageUrl;
  Json data = nullptr;
  std::optional<int> maxRedemptions;  // none: no limit
  std::optional<QDateTime> expiresAt;
  bool orgWide = false;
};

class CouponService : public QObject, public CouponRedeemer {
  Q_OBJECT
 public:
  // No I/O. The client must outlive the service.
  CouponService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent = nullptr);
  ~CouponService() override;

  const QString& orgId() const { return orgId_; }
  const QString& storeId() const { return storeId_; }
  // Newest first; replaced whole by each load, empty after a failed one.
  const std::vector<Json>& coupons() const { return coupons_; }
  bool loading() const { return loading_; }
  // Whether this caller may edit or delete the row: the store's own, or any of the
  // organisation's for its manager (as the backend's rules allow), as of the last load.
  bool mayChange(const Json& row) const;
  // The text of the last failed create, update or delete; cleared by the next one.
  const std::optional<QString>& error() const { return error_; }

  // None of these throws: reads answer null, false or an empty list, writes null or false.
  QCoro::Task<> loadCoupons();
  QCoro::Task<Json> createCoupon(CouponDraft draft);
  QCoro::Task<bool> updateCoupon(std::string couponId, Json changes);
  QCoro::Task<bool> deleteCoupon(std::string couponId);
  // Across the whole organisation, whatever the store.
  QCoro::Task<bool> isCodeUsed(std::string code);
  QCoro::Task<CouponResult> redeemCoupon(std::string couponCode, std::string phone);
  QCoro::Task<Json> lookupRedemption(std::string redemptionCode);
  QCoro::Task<bool> useRedemption(std::string code, std::string orderId) override;
  QCoro::Task<std::vector<Json>> getRedemptions(std::string couponId);
  // The organisation's ACTIVE redemptions of the phone, each with its coupon under "coupon".
  QCoro::Task<std::vector<Json>> getActiveRedemptionsByPhone(std::string phone);

  // Stops notifications.
  void dispose();

 signals:
  void changed();

 private:
  QCoro::Task<bool> write(supabase::PostgrestQuery query, QString failureText);
  QCoro::Task<std::vector<Json>> readRows(supabase::PostgrestQuery query, QString failureText);

  QString orgId_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  std::vector<Json> coupons_;
  bool orgManager_ = false;
  bool loading_ = false;
  std::optional<QString> error_;
};

}  // namespace kestrio
