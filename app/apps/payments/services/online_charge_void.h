#pragma once
// A guest's online card payment given back where it was taken: the guest card gateway
// voids its own charge through its backend function; the hosted checkout offers no void
// here, so staff refund it in that gateway's portal and the payment is marked as they
// did. A terminal of the store never saw either charge and is never asked.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

class PaymentRecorder;

enum class OnlineGateway {
  none,            // taken at a terminal of the store (or not a card)
  guestCard,       // the guest typed the card into the guest pages: "magensa"
  hostedCheckout,  // the guest paid on the hosted checkout page: "codepay"
};

// Where a card payment was taken online; none for every other payment.
OnlineGateway onlineGatewayOf(const Json& record);
// The gateway's name as staff know it from its portal.
QString onlineGatewayName(OnlineGateway gateway);
// Whether the gateway gives its charge back from the station.
inline bool onlineGatewayVoids(OnlineGateway gateway) { return gateway == OnlineGateway::guestCard; }

// The guest card gateway's void of one charge.
class OnlineChargeVoids {
 public:
  virtual ~OnlineChargeVoids() = default;
  struct Answer {
    enum class End {
      voided,
      refused,     // the gateway answered and gave nothing back
      unanswered,  // no answer: asking again gives nothing back twice
    };
    End end = End::unanswered;
    std::string voidReference;
    std::string message;
  };
  virtual QCoro::Task<Answer> voidCharge(std::string orderId, std::string paymentId) = 0;
};

// Through the backend's "magensa-void".
class BackendOnlineChargeVoids final : public OnlineChargeVoids {
 public:
  BackendOnlineChargeVoids(QString storeId, supabase::SupabaseClient& client);
  QCoro::Task<Answer> voidCharge(std::string orderId, std::string paymentId) override;

 private:
  QString storeId_;
  supabase::SupabaseClient& client_;
};

// The keys a payment given back online takes (before the void stamp).
Json onlineVoidKeys(OnlineGateway gateway, const std::string& voidReference);

// The one operation of every screen once staff confirmed: voided through the gateway
// (or, for a gateway without a void, marked refunded in its portal), then the record
// marked through the recorder, which puts the money due back on the order. `stamp`: the
// void stamp. The message to show and whether it went through.
struct OnlineVoidEnd {
  bool voided = false;
  QString message;
};
// `wording`: the message's words in the screen's language ("{}" for the gateway and the
// reason); absent: English.
QCoro::Task<OnlineVoidEnd> giveOnlinePaymentBack(PaymentRecorder& recorder, std::string orderId, int idx, Json record,
                                                 Json stamp, std::function<QString(const QString&)> wording = {});

}  // namespace kestrio
