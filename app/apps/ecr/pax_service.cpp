/*
 * Runs credit operations and the batch close on a PAX terminal over the bridge's message channels
 * and maps the replies to EcrTransactionResult. The five credit calls share doCredit, which fills
 * a private copy of the store's request table, sends the request formed from it, shows the reply
 * in the store's response table and maps it. The batch close uses no table and has its own
 * mapping. Neither path brings the link up, so one of the two ensureConnection calls comes first.
 * The store may close while a call waits, so its objects are held by QPointer across a co_await.
 */
#include "app/apps/ecr/pax_service.h"

#include <QPointer>
#include <set>
#include <stdexcept>

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/state/store/store_providers.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {

using namespace POSLinkTransaction;
using POSLinkBatch::BatchBatchCloseRequest;
using POSLinkBatch::BatchBatchCloseResponse;

namespace {

const QString kTag = QStringLiteral("PaxService");

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives "code: message", or the bare code when the channel supplied no message.
std::string errorText(const poslink::PlatformError& e) { return e.message ? e.code + ": " + *e.message : e.code; }

// Compares the whole text, so only these two spellings approve. An absent code equals neither, and
// a reply without one is therefore a failure.
bool isApprovalCode(const std::optional<std::string>& code) { return code == "000000" || code == "00"; }

// The bridge reads a text the library left unset as "", so an empty message is
// no message.
std::string messageOr(const std::optional<std::string>& message, const char* fallback) {
  return message && !message->empty() ? *message : std::string(fallback);
}

// The prefix ends in a colon and a space, so the error text is appended to it directly.
struct OperationText {
  const char* name;    // in the log lines
  const char* prefix;  // of the failure message
};

// These have static storage, so the reference doCredit takes to one of them stays valid however
// long the coroutine is suspended.
constexpr OperationText kSale{"SALE", "Transaction failed: "};
constexpr OperationText kAuth{"AUTH", "Authorization failed: "};
constexpr OperationText kRefund{"REFUND", "Refund failed: "};
constexpr OperationText kVoid{"VOID", "Void failed: "};
constexpr OperationText kAdjust{"ADJUST", "Tip adjustment failed: "};

// The link's own failure in place of the terminal's answer, once the request may have
// reached it: the terminal may have carried it out, so it is not a decline. (A link that
// never connected, or a request never packed, asked nothing.)
bool paxAnswerLost(const TransactionDoCreditResponse& response) {
  // Matched exactly, including case and spaces. The names are about receiving or reading a reply,
  // which means the request had already left.
  static const std::set<std::string> kAfterSending = {"Receive ACK Timeout", "Receive Data Timeout",
                                                      "Receive ACK Error",   "Receive Data Error",
                                                      "Exceptional Http Status Code", "LRC Error"};
  const std::string code = response.responseCode.value_or("");
  const std::string message = response.responseMessage.value_or("");
  if (kAfterSending.count(code)) return true;
  // The library said nothing it could name, or "OK" with no reply of the terminal's.
  if (code == "Unknown Error" && message == "Unknown Error") return true;
  // "OK" is not an approval code, so such a reply arrives here as a failure. If it has either a
  // host or a trace block, the terminal did answer, and the result stays an ordinary failure.
  return code == "OK" && !response.hostInformation && !response.traceInformation;
}

// Words for the payment record; replyJson keeps the enum's own name instead. NotSet gives no text,
// so the field stays empty. The switch has no default, which lets a compiler warn about a new
// mode, and the return after it covers values outside the enum.
std::optional<std::string> entryModeText(TransactionEntryMode mode) {
  switch (mode) {
    case TransactionEntryMode::NotSet:
      return std::nullopt;
    case TransactionEntryMode::Manual:
      return "Manual";
    case TransactionEntryMode::Swipe:
      return "Swipe";
    case TransactionEntryMode::Contactless:
      return "Contactless";
    case TransactionEntryMode::LaserScanner:
      return "Scanner";
    case TransactionEntryMode::Chip:
      return "Chip";
    case TransactionEntryMode::ChipFallBackSwipe:
      return "Chip Fallback";
    case TransactionEntryMode::FrontCamera:
    case TransactionEntryMode::RearCamera:
      return "Camera";
  }
  return std::nullopt;
}

// Whole cents as dollars in the shortest decimal form with a fractional digit
// (1250 gives "12.5", 100 "1.0"); an absent or unreadable amount is 0.
std::string dollarsOf(const std::optional<std::string>& cents) {
  // For example "1450" parses to 1450 cents and prints as "14.5"; a missing total prints as "0.0".
  const std::int64_t value = cents ? parseCents(*cents).value_or(0) : 0;
  return numberText(Json(centsToDollars(value)));
}

// An absent value becomes a JSON null, so the key stays in the record and can be told apart from
// an empty text.
Json text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// What the payment record keeps of a credit reply: the values the mapping reads,
// under the reply's field paths. Nothing beyond the masked account leaves the terminal.
Json replyJson(const TransactionDoCreditResponse& r) {
  // Starts as an object and gains a block only when the reply carried it. Inside a block, absent
  // fields are null. A reader therefore has to check for the block before it looks for the field.
  Json out = Json::object();
  out["responseCode"] = text(r.responseCode);
  out["responseMessage"] = text(r.responseMessage);
  if (r.hostInformation) {
    out["hostInformation"] = {{"hostResponseCode", text(r.hostInformation->hostResponseCode)},
                              {"hostResponseMessage", text(r.hostInformation->hostResponseMessage)},
                              {"authorizationCode", text(r.hostInformation->authorizationCode)},
                              {"hostReferenceNumber", text(r.hostInformation->hostReferenceNumber)},
                              {"batchNumber", text(r.hostInformation->batchNumber)}};
  }
  if (r.traceInformation) {
    out["traceInformation"] = {{"referenceNumber", text(r.traceInformation->referenceNumber)},
                               {"ecrReferenceNumber", text(r.traceInformation->ecrReferenceNumber)}};
  }
  if (const auto& a = r.accountInformation) {
    out["accountInformation"] = {{"account", text(a->account)},
                                 {"cardType", a->cardType ? Json(valueName(*a->cardType)) : Json(nullptr)},
                                 {"entryMode", a->entryMode ? Json(valueName(*a->entryMode)) : Json(nullptr)}};
  }
  if (r.amountInformation) {
    out["amountInformation"] = {{"approvedAmount", text(r.amountInformation->approvedAmount)},
                                {"amountDue", text(r.amountInformation->amountDue)}};
  }
  return out;
}

// The same shape for a batch reply: the two codes are present in each case, possibly as null, and
// the batch number, counts and amounts appear only if the terminal sent their blocks.
Json replyJson(const BatchBatchCloseResponse& r) {
  Json out = Json::object();
  out["responseCode"] = text(r.responseCode);
  out["responseMessage"] = text(r.responseMessage);
  if (r.hostInformation) out["hostInformation"] = {{"batchNumber", text(r.hostInformation->batchNumber)}};
  if (r.totalCount) {
    out["totalCount"] = {{"creditCount", text(r.totalCount->creditCount)},
                         {"debitCount", text(r.totalCount->debitCount)}};
  }
  if (r.totalAmount) {
    out["totalAmount"] = {{"creditAmount", text(r.totalAmount->creditAmount)},
                          {"debitAmount", text(r.totalAmount->debitAmount)}};
  }
  return out;
}

}  // namespace

PaxService::PaxService(StoreProviders& providers, BinaryMessenger& messenger)
    : providers_(providers), messenger_(messenger) {}

QCoro::Task<bool> PaxService::ensureConnection() {
  // Taken as a local so that nothing after a co_await has to reach it through the service object.
  BinaryMessenger& messenger = messenger_;
  // The view model belongs to the store. The QPointer turns null if it is destroyed while this
  // coroutine waits.
  QPointer<poslink::CommSettingViewModel> comm(providers_.read<poslink::CommSettingViewModel>());
  if (!comm) {
    logw(kTag, "CommSettingViewModel not available, using direct API");
    // Without the view model no setting is applied, and the handshake tries whatever link the
    // bridge already has. A missing value means the channel call failed and a false value means
    // the handshake did; the caller gets false for both, and only the log tells them apart.
    const auto shook = co_await poslink::POSLinkSetApi(messenger).handshake();
    if (!shook) {
      loge(kTag, "Connection error", q(errorText(shook.error())));
      co_return false;
    }
    logd(kTag, "Direct handshake result", shook.value() ? "true" : "false");
    co_return shook.value();
  }
  // The saved setting has to be applied before the handshake; otherwise the handshake would test
  // the link left by an earlier call, perhaps another terminal's.
  const auto applied = co_await comm->setSetting();
  if (!applied) {
    loge(kTag, "Connection error", q(errorText(applied.error())));
    co_return false;
  }
  // The store may have closed during the wait above, so the pointer is checked again before it is
  // used.
  if (!comm) {
    loge(kTag, "Connection error", "the store closed");
    co_return false;
  }
  const auto shook = co_await comm->handshake();
  if (!shook) {
    loge(kTag, "Connection error", q(errorText(shook.error())));
    co_return false;
  }
  logd(kTag, "Handshake via CommSettingViewModel", shook.value() ? "true" : "false");
  co_return shook.value();
}

// The settings come by value so that the coroutine frame owns them through both waits. Nothing
// here puts the previous link back: a later operation meant for the station's own terminal needs
// ensureConnection() first.
QCoro::Task<bool> PaxService::ensureConnectionWithSettings(TcpConnectionSettings settings) {
  BinaryMessenger& messenger = messenger_;
  logd(kTag, "Connecting with custom settings",
       q("IP: " + settings.ip.value_or("null") + ", Port: " + settings.port.value_or("null")));
  poslink::POSLinkSetApi set(messenger);
  // Upper-casing makes "https" and "HTTPS" the same. Any text other than the three tested below,
  // an empty one included, is treated as TCP.
  const QString type = q(settings.commType).toUpper();
  poslink::ChannelResult<poslink::NoResult> applied;
  if (type == QLatin1String("HTTP")) {
    applied = co_await set.setHttpSetting(POSLinkSet::HttpSetting(settings.timeout, settings.ip, settings.port));
  } else if (type == QLatin1String("HTTPS")) {
    applied = co_await set.setHttpsSetting(POSLinkSet::HttpsSetting(settings.timeout, settings.ip, settings.port));
  } else if (type == QLatin1String("SSL")) {
    applied = co_await set.setSslSetting(POSLinkSet::SslSetting(settings.timeout, settings.ip, settings.port));
  } else {
    applied = co_await set.setTCPSetting(POSLinkSet::TCPSetting(settings.timeout, settings.ip, settings.port));
  }
  if (!applied) {
    loge(kTag, "Connection error with custom settings", q(errorText(applied.error())));
    co_return false;
  }
  // Applying a setting does not show that a terminal is there; the handshake is what decides the
  // result.
  const auto shook = co_await set.handshake();
  if (!shook) {
    loge(kTag, "Connection error with custom settings", q(errorText(shook.error())));
    co_return false;
  }
  logd(kTag, "Custom settings handshake result", shook.value() ? "true" : "false");
  co_return shook.value();
}

QCoro::Task<EcrTransactionResult> PaxService::processSale(std::string amount, std::optional<TcpConnectionSettings> tcp,
                                                          std::string ecrReference) {
  // The wrapper is not a coroutine itself. It moves its arguments into doCredit, whose by-value
  // parameters keep them alive while the terminal works.
  return doCredit(Operation::Sale, std::move(amount), {}, std::move(tcp), std::move(ecrReference));
}

QCoro::Task<EcrTransactionResult> PaxService::processAuth(std::string amount,
                                                          std::optional<TcpConnectionSettings> tcp) {
  return doCredit(Operation::Auth, std::move(amount), {}, std::move(tcp));
}

QCoro::Task<EcrTransactionResult> PaxService::processRefund(std::string amount,
                                                            std::optional<TcpConnectionSettings> tcp) {
  return doCredit(Operation::Refund, std::move(amount), {}, std::move(tcp));
}

QCoro::Task<EcrTransactionResult> PaxService::processVoid(std::string referenceNumber, bool byEcrReference) {
  // A void sends no amount, only the reference of the original. No link is passed either, so the
  // request goes over whichever link was brought up last and the result carries no settings.
  return doCredit(Operation::Void, "", std::move(referenceNumber), std::nullopt, {}, byEcrReference);
}

QCoro::Task<EcrTransactionResult> PaxService::processAdjust(std::string referenceNumber, std::string tip,
                                                            bool byEcrReference) {
  // The tip takes the amount's place and is sent as transactionAmount, in cents.
  return doCredit(Operation::Adjust, std::move(tip), std::move(referenceNumber), std::nullopt, {}, byEcrReference);
}

// The common path of the five credit operations. Failures before the send, a failed channel call
// and a refusal by the terminal all come back as results, not exceptions. What differs is
// `unanswered`: it is set only when the request may have reached the terminal, so that the caller
// does not take a possible charge for a decline.
QCoro::Task<EcrTransactionResult> PaxService::doCredit(Operation operation, std::string amount, std::string reference,
                                                     std::optional<TcpConnectionSettings> tcp, std::string ecrReference,
                                                     bool originalByEcr) {
  BinaryMessenger& messenger = messenger_;
  const OperationText& text = operation == Operation::Sale     ? kSale
                              : operation == Operation::Auth   ? kAuth
                              : operation == Operation::Refund ? kRefund
                              : operation == Operation::Void   ? kVoid
                                                               : kAdjust;
  const QString errorLine = QStringLiteral("Error processing ") + QLatin1String(text.name);
  TransactionDoCreditRequest request;
  // Read before the wait but used after it, hence the QPointer. The request table below can be a
  // plain pointer because it is finished with before the first co_await.
  QPointer<poslink::ResponseDataBase> responses(providers_.read<poslink::ResponseDataBase>());
  try {
    poslink::RequestDataBase* requests = providers_.read<poslink::RequestDataBase>();
    // Thrown inside the try so that missing tables end as an ordinary failed result through the
    // catch below.
    if (requests == nullptr || !responses) throw std::runtime_error("the store provides no terminal field tables");
    // A copy with its own entries: the store's table keeps its defaults for the next
    // operation and for the console.
    poslink::Table working = poslink::deepCopy(requests->transactionData());
    const TransactionTransactionType type = operation == Operation::Sale     ? TransactionTransactionType::Sale
                                            : operation == Operation::Auth   ? TransactionTransactionType::Authorization
                                            : operation == Operation::Refund ? TransactionTransactionType::Return
                                            : operation == Operation::Void   ? TransactionTransactionType::Void
                                                                             : TransactionTransactionType::Adjust;
    _updateDataSourceValue(working, "transactionType", poslink::enumValueOf(type));
    // A new charge must not carry the reference a void or adjust left in the table. A
    // sale known only by the station's own reference is found on the terminal by it.
    _updateDataSourceValue(working, "originalReferenceNumber", originalByEcr ? std::string() : reference);
    // At most one of the two original references is filled and the other is blanked. Reference
    // "A1" gives "A1" and "" normally, and "" and "A1" with originalByEcr. For a sale, auth or
    // refund both are empty.
    _updateDataSourceValue(working, "originalEcrReferenceNumber", originalByEcr ? reference : std::string());
    // The sale's own reference, kept in its intent before it went: a lost answer is found
    // on the terminal by it. Without one the table's default stays (the copy is fresh).
    if (!ecrReference.empty()) _updateDataSourceValue(working, "ecrReferenceNumber", ecrReference);
    // Written for a void as well, where the empty text replaces any amount the copied table held.
    _updateDataSourceValue(working, "transactionAmount", amount);
    if (operation == Operation::Void) {
      logd(kTag, "Processing VOID for transaction ref", q(reference));
    } else if (operation == Operation::Adjust) {
      logd(kTag, "Processing ADJUST/TIP", q("ref: " + reference + ", tip: " + amount + " cents"));
    } else {
      logd(kTag, QStringLiteral("Processing %1 for amount").arg(QLatin1String(text.name)), q(amount + " cents"));
    }
    // Formed inside the try, so a table that cannot be turned into a request is reported without
    // anything being sent.
    request = poslink::TransactionReqData::formDoCreditRequest(working);
  } catch (const std::exception& e) {
    loge(kTag, errorLine, e.what());
    // Nothing has gone to the terminal at this point, so `unanswered` is not set and the caller
    // may treat this as a plain failure.
    co_return EcrTransactionResult::error(text.prefix + std::string(e.what()));
  }
  auto reply = co_await poslink::POSLinkTransactionApi(messenger).doCredit(std::move(request));
  if (!reply) {
    const std::string error = errorText(reply.error());
    loge(kTag, errorLine, q(error));
    // The request was on its way: the terminal may have charged without its answer coming back.
    EcrTransactionResult failed = EcrTransactionResult::error(text.prefix + error);
    failed.unanswered = true;
    co_return failed;
  }
  // Refers into `reply`, which stays in the coroutine frame until the result has been mapped.
  const TransactionDoCreditResponse& response = reply.value();
  // The terminal has answered: a table that cannot show the reply is logged by the
  // fill and changes nothing about the payment.
  if (responses) {
    // Reached only if the store is still open after the wait. If it has closed, this display step
    // is skipped and the payment is still mapped and returned.
    poslink::Table& table = responses->transactionData();
    poslink::fillResponseTable(table, poslink::TransactionRspData::parseRspTransactionDoCreditResponse(response));
    // Refreshed only after the fill, so that whatever the refresh updates sees the new reply's
    // values.
    responses->refresh(table, poslink::Command::TRANSACTION);
  }
  logd(kTag, QStringLiteral("%1 response").arg(QLatin1String(text.name)),
       q("responseCode: " + response.responseCode.value_or("null") +
         ", responseMessage: " + response.responseMessage.value_or("null")));
  // Only a new charge, authorization or refund records its link, which later operations on that
  // payment need to find the same terminal. For a void or adjust the result has none.
  const bool keepsLink = operation == Operation::Sale || operation == Operation::Auth || operation == Operation::Refund;
  EcrTransactionResult result = ecrResultFromPaxResponse(response, keepsLink ? std::move(tcp) : std::nullopt);
  // Only failures are examined, so an approval is never marked unanswered. A reply with code
  // "Receive Data Timeout" becomes a failure with the flag set, while a decline by the host stays
  // without it.
  if (!result.success && paxAnswerLost(response)) {
    loge(kTag, errorLine, q("no answer after the request: " + response.responseCode.value_or("")));
    result.unanswered = true;
  }
  co_return result;
}

QCoro::Task<EcrTransactionResult> PaxService::processBatch() {
  BinaryMessenger& messenger = messenger_;
  logd(kTag, "Processing BATCH CLOSE");
  // A default request is sent: unlike the credit operations, the close takes nothing from the
  // store's tables.
  const auto reply = co_await poslink::POSLinkBatchApi(messenger).batchClose(BatchBatchCloseRequest());
  if (!reply) {
    const std::string error = errorText(reply.error());
    loge(kTag, "Error processing BATCH", q(error));
    co_return EcrTransactionResult::error("Batch close failed: " + error);
  }
  const BatchBatchCloseResponse& response = reply.value();
  logd(kTag, "BATCH response",
       q("responseCode: " + response.responseCode.value_or("null") +
         ", responseMessage: " + response.responseMessage.value_or("null")));
  co_return ecrResultFromBatchResponse(response);
}

// Sets the value of the first entry whose kID contains `key`, and does nothing if there is none.
// It changes the entries themselves, which is why doCredit works on a deep copy: through a shallow
// one the store's defaults would change too.
void PaxService::_updateDataSourceValue(poslink::Table& table, std::string_view key, poslink::FieldValue value) {
  for (const poslink::EntryPtr& entry : table) {
    if (!entry || !entry->has("kID")) continue;
    // A case-sensitive substring test, so table order and spelling both matter. The key
    // "ecrReferenceNumber" does not match an id with "originalEcrReferenceNumber", whose E is a
    // capital. A new key must not be part of an earlier entry's id.
    if (entry->kID().find(key) == std::string::npos) continue;
    entry->set("kValue", std::move(value));
    // Stops at the first match; the value has been moved from and could not be set a second time.
    return;
  }
}

// The response code alone decides success. The other blocks are optional, and a field whose block
// is missing stays unset instead of failing the mapping. That matters for an approval with an
// incomplete reply, which must still count as approved.
EcrTransactionResult PaxService::ecrResultFromPaxResponse(const TransactionDoCreditResponse& response,
                                                          std::optional<TcpConnectionSettings> tcpSettings) {
  EcrTransactionResult result;
  result.success = isApprovalCode(response.responseCode);
  result.message = messageOr(response.responseMessage, result.success ? "Approved" : "Declined");
  if (response.hostInformation) result.approvalCode = response.hostInformation->authorizationCode;
  // This is the terminal's own reference, the one a later void or adjust sends unless it goes by
  // the station's reference.
  if (response.traceInformation) result.referenceNumber = response.traceInformation->referenceNumber;
  if (const auto& account = response.accountInformation) {
    result.maskedAccount = account->account;
    if (account->cardType) result.cardType = valueName(*account->cardType);
    if (account->entryMode) result.entryMode = entryModeText(*account->entryMode);
  }
  if (response.amountInformation && response.amountInformation->approvedAmount) {
    const std::string& approved = *response.amountInformation->approvedAmount;
    const std::optional<std::int64_t> cents = parseCents(approved);
    // The terminal gives cents, so "500" becomes "5.00". A text that does not parse is passed on
    // as it came, not dropped. This is the approved amount, which is lower than the requested one
    // after a partial approval.
    result.approvedAmount = cents ? centsText(*cents) : approved;
  }
  result.rawResponse = replyJson(response);
  result.tcpSettings = std::move(tcpSettings);
  return result;
}

// As with a credit reply, the code decides success. On failure the terminal's message is kept, or
// "Batch Failed" if it sent none.
EcrTransactionResult PaxService::ecrResultFromBatchResponse(const BatchBatchCloseResponse& response) {
  EcrTransactionResult result;
  result.success = isApprovalCode(response.responseCode);
  result.message = messageOr(response.responseMessage, result.success ? "Batch Closed" : "Batch Failed");
  // The summary replaces the terminal's own message only when the close succeeded and counts came
  // back; otherwise the message chosen above stands.
  if (result.success && response.totalCount) {
    const auto& counts = *response.totalCount;
    // The amounts are a separate block from the counts and may be missing on their own. The
    // summary then shows the counts with $0.0.
    const std::optional<std::string> credit = response.totalAmount ? response.totalAmount->creditAmount : std::nullopt;
    const std::optional<std::string> debit = response.totalAmount ? response.totalAmount->debitAmount : std::nullopt;
    result.message = "Batch closed successfully\nCredit: " + counts.creditCount.value_or("0") + " txns, $" +
                     dollarsOf(credit) + "\nDebit: " + counts.debitCount.value_or("0") + " txns, $" + dollarsOf(debit);
  }
  // For a batch the reference field holds the batch number, not a transaction's reference.
  if (response.hostInformation) result.referenceNumber = response.hostInformation->batchNumber;
  result.rawResponse = replyJson(response);
  return result;
}

// Returns the service as the PaxOperations interface, so callers need not know the class. It works
// on the link's own providers and messenger, the same tables and channels the store uses.
std::unique_ptr<PaxOperations> makePaxService(StoreTerminalLink& link) {
  return std::make_unique<PaxService>(link.providers(), link.messenger());
}

}  // namespace kestrio
