/*
 * Turns the console's reads and writes into PostgREST requests, either calls of stored procedures
 * or direct queries on tables and views. Each method builds its query and gives it to one shared
 * helper, which runs it, logs a failure and passes the error on unchanged. Writes that need no
 * answer drop the payload, while list reads turn anything but an array into an empty one. Renaming
 * and deleting an organisation ask for the touched rows back, because success alone does not prove
 * that a row matched. The repos keep no state besides a reference to the client, so every call
 * goes to the backend again.
 */
#include "app/repos/console/console_repo.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {

using supabase::ApiResult;
using supabase::Done;
using supabase::PostgrestResponse;

namespace {
const QString kConsoleRepoTag = QStringLiteral("Console");

// Argument objects are built outside the coroutines: g++ 12 miscompiles braced
// initialisers holding string literals inside a coroutine body.
Json consoleRepoArg(Json out, const char* key, Json value) {
  // The object comes in by value and goes out again, so calls can be chained by moving `args`
  // through them. A key given twice keeps the later value.
  out[key] = std::move(value);
  return out;
}
// toStdString yields UTF-8, the encoding JSON strings need. A null QString becomes "" and not a
// JSON null.
Json consoleRepoText(const QString& text) { return text.toStdString(); }
// None becomes a JSON null, while an empty text stays "", so the backend can tell the two apart.
Json consoleRepoOptional(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Both parameters are taken by value because the coroutine goes on after a suspension, when a
// caller's temporaries may be gone. `what` is used only as the label in the log.
QCoro::Task<ApiResult<Json>> consoleRepoData(supabase::PostgrestQuery query, QString what) {
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) {
    // Only the call's name and the error: arguments may hold credentials.
    logw(kConsoleRepoTag, QStringLiteral("%1 failed").arg(what), result.error().toString());
    co_return result.error();
  }
  // Only the response's data goes on to the caller. It may be an array, an object, a scalar or
  // null, so each caller checks the shape it needs.
  co_return result->data;
}

// For calls where success is all the caller needs. Done means that the request went through, not
// that a row was changed, so it does not suit updates that may match nothing.
QCoro::Task<ApiResult<Done>> consoleRepoDone(supabase::PostgrestQuery query, QString what) {
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), what);
  if (!data.ok()) co_return data.error();
  co_return Done{};
}

// A null or any other non-array answer becomes an empty array, so callers can loop over it or test
// empty() without checking the type.
Json consoleRepoRows(const Json& data) { return data.is_array() ? data : Json::array(); }
}  // namespace

PlatformSettingsRepo::PlatformSettingsRepo(supabase::SupabaseClient& client) : client_(client) {}

QCoro::Task<ApiResult<Json>> PlatformSettingsRepo::getAll() {
  ApiResult<Json> data = co_await consoleRepoData(client_.rpc(QStringLiteral("get_all_platform_settings")),
                                                  QStringLiteral("get_all_platform_settings"));
  // The error must be handled first, since a failed result holds no data to dereference.
  if (!data.ok()) co_return data.error();
  co_return consoleRepoRows(*data);
}

QCoro::Task<ApiResult<Done>> PlatformSettingsRepo::upsert(QString id, QString label, QString value,
                                                          std::optional<QString> description, QString valueType,
                                                          bool isSensitive) {
  // PostgREST matches a procedure's arguments by name, so these keys have to equal its parameter
  // names exactly.
  Json args = consoleRepoArg(Json::object(), "p_id", consoleRepoText(id));
  args = consoleRepoArg(std::move(args), "p_label", consoleRepoText(label));
  args = consoleRepoArg(std::move(args), "p_value", consoleRepoText(value));
  // The key is sent even without a description, so the call has the same set of argument names
  // either way.
  args = consoleRepoArg(std::move(args), "p_description", consoleRepoOptional(description));
  args = consoleRepoArg(std::move(args), "p_value_type", consoleRepoText(valueType));
  args = consoleRepoArg(std::move(args), "p_is_sensitive", Json(isSensitive));
  co_return co_await consoleRepoDone(client_.rpc(QStringLiteral("upsert_platform_setting"), std::move(args)),
                                     QStringLiteral("upsert_platform_setting"));
}

