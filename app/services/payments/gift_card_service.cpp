/*
 * Loads, looks up, creates, edits and moves money on the store's gift cards through backend
 * queries and procedure calls, handing failures back as nulls, false, empty lists or unsuccessful
 * results. The two number lookups share findFirst, and updateCard and deleteCard share write.
 * createCard, write and a successful transact finish by running loadCards, the one place that
 * replaces the card list. Because the service can be destroyed while a reply is awaited, methods
 * that use members afterwards hold a QPointer to it and check that first. Overlapping loads are
 * put in order by loadsStarted_ and loadShown_.
 */
#include "app/services/payments/gift_card_service.h"

#include <QPointer>
#include <stdexcept>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/payments/table_rows.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("GiftCardService");
const QString kTable = QStringLiteral("giftcard_tb");

using settings::trimmed;

// Absent text becomes null, but text that is present and blank becomes an empty string, not null.
Json trimmedOrNull(const std::optional<std::string>& text) { return text ? Json(trimmed(*text)) : Json(nullptr); }

// Unlike trimmedOrNull, this sends the text exactly as given, so a reference reaches the backend
// unchanged on each repeat.
Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Cards this store sees: the organisation's org-wide cards and the ones it issued.
supabase::PostgrestQuery& visibleToStore(supabase::PostgrestQuery& query, const QString& orgId,
                                         const QString& storeId) {
  // The filter reads org AND (org-wide OR issued here): store-1 sees an org-wide card issued by
  // store-2, but not one store-2 kept to itself. The same query comes back by reference, so
  // callers can go on chaining.
  return query.eq(QStringLiteral("org_id"), orgId.toStdString())
      .or_({supabase::cond::eq(QStringLiteral("org_wide"), true),
            supabase::cond::eq(QStringLiteral("store_id"), storeId.toStdString())});
}

// Leaves answered at false, which tells the caller that no readable row came back and the outcome
// of the movement is open.
GiftCardTxResult failed(std::string message) {
  GiftCardTxResult result;
  result.message = std::move(message);
  return result;
}

// Text or null; anything else is a reply the program cannot read.
Json textField(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return nullptr;
  if (!it->is_string()) throw std::invalid_argument(std::string(key) + " is not text");
  return *it;
}

}  // namespace

const char* giftCardTxTypeName(GiftCardTxType type) {
  switch (type) {
    case GiftCardTxType::ACTIVATE:
      return "ACTIVATE";
    case GiftCardTxType::RELOAD:
      return "RELOAD";
    case GiftCardTxType::REDEEM:
      return "REDEEM";
    case GiftCardTxType::BALANCE:
      return "BALANCE";
    case GiftCardTxType::VOID:
      return "VOID";
    case GiftCardTxType::ADJUST:
      return "ADJUST";
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new type lacks a case.
  return "";
}

// Absent and null fields both keep their defaults, while a wrong type throws instead of being
// converted: the number 1 is not accepted as success.
GiftCardTxResult GiftCardTxResult::fromRow(const Json& row) {
  if (!row.is_object()) throw std::invalid_argument("reply row is not a map");
  GiftCardTxResult result;
  if (auto it = row.find("success"); it != row.end() && !it->is_null()) {
    if (!it->is_boolean()) throw std::invalid_argument("success is not a boolean");
    result.success = it->get<bool>();
  }
  const Json message = textField(row, "message");
  if (message.is_string()) result.message = message.get<std::string>();
  result.giftcardId = textField(row, "giftcard_id");
  result.txId = textField(row, "tx_id");
  if (auto it = row.find("new_balance"); it != row.end() && !it->is_null()) {
    if (!it->is_number()) throw std::invalid_argument("new_balance is not a number");
    // Whole numbers are widened, so 40 is stored as 40.0 and readers meet one number type.
    result.newBalance = it->get<double>();
  }
  if (auto it = row.find("already_done"); it != row.end() && !it->is_null()) {
    if (!it->is_boolean()) throw std::invalid_argument("already_done is not a boolean");
    result.alreadyDone = it->get<bool>();
  }
  // Set last, after each field has been read, so a row that throws halfway never counts as an
  // answer.
  result.answered = true;
  return result;
}

GiftCardService::GiftCardService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent), orgId_(std::move(orgId)), storeId_(std::move(storeId)), client_(client) {}

