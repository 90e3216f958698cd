#pragma once
// The "menu" document: sale menu, modifier menu and menu-wide settings. Order taking
// reads the saved copy only (the `saved...` readers and `node`), so an edit reaches the
// order screens whole, once saved; editors read and change the editable copy.
#include <string>
#include <vector>

#include "app/state/setting_session.h"

namespace kestrio {

class MenuSession : public SettingSession {
 public:
  explicit MenuSession(std::shared_ptr<LocalBox> box) : SettingSession("menu", std::move(box)) {}

  Json node(const std::string& section, const std::string& id) const;
  Json getDraft(const std::string& section, const std::string& id) const;
  std::vector<std::string> subsOf(const std::string& section, const std::string& id) const;
  std::vector<std::string> catIds(const std::string& groupId) const;
  std::vector<std::string> groupIds(const std::string& section) const;
  std::vector<std::string> actionsOf(const std::string& groupId) const;
  // The same lists and names in the saved copy, for the order screens.
  std::vector<std::string> savedSubsOf(const std::string& section, const std::string& id) const;
  std::vector<std::string> savedGroupIds(const std::string& section) const;
  std::vector<std::string> savedActionsOf(const std::string& groupId) const;
  std::string savedLocalizedName(const std::string& section, const std::string& id,
                                 const std::string& languageCode) const;

  std::string createItem(const std::string& section, const std::string& parentId);
  std::string createCategory(const std::string& groupId);
  std::string createGroup(const std::string& section);
  std::string createAction(const std::string& groupId);
  void reorderSubs(int from, const std::string& section, const std::string& parentId, int to);
  void reorderActions(int from, const std::string& groupId, int to);
  void deleteFromSubs(const std::string& section, const std::string& parentId, const std::string& childId,
                      const std::string& listName = "subs");
  void patchNode(const std::string& section, const std::string& id, const Json& fields);

  // The node's name in the store's language: lan2 when the language is not "en" and
  // lan2 is not blank, else name; "[unnamed]" or "[missing:<id>]".
  std::string localizedName(const std::string& section, const std::string& id, const std::string& languageCode) const;
  // The same for a node already at hand (null when there is none).
  static std::string localizedNameOf(const Json& node, const std::string& id, const std::string& languageCode);

  static std::string newId(const std::string& prefix);

 protected:
  Json after_load(Json document) override;

 private:
  std::string createNode(const std::string& section, const std::string& parentId, const char* kind,
                         const std::string& listName);
  void reorder(int from, const JsonPath& listPath, int to);
};

}  // namespace kestrio
