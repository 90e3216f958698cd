#pragma once
// How both guest pages read the store's menu and match it against the guest's draft:
// the categories, the item cards of a category for a service, sub-prices, the counts the
// draft already holds and the line a tap on an item should raise.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class MenuSession;

struct MenuCategory {
  std::string id;
  std::string name;
  std::string description;
  int itemCount = 0;
};

class MenuDataHelper {
 public:
  // The categories of the first menu group, with that group's id; none without a group.
  static std::optional<std::pair<std::vector<MenuCategory>, std::string>> loadMenuCategories(const MenuSession& menu);
  static std::vector<Json> loadItemsForCategory(const MenuSession& menu, const std::string& categoryId,
                                                const std::string& serviceType);
  static std::vector<Json> subPricesForService(const Json& item, const std::string& serviceType);
  // Any sub-price of any service.
  static bool itemHasMultiPrice(const Json& item);

  // Quantities per item, category and sub-price over the draft's unsent lines (a sent
  // line is the store's and no stepper changes it).
  static std::map<std::string, int> itemCountsForDraft(const Json* order);
  static std::map<std::string, int> catCountsForDraft(const Json* order);
  static std::map<std::string, int> subPriceCountsForItem(const Json* order, const std::string& itemId);

  // Walks the unsent lines from the last: the item's last line; its last plain line (no
  // modifiers, sub-prices or asked price); its last line of that sub-price.
  static std::optional<std::string> findLastDetailIdForItem(const Json* order, const std::string& itemId);
  static std::optional<std::string> findSimpleDetailIdForItem(const Json* order, const std::string& itemId);
  static std::optional<std::string> findDetailIdForSubPrice(const Json* order, const std::string& itemId,
                                                            const std::string& subPriceId);
};

}  // namespace kestrio