GiftCardService::~GiftCardService() { dispose(); }

// Only silences changed(); calls in progress still run and update the list and the error.
void GiftCardService::dispose() { disposed_ = true; }

void GiftCardService::notify() {
  if (!disposed_) emit changed();
}

QCoro::Task<> GiftCardService::loadCards() {
  QPointer<GiftCardService> self(this);
  // Numbers the loads in starting order. If load 2 answers first, loadShown_ becomes 2 and load 1
  // is dropped because 1 < 2; if load 1 answers first, it is shown and load 2 then replaces it.
  const std::uint64_t load = ++loadsStarted_;
  error_.reset();
  notify();
  auto query = client_.from(kTable);
  query.select();
  visibleToStore(query, orgId_, storeId_).order(QStringLiteral("created_at"), false);
  auto reply = co_await query.execute();
  if (!self) co_return;
  // A newer load has already answered: this reply is older than what is shown.
  if (load < loadShown_) co_return;
  // Recorded before the outcome is looked at, so a failed newer load also shuts out an older good
  // reply: the list stays empty instead of going back to older rows.
  loadShown_ = load;
  if (reply.ok()) {
    cards_ = mapRows(reply->data);
    // Cleared again although the start did so, since a write or another load may have set it while
    // this one waited.
    error_.reset();
  } else {
    const QString why = reply.error().toString();
    loge(kTag, QStringLiteral("Failed to load gift cards: %1").arg(why));
    error_ = why;
    cards_.clear();
  }
  notify();
}

QCoro::Task<Json> GiftCardService::findByCardNumber(std::string cardNumber) {
  co_return co_await findFirst(std::move(cardNumber), true, QStringLiteral("Failed to find gift card: %1"));
}

QCoro::Task<Json> GiftCardService::findByCardNumberInOrg(std::string cardNumber) {
  co_return co_await findFirst(std::move(cardNumber), false, QStringLiteral("Failed to find gift card in org: %1"));
}

