/*
 * Takes a guest's card payment from the gateway question to a payment record, over a backend
 * interface whose Supabase version is here. The gateway answer is kept in the object and decides
 * between a hosted checkout in a dialog and a direct charge with card fields. Both flows are
 * coroutines that watch the page through a guarded pointer, because it can close during any
 * request. A refusal is shown as a red message, while a failed checkout or charge call is thrown
 * to the caller. An approved charge stays stored by order id until the caller marks it recorded,
 * so a repeated call charges nothing.
 */
#include "app/apps/kestrio_online/utils/guest_card_payments.h"

#include "app/state/orders/online_order_session.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <stdexcept>

#include "app/domain/orders/order_temp.h"
#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/store/snack.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QColor kGuestPayRed(0xD3, 0x2F, 0x2F);

// Turns the client's error replies into exceptions, as the interface promises. The client is held
// by reference and has to outlive this object.
class SupabaseGuestPaymentBackend final : public GuestPaymentBackend {
 public:
  explicit SupabaseGuestPaymentBackend(supabase::SupabaseClient& client) : client_(client) {}
  // Parameters are taken by value because a coroutine's reference parameters could dangle once it
  // suspends.
  QCoro::Task<Json> rpc(QString function, Json args) override {
    auto query = client_.rpc(function, std::move(args));
    auto reply = co_await query.execute();
    if (!reply.ok()) throw std::runtime_error(reply.error().toString().toStdString());
    co_return reply->data;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    auto reply = co_await client_.functions().invoke(function, std::move(body));
    if (!reply.ok()) {
      // A charge refused because the total moved carries the new amount due: the flow
      // shows it to the guest rather than failing.
      const supabase::SupabaseError& error = reply.error();
      if (error.kind == supabase::SupabaseError::Kind::http && error.status == 409) {
        // Parsing with exceptions off gives a discarded value for a malformed body. That is no
        // object, so the error below is thrown instead of a parse error.
        Json refused = Json::parse(error.details.toStdString(), nullptr, false);
        if (refused.is_object() && refused.contains("amount_due")) co_return Reply{409, std::move(refused)};
      }
      throw std::runtime_error(error.toString().toStdString());
    }
    co_return Reply{reply->status, reply->json};
  }

 private:
  supabase::SupabaseClient& client_;
};

// Reads a field as text whatever its JSON type: a missing or null field gives an empty string, a
// string comes back unquoted, and the number 12.5 gives "12.5". Amounts may therefore arrive as
// numbers or as strings.
QString guestPayText(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || body[key].is_null()) return {};
  const Json& v = body[key];
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Two decimals with a point in every locale, so 10.5 becomes "10.50".
QString guestPayAmount(double amount) { return QString::number(amount, 'f', 2); }

}  // namespace

std::unique_ptr<GuestPaymentBackend> makeSupabaseGuestPaymentBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseGuestPaymentBackend>(client);
}