// The payload is dropped, so the caller is not told whether a setting with this id existed.
QCoro::Task<ApiResult<Done>> PlatformSettingsRepo::remove(QString id) {
  co_return co_await consoleRepoDone(
      client_.rpc(QStringLiteral("delete_platform_setting"), consoleRepoArg(Json::object(), "p_id", consoleRepoText(id))),
      QStringLiteral("delete_platform_setting"));
}

// The answer is passed on as it came. consoleRepoRows would turn a single row object into an empty
// array, and null has a meaning here: no such setting.
QCoro::Task<ApiResult<Json>> PlatformSettingsRepo::get(QString settingId) {
  co_return co_await consoleRepoData(
      client_.rpc(QStringLiteral("get_platform_setting"),
                  consoleRepoArg(Json::object(), "p_setting_id", consoleRepoText(settingId))),
      QStringLiteral("get_platform_setting"));
}

OrgStoreSettingsRepo::OrgStoreSettingsRepo(supabase::SupabaseClient& client) : client_(client) {}

QCoro::Task<ApiResult<Json>> OrgStoreSettingsRepo::list(QString storeId) {
  ApiResult<Json> data = co_await consoleRepoData(
      client_.rpc(QStringLiteral("get_org_store_settings"),
                  consoleRepoArg(Json::object(), "p_store_id", consoleRepoText(storeId))),
      QStringLiteral("get_org_store_settings"));
  if (!data.ok()) co_return data.error();
  co_return consoleRepoRows(*data);
}

// Works like the platform upsert, but is keyed by store as well and carries the choices for a
// select setting.
QCoro::Task<ApiResult<Done>> OrgStoreSettingsRepo::upsert(QString storeId, QString id, QString label, QString value,
                                                          std::optional<QString> description, QString valueType,
                                                          Json options) {
  Json args = consoleRepoArg(Json::object(), "p_store_id", consoleRepoText(storeId));
  args = consoleRepoArg(std::move(args), "p_id", consoleRepoText(id));
  args = consoleRepoArg(std::move(args), "p_label", consoleRepoText(label));
  args = consoleRepoArg(std::move(args), "p_value", consoleRepoText(value));
  args = consoleRepoArg(std::move(args), "p_description", consoleRepoOptional(description));
  args = consoleRepoArg(std::move(args), "p_value_type", consoleRepoText(valueType));
  // Anything but an array goes out as null, so an object such as {} is not stored as options. The
  // type is tested before the move, so `options` is still intact when it is read.
  args = consoleRepoArg(std::move(args), "p_options", options.is_array() ? std::move(options) : Json());
  co_return co_await consoleRepoDone(client_.rpc(QStringLiteral("upsert_org_store_setting"), std::move(args)),
                                     QStringLiteral("upsert_org_store_setting"));
}

QCoro::Task<ApiResult<Done>> OrgStoreSettingsRepo::remove(QString storeId, QString settingId) {
  Json args = consoleRepoArg(Json::object(), "p_store_id", consoleRepoText(storeId));
  // The setting's id is called p_setting_id here but p_id in the upsert above. The two names are
  // not interchangeable.
  args = consoleRepoArg(std::move(args), "p_setting_id", consoleRepoText(settingId));
  co_return co_await consoleRepoDone(client_.rpc(QStringLiteral("delete_org_store_setting"), std::move(args)),
                                     QStringLiteral("delete_org_store_setting"));
}

// The answer is one object, not a list of rows, so it is not passed through consoleRepoRows.
QCoro::Task<ApiResult<Json>> OrgStoreSettingsRepo::paymentGatewayInfo(QString storeId) {
  co_return co_await consoleRepoData(
      client_.rpc(QStringLiteral("get_payment_gateway_info"),
                  consoleRepoArg(Json::object(), "p_store_id", consoleRepoText(storeId))),
      QStringLiteral("get_payment_gateway_info"));
}

// Has three outcomes: an error if the query fails, none if there is no usable name, and otherwise
// the name.
QCoro::Task<ApiResult<std::optional<QString>>> OrgStoreSettingsRepo::storeName(QString storeId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("stores"));
  // The chained calls change `query` itself, so their result can be ignored and the query moved
  // into the helper afterwards.
  query.select(QStringLiteral("name")).eq(QStringLiteral("id"), consoleRepoText(storeId)).limit(1);
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), QStringLiteral("stores"));
  if (!data.ok()) co_return data.error();
  std::optional<QString> name;
  const Json rows = consoleRepoRows(*data);
  // The order of the tests matters: at() throws on an empty array or a missing key, and
  // get<std::string>() throws on another type. A row whose name is null therefore also gives none.
  if (!rows.empty() && rows.at(0).is_object() && rows.at(0).contains("name") && rows.at(0).at("name").is_string())
    name = QString::fromStdString(rows.at(0).at("name").get<std::string>());
  co_return name;
}

