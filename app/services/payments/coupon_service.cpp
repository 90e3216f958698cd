/*
 * Keeps one store's list of coupons in step with the backend and runs the coupon actions against
 * it. Creating, changing, deleting or redeeming a coupon is followed on success by loadCoupons,
 * which refreshes the list and the manager flag together and then emits changed(). Failures are
 * logged and come back as a null, false, an empty list or a failed result. Methods that touch
 * members after a co_await hold a QPointer to the service and test it first, because the service
 * may be destroyed while a request is under way.
 */
#include "app/services/payments/coupon_service.h"

#include <QPointer>
#include <stdexcept>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/payments/table_rows.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kCouponServiceTag = QStringLiteral("CouponService");
const QString kCouponServiceTable = QStringLiteral("coupon_tb");

using settings::trimmed;

// Codes are stored and looked up in this one form, so " save10 " and "SAVE10" count as the same
// code. createCoupon and isCodeUsed must both go through it, or a taken code would look free.
std::string upperCode(const std::string& code) {
  return QString::fromStdString(trimmed(code)).toUpper().toStdString();
}

// Text or null; anything else is a reply the program cannot read.
Json couponServiceTextField(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return nullptr;
  if (!it->is_string()) throw std::invalid_argument(std::string(key) + " is not text");
  return *it;
}

// Sets the message only; the other fields keep their defaults.
CouponResult couponServiceFailed(std::string message) {
  CouponResult result;
  result.message = std::move(message);
  return result;
}

}  // namespace

// Strict on types: a missing or null field keeps its default or becomes null, while a field of the
// wrong type throws std::invalid_argument, so a malformed reply is not taken for a valid result.
CouponResult CouponResult::fromRow(const Json& row) {
  if (!row.is_object()) throw std::invalid_argument("reply row is not a map");
  CouponResult result;
  // The first of the two keys that is present and not null decides. {"success": null, "valid":
  // true} gives true, but {"success": false, "valid": true} gives false, as "valid" is then not
  // read.
  for (const char* key : {"success", "valid"}) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) continue;
    if (!it->is_boolean()) throw std::invalid_argument(std::string(key) + " is not a boolean");
    result.success = it->get<bool>();
    break;
  }
  const Json message = couponServiceTextField(row, "message");
  if (message.is_string()) result.message = message.get<std::string>();
  result.couponId = couponServiceTextField(row, "coupon_id");
  result.redemptionId = couponServiceTextField(row, "redemption_id");
  result.redemptionCode = couponServiceTextField(row, "redemption_code");
  result.discountType = couponServiceTextField(row, "discount_type");
  result.discountScope = couponServiceTextField(row, "discount_scope");
  if (auto it = row.find("discount_amount"); it != row.end() && !it->is_null()) {
    // Numbers sent as text are refused as well: 5 and 5.0 are read, "5.00" throws.
    if (!it->is_number()) throw std::invalid_argument("discount_amount is not a number");
    result.discountAmount = it->get<double>();
  }
  if (auto it = row.find("coupon_data"); it != row.end() && !it->is_null()) {
    if (!it->is_object()) throw std::invalid_argument("coupon_data is not a map");
    result.couponData = *it;
  }
  return result;
}

CouponService::CouponService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent), orgId_(std::move(orgId)), storeId_(std::move(storeId)), client_(client) {}

CouponService::~CouponService() { dispose(); }

// Requests already sent still run to their end, but changed() no longer reaches any listener.
// Calling it again, as the destructor does, has no further effect.
void CouponService::dispose() { blockSignals(true); }

QCoro::Task<> CouponService::loadCoupons() {
  QPointer<CouponService> self(this);
  loading_ = true;
  // The store id goes through the client's encoded filter, never spliced into its text.
  auto query = client_.from(kCouponServiceTable);
  // Takes the organisation's coupons that are either org-wide or this store's own, so another
  // store's private coupons stay out of the list.
  query.select()
      .eq(QStringLiteral("org_id"), orgId_.toStdString())
      .or_({supabase::cond::eq(QStringLiteral("org_wide"), true),
            supabase::cond::eq(QStringLiteral("store_id"), storeId_.toStdString())})
      .order(QStringLiteral("created_at"), false);
  auto reply = co_await query.execute();
  // Tested after each await and before any member is used, client_ included.
  if (!self) co_return;
  // Another store's org-wide coupon is changed only by the organisation's manager; asked
  // with every load, since a role can change.
  Json args{{"p_org_id", orgId_.toStdString()}};
  auto manager = co_await client_.rpc(QStringLiteral("is_org_manager"), std::move(args)).execute();
  if (!self) co_return;
  // Only a successful reply holding a plain true makes a manager; an error, a null or another type
  // gives false, so a role that could not be confirmed grants nothing.
  orgManager_ = manager.ok() && manager->data.is_boolean() && manager->data.get<bool>();
  if (reply.ok()) {
    coupons_ = mapRows(reply->data);
  } else {
    loge(kCouponServiceTag, QStringLiteral("Failed to load coupons: %1").arg(reply.error().toString()));
    // A failed load empties the list instead of leaving the earlier rows on show. error_ is left
    // alone, as it belongs to the writes.
    coupons_.clear();
  }
  loading_ = false;
  // Comes last, so listeners see the new list, the manager flag and the ended loading state
  // together.
  emit changed();
}

