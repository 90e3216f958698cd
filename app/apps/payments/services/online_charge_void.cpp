/*
 * Gives an online card payment back and records it on the order. giveOnlinePaymentBack classifies
 * the payment record, asks the backend for a void when the gateway supports one, and only then
 * builds the keys and hands them to the recorder as a mark. The gateway step has to come first: a
 * refusal or a missing answer returns early and leaves the order untouched. A hosted checkout
 * payment skips the backend call and is only marked.
 */
#include "app/apps/payments/services/online_charge_void.h"

#include "app/apps/payments/services/payment_recorder.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kOnlineChargeVoidTag = QStringLiteral("OnlineChargeVoid");

// A record that is not an object reads as empty text, and an absent key goes through textOr as
// null, so callers can test fields without checking the shape first.
std::string textOf(const Json& record, const char* key) {
  return record.is_object() ? settings::textOr(record.value(key, Json(nullptr))) : std::string();
}

}  // namespace

// Method and gateway are compared in upper case, so "credit" passes, while kind must match
// exactly. Any method other than CREDIT is none, whatever its gateway field says.
OnlineGateway onlineGatewayOf(const Json& record) {
  if (settings::upper(textOf(record, "method")) != "CREDIT") return OnlineGateway::none;
  const std::string kind = textOf(record, "kind");
  const std::string gateway = settings::upper(textOf(record, "gateway"));
  // Any one of the three marks is enough, and this test runs before the hosted one, so a record
  // matching both counts as guest card.
  if (kind == "magensa_manual" || gateway == "MAGENSA" || settings::upper(textOf(record, "gw_kind")) == "MAGENSA")
    return OnlineGateway::guestCard;
  if (kind == "codepay_hosted" || gateway == "CODEPAY") return OnlineGateway::hostedCheckout;
  return OnlineGateway::none;
}

QString onlineGatewayName(OnlineGateway gateway) {
  switch (gateway) {
    case OnlineGateway::guestCard:
      return QStringLiteral("Magensa");
    case OnlineGateway::hostedCheckout:
      return QStringLiteral("CodePay");
    case OnlineGateway::none:
      break;
  }
  return {};
}

BackendOnlineChargeVoids::BackendOnlineChargeVoids(QString storeId, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), client_(client) {}

// Runs as a coroutine on this object, so the object and the client it refers to must outlive the
// call.
QCoro::Task<OnlineChargeVoids::Answer> BackendOnlineChargeVoids::voidCharge(std::string orderId, std::string paymentId) {
  Json body{{"store_id", storeId_.toStdString()}, {"order_id", std::move(orderId)}, {"payment_id", std::move(paymentId)}};
  auto reply = co_await client_.functions().invoke(QStringLiteral("magensa-void"), std::move(body));
  Answer answer;
  if (!reply.ok()) {
    const supabase::SupabaseError& error = reply.error();
    // A service error means the backend did reply, so it counts as refused; any other failure
    // leaves open whether the charge was voided.
    answer.end = error.isServiceError() ? Answer::End::refused : Answer::End::unanswered;
    answer.message = error.message.toStdString();
    logw(kOnlineChargeVoidTag, QStringLiteral("Guest card void not made"), error.toString());
    co_return answer;
  }
  const Json& data = reply->json;
  // Only a JSON true counts as voided: a successful call whose body lacks the key, or holds the
  // text "true", is a refusal.
  if (!data.is_object() || data.value("voided", Json(nullptr)) != Json(true)) {
    answer.end = Answer::End::refused;
    answer.message = textOf(data, "error");
    co_return answer;
  }
  answer.end = Answer::End::voided;
  answer.voidReference = textOf(data, "void_transaction_id");
  co_return answer;
}

// The reference is used only for a gateway that voids; for the hosted checkout it is ignored.
Json onlineVoidKeys(OnlineGateway gateway, const std::string& voidReference) {
  Json keys = Json::object();
  keys["action"] = "VOID";
  if (onlineGatewayVoids(gateway)) {
    keys["gw_action"] = "VOID";
    keys["void_trans_id"] = voidReference;
  } else {
    // Given back in the gateway's own portal; the station only records that staff did.
    keys["gw_action"] = "REFUND";
    keys["refunded_in_portal"] = true;
    keys["msg"] = QStringLiteral("Refunded in the %1 portal").arg(onlineGatewayName(gateway)).toStdString();
  }
  return keys;
}

QCoro::Task<OnlineVoidEnd> giveOnlinePaymentBack(PaymentRecorder& recorder, std::string orderId, int idx, Json record,
                                                 Json stamp, std::function<QString(const QString&)> wording) {
  // The English template is translated before its "{}" places are filled, so the wording function
  // sees the same text for every gateway.
  const auto said = [&wording](const char* english, const QStringList& values = {}) {
    return l10n::filledIn(wording ? wording(QString::fromLatin1(english)) : QString::fromLatin1(english), values);
  };
  const OnlineGateway gateway = onlineGatewayOf(record);
  const std::string paymentId = textOf(record, "id");
  OnlineVoidEnd end;
  // Both the void request and the mark name the payment by its id, so a record without one stops
  // here.
  if (gateway == OnlineGateway::none || paymentId.empty()) {
    end.message = said("Not an online card payment");
    co_return end;
  }
  std::string reference;
  if (onlineGatewayVoids(gateway)) {
    OnlineChargeVoids* voids = recorder.onlineChargeVoids();
    if (!voids) {
      end.message =
          said("Void failed: the {} gateway cannot be reached from this station", {onlineGatewayName(gateway)});
      co_return end;
    }
    // Order and payment ids are passed as copies because the mark below still needs them.
    const OnlineChargeVoids::Answer answer = co_await voids->voidCharge(orderId, paymentId);
    if (answer.end == OnlineChargeVoids::Answer::End::unanswered) {
      end.message = said("No answer from the {} gateway: void it again (nothing is given back twice)",
                         {onlineGatewayName(gateway)});
      co_return end;
    }
    if (answer.end == OnlineChargeVoids::Answer::End::refused) {
      end.message = said("Void refused by the {} gateway: {}",
                         {onlineGatewayName(gateway), QString::fromStdString(answer.message)});
      co_return end;
    }
    reference = answer.voidReference;
  }
  Json keys = onlineVoidKeys(gateway, reference);
  // The stamp is merged last, so its value wins where both hold the same key.
  keys.update(stamp);
  PaymentRecorder::Mark mark{std::move(orderId), idx, paymentId, std::move(keys), std::nullopt};
  // The money is back at the gateway already; a mark the order cannot take now is kept in
  // the box and written at the next flush.
  (void)co_await PaymentRecorder::outcome(recorder.markPayment(std::move(mark)));
  end.voided = true;
  end.message =
      onlineGatewayVoids(gateway) ? said("Online card payment voided") : said("Online card payment marked refunded");
  co_return end;
}

}  // namespace kestrio
