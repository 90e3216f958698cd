#pragma once
// The guest's VIP page: a phone number checks in (a visit and points) or only looks up
// the rewards; the result shows the counters, the store's redemption coupon with the
// guest's progress, the coupons the guest holds and a text of the rewards. "Done"
// closes it, back to the cover for the next guest.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestrio/json.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AppBar;
class CouponService;
class CustomerService;
class SnackSink;
class StoreContext;
struct AppBarActions;

struct VipInfoDeps {
  StoreContext* store = nullptr;               // the store's name and "customer" settings
  supabase::SupabaseClient* client = nullptr;  // the customer records and "send-sms"
  CouponService* coupons = nullptr;            // the store's; none: no redemption coupon
  std::shared_ptr<AppBarActions> actions;      // the language and theme toggles'
  SnackSink* snacks = nullptr;                 // the messages; they outlive the page
  // The store's access check for an app key: true when granted.
  std::function<QCoro::Task<bool>(QString key)> requestAccess;
  std::function<void(const QString& route)> go;
  std::function<void()> close;  // takes this page off the page stack
  // Tests move the check-in's clock; the wall clock otherwise.
  std::function<QDateTime()> now;
  // "send-sms" with a one-number list: the error text, or none once sent. None: the client's.
  std::function<QCoro::Task<std::optional<QString>>(QString phone, QString body)> sendSms;
};

class VipInfoPage : public QWidget {
  Q_OBJECT
 public:
  VipInfoPage(QString storeId, VipInfoDeps deps, QWidget* parent = nullptr);
  ~VipInfoPage() override;

  AppBar* appBar() const { return bar_; }
  QLineEdit* phoneField() const { return phone_; }
  const Json& result() const { return _result; }
  bool busy() const { return _busy; }
  bool rewardsOnly() const { return _rewardsOnly; }
  const Json& redemptionCoupon() const { return _redemptionCoupon; }
  const std::vector<Json>& activeRedemptions() const { return _activeRedemptions; }
  // Done once the redemption coupon has been looked for.
  bool couponLookupDone() const { return couponLookupDone_; }

  QCoro::Task<> _checkIn();
  QCoro::Task<> _lookupRewards();
  QCoro::Task<> _redeemCoupon();
  QCoro::Task<> _sendRewardsSms();
  void _reset();
  // The back arrow: home when "vip_info_exit" is granted and the page is still shown.
  QCoro::Task<> exit();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> _loadActiveRedemptions();
  QCoro::Task<Json> _getRedemptionCoupon();
  QCoro::Task<> _loadRedemptionCoupon();
  QCoro::Task<> _sendRedemptionSms(QString phone, QString code);
  std::function<QCoro::Task<std::optional<QString>>(QString phone, QString body)> sender() const;
  QString storeName() const;
  void rebuild();
  QWidget* _buildCheckInForm();
  QWidget* _buildVipInfo();
  QWidget* _buildRedemptionCard();
  QWidget* _buildRedemptionListCard(const Json& redemption);
  void message(const QString& text, std::optional<QColor> colour);

  QString storeId_;
  VipInfoDeps deps_;
  AppBar* bar_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  QLineEdit* phone_ = nullptr;
  bool wide_ = false;
  bool short_ = false;
  bool couponLookupDone_ = false;

  Json _result;  // null: the check-in form
  bool _busy = false;
  bool _rewardsOnly = false;
  bool _smsSending = false;
  bool _smsSent = false;
  bool _redeeming = false;
  bool _redeemed = false;
  std::optional<QString> _redemptionCode;
  // Shared with the calls in flight: one that returns after the page closed still has it.
  std::shared_ptr<CustomerService> _customerService;
  Json _redemptionCoupon;  // null: no card
  std::vector<Json> _activeRedemptions;

  // The theme the page was last drawn in: a new one draws it again.
  QColor builtPrimary_;
  QColor builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
