#pragma once
// The rules of the kiosk and tableside order screens, which are twins: the menu
// records, the counts of the draft's lines, the cart's values and the texts of the
// tile and the quick edit. Where the two apps differ, SelfServiceVariant says how.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::self_service {

enum class SelfServiceApp { kiosk, tableside };

// Sizes of the shared views.
struct SelfServiceSizes {
  int tileHeight, tilePicture, placeholderGlyph, stepperIcon, addIcon, stepperRadius, badgeMin;
  int quickButton, quickIcon, cardGap;
  int headerIcon, emptyIcon;
  int headPt, chipPt, rowPt, titlePt;  // text sizes in pixels
  int payButtonHeight;
};

struct SelfServiceVariant {
  SelfServiceApp app;
  const char* serviceType;      // prices and the draft's kind
  bool sortCategories;          // by name, case-insensitive
  bool recordsHaveMods;         // "has_mods" in the item records; items with modifiers skip the detail dialog
  const char* source;           // the draft's "source"
  bool tableOverrides;          // the draft takes the bound table and room
  bool closeCartOnAdd;
  bool hapticOnToggle;
  bool dismissCart;             // the cart closes from itself and by a tap outside
  bool placeOrder;              // the cart sends to the kitchen
  bool editorFullWidth;         // else a fixed editorWidth by editorHeight
  int editorWidth, editorHeight;
  double editorMaxHeight;       // part of the screen height, full-width editor
  SelfServiceSizes sizes;
};

const SelfServiceVariant& variantFor(SelfServiceApp app);

// Text of any value: texts as they are, numbers as digits, none as "".
std::string textOf(const Json& value);

// The menu document as the screens read it: ids from the edited copy, nodes from the
// saved one (missing: an empty map).
struct MenuSource {
  std::function<std::vector<std::string>()> groupIds;
  std::function<std::vector<std::string>(const std::string& groupId)> catIds;
  std::function<std::vector<std::string>(const std::string& catId)> itemIds;
  std::function<const Json&(const std::string& id)> node;  // read in place: a menu has thousands
};

struct MenuCategory {
  std::string id;
  std::string name;
  bool operator==(const MenuCategory&) const = default;
};

// The first group's categories.
std::vector<MenuCategory> menuCategories(const MenuSource& menu, const SelfServiceVariant& variant);
// One record per item id of the category, none filtered out.
std::vector<Json> itemsForCategory(const MenuSource& menu, const std::string& catId, const SelfServiceVariant& variant);
// The sub-prices of the service's price map; no fallback to "unit_price" when the
// service has none.
Json subPricesForService(const Json& node, const std::string& serviceType);
bool itemHasMods(const Json& modifier);

// Lines: "count" absent 1, a number its integer part, a text its whole number
// (unparsable 1); below 1 counts 1.
int lineQty(const Json& line);
bool isItemLine(const Json& line);     // neither "SEPARATOR" nor "NOTE"
bool isPendingLine(const Json& line);  // "PENDING" or no status
bool isSentLine(const Json& line);     // "PLACED"

using Counts = std::map<std::string, int>;
Counts catCountsForDraft(const std::optional<Json>& order);
Counts itemCountsForDraft(const std::optional<Json>& order);
// Of those, the units on lines already sent to the kitchen.
Counts sentItemCountsForDraft(const std::optional<Json>& order);
int totalCartItems(const std::optional<Json>& order);
int sumCounts(const Counts& counts);
// The last line of the item not yet sent; none when every line of it is sent.
std::optional<std::string> findAnyDetailIdForItem(const std::optional<Json>& order, const std::string& itemId);
// The line of that id is there and not yet sent to the kitchen.
bool isUnsentDetail(const std::optional<Json>& order, const std::string& lineId);

// "Large $12.50": the size (second language when lan2) and the compact price.
std::string subPriceLabel(const Json& subPrice, bool lan2);

// The details a clear keeps: everything except the pending, held and status-less lines.
Json detailsAfterClear(const Json& details);

// The cart pane.
struct CartCounts {
  int items = 0;    // quantities of the item lines
  int pending = 0;  // of those not yet sent
  bool hasLines = false;    // any line at all, notes included
  bool hasPending = false;  // an item line not yet sent
};
CartCounts cartCounts(const std::optional<Json>& order);

enum class TableSideAction { pay, placeOrder };
struct TableSideButton {
  TableSideAction action;
  bool enabled;
};
TableSideButton tableSideButton(const CartCounts& counts, bool creditPay, bool placing, bool paying);

struct SummaryValues {
  double subtotal = 0, discount = 0, tax = 0, tip = 0, total = 0;
  double due = 0;     // what a Pay charges: "remaining" whenever present, else the total
  bool paid = false;  // a bill that payments cover
};
// "balance" whenever present, else "grand_total".
SummaryValues summaryValues(const std::optional<Json>& order);

// The tile.
bool isWebText(const std::string& text);
std::optional<std::string> tilePictureSource(const std::string& iconText, const std::vector<std::string>& gallery,
                                             const std::optional<std::string>& pictureUrl);
// Entries trimmed, kept when they are web addresses.
std::vector<std::string> webGallery(const Json& gallery);
int galleryBars(std::size_t entries);  // 0 when there is no marker
std::string countBadgeText(int count);  // "" for none, "99+" from 100 on
std::string tilePriceText(const std::string& priceText);

// The quick edit.
std::string quickLineName(const Json& line, bool lan2);
double quickLineAmount(const Json& line);
bool lineHasSeveralSizes(const Json& line);
bool lineEditable(const Json& line);
std::optional<Json> chosenSubPrice(const Json& line);
std::string lineSizeLabel(const Json& line, bool lan2);
std::int64_t modifierQty(const Json& count);
double modifierPriceValue(const Json& node);
std::optional<std::string> modifierPriceText(const Json& node);
std::string modifierChipText(const Json& sub, bool lan2);
std::string subPriceChipLabel(const Json& line, const Json& entry, bool lan2);

}  // namespace kestrio::self_service
