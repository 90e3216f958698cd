#pragma once
// The guest pages' card payments: which gateway the store uses, the CodePay hosted
// checkout, the Magensa charge and the approved payment record. A guest order's daily
// number is the backend's, given when the order is placed.
// The ticket summary, the online payment step and the tip page each use one, with their
// differences as options.
#include <QCoreApplication>
#include <QDateTime>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

// The demo's key: a browse-only copy of a store's published record that names no store,
// so no procedure or function is asked with it (it is not a store id) and no order is taken.
inline bool guestDemoCopy(const QString& storeId) { return storeId == QLatin1String("demo"); }

namespace supabase {
class SupabaseClient;
}
class SnackSink;

// The guest backend calls these requests make. Failures (a status outside 200-299, a
// network error, an unreadable body) are thrown, as the backend client reports them.
class GuestPaymentBackend {
 public:
  struct Reply {
    int status = 0;
    Json body;
  };
  virtual ~GuestPaymentBackend() = default;
  // In the client's schema ("app_public", where the guest procedures live).
  virtual QCoro::Task<Json> rpc(QString function, Json args) = 0;
  virtual QCoro::Task<Reply> invoke(QString function, Json body) = 0;
};

std::unique_ptr<GuestPaymentBackend> makeSupabaseGuestPaymentBackend(supabase::SupabaseClient& client);

class OnlineOrderSession;

struct GuestGatewayInfo {
  QString gateway = "magensa";  // "magensa": the card is charged in the app; else a hosted checkout
  bool ccConfigured = false;
  bool loaded = false;
};

// How one page's copy differs.
struct GuestCardPaymentOptions {
  QString gatewayFallback = "magensa";  // the tip page: "codepay", also on a failure
  bool readConfigured = true;           // the tip page ignores `cc_gateway_configured`
  bool logReturnUrl = true;             // the online step logs no return address ...
  bool logCheckoutResponse = true;      // ... and no checkout reply
  bool alwaysPending = false;           // the online step's checkout is always a pending payment
  // The online step offers cash: with no card gateway configured it selects cash, in the
  // same change as the gateway answer.
  std::function<void()> selectCash;
};

using GuestCardFields = std::map<QString, QString>;

struct GuestOrderKeys {
  QString tableToken;
  QString orderSecret;
};

class GuestCardPayments {
  Q_DECLARE_TR_FUNCTIONS(GuestCardPayments)

 public:
  struct Deps {
    GuestPaymentBackend* backend = nullptr;
    SnackSink* snacks = nullptr;
    QWidget* page = nullptr;  // gone or hidden: no more view work
    CodePayCheckoutDeps checkout;
    // Where the card comes from: the card form dialog, or a page's inline form. None:
    // the guest cancelled or the form is not valid, and nothing is charged.
    std::function<QCoro::Task<std::optional<GuestCardFields>>(double amount)> cardFields;
    // What proves the guest may pay and read one order: its table's token (from the
    // table's link) and the secret the backend handed out with it. None: neither.
    std::function<GuestOrderKeys(const QString& orderId)> orderKeys;
    // The backend's total moved since the guest saw it: the new amount due is shown and
    // the guest confirms it (true) before the same card is charged for it. None: the
    // confirmation dialog.
    std::function<QCoro::Task<bool>(double amountDue)> confirmNewTotal;
    // Told each amount due the backend answered a charge with.
    std::function<void(double amountDue)> newTotal;
  };
  GuestCardPayments(QString storeId, GuestCardPaymentOptions options, Deps deps);

  const GuestGatewayInfo& gateway() const { return gateway_; }
  GuestPaymentBackend* backend() const { return deps_.backend; }

  // Asks once; the answer, or the fallback on a failure.
  QCoro::Task<GuestGatewayInfo> fetchGatewayInfo();
  // True only when the hosted payment was confirmed.
  QCoro::Task<bool> createAndShowCheckout(QString orderId, QString paymentId, double amount, QString returnUrl,
                                          QString storeName, bool isPendingPayment = false);
  // The reply when the charge was approved, also when the page went away meanwhile: the
  // card was charged, so the caller records it through the guest session.
  // The backend charges its own amount due of the order (`order` as it is about to be
  // submitted, or as stored when none); a different `amount` is refused unpaid.
  // A charge refused because the total moved is shown to the guest, and once confirmed
  // made again for the new amount; the reply's "amount" is what the card was charged.
  // An approval stays kept until the caller says it is written into its order
  // (markRecorded): while it is, a new call for that order gives it back and charges
  // nothing.
  QCoro::Task<std::optional<Json>> handleMagensaPayment(double amount, QString orderId,
                                                        std::optional<Json> order = std::nullopt);
  void markRecorded(const QString& orderId) { unrecorded_.erase(orderId); }
  bool hasUnrecorded(const QString& orderId) const { return unrecorded_.count(orderId) > 0; }
  static Json buildApprovedPayment(const Json& reply, double amount, const std::string& orderId,
                                   const QDateTime& now = QDateTime::currentDateTime());

 private:
  QCoro::Task<bool> confirmNewTotal(double amountDue);
  bool pageShown() const;
  GuestOrderKeys keysFor(const QString& orderId) const;
  void red(const QString& text) const;

  QString storeId_;
  GuestCardPaymentOptions options_;
  Deps deps_;
  QPointer<QWidget> page_;
  GuestGatewayInfo gateway_;
  std::map<QString, Json> unrecorded_;  // order id -> approved reply not yet in the order
};

// The keys the guest session holds for an order: its table's token and its secret.
GuestOrderKeys guestOrderKeys(const OnlineOrderSession& session, const QString& orderId);

}  // namespace kestrio