// Null stands for both no match and a failed call; only the failure is logged, as a warning. After
// the await no member is read, so no QPointer is needed here.
QCoro::Task<Json> GiftCardService::findFirst(std::string cardNumber, bool storeOnly, QString failureText) {
  auto query = client_.from(kTable);
  // createCard stores the number trimmed too, so stray spaces at either end don't hide a card.
  query.select().eq(QStringLiteral("card_number"), trimmed(cardNumber));
  if (storeOnly)
    visibleToStore(query, orgId_, storeId_);
  else
    query.eq(QStringLiteral("org_id"), orgId_.toStdString());
  query.limit(1);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logw(kTag, failureText.arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  co_return rows.front();
}

QCoro::Task<Json> GiftCardService::checkBalance(std::string cardNumber) {
  Json args{{"p_org_id", orgId_.toStdString()},
            {"p_store_id", storeId_.toStdString()},
            {"p_card_number", trimmed(cardNumber)}};
  auto reply = co_await client_.rpc(QStringLiteral("giftcard_check_balance"), std::move(args)).execute();
  if (!reply.ok()) {
    loge(kTag, QStringLiteral("Failed to check gift card balance: %1").arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  // Only a literal true counts as found; a missing, null or differently typed value gives null to
  // the caller.
  if (rows.front().value("found", Json(false)) != Json(true)) co_return Json(nullptr);
  co_return rows.front();
}

QCoro::Task<std::vector<Json>> GiftCardService::getTransactions(std::string cardId) {
  auto query = client_.from(QStringLiteral("giftcard_tx_tb"));
  query.select().eq(QStringLiteral("giftcard_id"), cardId).order(QStringLiteral("created_at"), false);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    loge(kTag, QStringLiteral("Failed to get gift card transactions: %1").arg(reply.error().toString()));
    // The caller can't tell this from a card without history; the log line is the only difference.
    co_return std::vector<Json>{};
  }
  co_return mapRows(reply->data);
}

QCoro::Task<bool> GiftCardService::updateCard(std::string cardId, Json changes) {
  auto query = client_.from(kTable);
  query.update(std::move(changes)).eq(QStringLiteral("id"), cardId).select();
  co_return co_await write(std::move(query), QStringLiteral("Failed to update gift card: %1"));
}

QCoro::Task<bool> GiftCardService::deleteCard(std::string cardId) {
  auto query = client_.from(kTable);
  query.delete_().eq(QStringLiteral("id"), cardId).select();
  co_return co_await write(std::move(query), QStringLiteral("Failed to delete gift card: %1"));
}

// A failed write leaves the list as it was and puts the reason in error(); a good one reloads the
// list.
QCoro::Task<bool> GiftCardService::write(supabase::PostgrestQuery query, QString failureText) {
  QPointer<GiftCardService> self(this);
  const auto problem = co_await writeRows(
      std::move(query),
      QStringLiteral("the card is gone, or it is another store's, which only its own store or a manager may change"));
  // The service is gone, but the write's outcome is still known and is reported without touching a
  // member.
  if (!self) co_return !problem;
  if (problem) {
    loge(kTag, failureText.arg(*problem));
    error_ = *problem;
    notify();
    co_return false;
  }
  co_await loadCards();
  // True even if the reload failed, because the write itself was done; error() then holds the
  // load's failure.
  co_return true;
}

QCoro::Task<Json> GiftCardService::createCard(std::string cardNumber, bool orgWide, double balance,
                                              GiftCardDetails details) {
  QPointer<GiftCardService> self(this);
  Json row{{"org_id", orgId_.toStdString()},
           {"store_id", storeId_.toStdString()},
           {"card_number", trimmed(cardNumber)},
           {"code", trimmedOrNull(details.code)},
           {"org_wide", orgWide},
           {"balance", balance},
           {"phone", trimmedOrNull(details.phone)},
           {"email", nullptr},
           {"customer_name", trimmedOrNull(details.customerName)},
           {"expires_at", nullptr},
           {"note", nullptr},
           {"active", true}};
  auto query = client_.from(kTable);
  // single() asks for one object instead of a list, so the reply's data is the card row itself.
  query.insert(std::move(row)).select().single();
  auto reply = co_await query.execute();
  if (!self) co_return Json(nullptr);
  if (!reply.ok()) {
    const QString why = reply.error().toString();
    loge(kTag, QStringLiteral("Failed to create gift card: %1").arg(why));
    error_ = why;
    notify();
    co_return Json(nullptr);
  }
  // Taken before the reload, so the caller gets the inserted row whatever becomes of the list.
  Json created = reply->data;
  co_await loadCards();
  co_return created;
}

// A refusal is a readable row with success false: it comes through the ok case with the backend's
// message and is not logged as a failure. An empty or unreadable reply becomes a result with
// answered false.
QCoro::Task<GiftCardTxResult> GiftCardService::transact(std::string cardNumber, GiftCardTxType type, double amount,
                                                        GiftCardTxOptions options) {
  QPointer<GiftCardService> self(this);
  Json args{{"p_org_id", orgId_.toStdString()},
            {"p_store_id", storeId_.toStdString()},
            {"p_card_number", trimmed(cardNumber)},
            {"p_tx_type", giftCardTxTypeName(type)},
            {"p_amount", amount},
            {"p_order_id", textOrNull(options.orderId)},
            {"p_employee_id", nullptr},
            {"p_ref_number", textOrNull(options.refNumber)},
            {"p_auth_code", nullptr},
            {"p_note", textOrNull(options.note)}};
  auto reply = co_await client_.rpc(QStringLiteral("giftcard_transact"), std::move(args)).execute();
  std::string problem;
  GiftCardTxResult result;
  switch (readFirstRow(reply, result, problem)) {
    case ReplyRead::empty:
      co_return failed("No response from transaction");
    case ReplyRead::failed:
      // Logged before the text is moved into the result on the next line, which would leave
      // nothing dependable to log.
      loge(kTag, QStringLiteral("Gift card transaction failed: %1").arg(QString::fromStdString(problem)));
      co_return failed(std::move(problem));
    case ReplyRead::ok:
      break;
  }
  // The list shows the new balance.
  if (result.success && self) co_await loadCards();
  co_return result;
}

}  // namespace kestrio
