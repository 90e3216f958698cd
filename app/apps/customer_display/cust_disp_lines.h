#pragma once
// What the customer display shows of the order it holds: one row per line with its
// quantity, label, total and modifiers, and the totals pane's rows. The quantity texts
// and the totals are the ticket pane's rules; a line's price is the display's own: the
// line's sub total first, modifiers added once, not per unit.
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio::cust_disp {

// `unit_price` when it reads as a number, else `prices.unit_price.price` (0 when it
// does not read), else 0.
double _extractUnitPrice(const Json& line);
// `prices.unit_price.price` when it reads and is not 0, else `unit_price`, else 0.
double _modifierPriceValue(const Json& mod);
// `sub_total` when it reads; else unit x quantity plus each modifier x its own quantity.
double _lineTotalForDetail(const Json& line);

enum class Mark { none, placed, voided };

struct ModRow {
  std::string qty;  // "(2)" above one, else empty
  std::string name;
  std::optional<std::string> price;  // one unit's; none when 0
  Mark mark = Mark::none;
};

struct LineRow {
  bool separator = false;
  std::string qty;
  std::string label;
  std::string price;
  Mark mark = Mark::none;
  std::vector<ModRow> mods;
};

// `locale`: the store's language, none without a store; anything but "en" shows `lan2`.
LineRow _lineRow(const Json& line, const std::optional<std::string>& locale);
// The order copy's data.details; empty when missing.
std::vector<LineRow> _lineRows(const Json& orderCopy, const std::optional<std::string>& locale);

struct TotalRow {
  enum class Tone { normal, discount, cashDiscount };  // discount: red; cashDiscount: green
  std::string label;
  std::string value;
  Tone tone = Tone::normal;
  bool large = false;  // large and bold
};

struct Summary {
  std::vector<TotalRow> rows;    // sub total to discount
  std::vector<TotalRow> totals;  // under the divider
};

// From the order copy's data.order; a missing map counts as empty. The labels are the
// ticket pane's in the store's language, so guest and cashier read the same rows.
Summary _buildSummary(const Json& orderCopy, const l10n::AppLocalizations& texts = l10n::AppLocalizations());

}  // namespace kestrio::cust_disp
