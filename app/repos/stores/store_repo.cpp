/*
 * Turns each store operation into one or more requests on the shared backend client and hands back
 * rows, an id or the backend's error. Changes run as named procedures, and those whose answer
 * carries nothing go through one private helper that logs failures. Lists are read from tables or
 * views with a filter and an order, then converted to rows. The store list is the exception: it
 * first finds out what the user is, because that decides which relation is read and what
 * can_manage says. The repo keeps no state besides the client reference, so calls do not depend on
 * earlier ones.
 */
#include "app/repos/stores/store_repo.h"

#include <cstdio>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/repos/orgs/org_repo.h"
#include "app/utils/log.h"

namespace kestrio {

using supabase::ApiResult;
using supabase::Done;
using supabase::PostgrestQuery;
using supabase::PostgrestResponse;

namespace {
const QString kStoreRepoTag = QStringLiteral("StoreRepo");
const QString kStoreRepoColumns = QStringLiteral("id,name,org_id,slug");
const QString kStoreRepoMemberColumns = QStringLiteral("user_id,email,phone,display_name,role");

// Built outside the coroutines: g++ 12 miscompiles braced initialisers of string
// literals inside a coroutine body.
void storeRepoArgsInto(Json&) {}
// Takes one key and one value per step and passes the rest on, until the empty overload above ends
// the recursion. A key without a value matches neither overload, so an odd argument list does not
// compile.
template <typename... Rest>
void storeRepoArgsInto(Json& out, const char* key, const QString& value, const Rest&... rest) {
  out[key] = value.toStdString();
  storeRepoArgsInto(out, rest...);
}
// storeRepoArgs("p_org_id", a, "p_store_id", b) gives an object with these two keys, both holding
// strings. A value that may be null cannot go through here; see storeRepoTransferArgs.
template <typename... Rest>
Json storeRepoArgs(const Rest&... rest) {
  Json out = Json::object();
  storeRepoArgsInto(out, rest...);
  return out;
}

Json storeRepoTransferArgs(const QString& storeId, const QString& fromOrgId, const QString& toOrgId,
                  const std::optional<QString>& notes) {
  Json out = storeRepoArgs("p_store_id", storeId, "p_from_org_id", fromOrgId, "p_to_org_id", toOrgId);
  // Absent notes are sent as an explicit null, so the argument is named in each call; present but
  // empty notes stay an empty string.
  out["p_notes"] = notes ? Json(notes->toStdString()) : Json(nullptr);
  return out;
}

// Stamps one can_manage value on a whole list, since the right follows from the user's role in the
// organisation and not from the single store. Data that is not an array gives no rows.
std::vector<JsonRow> storeRepoWithManage(const Json& data, bool canManage) {
  std::vector<JsonRow> rows;
  if (!data.is_array()) return rows;
  // Each row is a copy, so it can be changed and then moved out while the answer itself stays
  // const.
  for (Json row : data) {
    if (row.is_object()) row["can_manage"] = canManage;
    rows.emplace_back(std::move(row));
  }
  return rows;
}

// The developer console, not the log files.
void storeRepoConsole(const QString& line) {
  // The bytes are written by their length, so the encoded line needs no terminator.
  const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

const char* storeRepoTypeName(const Json& value) { return value.type_name(); }
}  // namespace

StoreRepo::StoreRepo(supabase::SupabaseClient& client) : client_(client) {}

QCoro::Task<bool> StoreRepo::isSuperAdmin() {
  ApiResult<PostgrestResponse> result = co_await client_.rpc(QStringLiteral("is_super_admin")).execute();
  // The order matters: the data is read only after ok(), and its type is tested before
  // get<bool>(), which does not accept a null.
  co_return result.ok() && result->data.is_boolean() && result->data.get<bool>();
}

// Three requests in turn: the super administrator test, the user's role in this organisation, then
// the stores. A failed first request merely counts as no, while a failed role or store request
// ends the call with its error.
QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::fetchStores(QString orgId) {
  const bool superAdmin = co_await isSuperAdmin();
  PostgrestQuery roleQuery = client_.from(QStringLiteral("my_orgs"));
  roleQuery.select(QStringLiteral("role")).eq(QStringLiteral("org_id"), orgId.toStdString()).maybeSingle();
  ApiResult<PostgrestResponse> role = co_await roleQuery.execute();
  if (!role.ok()) co_return role.error();
  // Lower-casing makes "OWNER" count as "owner". A missing role becomes an empty text, which is
  // neither of the two managing roles, so the user falls through to my_stores.
  const QString roleText =
      QString::fromStdString(JsonRow(role->data).s("role").value_or(std::string())).toLower();
  const bool manages = superAdmin || roleText == u"owner" || roleText == u"admin";

  // Both relations are read with the same columns, filter and order, so callers see one row shape
  // whichever is chosen.
  PostgrestQuery stores = client_.from(manages ? QStringLiteral("stores") : QStringLiteral("my_stores"));
  stores.select(kStoreRepoColumns).eq(QStringLiteral("org_id"), orgId.toStdString()).order(QStringLiteral("name"), true);
  ApiResult<PostgrestResponse> rows = co_await stores.execute();
  if (!rows.ok()) co_return rows.error();
  co_return storeRepoWithManage(rows->data, manages);
}

// The common path of procedures whose answer holds nothing for the caller: the body is dropped and
// success becomes Done. The parameters are taken by value so that they live in the coroutine
// across the wait.
QCoro::Task<ApiResult<Done>> StoreRepo::call(QString function, Json args) {
  // The name is passed without a move because the log line below still needs it; the arguments are
  // not used again.
  ApiResult<PostgrestResponse> result = co_await client_.rpc(function, std::move(args)).execute();
  if (!result.ok()) {
    logw(kStoreRepoTag, QStringLiteral("%1 failed").arg(function), result.error().toString());
    co_return result.error();
  }
  co_return Done{};
}

QCoro::Task<ApiResult<Done>> StoreRepo::createStore(QString orgId, QString storeSlug, QString displayName) {
  // create_store's p_store_id is the slug.
  co_return co_await call(QStringLiteral("create_store"),
                          storeRepoArgs("p_org_id", orgId, "p_store_id", storeSlug, "p_name", displayName));
}

QCoro::Task<ApiResult<Done>> StoreRepo::renameStore(QString orgId, QString storeId, QString newName) {
  co_return co_await call(QStringLiteral("rename_store"),
                          storeRepoArgs("p_org_id", orgId, "p_store_id", storeId, "p_new_name", newName));
}

QCoro::Task<ApiResult<Done>> StoreRepo::deleteStore(QString orgId, QString storeId) {
  co_return co_await call(QStringLiteral("delete_store"), storeRepoArgs("p_org_id", orgId, "p_store_id", storeId));
}

// Shares its column list with fetchOrgMembers, so rows of the store's members and of the
// organisation's directory can be shown by the same code.
QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::fetchStoreMembers(QString storeId) {
  PostgrestQuery query = client_.from(QStringLiteral("store_members_v"));
  query.select(kStoreRepoMemberColumns)
      .eq(QStringLiteral("store_id"), storeId.toStdString())
      .order(QStringLiteral("display_name"), true);
  ApiResult<PostgrestResponse> rows = co_await query.execute();
  if (!rows.ok()) co_return rows.error();
  co_return jsonRowsOf(rows->data);
}

QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::fetchOrgMembers(QString orgId) {
  PostgrestQuery query = client_.from(QStringLiteral("org_members_v"));
  query.select(kStoreRepoMemberColumns).eq(QStringLiteral("org_id"), orgId.toStdString()).order(QStringLiteral("display_name"), true);
  ApiResult<PostgrestResponse> rows = co_await query.execute();
  if (!rows.ok()) co_return rows.error();
  co_return jsonRowsOf(rows->data);
}

QCoro::Task<ApiResult<Done>> StoreRepo::addStoreMember(QString orgId, QString storeId, QString userId) {
  co_return co_await call(
      QStringLiteral("add_store_member"),
      storeRepoArgs("p_org_id", orgId, "p_store_id", storeId, "p_user_id", userId, "p_role", QStringLiteral("member")));
}

QCoro::Task<ApiResult<Done>> StoreRepo::removeStoreMember(QString orgId, QString storeId, QString userId) {
  co_return co_await call(QStringLiteral("remove_store_member"),
                          storeRepoArgs("p_org_id", orgId, "p_store_id", storeId, "p_user_id", userId));
}

QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::searchOrganizations(QString query) {
  storeRepoConsole(QStringLiteral("DEBUG searchOrganizations: query=\"%1\"").arg(query));
  ApiResult<PostgrestResponse> result =
      co_await client_.rpc(QStringLiteral("search_organizations"), storeRepoArgs("p_query", query)).execute();
  if (!result.ok()) co_return result.error();
  storeRepoConsole(QStringLiteral("DEBUG searchOrganizations: result=%1 (%2)")
                       .arg(QString::fromStdString(result->data.dump()), QString::fromLatin1(storeRepoTypeName(result->data))));
  co_return jsonRowsOf(result->data);
}

// Does not use call() because the answer matters here: it is the new request's id, which accept,
// reject and cancel take later.
QCoro::Task<ApiResult<QString>> StoreRepo::requestStoreTransfer(QString storeId, QString fromOrgId, QString toOrgId,
                                                                std::optional<QString> notes) {
  ApiResult<PostgrestResponse> result =
      co_await client_.rpc(QStringLiteral("request_store_transfer"), storeRepoTransferArgs(storeId, fromOrgId, toOrgId, notes))
          .execute();
  if (!result.ok()) {
    logw(kStoreRepoTag, QStringLiteral("request_store_transfer failed"), result.error().toString());
    co_return result.error();
  }
  // A success without a string, such as null, becomes a decode error, so a caller that sees ok()
  // holds an id the backend really sent.
  if (!result->data.is_string())
    co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::decode,
                                            QStringLiteral("request_store_transfer gave no id"));
  co_return QString::fromStdString(result->data.get<std::string>());
}

QCoro::Task<ApiResult<Done>> StoreRepo::acceptStoreTransfer(QString transferId) {
  co_return co_await call(QStringLiteral("accept_store_transfer"), storeRepoArgs("p_transfer_id", transferId));
}

QCoro::Task<ApiResult<Done>> StoreRepo::rejectStoreTransfer(QString transferId) {
  co_return co_await call(QStringLiteral("reject_store_transfer"), storeRepoArgs("p_transfer_id", transferId));
}

QCoro::Task<ApiResult<Done>> StoreRepo::cancelStoreTransfer(QString transferId) {
  co_return co_await call(QStringLiteral("cancel_store_transfer"), storeRepoArgs("p_transfer_id", transferId));
}

// One query for both directions; the flag swaps the filtered side and the embedded one. For
// organisation T, incoming filters to_org_id = T and embeds from_org, while outgoing filters
// from_org_id = T and embeds to_org.
QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::transfers(QString orgId, bool incoming) {
  PostgrestQuery query = client_.from(QStringLiteral("store_transfers"));
  // store_transfers refers to organizations twice, so the embed names the foreign key after the
  // "!"; PostgREST could not tell which of the two to follow otherwise. The prefix before the
  // colon is the key the name arrives under.
  query
      .select(incoming ? QStringLiteral("*, stores(name,slug), from_org:organizations!store_transfers_from_org_id_fkey(name)")
                       : QStringLiteral("*, stores(name,slug), to_org:organizations!store_transfers_to_org_id_fkey(name)"))
      .eq(incoming ? QStringLiteral("to_org_id") : QStringLiteral("from_org_id"), orgId.toStdString())
      .eq(QStringLiteral("status"), "pending")
      .order(QStringLiteral("requested_at"), false);
  ApiResult<PostgrestResponse> rows = co_await query.execute();
  if (!rows.ok()) co_return rows.error();
  co_return jsonRowsOf(rows->data);
}

QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::fetchIncomingTransfers(QString orgId) {
  co_return co_await transfers(orgId, true);
}

QCoro::Task<ApiResult<std::vector<JsonRow>>> StoreRepo::fetchOutgoingTransfers(QString orgId) {
  co_return co_await transfers(orgId, false);
}

}  // namespace kestrio