// Goes by the manager flag of the latest load. For anyone else the row must carry this store's id
// as text; a row with a missing or null store_id is refused.
bool CouponService::mayChange(const Json& row) const {
  if (orgManager_) return true;
  const auto store = row.find("store_id");
  return store != row.end() && store->is_string() && store->get<std::string>() == storeId_.toStdString();
}

// Returns the stored row, or null on failure with the reason in error_.
QCoro::Task<Json> CouponService::createCoupon(CouponDraft draft) {
  QPointer<CouponService> self(this);
  error_.reset();
  // Optional values the draft leaves out are written as null: an empty scope, no redemption limit,
  // no expiry.
  Json row{{"org_id", orgId_.toStdString()},
           {"store_id", storeId_.toStdString()},
           {"code", upperCode(draft.code)},
           {"name", trimmed(draft.name)},
           {"type", draft.type},
           {"scope", draft.scope.empty() ? Json(nullptr) : Json(draft.scope)},
           {"value", draft.value},
           {"description", trimmed(draft.description)},
           {"image_url", trimmed(draft.imageUrl)},
           {"data", draft.data},
           {"max_redemptions", draft.maxRedemptions ? Json(*draft.maxRedemptions) : Json(nullptr)},
           {"starts_at", nullptr},
           {"expires_at", draft.expiresAt ? Json(draft.expiresAt->toString(Qt::ISODateWithMs).toStdString())
                                          : Json(nullptr)},
           {"org_wide", draft.orgWide},
           {"active", true}};
  auto query = client_.from(kCouponServiceTable);
  // The insert asks for the new row back as a single object, not as an array of one, so the caller
  // gets the row itself.
  query.insert(std::move(row)).select().single();
  auto reply = co_await query.execute();
  if (!self) co_return Json(nullptr);
  if (!reply.ok()) {
    error_ = reply.error().toString();
    loge(kCouponServiceTag, QStringLiteral("Failed to create coupon: %1").arg(*error_));
    emit changed();
    co_return Json(nullptr);
  }
  // Kept in the coroutine before the reload, so the row can be returned whatever happens to the
  // list or the service meanwhile.
  Json created = reply->data;
  co_await loadCoupons();
  co_return created;
}

// The changes are sent as given, without the trimming and upper-casing createCoupon does, so the
// caller passes values in their stored form.
QCoro::Task<bool> CouponService::updateCoupon(std::string couponId, Json changes) {
  auto query = client_.from(kCouponServiceTable);
  // Asking for the changed rows lets an update that matched nothing be told from one that took
  // effect.
  query.update(std::move(changes)).eq(QStringLiteral("id"), couponId).select();
  co_return co_await write(std::move(query), QStringLiteral("Failed to update coupon: %1"));
}

QCoro::Task<bool> CouponService::deleteCoupon(std::string couponId) {
  auto query = client_.from(kCouponServiceTable);
  query.delete_().eq(QStringLiteral("id"), couponId).select();
  co_return co_await write(std::move(query), QStringLiteral("Failed to delete coupon: %1"));
}

// Shared end of update and delete: runs the query, keeps the problem in error_ or reloads the
// list. failureText needs a %1 for the reason.
QCoro::Task<bool> CouponService::write(supabase::PostgrestQuery query, QString failureText) {
  QPointer<CouponService> self(this);
  error_.reset();
  const auto problem = co_await writeRows(
      std::move(query),
      QStringLiteral("the coupon is gone, or it is another store's, which only its own store or a manager may change"));
  // The write has already been decided by the backend, so its outcome is still reported; only the
  // member updates and the reload are skipped.
  if (!self) co_return !problem;
  if (problem) {
    error_ = *problem;
    loge(kCouponServiceTag, failureText.arg(*problem));
    emit changed();
    co_return false;
  }
  co_await loadCoupons();
  // True speaks for the write alone; if the reload fails, it logs that itself.
  co_return true;
}

// Looks across the whole organisation, including coupons of other stores that the loaded list does
// not hold. A failed check is logged and also gives false, so false alone does not prove the code
// is free.
QCoro::Task<bool> CouponService::isCodeUsed(std::string code) {
  auto query = client_.from(kCouponServiceTable);
  query.select(QStringLiteral("id")).eq(QStringLiteral("org_id"), orgId_.toStdString())
      .eq(QStringLiteral("code"), upperCode(code)).limit(1);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    loge(kCouponServiceTag, QStringLiteral("Failed to check coupon code: %1").arg(reply.error().toString()));
    co_return false;
  }
  co_return reply->data.is_array() && !reply->data.empty();
}

