/*
 * Answers the pay panel's questions about store settings and employee permission from the store's
 * live documents. The setting readers look a value up on each call and keep nothing, so a caller
 * that holds a result has to ask again after a change; the fees hook signals when. The two
 * authorisation coroutines suspend while a pad is open and build its data from the current users
 * document. A null store is accepted throughout and reads as off, empty, the default label or
 * refused.
 */
#include "app/apps/payments/views/pay_panel_access.h"

#include <QPointer>
#include <QWidget>

#include "app/services/access/store_access.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/widgets/pinpad_auth.h"

namespace kestrio::pay_panel_access {
namespace {

using settings::isTrue;

PinPadAccess padAccess(const StoreContext& store) {
  const Json users = store.documents().users().curr();
  PinPadAccess access;
  // The matchers take the whole users document, but this field takes only its "data" part, or an
  // empty object when that key is absent.
  access.usersData = users.value("data", Json::object());
  access.codeMatch = cachedStoreMatcher(users, false);
  access.cardMatch = cachedStoreMatcher(users, true);
  access.texts = l10n::localizationsForCode(store.locale());
  return access;
}

}  // namespace

bool paymentOn(const StoreContext* store, const char* key) {
  return store && isTrue(store->documents().payment().getStoreWideSetting(key, Json(false)));
}

bool feesCashDiscount(const StoreContext* store) {
  return store && isTrue(store->documents().fees().curr({"data", "enable_cd"}));
}

// Falls back to "CD" when the setting is not a string; a stored empty string is returned as it is.
QString cdLabel(const StoreContext* store) {
  if (!store) return QStringLiteral("CD");
  const Json& text = store->documents().fees().curr({"data", "cd_text"});
  return text.is_string() ? QString::fromStdString(text.get<std::string>()) : QStringLiteral("CD");
}

bool showTender(const StoreContext* store) {
  return store && isTrue(store->documents().workflow().curr({"data", "show_tender"}));
}

// Without a station the list is empty, so nothing is reported as hidden.
std::vector<std::string> hiddenMethods(const StoreContext* store) {
  if (!store || !store->station() || store->station()->isEmpty()) return {};
  return store->documents().payment().getHiddenMethods(store->station()->toStdString());
}

// The receiver is the connection's context object, so destroying it ends the callbacks. Each call
// adds another connection.
void onFeesChanged(const StoreContext* store, QObject* receiver, std::function<void()> changed) {
  if (!store) return;
  QObject::connect(&store->documents().fees(), &SettingSession::changed, receiver, std::move(changed));
}

// A signed-in server who holds the permission is returned at once, with no pad. Otherwise the
// employee named by the pad must hold it too: a matching PIN alone gives none.
QCoro::Task<std::optional<QString>> authorizeMethod(const StoreContext* store, QWidget* host, QString permissionKey) {
  if (!store) co_return std::nullopt;
  const Json usersData = store->documents().users().curr({"data"});
  const auto& server = store->server();
  if (server && !server->isEmpty() && auth_utils::isAuthorizedEmployee(usersData, *server, permissionKey))
    co_return *server;
  // The host can be destroyed while the dialog is awaited; the guard then turns the answer into a
  // refusal.
  QPointer<QWidget> guard = host;
  PinPadAccess access = padAccess(*store);
  const std::optional<QString> employee = co_await showServerPinDialog(host, std::move(access));
  if (!guard || !employee) co_return std::nullopt;
  if (!auth_utils::isAuthorizedEmployee(usersData, *employee, permissionKey)) co_return std::nullopt;
  co_return employee;
}

QCoro::Task<bool> requireVoidAuth(const StoreContext* store, QWidget* host) {
  if (!store) co_return false;
  QPointer<QWidget> page = host;
  // A raw pointer, so the store must outlive the wait for the pad.
  const StoreContext* s = store;
  PinPadPrompt pad = [s, page](QString appKey) -> QCoro::Task<std::optional<QString>> {
    if (!page) co_return std::nullopt;
    PinPadAccess access = padAccess(*s);
    co_return co_await showPinPadDialog(page, std::move(appKey), std::move(access));
  };
  QString key = QStringLiteral("pay_void");
  const auto answer = co_await requestStoreAccess(*store, std::move(key), std::move(pad));
  // A request can succeed and still carry a refusal, so both are checked.
  co_return answer.ok() && answer.value().granted;
}

}  // namespace kestrio::pay_panel_access
