// What the dispatcher reads of the open store: its settings documents, its server, the
// PIN pad's lookups and its snack bar.
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/domain/access/auth_utils.h"
#include "app/services/access/store_access.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/theme/theme_data.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio::order_ui_dispatcher {

// Gathers what the PIN pad needs in one value. Both matchers are built from the whole users
// document, not from its "data" part; the flag picks codes (false) or cards (true).
PinPadAccess _pinPadAccess(const StoreContext& store, OneTimeCodeClient* otp) {
  const Json& users = store.documents().users().curr();
  PinPadAccess access;
  // A const Json must not be indexed with a key it lacks, so the key is tested first. Without it
  // usersData is null.
  access.usersData = users.is_object() && users.contains("data") ? users["data"] : Json();
  access.codeMatch = cachedStoreMatcher(users, false);
  access.cardMatch = cachedStoreMatcher(users, true);
  access.otpClient = otp;
  access.texts = l10n::localizationsForCode(store.locale());
  return access;
}

// Only a JSON true switches a workflow on: a missing key, the number 1 or the text "true" all
// compare unequal and count as off.
bool _workflowOn(const OrderScreen& screen, const char* key) {
  if (!screen.store) return false;
  return screen.store->documents().workflow().curr({"data", key}) == Json(true);
}

l10n::AppLocalizations _textsOf(const OrderScreen& screen) {
  return screen.store ? l10n::localizationsForCode(screen.store->locale()) : l10n::AppLocalizations();
}

// Without a store _feesValue gives null, and safeFloat is handed 0.0 as its fallback.
double _storeTaxRate(const OrderScreen& screen) { return safeFloat(_feesValue(screen, "tax"), 0.0); }

Json _feesValue(const OrderScreen& screen, const char* key) {
  if (!screen.store) return nullptr;
  return screen.store->documents().fees().curr({"data", key});
}

// The result is an object on every path, so a caller may look up fields without testing the type
// first.
Json _menuNode(const OrderScreen& screen, const std::string& section, const std::string& id) {
  if (!screen.store) return Json::object();
  Json node = screen.store->documents().menu().node(section, id);
  return node.is_object() ? node : Json::object();
}

Json _houseData(const OrderScreen& screen) {
  if (!screen.store) return nullptr;
  return screen.store->documents().house().curr({"data"});
}

// Without a store this is an empty array, not the null that _houseData gives.
Json _employees(const OrderScreen& screen) {
  if (!screen.store) return Json::array();
  return screen.store->documents().users().employees();
}

// Without a store nobody counts as an admin.
bool _isAdminUser(const OrderScreen& screen, const std::string& id) {
  return screen.store && screen.store->documents().users().isAdmin(id);
}

const ThemeData& _themeOf(const OrderScreen& screen) {
  return getThemeData(screen.store ? screen.store->theme() : QString());
}

// Without a page or a sink the message only reaches the debug log. An exception from showSnack
// passes on to the caller here; _showSnackSafe is the variant that catches it.
void _showSnack(const OrderScreen& screen, const QString& message) {
  if (!screen.page || !screen.snacks) {
    logd(kLogTag, QStringLiteral("SnackBar: %1").arg(message));
    return;
  }
  showSnack(*screen.snacks, screen.store ? &screen.store->documents().store() : nullptr, message);
}

// none() lifts the caps and zero() forbids everything. The position setting, the signed-in server
// and the admin test each may end in none(); the groups are read only after all three.
PositionCaps _getPositionCaps(const OrderScreen& screen) {
  try {
    // Thrown, not returned, so that a missing store ends in the same catch as unreadable data and
    // gives zero().
    if (!screen.store) throw std::runtime_error("the screen has no store");
    const Json& workflow = screen.store->documents().workflow().curr({"data"});
    if (!auth_utils::isAuthUsePosition(workflow.is_object() ? &workflow : nullptr)) return PositionCaps::none();
    const std::optional<QString> server = screen.store->server();
    if (!server || server->isEmpty()) return PositionCaps::none();
    const Json& users = screen.store->documents().users().curr({"data"});
    // Tested only once a server is known, so a broken users document does not matter to a store
    // that has no use for position caps.
    if (!users.is_object()) throw std::runtime_error("the users document has no entries");
    if (auth_utils::isAdmin(users, *server)) return PositionCaps::none();
    return positionCapsOf(auth_utils::getGroupsForUser(users, *server));
  } catch (const std::exception& e) {
    // Caps that cannot be read allow nothing, rather than everything.
    loge(kLogTag, QStringLiteral("Reading the position caps failed"), QString::fromUtf8(e.what()));
    return PositionCaps::zero();
  }
}

}  // namespace kestrio::order_ui_dispatcher
