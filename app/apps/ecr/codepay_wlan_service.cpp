/*
 * Turns each payment operation into one JSON request to a CodePay terminal over a fresh WebSocket
 * and turns the first message back into a result record. The process methods fill a
 * TransactionArgs, _processTransaction picks the terminal's settings and builds the request,
 * _sendWebSocketRequest runs the connection, and _parseResult reads the reply. Socket and timer
 * signals are bridged to the coroutines by one-shot objects, whose flag must be checked before
 * waiting on their signal. The settings are read again from the store for each operation, unless a
 * void or a tip adjustment brings valid ones of its own.
 */
#include "app/apps/ecr/codepay_wlan_service.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "app/apps/ecr/codepay_constants.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {

// Fires `done` once; the first event of a wait wins and later ones find it fired.
class CodePayOneShot : public QObject {
  Q_OBJECT
 public:
  // Read before waiting on done(): a signal emitted earlier is not repeated, so a wait begun after
  // it would not end.
  bool fired = false;
  // The flag is set before the signal goes out, because emitting can resume the waiting coroutine
  // at once and a nested call must already find it fired.
  void fire() {
    if (fired) return;
    fired = true;
    emit done();
  }
 signals:
  void done();
};

namespace {

using namespace codepay;
using settings::textOf;

const QString kTag = QStringLiteral("CodePayWlanService");

// A wait ends inside the socket's own signal; the socket is closed and destroyed
// only once that signal has returned.
QCoro::Task<> leaveSignal() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

std::string nowMillis() { return std::to_string(QDateTime::currentMSecsSinceEpoch()); }

// Gives none both for a value that is not an object and for a missing key, so callers can chain
// fallbacks without checking the shape first.
std::optional<std::string> codepayWlanServiceTextAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return textOf(*it);
}

// Folds an empty text into none, so that a blank app id in the settings counts as no app id and
// its key is left out of the request.
std::optional<std::string> nonEmpty(std::optional<std::string> v) {
  if (v && v->empty()) return std::nullopt;
  return v;
}

// A number held as text, such as "8080", is not an integer in JSON terms and gives the fallback,
// as a missing key does.
std::int64_t intOr(const Json& map, const char* key, std::int64_t fallback) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_number_integer()) return fallback;
  return it->get<std::int64_t>();
}

// Parses without exceptions: broken text comes back as a discarded value, and that, an empty text
// and any JSON other than an object all give none.
std::optional<Json> objectFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Json decoded = Json::parse(text, nullptr, false);
  if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
  return decoded;
}

}  // namespace

CodePayWlanService::CodePayWlanService(const StoreContext* store, std::chrono::milliseconds testLimit)
    : store_(store), testLimit_(testLimit) {}

QCoro::Task<EcrTransactionResult> CodePayWlanService::processSale(std::string amountCents, std::string merchantOrderNo) {
  // Named arguments: g++ 12 destroys a braced temporary twice when it is handed to a
  // coroutine inside a co_await.
  TransactionArgs args{std::move(amountCents), {}, {}, kPayScenarioSwipeCard, {}, {}};
  // An empty number is left unset rather than passed on, since _processTransaction makes a new one
  // only when the field holds nothing.
  if (!merchantOrderNo.empty()) args.merchantOrderNo = std::move(merchantOrderNo);
  co_return co_await _processTransaction(kTopicOrder, trans_type::sale, std::move(args));
}

QCoro::Task<EcrTransactionResult> CodePayWlanService::processAuth(std::string amountCents) {
  TransactionArgs args{std::move(amountCents), {}, {}, kPayScenarioSwipeCard, {}};
  co_return co_await _processTransaction(kTopicOrder, trans_type::auth, std::move(args));
}

// The refund gets a new number of its own; the number of the sale being refunded travels beside it
// as orig_merchant_order_no.
QCoro::Task<EcrTransactionResult> CodePayWlanService::processRefund(std::string amountCents,
                                                                    std::string origMerchantOrderNo) {
  TransactionArgs args{std::move(amountCents), {}, std::move(origMerchantOrderNo), kPayScenarioSwipeCard, {}};
  co_return co_await _processTransaction(kTopicOrder, trans_type::refund, std::move(args));
}

// Sends no amount. The settings let a void go to the terminal that took the payment, even when the
// store is now set up with another one; without valid ones the store's entry is used.
QCoro::Task<EcrTransactionResult> CodePayWlanService::processVoid(std::string origMerchantOrderNo,
                                                                  std::optional<WlanConnectionSettings> settings) {
  TransactionArgs args{{}, {}, std::move(origMerchantOrderNo), kPayScenarioSwipeCard, std::move(settings)};
  co_return co_await _processTransaction(kTopicOrder, trans_type::voidSale, std::move(args));
}

