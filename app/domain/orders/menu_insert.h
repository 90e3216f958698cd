#pragma once
// A tap on a menu item: the new ticket line built from the line template and the
// menu's item and category nodes, or a merge into an equal pending line when the
// workflow groups items. Pure steps on a ticket copy; the session runs the insert
// inside one locked edit.
#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// A node of the menu document's saved copy (data.<section>.<id>); a missing node is
// an empty map.
using MenuNodeFn = std::function<Json(const std::string& section, const std::string& id)>;

struct _MenuPriceInfo {
  std::string unitPrice;  // "" only for the empty instance
  Json subPrices = Json::array();
  bool hasSubPrices = false;
};

_MenuPriceInfo _extractPriceInfo(const std::string& serviceKind, const Json& item);
std::string _extractTax(bool categoryLiquor, const Json& item, const std::string& serviceKind, const Json& taxInfo);
std::vector<std::string> _extractKitchenPrinters(const MenuNodeFn& menu, const std::string& itemId,
                                                 const std::string& catId);
std::vector<std::string> _extractKdsStations(const MenuNodeFn& menu, const std::string& itemId,
                                             const std::string& catId);
std::vector<std::string> _extractModRoots(const MenuNodeFn& menu, const std::string& itemId, const std::string& catId);

// Changes the ticket copy and returns the id of the new or merged line. A given event
// map receives prompt_price, prompt_qty and prompt_mod for the caller's next prompts.
std::string insertDetailFromMenuIntoTicket(const std::string& catId, Json* event, const std::string& itemId,
                                           const MenuNodeFn& menu, const std::string& orderId, std::int64_t qty,
                                           const std::string& serviceKind, Json& ticket,
                                           const QDateTime& now = QDateTime::currentDateTime());

// Gives every pending item line of the ticket the kitchens and displays the menu names
// for it now, so a printer set after the line was added takes it at the next send. Lines
// already sent, and lines whose item the menu no longer has, keep theirs. True when any
// list changed.
bool refreshPendingRouting(Json& ticket, const MenuNodeFn& menu);

}  // namespace kestrio
