/*
 * Gives the order screens one place to read the open store from: settings flags, menu and modifier
 * readers, item names, users and short messages. settingsData fetches a document's data map, and
 * the two flag readers build on it. The menu and modifier readers are bundles of callbacks that
 * query the menu session at the time they are called. Without a store the answers fall back to
 * null, false, empty values or the id itself.
 */
#include "app/apps/orders/page/order_page_env.h"

#include "app/state/menu_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"

namespace kestrio {

TicketViewEnv OrderPageEnv::tickets() const {
  TicketViewEnv env;
  env.orders = orders;
  env.menu = store ? store->session("menu") : nullptr;
  env.workflow = store ? store->session("workflow") : nullptr;
  env.look = look;
  return env;
}

const Json* OrderPageEnv::settingsData(const std::string& key) const {
  SettingSession* s = store ? store->session(key) : nullptr;
  if (!s) return nullptr;
  // A missing document and one whose data is not a map both come back as null, so callers have one
  // case to handle.
  const Json& data = s->curr({"data"});
  return data.is_object() ? &data : nullptr;
}

bool OrderPageEnv::flag(const std::string& document, const std::string& key) const {
  const Json* data = settingsData(document);
  if (!data) return false;
  auto it = data->find(key);
  // Only a JSON boolean counts; the text "true" or the number 1 reads as false.
  return it != data->end() && it->is_boolean() && it->get<bool>();
}

bool OrderPageEnv::flagOrTopLevel(const std::string& document, const std::string& key) const {
  SettingSession* s = store ? store->session(document) : nullptr;
  if (!s) return false;
  const Json* data = settingsData(document);
  const Json& top = s->curr();
  const Json* value = nullptr;
  // A key present in data hides the top-level one even when its value is false: group_mods false
  // in data and true at the top gives false.
  if (data && data->contains(key)) value = &(*data)[key];
  else if (top.is_object() && top.contains(key)) value = &top[key];
  return value && value->is_boolean() && value->get<bool>();
}

void OrderPageEnv::onMenuChanged(QObject* receiver, const std::function<void()>& fn) const {
  if (store) QObject::connect(&store->menu_session(), &SettingSession::changed, receiver, fn);
}

menu_panel::MenuTree OrderPageEnv::menuTree() const {
  // The callbacks keep this raw pointer, so a tree must not be used after its store has gone.
  MenuSession* menu = store ? &store->menu_session() : nullptr;
  return menu_panel::MenuTree{
      [menu] { return menu ? menu->savedGroupIds("menu") : std::vector<std::string>{}; },
      [menu](const std::string& id) { return menu ? menu->savedSubsOf("menu", id) : std::vector<std::string>{}; },
      [menu](const std::string& id) { return menu ? menu->node("menu", id) : Json::object(); }};
}

mod_rules::MenuReader OrderPageEnv::modifierMenu() const {
  MenuSession* menu = store ? &store->menu_session() : nullptr;
  // The language is copied here, unlike the menu, so a reader made before a language change keeps
  // the old one.
  return mod_rules::MenuReader{
      [menu](const std::string& id) { return menu ? menu->node("modifier", id) : Json::object(); },
      [menu](const std::string& id) { return menu ? menu->savedSubsOf("modifier", id) : std::vector<std::string>{}; },
      [menu](const std::string& id) { return menu ? menu->savedActionsOf(id) : std::vector<std::string>{}; },
      store ? store->locale().toStdString() : std::string("en")};
}

const Json& OrderPageEnv::menuData() const {
  // The function returns a reference, so the empty map has to outlive the call.
  static const Json empty = Json::object();
  return store ? store->menu_session().orig({"data"}) : empty;
}

QString OrderPageEnv::menuName(const std::string& id) const {
  if (!store) return QString::fromStdString(id);
  return QString::fromStdString(store->menu_session().savedLocalizedName("menu", id, store->locale().toStdString()));
}

Json OrderPageEnv::usersData() const {
  SettingSession* users = store ? store->session("users") : nullptr;
  return users ? users->curr({"data"}) : Json::object();
}

void OrderPageEnv::snack(const QString& text, std::optional<QColor> background, std::optional<int> durationMs) const {
  if (!snacks) return;
  // The cast gives null when the session is of another type, and showSnack is then called without
  // the store document.
  auto* storeDoc = store ? dynamic_cast<StoreSettingsSession*>(store->session("store")) : nullptr;
  showSnack(*snacks, storeDoc, text, SnackOptions{background, durationMs});
}

}  // namespace kestrio
