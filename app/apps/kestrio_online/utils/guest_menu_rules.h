#pragma once
// The texts and choices of the guest menu views, the guest item editor and the cart's
// line list, kept apart from the widgets: picture sources, names, counts, the editor's
// modifier groups with their requirements, and the labels of modifiers and sizes.
// The staff editor has rules of the same shape; these read the guest line and answer
// the guest's own texts.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class SettingSession;

namespace guest_menu {

// --- menu views ---------------------------------------------------------------

// The entries of a gallery list that are web addresses, trimmed; anything else gives [].
std::vector<std::string> webGallery(const Json& gallery);
// The tile's picture: a web icon, else the first gallery picture, else a web image address.
std::optional<std::string> tilePictureUrl(const std::string& icon, const std::vector<std::string>& gallery,
                                          const std::optional<std::string>& imageUrl);
// lan2 when asked for and not empty, else the name.
std::string displayName(const std::string& name, const std::string& lan2, bool useLan2);
// "<n> items · <description>", or "<n> items" without one.
std::string categorySubtitle(int itemCount, const std::string& description);
// The count as it stands, "99+" from 100.
std::string countBadge(int count);
// On with the flag and more than one row.
bool multiPriceOn(bool hasMultiPrice, const Json& subPrices);
// A sub-price row's label and compact price joined by two spaces (empty parts left out).
std::string subPriceRowText(const Json& row, bool useLan2);
// The price of a plain tile: the label, "$0.00" when empty.
std::string tilePriceText(const std::string& priceLabel);

// --- item editor --------------------------------------------------------------

struct GuestModItem {
  std::string id;
  std::string name;
  Json node;
  int max = -1;
};

struct GuestModGroup {
  std::string id;
  std::string name;
  std::vector<GuestModItem> items;
  int min = -1;
  int max = -1;
  bool chooseOne = false;
  bool hide = false;
  std::vector<std::string> itemIds() const;
};

// Whole numbers as they are, other numbers truncated, texts parsed; else -1.
int limitOf(const Json& value);
// The line's groups: nodes from the saved copy, members from the current copy; groups
// without members dropped. Hidden groups are kept, flagged.
std::vector<GuestModGroup> extractPopupGroups(const SettingSession* menu, const std::vector<std::string>& groupIds,
                                              bool lan2);
// The modifier counts on the line by id; counts of 0 or less, or unreadable, count 1.
std::map<std::string, int> loadCurrentSelections(const Json& line);
// A non-empty gallery list decides; else a web image address, else a web icon.
std::vector<std::string> extractGalleryUrls(const Json& line);
// "+$2.00", "$-1.00"; none for 0. "price", else "price_v".
std::optional<std::string> modifierPriceLabel(const Json& node);
// "(Select 1)", "(Select at least 2)", "(Select up to 3)" or "".
std::string groupHint(const GuestModGroup& group);
// The chip: name, price label, " (<count>)" above 1.
std::string modifierChipText(const GuestModItem& item, int count);
// The first shown group whose requirement fails, with its message; none when all hold.
std::optional<std::string> checkGroupRequirements(const std::vector<GuestModGroup>& groups,
                                                  const std::map<std::string, int>& selections);
// The sizes of a line: its sub-price maps when "has_sub_prices" is true and there are two or more.
std::vector<Json> lineSizes(const Json& line);
// The size chip: the line's full name with that size, then its compact price.
std::string sizeChipText(const Json& line, const Json& subPrice, bool lan2);

// --- cart line list -----------------------------------------------------------

// The order's lines without notes and separators, in order.
std::vector<Json> visibleLines(const Json* order);
bool isSentLine(const Json& line);
// "count" as a whole number; 1 when missing, unreadable or below 1.
int lineQuantity(const Json& line);
// "sub_total" when above 0, else unit price times quantity.
double lineAmount(const Json& line, int quantity);
// "(2) Bacon +$1.50": the count above 1, the name ("Modifier" when empty), the price.
std::string modifierEntryChipText(const Json& entry, bool lan2);

}  // namespace guest_menu
}  // namespace kestrio