// The original number becomes the request's own merchant_order_no here, not a separate key, and no
// pay scenario is sent.
QCoro::Task<EcrTransactionResult> CodePayWlanService::processAdjust(std::string origMerchantOrderNo,
                                                                    std::string tipAmountCents,
                                                                    std::optional<WlanConnectionSettings> settings) {
  TransactionArgs args{{}, std::move(tipAmountCents), std::move(origMerchantOrderNo), {}, std::move(settings)};
  co_return co_await _processTransaction(kTopicTipAdjustment, trans_type::tipAdjustment, std::move(args));
}

// With every argument unset, the business data holds just the transaction type and a newly made
// number.
QCoro::Task<EcrTransactionResult> CodePayWlanService::processBatch() {
  TransactionArgs args;
  co_return co_await _processTransaction(kTopicBatchClose, trans_type::batchClose, std::move(args));
}

std::string CodePayWlanService::_generateMerchantOrderNo() {
  // Two requests in one millisecond would otherwise share a number, and the terminal
  // refuses the second as a duplicate.
  static std::int64_t last = 0;
  // Also holds when the clock stands still or steps back: after 1000, a clock reading of 1000
  // gives 1001, and a reading of 990 then gives 1002. The counter is shared by all instances and
  // has no lock.
  last = std::max(last + 1, static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()));
  return "WL" + std::to_string(last);
}