ConsoleAccountsRepo::ConsoleAccountsRepo(supabase::SupabaseClient& client) : client_(client) {}

QCoro::Task<ApiResult<bool>> ConsoleAccountsRepo::isSuperAdmin() {
  ApiResult<Json> data =
      co_await consoleRepoData(client_.rpc(QStringLiteral("is_super_admin")), QStringLiteral("is_super_admin"));
  if (!data.ok()) co_return data.error();
  // The type is tested first because get<bool>() throws on anything but a boolean. A failed call
  // stays an error and is not reported as false.
  co_return data->is_boolean() && data->get<bool>();
}

QCoro::Task<ApiResult<Json>> ConsoleAccountsRepo::organizations() {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // The `false` asks for descending order.
  query.select(QStringLiteral("id,name,created_at")).order(QStringLiteral("created_at"), false);
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), QStringLiteral("organizations"));
  if (!data.ok()) co_return data.error();
  co_return consoleRepoRows(*data);
}

// The new row's id is not handed back; a caller that needs it has to read organizations() again.
QCoro::Task<ApiResult<Done>> ConsoleAccountsRepo::createOrganization(QString name) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  query.insert(consoleRepoArg(Json::object(), "name", consoleRepoText(name)));
  co_return co_await consoleRepoDone(std::move(query), QStringLiteral("insert organizations"));
}

QCoro::Task<ApiResult<Done>> ConsoleAccountsRepo::renameOrganization(QString orgId, QString name) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // The id filter limits the change to one organisation. Without it the update would aim at every
  // row the user may change.
  query.update(consoleRepoArg(Json::object(), "name", consoleRepoText(name))).eq(QStringLiteral("id"), consoleRepoText(orgId));
  // A row the policies hide updates nothing without an error; ask for it back to tell.
  query.select(QStringLiteral("id"));
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), QStringLiteral("update organizations"));
  if (!data.ok()) co_return data.error();
  // One returned id means the rename took place. An empty array, for an unknown id or a hidden
  // row, is reported as an error of kind http although the request itself succeeded.
  if (consoleRepoRows(*data).empty())
    co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http,
                                            QStringLiteral("organization not found or not permitted"));
  co_return Done{};
}

QCoro::Task<ApiResult<Done>> ConsoleAccountsRepo::deleteOrganization(QString orgId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // As with the rename, the filter keeps the deletion to one row, and the ids asked for below tell
  // whether that row was really deleted.
  query.delete_().eq(QStringLiteral("id"), consoleRepoText(orgId));
  query.select(QStringLiteral("id"));
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), QStringLiteral("delete organizations"));
  if (!data.ok()) co_return data.error();
  if (consoleRepoRows(*data).empty())
    co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http,
                                            QStringLiteral("organization not found or not permitted"));
  co_return Done{};
}

QCoro::Task<ApiResult<Json>> ConsoleAccountsRepo::users() {
  // This reads a view whose rows depend on who asks: a user without super admin rights gets an
  // empty array and no error.
  supabase::PostgrestQuery query = client_.from(QStringLiteral("user_profiles_admin_v"));
  query.select(QStringLiteral("user_id,email,phone,display_name,is_super_admin,updated_at"))
      .order(QStringLiteral("updated_at"), false);
  ApiResult<Json> data = co_await consoleRepoData(std::move(query), QStringLiteral("user_profiles_admin_v"));
  if (!data.ok()) co_return data.error();
  co_return consoleRepoRows(*data);
}

QCoro::Task<ApiResult<Done>> ConsoleAccountsRepo::setSuperAdmin(QString userId, bool grant) {
  // The name picks the procedure and is also the log label, so a failure shows whether granting or
  // revoking went wrong.
  const QString function = grant ? QStringLiteral("grant_super_admin") : QStringLiteral("revoke_super_admin");
  co_return co_await consoleRepoDone(
      client_.rpc(function, consoleRepoArg(Json::object(), "p_user_id", consoleRepoText(userId))), function);
}

}  // namespace kestrio
