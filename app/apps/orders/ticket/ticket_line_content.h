#pragma once
// What the ticket body shows for one ticket: the banners, the stamp and one row per
// line with its quantity, label, chips, price, modifiers and sub-price choices. Built
// from a snapshot, so the views only draw and hit-test.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

// The amount shown in a line's price column: what pricing charges for the line before
// its discounts, the modifiers once for the line when the ticket prices them
// individually.
double _lineTotalForDetail(const Json& line, bool modsIndividual);
// `unit_price`, else `prices.unit_price.price`, else 0.
double _extractUnitPrice(const Json& line);
// `prices.unit_price.price` when it reads and is not 0, else `unit_price`, else 0.
double _modifierPriceValue(const Json& mod);
// "$x.xx" of the modifier price; none when it is 0.
std::optional<std::string> _modifierPriceFromNode(const Json& mod);

enum class LineState { pending, placed, hold, toVoid, voided };
// Status compared without regard to case; anything unknown is pending.
LineState lineStateOf(const Json& line);
inline bool isStruck(LineState s) { return s == LineState::toVoid || s == LineState::voided; }

enum class ModState { other, placed, voided };  // voided: VOID and TO_VOID
ModState modStateOf(const Json& mod);

// "10% OFF", "12.5% OFF"; none for 0 or a text that is no number.
std::optional<std::string> percDiscChip(const Json& percDisc);
// "Jan 5, 3:07 PM (2 items)", the time and count in the texts' language; none unless on
// hold with a readable earliest time.
std::optional<std::string> holdText(const Json& facts, const l10n::AppLocalizations& texts = {});

// The menu display switches of the "menu" document (data.settings.data), each on only
// when literally true.
struct MenuDisplay {
  bool combinedMod = false;
  bool combinedModPrice = false;
  bool showCode = false;
  bool showUnitPrice = false;
  bool operator==(const MenuDisplay&) const = default;
};
MenuDisplay menuDisplayFrom(const Json& menuDocument);

struct ModRowContent {
  std::string id;
  int index = 0;
  std::string name;
  std::optional<std::string> qtyText;  // the count when above 1.001
  std::optional<std::string> priceText;
  ModState state = ModState::other;
  bool selected = false;
  bool operator==(const ModRowContent&) const = default;
};

struct SubPriceChip {
  Json entry;  // the sub-price entry handed to setDetailSubPrice
  std::string id;
  std::string text;
  bool selected = false;
  bool operator==(const SubPriceChip&) const = default;
};

struct TicketLineContent {
  std::string id;  // "" for a line without one: it takes no taps
  int position = 0;
  bool separator = false;
  bool selected = false;
  LineState state = LineState::pending;
  std::string qtyText;
  std::string label;
  bool labelBold = false;  // selected while no modifier is selected
  std::optional<std::string> discChip;
  std::optional<std::string> holdChip;  // "h:mm a" in English, the language's short time elsewhere
  std::string priceText;
  std::vector<SubPriceChip> subPrices;  // only while selected and offered
  bool combinedMods = false;
  std::vector<ModRowContent> mods;
  bool operator==(const TicketLineContent&) const = default;
};

struct TicketBodyInput {
  const Json* snapshot = nullptr;  // the ticket; null when the store has none
  const Json* lines = nullptr;     // the owner's line list; null reads as empty
  std::optional<std::string> selectedDetailId;
  std::optional<std::string> selectedModId;
  bool paid = false;
  bool modsIndividual = false;  // the ticket prices modifiers once per line
  MenuDisplay display;
  bool useLan2 = false;  // the store language is not English
  l10n::AppLocalizations texts;  // the store's language, for times and counts
};

struct TicketBodyContent {
  bool onHold = false;
  std::optional<std::string> holdText;  // after "On hold until "
  bool taxFree = false;
  std::string stamp;  // "VOID", "PAID" or ""
  std::vector<TicketLineContent> lines;
};

TicketBodyContent buildTicketBody(const TicketBodyInput& input);

// buildTicketBody for a body that is built again on every edit: a line that is the same as
// last time, and neither selected now nor then, keeps its row (only its position is set
// again), so an edit builds the lines it changed. The result is buildTicketBody's.
class TicketLineCache {
 public:
  TicketBodyContent build(const TicketBodyInput& input);

 private:
  struct Held {
    Json line;
    TicketLineContent row;
  };
  std::unordered_map<std::string, Held> held_;  // by line id; unselected lines only
  MenuDisplay display_;
  bool modsIndividual_ = false;
  bool useLan2_ = false;
  l10n::AppLanguage language_ = l10n::AppLanguage::en;
};
TicketLineContent buildTicketLine(const Json& line, int position, const TicketBodyInput& input);

// The tap map of a line or modifier: detailId, detailIdx, modId, modIdx.
Json lineTapMap(const TicketLineContent& line, const ModRowContent* mod = nullptr);
// Whether a tap on this line also asks for its double-tap action.
bool tapIsDoubleTap(const TicketLineContent& line, const std::optional<std::string>& selectedModId);

}  // namespace kestrio