// Returns a copy of the store's entry, so a caller can keep it across a suspension while the
// document changes. A missing store or a failing read is logged and looks like a terminal that is
// not set up.
std::optional<Json> CodePayWlanService::_getWlanConfig() const {
  try {
    // Caught just below, so a null store ends as a log line and an empty result.
    if (!store_) throw std::runtime_error("no store context");
    const Json& entry = store_->documents().thirdparty().curr({"data", "codepay_wlan"});
    if (!entry.is_object()) return std::nullopt;
    return entry;
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("CodePayWlanService: Error reading config"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// Applies the same keys, defaults and empty-ip rule as the fallback branch of _processTransaction.
// The two must stay in step, or this reports a different terminal from the one a sale goes to.
std::optional<WlanConnectionSettings> CodePayWlanService::configuredSettings() const {
  const auto config = _getWlanConfig();
  if (!config) return std::nullopt;
  const auto ip = codepayWlanServiceTextAt(*config, "ip");
  if (!ip || ip->empty()) return std::nullopt;
  WlanConnectionSettings used;
  used.ip = ip;
  used.port = intOr(*config, "port", kDefaultPort);
  used.appId = nonEmpty(codepayWlanServiceTextAt(*config, "app_id"));
  used.timeout = intOr(*config, "timeout", 60000);
  return used;
}

QCoro::Task<EcrTransactionResult> CodePayWlanService::_processTransaction(const char* topic, const char* transType,
                                                                          TransactionArgs args) {
  WlanConnectionSettings used;
  // Settings that fail isValid() are not an error; the store's entry is used in their place.
  if (args.overrideWlanSettings && args.overrideWlanSettings->isValid()) {
    used = *args.overrideWlanSettings;
    // Settings passed in may hold an empty app id, which must become none here as it does for the
    // store's entry, or an empty app_id would be sent.
    used.appId = nonEmpty(used.appId);
  } else {
    const auto config = _getWlanConfig();
    if (!config)
      co_return EcrTransactionResult::error("CodePay WLAN not configured. Please configure IP address in settings.");
    const auto ip = codepayWlanServiceTextAt(*config, "ip");
    if (!ip || ip->empty()) co_return EcrTransactionResult::error("CodePay WLAN IP address not configured");
    used.ip = ip;
    used.port = intOr(*config, "port", kDefaultPort);
    used.appId = nonEmpty(codepayWlanServiceTextAt(*config, "app_id"));
    used.timeout = intOr(*config, "timeout", 60000);
  }

  const std::string requestId = nowMillis();
  const std::string timestamp = nowMillis();
  // A tip adjustment names the sale it changes, so it reuses that number; otherwise the caller's
  // number comes first and a new one is made last. An adjustment of "WL100" sends "WL100", while a
  // refund of "WL100" sends a fresh number.
  const std::string merchantOrderNo =
      std::string_view(transType) == trans_type::tipAdjustment && args.origMerchantOrderNo ? *args.origMerchantOrderNo
      : args.merchantOrderNo                                                               ? *args.merchantOrderNo
                                                                                           : _generateMerchantOrderNo();

  Json biz = Json::object();
  biz["trans_type"] = transType;
  biz["merchant_order_no"] = merchantOrderNo;
  // An amount that cannot be converted leaves the key out instead of failing the request; "1234"
  // goes out as "12.34", and an empty text sends no order_amount.
  if (args.amountCents)
    if (auto dollars = CodePayUtils::centsToDollars(*args.amountCents)) biz["order_amount"] = *dollars;
  if (args.tipAmountCents)
    if (auto dollars = CodePayUtils::centsToDollars(*args.tipAmountCents)) biz["tip_adjustment_amount"] = *dollars;
  // A tip adjustment also has an original number, but it is already in merchant_order_no, so it is
  // kept out of this key.
  if (args.origMerchantOrderNo &&
      (std::string_view(transType) == trans_type::voidSale || std::string_view(transType) == trans_type::refund))
    biz["orig_merchant_order_no"] = *args.origMerchantOrderNo;
  if (args.payScenario) biz["pay_scenario"] = *args.payScenario;
  if (std::string_view(transType) == trans_type::voidSale) biz["confirm_on_terminal"] = false;

  Json request = Json::object();
  request["topic"] = topic;
  request["request_id"] = requestId;
  request["timestamp"] = timestamp;
  request["biz_data"] = std::move(biz);
  if (used.appId) request["app_id"] = *used.appId;

  co_return co_await _sendWebSocketRequest(*used.ip, merchantOrderNo, used.port, std::move(request), used.timeout,
                                           used);
}

// Works in two phases, connecting and then waiting for the reply, which share one timer and one
// set of handlers; opened.fired tells a handler which phase it is in. The parameters are taken by
// value because the coroutine suspends and must own what it reads afterwards.
QCoro::Task<EcrTransactionResult> CodePayWlanService::_sendWebSocketRequest(std::string ip, std::string merchantOrderNo,
                                                                            std::int64_t port, Json request,
                                                                            std::int64_t timeout,
                                                                            WlanConnectionSettings used) {
  const QString url = QStringLiteral("ws://%1:%2").arg(QString::fromStdString(ip)).arg(port);
  logd(kTag, QStringLiteral("CodePayWlanService: Connecting to"), url);

  // The waits outlive the socket, which may still signal while it is destroyed.
  CodePayOneShot opened;
  CodePayOneShot answered;
  QTimer timer;
  timer.setSingleShot(true);
  std::optional<EcrTransactionResult> outcome;
  bool connectTimedOut = false;
  std::optional<QString> openError;
  // Splits failures in two: before it is set the terminal cannot have seen the request, after it
  // the payment may have gone through.
  bool sent = false;
  QWebSocket socket;

  // The first outcome wins. It is stored before the signal is fired, because the waiting coroutine
  // reads it without a check.
  auto settle = [&](EcrTransactionResult r) {
    if (answered.fired) return;
    timer.stop();
    outcome = std::move(r);
    answered.fire();
  };
  // Once the request is out, a failure that is no decoded reply leaves the sale unknown.
  auto fail = [&](std::string message) {
    EcrTransactionResult r = EcrTransactionResult::error(std::move(message));
    if (sent) {
      // Number and settings go along with the mark, so the result itself names the order and the
      // terminal that were left without an answer.
      r.unanswered = true;
      r.referenceNumber = merchantOrderNo;
      r.wlanSettings = used;
    }
    settle(std::move(r));
  };

  QObject::connect(&socket, &QWebSocket::connected, &opened, [&] { opened.fire(); });
  QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &opened,
                   [&](QAbstractSocket::SocketError) {
                     if (!opened.fired) {
                       openError = socket.errorString();
                       opened.fire();
                     } else {
                       fail("WebSocket error: " + socket.errorString().toStdString());
                     }
                   });
  QObject::connect(&socket, &QWebSocket::disconnected, &opened, [&] {
    if (!opened.fired) {
      openError = socket.errorString();
      opened.fire();
    } else {
      fail("Connection closed unexpectedly");
    }
  });
  // One timer serves both phases: before the connection is open an expiry ends the connecting,
  // after that it ends the wait for the reply.
  QObject::connect(&timer, &QTimer::timeout, &opened, [&] {
    if (!opened.fired) {
      connectTimedOut = true;
      opened.fire();
    } else {
      fail("Transaction timed out");
    }
  });
  QObject::connect(&socket, &QWebSocket::textMessageReceived, &opened, [&](const QString& message) {
    if (answered.fired) return;
    logd(kTag, QStringLiteral("CodePayWlanService: Response"), message);
    // Parsed without exceptions, so that nothing is thrown through the socket's signal.
    const Json decoded = Json::parse(message.toStdString(), nullptr, false);
    if (decoded.is_discarded()) {
      // The parser's own text, for the log and the result.
      std::string error = "invalid JSON";
      try {
        (void)Json::parse(message.toStdString());
      } catch (const std::exception& e) {
        error = e.what();
      }
      fail("Failed to parse response: " + error);
    } else if (!decoded.is_object()) {
      fail("Invalid response format");
    } else {
      settle(_parseResult(decoded, merchantOrderNo, used));
    }
  });

  const QUrl address(url);
  if (!address.isValid() || address.host().isEmpty()) {
    co_return EcrTransactionResult::error("WebSocket error: invalid address " + url.toStdString());
  }
  // QTimer takes an int of milliseconds, so a negative limit becomes 0 and a very large one is cut
  // to the largest 32-bit value instead of wrapping.
  timer.start(static_cast<int>(std::clamp<std::int64_t>(timeout, 0, INT32_MAX)));
  socket.open(address);
  // The handlers may already have run inside open(); waiting for a signal that is past would hang
  // the operation.
  if (!opened.fired) co_await qCoro(&opened, &CodePayOneShot::done);
  co_await leaveSignal();
  if (connectTimedOut) {
    // The handlers are still connected, so whatever abort() signals reaches fail(), which only
    // writes an outcome that this path does not read.
    socket.abort();
    co_return EcrTransactionResult::error("Connection to CodePay terminal timed out");
  }
  // Tests for the presence of an error, not for its text, so a failure with an empty description
  // still counts.
  if (openError) {
    socket.abort();
    co_return EcrTransactionResult::error("WebSocket error: " + openError->toStdString());
  }

  logd(kTag, QStringLiteral("CodePayWlanService: Connected, sending request"));
  const QString text = QString::fromStdString(request.dump());
  logd(kTag, QStringLiteral("CodePayWlanService: Request"), text);
  // The reply gets the full limit again, so with 60000 ms an operation can take up to about 120
  // seconds in all.
  timer.start(static_cast<int>(std::clamp<std::int64_t>(timeout, 0, INT32_MAX)));
  // Set before sending, so that an error raised inside the send already counts as unanswered. If
  // the connection failed just before, the outcome is settled and stays a plain error.
  if (!answered.fired) sent = true;
  socket.sendTextMessage(text);
  if (!answered.fired) co_await qCoro(&answered, &CodePayOneShot::done);
  co_await leaveSignal();
  timer.stop();
  // Cut before closing, so the disconnect that close() causes is not handled as a lost connection.
  QObject::disconnect(&socket, nullptr, &opened, nullptr);
  socket.close();
  co_return std::move(*outcome);
}

EcrTransactionResult CodePayWlanService::_parseResult(const Json& reply, const std::string& merchantOrderNo,
                                                      const WlanConnectionSettings& used) {
  // A code sent as a number is read as text too: a reply of just {"response_code":0} counts as
  // approved.
  const std::string code = codepayWlanServiceTextAt(reply, "response_code").value_or("");
  const bool codeOk = CodePayResponseCode::isSuccess(code);

  // Business data: an object, or a text holding one. A text's status counts like an
  // object's, so a declined sale reported that way is not taken as approved.
  std::optional<Json> biz;
  if (auto it = reply.find("biz_data"); it != reply.end()) {
    if (it->is_object())
      biz = *it;
    else if (it->is_string())
      biz = objectFromText(it->get<std::string>());
  }
  const auto status = biz ? codepayWlanServiceTextAt(*biz, "trans_status") : std::nullopt;
  const auto type = biz ? codepayWlanServiceTextAt(*biz, "trans_type") : std::nullopt;

  EcrTransactionResult r;
  // Both must agree: code "000" with trans_status "3" is a decline. Without a status the code
  // alone decides.
  r.success = codeOk && (!status || CodePayTransStatus::isSuccess(*status));
  // Either sign is enough; an absent topic or type is an empty optional and does not compare
  // equal.
  const bool isTip = codepayWlanServiceTextAt(reply, "topic") == std::optional<std::string>(kTopicTipAdjustment) ||
                     type == std::optional<std::string>(trans_type::tipAdjustment);
  if (r.success) {
    r.message = isTip ? "Tip Adjusted" : "Approved";
  } else {
    const auto msg = codepayWlanServiceTextAt(reply, "response_msg");
    r.message = msg && !msg->empty() ? *msg : CodePayResponseCode::getMessage(code);
  }
  r.rawResponse = reply;
  r.wlanSettings = used;
  // Without business data, the number the request was sent with is the only reference there is.
  if (!biz) {
    r.referenceNumber = merchantOrderNo;
    return r;
  }
  r.referenceNumber = codepayWlanServiceTextAt(*biz, "merchant_order_no");
  if (!r.referenceNumber) r.referenceNumber = codepayWlanServiceTextAt(*biz, "trans_no");
  if (!r.referenceNumber) r.referenceNumber = merchantOrderNo;

  // Leaves before the card fields, so a tip result carries no approval code, card or approved
  // amount.
  if (isTip) {
    const auto tip = codepayWlanServiceTextAt(*biz, "tip_adjustment_amount");
    if (r.success && tip && !tip->empty()) {
      // The reply's amount reads as whole cents.
      r.message = "Tip Adjusted: $" + *CodePayUtils::centsToDollars(*tip);
    }
    return r;
  }
  r.approvalCode = codepayWlanServiceTextAt(*biz, "auth_code");
  r.cardType = CodePayPaymentMethod::buildDisplayType(codepayWlanServiceTextAt(*biz, "pay_method_id"), codepayWlanServiceTextAt(*biz, "card_type"));
  const auto cardNo = codepayWlanServiceTextAt(*biz, "card_no");
  // An empty card_no counts as missing and gives way to masked_account.
  r.maskedAccount = cardNo && !cardNo->empty() ? cardNo : codepayWlanServiceTextAt(*biz, "masked_account");
  auto approved = codepayWlanServiceTextAt(*biz, "approved_amount");
  if (!approved) approved = codepayWlanServiceTextAt(*biz, "order_amount");
  // The reply holds dollars while results hold cents: "12.34" becomes "1234". With a partial
  // approval, approved_amount is what counts, and order_amount is read only when it is absent.
  if (approved) r.approvedAmount = CodePayUtils::dollarsToCents(*approved);
  r.entryMode = CodePayEntryMode::getName(codepayWlanServiceTextAt(*biz, "entry_mode"));
  return r;
}

// Proves only that a WebSocket opens at the stored address; no request is sent. Missing settings
// and a failed connection both give false, and only the latter is logged.
QCoro::Task<bool> CodePayWlanService::testConnection() {
  const auto config = _getWlanConfig();
  if (!config) co_return false;
  const auto ip = codepayWlanServiceTextAt(*config, "ip");
  if (!ip || ip->empty()) co_return false;
  const std::int64_t port = intOr(*config, "port", kDefaultPort);

  CodePayOneShot opened;
  QTimer timer;
  timer.setSingleShot(true);
  std::optional<QString> failure;
  QWebSocket socket;
  QObject::connect(&socket, &QWebSocket::connected, &opened, [&] { opened.fire(); });
  QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &opened,
                   [&](QAbstractSocket::SocketError) {
                     // Recorded only while the wait is open. The timer is not stopped after a
                     // success, and the same check in its handler keeps a late expiry from turning
                     // that success into a failure.
                     if (!opened.fired) failure = socket.errorString();
                     opened.fire();
                   });
  QObject::connect(&socket, &QWebSocket::disconnected, &opened, [&] {
    if (!opened.fired) failure = socket.errorString();
    opened.fire();
  });
  QObject::connect(&timer, &QTimer::timeout, &opened, [&] {
    if (!opened.fired) failure = QStringLiteral("timed out");
    opened.fire();
  });
  timer.start(static_cast<int>(testLimit_.count()));
  socket.open(QUrl(QStringLiteral("ws://%1:%2").arg(QString::fromStdString(*ip)).arg(port)));
  if (!opened.fired) co_await qCoro(&opened, &CodePayOneShot::done);
  co_await leaveSignal();
  // From here on the socket's own closing signals reach no handler, whichever way the test ended.
  QObject::disconnect(&socket, nullptr, &opened, nullptr);
  if (failure) {
    loge(kTag, QStringLiteral("CodePayWlanService: Connection test failed"), *failure);
    socket.abort();
    co_return false;
  }
  socket.close();
  co_return true;
}

}  // namespace kestrio

#include "codepay_wlan_service.moc"
