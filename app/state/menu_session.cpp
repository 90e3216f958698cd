#include "app/state/menu_session.h"

#include <QUuid>
#include <algorithm>

#include "app/state/settings_values.h"

namespace kestrio {

using namespace settings;

namespace {

std::vector<std::string> ids(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& id : list) {
    if (auto text = textOf(id)) out.push_back(*text);
  }
  return out;
}

Json newNode(const char* kind, const std::string& id) {
  const std::string k = kind;
  if (k == "ITEM") {
    return {{"id", id},
            {"name", "New Item"},
            {"kind", "ITEM"},
            {"bg_color", "#ffffff"},
            {"text_color", "#000000"},
            {"subs", Json::array()},
            {"kiosk", false},
            {"description", ""},
            {"gallery", Json::array()},
            {"exclude_online", false},
            {"exclude_dinein", false},
            {"exclude_togo", false},
            {"exclude_pickup", false},
            {"icon", ""}};
  }
  if (k == "CATEGORY") {
    return {{"id", id},
            {"name", "New Category"},
            {"kind", "CATEGORY"},
            {"bg_color", "#eeeeee"},
            {"text_color", "#000000"},
            {"subs", Json::array()}};
  }
  if (k == "GROUP") {
    return {{"id", id},
            {"name", "New Group"},
            {"kind", "GROUP"},
            {"bg_color", "#ff5500"},
            {"text_color", "#000000"},
            {"subs", Json::array()},
            {"lan2", ""},
            {"kiosk", false},
            {"description", ""},
            {"exclude_online", false},
            {"exclude_dinein", false},
            {"exclude_togo", false},
            {"exclude_pickup", false},
            {"icon", ""}};
  }
  return {{"id", id},
          {"name", "New Action"},
          {"kind", "ACTION"},
          {"bg_color", "#eeeeee"},
          {"text_color", "#000000"},
          {"subs", Json::array()}};
}

const char* prefixOf(const char* kind) {
  const std::string k = kind;
  if (k == "ITEM") return "itm";
  if (k == "CATEGORY") return "cat";
  if (k == "GROUP") return "grp";
  return "act";
}

}  // namespace

std::string MenuSession::newId(const std::string& prefix) {
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return prefix.empty() ? uuid : prefix + "-" + uuid;
}

Json MenuSession::node(const std::string& section, const std::string& id) const { return orig({"data", section, id}); }
Json MenuSession::getDraft(const std::string& section, const std::string& id) const {
  return curr({"data", section, id});
}

std::vector<std::string> MenuSession::subsOf(const std::string& section, const std::string& id) const {
  return ids(curr({"data", section, id, "subs"}));
}
std::vector<std::string> MenuSession::catIds(const std::string& groupId) const { return subsOf("menu", groupId); }
std::vector<std::string> MenuSession::groupIds(const std::string& section) const { return subsOf(section, "POS"); }
std::vector<std::string> MenuSession::actionsOf(const std::string& groupId) const {
  return ids(curr({"data", "modifier", groupId, "actions"}));
}

std::vector<std::string> MenuSession::savedSubsOf(const std::string& section, const std::string& id) const {
  return ids(orig({"data", section, id, "subs"}));
}
std::vector<std::string> MenuSession::savedGroupIds(const std::string& section) const {
  return savedSubsOf(section, "POS");
}
std::vector<std::string> MenuSession::savedActionsOf(const std::string& groupId) const {
  return ids(orig({"data", "modifier", groupId, "actions"}));
}
std::string MenuSession::savedLocalizedName(const std::string& section, const std::string& id,
                                            const std::string& languageCode) const {
  return localizedNameOf(orig({"data", section, id}), id, languageCode);
}

std::string MenuSession::createNode(const std::string& section, const std::string& parentId, const char* kind,
                                    const std::string& listName) {
  const std::string id = newId(prefixOf(kind));
  set_curr({"data", section, id}, newNode(kind, id));
  const Json& existing = curr({"data", section, parentId, listName});
  Json list = existing.is_array() ? existing : Json::array();
  list.push_back(id);
  set_curr({"data", section, parentId, listName}, std::move(list));
  return id;
}

std::string MenuSession::createItem(const std::string& section, const std::string& parentId) {
  return createNode(section, parentId, "ITEM", "subs");
}
std::string MenuSession::createCategory(const std::string& groupId) {
  return createNode("menu", groupId, "CATEGORY", "subs");
}
std::string MenuSession::createGroup(const std::string& section) { return createNode(section, "POS", "GROUP", "subs"); }
std::string MenuSession::createAction(const std::string& groupId) {
  return createNode("modifier", groupId, "ACTION", "actions");
}

void MenuSession::reorder(int from, const JsonPath& listPath, int to) {
  const Json& existing = curr(listPath);
  Json list = existing.is_array() ? existing : Json::array();
  const int size = static_cast<int>(list.size());
  if (from < 0 || from >= size) return;
  // A drop index counts positions before the moved id is taken out.
  if (to > from) --to;
  if (to < 0 || to >= size) return;
  Json moved = list[static_cast<size_t>(from)];
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
  set_curr(listPath, std::move(list));
}

void MenuSession::reorderSubs(int from, const std::string& section, const std::string& parentId, int to) {
  reorder(from, {"data", section, parentId, "subs"}, to);
}

void MenuSession::reorderActions(int from, const std::string& groupId, int to) {
  reorder(from, {"data", "modifier", groupId, "actions"}, to);
}

void MenuSession::deleteFromSubs(const std::string& section, const std::string& parentId, const std::string& childId,
                                 const std::string& listName) {
  const Json& existing = curr({"data", section, parentId, listName});
  Json list = existing.is_array() ? existing : Json::array();
  auto it = std::find(list.begin(), list.end(), Json(childId));
  if (it != list.end()) list.erase(it);
  set_curr({"data", section, parentId, listName}, std::move(list));
}

void MenuSession::patchNode(const std::string& section, const std::string& id, const Json& fields) {
  const Json& existing = curr({"data", section, id});
  Json patched = existing.is_object() ? existing : Json::object();
  if (fields.is_object()) {
    for (const auto& [k, v] : fields.items()) patched[k] = v;
  }
  set_curr({"data", section, id}, std::move(patched));
}

std::string MenuSession::localizedName(const std::string& section, const std::string& id,
                                       const std::string& languageCode) const {
  return localizedNameOf(curr({"data", section, id}), id, languageCode);
}

std::string MenuSession::localizedNameOf(const Json& node, const std::string& id, const std::string& languageCode) {
  if (!node.is_object()) return "[missing:" + id + "]";
  if (languageCode != "en") {
    const auto lan2 = textOf(member(node, "lan2"));
    if (lan2 && !trimmed(*lan2).empty()) return *lan2;
  }
  return textOf(member(node, "name")).value_or("[unnamed]");
}

Json MenuSession::after_load(Json document) {
  if (!document.is_object() || !member(document, "data").is_object()) return document;
  for (const char* section : {"menu", "modifier"}) {
    if (!document["data"].contains(section)) continue;
    Json& part = document["data"][section];
    if (!part.is_object()) continue;
    for (auto& [key, value] : part.items()) {
      if (!value.is_object()) value = Json::object();
    }
  }
  return document;
}

}  // namespace kestrio