// The page pointer is read from the already moved-in deps_, which relies on deps_ being declared
// before page_ in the class.
GuestCardPayments::GuestCardPayments(QString storeId, GuestCardPaymentOptions options, Deps deps)
    : storeId_(std::move(storeId)), options_(std::move(options)), deps_(std::move(deps)), page_(deps_.page) {
  // Until an answer arrives the gateway is the fallback, with loaded still false.
  gateway_.gateway = options_.gatewayFallback;
  // A status query supplied by the caller is kept.
  if (!deps_.checkout.statusQuery && deps_.backend) {
    // The hosted checkout asks the same backend for the payment's status.
    GuestPaymentBackend* backend = deps_.backend;
    std::function<GuestOrderKeys(const QString&)> keys = deps_.orderKeys;
    // Captures the backend pointer and a copy of the key function, not this object, so only the
    // backend has to outlive the query. Captures live in the function object and not in the
    // coroutine's frame; here they are read before the first suspension.
    deps_.checkout.statusQuery = [backend, keys](QString orderId,
                                                 QString paymentId) -> QCoro::Task<Result<bool, Json>> {
      const QString function("get_online_order_payment_status");
      Json args{{"p_uuid", orderId.toStdString()}, {"p_payment_id", paymentId.toStdString()}};
      // A guest without a sign-in that owns the order reads it with the order's secret.
      const GuestOrderKeys k = keys ? keys(orderId) : GuestOrderKeys{};
      if (!k.orderSecret.isEmpty()) args["p_order_secret"] = k.orderSecret.toStdString();
      if (!k.tableToken.isEmpty()) args["p_table_token"] = k.tableToken.toStdString();
      Json reply;
      std::string failure;
      // An exception is turned into a failure result, so whoever asks for the status gets a value
      // either way.
      try {
        reply = co_await backend->rpc(function, std::move(args));
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (!failure.empty()) co_return Result<bool, Json>::failure(false, failure);
      co_return Result<bool, Json>::success(true, std::move(reply));
    };
  }
}

bool GuestCardPayments::pageShown() const { return page_ && page_->isVisible(); }

GuestOrderKeys GuestCardPayments::keysFor(const QString& orderId) const {
  return deps_.orderKeys ? deps_.orderKeys(orderId) : GuestOrderKeys{};
}

void GuestCardPayments::red(const QString& text) const {
  if (deps_.snacks) deps_.snacks->showSnackBar(SnackBar{text, kGuestPayRed, 4000});
}

// Members go back as copies: co_return of a plain lvalue moves from it.
QCoro::Task<GuestGatewayInfo> GuestCardPayments::fetchGatewayInfo() {
  // Becomes null if the page is destroyed while the request is running; a raw pointer would
  // dangle.
  QPointer<QWidget> page = page_;
  if (guestDemoCopy(storeId_)) {
    // The demo takes no card: nothing is configured, and nothing is asked.
    gateway_.loaded = true;
    if (options_.selectCash) options_.selectCash();
    co_return GuestGatewayInfo(gateway_);
  }
  Json reply;
  QString failure;
  try {
    const QString function("get_payment_gateway_info");
    Json args{{"p_store_id", storeId_.toStdString()}};
    reply = co_await deps_.backend->rpc(function, std::move(args));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Gateway and configured flag keep their earlier values, on a first call the fallback and false.
  // Cash is thus selected after a failed first call, but not when an earlier answer had found a
  // card gateway.
  if (!failure.isEmpty()) {
    logw("GuestPay", QString("Could not fetch gateway info: %1").arg(failure));
    gateway_.loaded = true;
    if (page && options_.selectCash && !gateway_.ccConfigured) options_.selectCash();
    co_return GuestGatewayInfo(gateway_);
  }
  // With the page gone the answer is dropped and the stored gateway info stays as it was.
  if (!page) co_return GuestGatewayInfo(gateway_);
  if (reply.is_object()) {
    const QString word = guestPayText(reply, "payment_gateway");
    gateway_.gateway = word.isEmpty() ? options_.gatewayFallback : word;
    // Only a JSON true counts; the string "true" or the number 1 leaves cards unconfigured.
    if (options_.readConfigured)
      gateway_.ccConfigured = reply.value("cc_gateway_configured", Json(false)) == Json(true);
    gateway_.loaded = true;
    // Runs after the gateway fields are set, so the callback sees the finished answer.
    if (options_.selectCash && !gateway_.ccConfigured) options_.selectCash();
  }
  co_return GuestGatewayInfo(gateway_);
}

// Asks the backend for a checkout address and hands it to the dialog, whose outcome is the result.
// Other endings return false, with a red message if the page is still visible, except that a
// failed call or a reply that is no object throws.
QCoro::Task<bool> GuestCardPayments::createAndShowCheckout(QString orderId, QString paymentId, double amount,
                                                           QString returnUrl, QString storeName,
                                                           bool isPendingPayment) {
  QPointer<QWidget> page = page_;
  QString request = QString("store_id=%1, order_id=%2, payment_id=%3, amount=%4")
                        .arg(storeId_, orderId, paymentId, guestPayAmount(amount));
  if (options_.logReturnUrl) request += QString(", return_url=%1").arg(returnUrl);
  logd("GuestPay", "CodePay checkout request", request);
  Json body{{"store_id", storeId_.toStdString()}, {"order_id", orderId.toStdString()},
            {"payment_id", paymentId.toStdString()}, {"amount", amount},
            {"return_url", returnUrl.toStdString()}, {"store_name", storeName.toStdString()}};
  if (const QString token = keysFor(orderId).tableToken; !token.isEmpty()) body["table_token"] = token.toStdString();
  // A failure of the call itself reaches the calling flow.
  const QString function("codepay-checkout");
  const GuestPaymentBackend::Reply reply = co_await deps_.backend->invoke(function, body);
  if (!reply.body.is_object()) throw std::runtime_error("the checkout reply is not a map");
  if (options_.logCheckoutResponse)
    logd("GuestPay", "CodePay checkout response",
         QString("%1 %2").arg(reply.status).arg(QString::fromStdString(reply.body.dump())));
  // The page may have closed or been hidden during the call; then no dialog is opened and no
  // message shown.
  if (!page || !page->isVisible()) co_return false;
  const QString error = guestPayText(reply.body, "error");
  // Both are required: a 200 reply can still carry a refusal in its body.
  if (reply.status == 200 && reply.body.value("success", Json(false)) == Json(true)) {
    const QString url = guestPayText(reply.body, "checkout_url");
    if (url.isEmpty()) {
      red(tr("No checkout URL returned"));
      co_return false;
    }
    CodePayCheckoutOptions options;
    options.orderId = orderId;
    // The option can only force a pending payment; with it off, the caller's argument decides.
    options.isPendingPayment = options_.alwaysPending || isPendingPayment;
    co_return co_await CodePayCheckoutDialog::show(url, page, paymentId, options, deps_.checkout);
  }
  // The backend's own error text goes first; the status only picks the wording used when there is
  // none.
  if (reply.status == 200) {
    red(error.isEmpty() ? tr("Checkout creation failed") : error);
  } else {
    red(error.isEmpty() ? tr("Failed to create checkout") : error);
  }
  co_return false;
}

// Charges the card directly and returns the reply only for an approval. Cancelling, a decline or a
// closed page gives nothing, while a failed call throws. After writing the approval into the order
// the caller must call markRecorded, or the next payment for that order just gets this same
// approval back.
QCoro::Task<std::optional<Json>> GuestCardPayments::handleMagensaPayment(double amount, QString orderId,
                                                                         std::optional<Json> order) {
  QPointer<QWidget> page = page_;
  // The card was charged already and the order does not hold it yet: no second charge.
  if (auto kept = unrecorded_.find(orderId); kept != unrecorded_.end()) co_return Json(kept->second);
  if (!deps_.cardFields) co_return std::nullopt;
  const std::optional<GuestCardFields> card = co_await deps_.cardFields(amount);
  if (!card || !page) co_return std::nullopt;
  // A field the form did not supply is sent as an empty string rather than left out.
  const auto field = [&card](const char* key) {
    auto it = card->find(QString::fromLatin1(key));
    return it == card->end() ? std::string() : it->second.toStdString();
  };
  GuestPaymentBackend::Reply reply;
  // A total that moved is confirmed by the guest and charged once more; twice at most, so
  // a total that keeps moving ends in a message instead of a loop of questions.
  for (int round = 0;; ++round) {
    // Each attempt gets its own id, 32 hex digits once the dashes are removed.
    const QString paymentId = QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-');
    // The card fields stay out of every log line.
    logd("GuestPay", "Magensa checkout request",
         QString("store_id=%1, amount=%2, paymentId=%3").arg(storeId_, guestPayAmount(amount), paymentId));
    Json body{{"store_id", storeId_.toStdString()}, {"amount", amount},
              {"payment_id", paymentId.toStdString()}, {"card_number", field("card_number")},
              {"expiration", field("expiration")}, {"cvv", field("cvv")},
              {"card_holder_name", field("card_holder_name")}, {"order_id", orderId.toStdString()}};
    // The order is copied on each round, so a second attempt sends it again unchanged.
    if (order && order->is_object()) body["order"] = *order;
    if (const QString token = keysFor(orderId).tableToken; !token.isEmpty()) body["table_token"] = token.toStdString();
    // A placed order without an owner is its placer's by its secret, for a charge too.
    if (const QString secret = keysFor(orderId).orderSecret; !secret.isEmpty())
      body["order_secret"] = secret.toStdString();
    const QString function("magensa-checkout");
    reply = co_await deps_.backend->invoke(function, body);
    if (!reply.body.is_object()) throw std::runtime_error("the charge reply is not a map");
    logd("GuestPay", "Magensa checkout response",
         QString("%1 %2").arg(reply.status).arg(QString::fromStdString(reply.body.dump())));
    // Only a 409 reply can carry a new total; for other statuses, or an amount that does not
    // parse, due stays empty and the loop ends.
    const std::optional<double> due =
        reply.status == 409 ? parseDouble(guestPayText(reply.body, "amount_due").toStdString()) : std::nullopt;
    // Half a cent is the tolerance for equal totals. With 20.00 sent and 22.50 due, the guest is
    // asked and 22.50 is charged next; with 20.00 due again, the loop ends and the refusal is
    // shown. Rounds 0 and 1 may ask, round 2 may not, so at most three requests are made.
    if (!due || *due <= 0 || std::abs(*due - amount) < 0.005 || round >= 2) break;
    // Told before the page check, so the new total is passed on even when the page is hidden.
    if (deps_.newTotal) deps_.newTotal(*due);
    if (!page || !page->isVisible()) co_return std::nullopt;
    const bool confirmed = co_await confirmNewTotal(*due);
    if (!confirmed || !page) co_return std::nullopt;
    // From here the new total is what the next request sends, the next comparison uses and an
    // approval records.
    amount = *due;
  }
  // success says the request was processed, approved that the card was charged. The first without
  // the second is a decline.
  const bool success = reply.status == 200 && reply.body.value("success", Json(false)) == Json(true);
  const bool approved = success && reply.body.value("approved", Json(false)) == Json(true);
  // An approved charge is the guest's money: it goes back to the flow even when the page
  // has gone, so the guest session records it.
  if (approved) {
    Json kept = reply.body;
    // Overwrites any amount in the reply with the one last sent, so after a confirmed change the
    // caller reads "22.50" and not the total it first passed in.
    kept["amount"] = guestPayAmount(amount).toStdString();
    // Stored before returning, so the approval is still known if the caller fails to write it into
    // the order.
    unrecorded_[orderId] = kept;
    co_return kept;
  }
  if (!page || !page->isVisible()) co_return std::nullopt;
  const QString error = guestPayText(reply.body, "error");
  if (success) {
    const QString message = guestPayText(reply.body, "message");
    red(tr("Declined: %1").arg(message.isEmpty() ? tr("Payment declined") : message));
  } else if (reply.status == 200) {
    red(error.isEmpty() ? tr("Payment processing failed") : error);
  } else {
    red(error.isEmpty() ? tr("Payment failed") : error);
  }
  co_return std::nullopt;
}

// Asks through the caller's callback if there is one, otherwise through a dialog on the page.
// Without a page the answer is no, so nothing more is charged.
QCoro::Task<bool> GuestCardPayments::confirmNewTotal(double amountDue) {
  if (deps_.confirmNewTotal) {
    const bool confirmed = co_await deps_.confirmNewTotal(amountDue);
    co_return confirmed;
  }
  QPointer<QWidget> page = page_;
  if (!page) co_return false;
  // As a child of the page the dialog is destroyed along with it, which is why a guarded pointer
  // is used for the cleanup below.
  auto* dialog = new QDialog(page);
  dialog->setWindowTitle(tr("The total changed"));
  dialog->setModal(true);
  dialog->setMinimumWidth(340);
  auto* v = new QVBoxLayout(dialog);
  v->setContentsMargins(20, 20, 20, 16);
  v->setSpacing(16);
  // One arg call fills both places, as it replaces every occurrence of the lowest numbered marker.
  auto* text = new QLabel(tr("The total is now %1. Pay %1?").arg(QString::fromStdString(money(amountDue))));
  text->setWordWrap(true);
  v->addWidget(text);
  auto* row = new QHBoxLayout;
  auto* cancel = new QPushButton(tr("Cancel"));
  auto* pay = new QPushButton(tr("Pay %1").arg(QString::fromStdString(money(amountDue))));
  ui::setRole(pay, "filled");
  row->addStretch();
  row->addWidget(cancel);
  row->addWidget(pay);
  v->addLayout(row);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(pay, &QPushButton::clicked, dialog, &QDialog::accept);
  ui::applyStyle(dialog, ui::paletteOf(page));
  QPointer<QDialog> asked(dialog);
  // open returns at once, and the coroutine then suspends until the dialog finishes, without a
  // nested event loop.
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  // Deletion is deferred because the coroutine can resume from inside the dialog's own finished
  // signal.
  if (asked) asked->deleteLater();
  // Closing the dialog with Escape counts as Cancel, since only the pay button accepts.
  co_return result == QDialog::Accepted;
}

// Starts from the payment template for the order and overwrites what the charge decided. The
// amount comes from the argument and not from the reply, so the caller has to pass what was really
// charged.
Json GuestCardPayments::buildApprovedPayment(const Json& reply, double amount, const std::string& orderId,
                                             const QDateTime& now) {
  Json p = payTemplate(orderId, guestPayContext(), now);
  // A missing field or one that is not a string becomes empty text, so an odd reply can't throw
  // here.
  const auto text = [&reply](const char* key) {
    return reply.contains(key) && reply[key].is_string() ? reply[key].get<std::string>() : std::string();
  };
  const std::string id = text("customer_transaction_id");
  // Without a transaction id in the reply, the template's own id stays.
  if (!id.empty()) p["id"] = id;
  const std::string money = guestPayAmount(amount).toStdString();
  p["kind"] = "magensa_manual";
  p["method"] = "CREDIT";
  p["mode"] = "CREDIT";
  // Amount and total are the same two-decimal text, for example "22.50".
  p["amount"] = money;
  p["total"] = money;
  p["gateway"] = "magensa";
  p["status"] = "APPROVED";
  p["gw_kind"] = "MAGENSA";
  p["gw_action"] = "SALE";
  p["gw_status"] = "APPROVED";
  p["trans_id"] = text("transaction_id");
  p["msg"] = text("message");
  p["last4"] = text("last4");
  p["card_holder_name"] = text("card_holder_name");
  // The extra block is added only if the reply has at least one of the two fields, and holds just
  // those present, with their JSON types unchanged.
  if (reply.contains("auth_code") || reply.contains("processor_name")) {
    Json ext = Json::object();
    for (const char* key : {"auth_code", "processor_name"})
      if (reply.contains(key)) ext[key] = reply[key];
    p["ext_info"] = ext;
  }
  return p;
}

// The secret is looked up by order id alone, while the table token needs the stored order. An
// order the session does not hold therefore gets an empty token, and the requests above leave
// empty keys out.
GuestOrderKeys guestOrderKeys(const OnlineOrderSession& session, const QString& orderId) {
  GuestOrderKeys keys;
  const std::string id = orderId.toStdString();
  keys.orderSecret = QString::fromStdString(session.orderSecret(id));
  if (const Json* order = session.getById(id); order && order->is_object())
    keys.tableToken = QString::fromStdString(session.linkTokenFor(*order));
  return keys;
}

}  // namespace kestrio