QCoro::Task<CouponResult> CouponService::redeemCoupon(std::string couponCode, std::string phone) {
  QPointer<CouponService> self(this);
  // The redemption is made for a phone number, not yet for an order: the amount is 0 and the order
  // id null. useRedemption later names the order.
  Json args{{"p_org_id", orgId_.toStdString()}, {"p_store_id", storeId_.toStdString()},
            {"p_coupon_code", trimmed(couponCode)}, {"p_order_amount", 0.0},
            {"p_order_id", nullptr},                 {"p_phone", std::move(phone)},
            {"p_employee_id", nullptr}};
  auto reply = co_await client_.rpc(QStringLiteral("coupon_redeem"), std::move(args)).execute();
  std::string problem;
  CouponResult result;
  switch (readFirstRow(reply, result, problem)) {
    case ReplyRead::empty:
      co_return couponServiceFailed("No response");
    case ReplyRead::failed:
      // Logged before the text is moved into the result, as it must not be read afterwards.
      loge(kCouponServiceTag, QStringLiteral("Coupon redemption failed: %1").arg(QString::fromStdString(problem)));
      co_return couponServiceFailed(std::move(problem));
    case ReplyRead::ok:
      break;
  }
  // A readable reply that refuses the coupon goes back with its own message and changes nothing
  // here, so only a success reloads the list.
  if (result.success && self) co_await loadCoupons();
  co_return result;
}

// Null covers a failed request, an empty reply and a refusal alike; only the first is logged. No
// member is used after the await, so no QPointer is needed; a later step that uses one would need
// it.
QCoro::Task<Json> CouponService::lookupRedemption(std::string redemptionCode) {
  Json args{{"p_org_id", orgId_.toStdString()}, {"p_store_id", storeId_.toStdString()}, {"p_code", trimmed(redemptionCode)}};
  auto reply = co_await client_.rpc(QStringLiteral("coupon_lookup_redemption"), std::move(args)).execute();
  if (!reply.ok()) {
    loge(kCouponServiceTag, QStringLiteral("Failed to look up redemption: %1").arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  // Only a true boolean passes: a missing, null or "true" text value counts as not found.
  if (rows.front().value("success", Json(false)) != Json(true)) co_return Json(nullptr);
  co_return rows.front();
}

// False can mean a failed request, an unreadable reply or a refusal by the backend, and the caller
// is not told which.
QCoro::Task<bool> CouponService::useRedemption(std::string code, std::string orderId) {
  Json args{{"p_org_id", orgId_.toStdString()},
            {"p_code", trimmed(code)},
            {"p_order_id", std::move(orderId)},
            {"p_store_id", storeId_.toStdString()}};
  auto reply = co_await client_.rpc(QStringLiteral("coupon_use_redemption"), std::move(args)).execute();
  if (!reply.ok()) {
    loge(kCouponServiceTag, QStringLiteral("Failed to use redemption: %1").arg(reply.error().toString()));
    co_return false;
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return false;
  co_return rows.front().value("success", Json(false)) == Json(true);
}

// A failure gives an empty list, which looks to the caller like having no redemptions; the log
// tells them apart.
QCoro::Task<std::vector<Json>> CouponService::readRows(supabase::PostgrestQuery query, QString failureText) {
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    loge(kCouponServiceTag, failureText.arg(reply.error().toString()));
    co_return std::vector<Json>{};
  }
  co_return mapRows(reply->data);
}

QCoro::Task<std::vector<Json>> CouponService::getRedemptions(std::string couponId) {
  auto query = client_.from(QStringLiteral("coupon_redemption_tb"));
  query.select().eq(QStringLiteral("coupon_id"), couponId).order(QStringLiteral("created_at"), false);
  co_return co_await readRows(std::move(query), QStringLiteral("Failed to get coupon transactions: %1"));
}

QCoro::Task<std::vector<Json>> CouponService::getActiveRedemptionsByPhone(std::string phone) {
  auto query = client_.from(QStringLiteral("coupon_redemption_tb"));
  // Each redemption also carries its coupon's listed fields as a nested value under "coupon",
  // which saves a second request per row.
  query.select(QStringLiteral("*, coupon:coupon_tb(name, code, type, scope, value, data)"))
      .eq(QStringLiteral("org_id"), orgId_.toStdString())
      .eq(QStringLiteral("phone"), phone)
      .eq(QStringLiteral("status"), "ACTIVE")
      .order(QStringLiteral("created_at"), false);
  co_return co_await readRows(std::move(query), QStringLiteral("Failed to get active redemptions by phone: %1"));
}

}  // namespace kestrio
