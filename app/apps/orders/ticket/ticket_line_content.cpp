/*
 * Turns ticket JSON into the rows, chips and banners that a ticket body shows. buildTicketLine()
 * does the work for one line; buildTicketBody() runs it over every line, while
 * TicketLineCache::build() gives the same kind of result but reuses rows whose line and display
 * settings are unchanged. Both share readBanners() for the hold, tax-free and stamp parts. Taps go
 * the other way: lineTapMap() and tapIsDoubleTap() read a finished row to describe what was
 * tapped.
 */
#include "app/apps/orders/ticket/ticket_line_content.h"

#include <QString>
#include <cmath>

#include "app/apps/orders/ticket/qty_format.h"
#include "app/apps/orders/ticket/ticket_time.h"
#include "app/l10n/app_localizations.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/ticket_label.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using ticket_read::at;
using ticket_read::numberOf;
using ticket_read::textOf;



std::string upper(const Json& v) { return QString::fromStdString(textOf(v)).toUpper().toStdString(); }

// An empty id counts as no modifier selected, the same as a missing one.
bool selectedModPresent(const std::optional<std::string>& modId) { return modId && !modId->empty(); }

}  // namespace

// The line's own unit_price wins even when it is 0; the nested price is read only if that field
// has no readable number.
double _extractUnitPrice(const Json& line) {
  if (auto u = numberOf(at(line, "unit_price"))) return *u;
  if (auto p = numberOf(at(at(at(line, "prices"), "unit_price"), "price"))) return *p;
  return 0.0;
}

// The reverse order of _extractUnitPrice(): the nested price comes first, but a 0 there falls
// through to the modifier's own unit_price.
double _modifierPriceValue(const Json& mod) {
  auto p = numberOf(at(at(at(mod, "prices"), "unit_price"), "price"));
  if (p && *p != 0) return *p;
  if (auto u = numberOf(at(mod, "unit_price"))) return *u;
  return 0.0;
}

std::optional<std::string> _modifierPriceFromNode(const Json& mod) {
  const double price = _modifierPriceValue(mod);
  if (price == 0) return std::nullopt;
  return money(price);
}

double _lineTotalForDetail(const Json& line, bool modsIndividual) {
  if (!line.is_object()) return 0;
  // Pricing's amount for the line as the ticket reads it: the count shown, the unit
  // price from its prices when the line has no readable one.
  Json read = line;
  // Written into the copy, so pricing sees the same count and unit price as the row while the
  // caller's line stays untouched.
  read["count"] = _parseQtyDouble(at(line, "count"));
  read["unit_price"] = _extractUnitPrice(line);
  return lineChargeBeforeDiscounts(read, modsIndividual);
}

// Case does not matter. A missing or unknown status counts as pending.
LineState lineStateOf(const Json& line) {
  const std::string s = upper(at(line, "status"));
  if (s == "PLACED") return LineState::placed;
  if (s == "HOLD") return LineState::hold;
  if (s == "TO_VOID") return LineState::toVoid;
  if (s == "VOID") return LineState::voided;
  return LineState::pending;
}

// Unlike a line, a modifier waiting to be voided already shows as voided.
ModState modStateOf(const Json& mod) {
  const std::string s = upper(at(mod, "status"));
  if (s == "VOID" || s == "TO_VOID") return ModState::voided;
  if (s == "PLACED") return ModState::placed;
  return ModState::other;
}

std::optional<std::string> percDiscChip(const Json& percDisc) {
  auto v = numberOf(percDisc);
  if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
  // The tolerance keeps a whole number with a tiny floating-point error free of decimals: 10 gives
  // "10% OFF", 12.5 gives "12.5% OFF".
  const bool whole = std::fabs(*v - std::round(*v)) < 1e-9;
  return fixedText(*v, whole ? 0 : 1) + "% OFF";
}

// Gives no text unless the order is on hold and has an earliest time that parses; a hold without a
// time still sets onHold in readBanners().
std::optional<std::string> holdText(const Json& facts, const l10n::AppLocalizations& texts) {
  if (at(facts, "is_hold") != Json(true)) return std::nullopt;
  const Json& earliest = at(facts, "earliest_hold_till");
  if (!earliest.is_string() || earliest.get<std::string>().empty()) return std::nullopt;
  auto time = parseTicketDateTime(earliest.get<std::string>());
  if (!time) return std::nullopt;
  const std::int64_t count = safeInt(at(facts, "held_item_count"), 0);
  const QString items = texts.count(QStringLiteral("items_count"), static_cast<int>(count));
  return (monthDayClockIn(*time, texts) + QStringLiteral(" (") + items + u')').toStdString();
}

// A switch is on only when stored as JSON true, so a missing document or key leaves it off. The
// values fill MenuDisplay by position and must keep the order of its fields.
MenuDisplay menuDisplayFrom(const Json& menuDocument) {
  const Json& d = at(at(at(menuDocument, "data"), "settings"), "data");
  const auto on = [&](const char* key) { return at(d, key) == Json(true); };
  return {on("combined_mod"), on("combined_mod_price"), on("ticket_show_code"), on("ticket_show_up")};
}

TicketLineContent buildTicketLine(const Json& line, int position, const TicketBodyInput& input) {
  TicketLineContent out;
  out.id = textOf(at(line, "id"));
  out.position = position;
  out.separator = at(line, "kind") == Json("SEPARATOR");
  // A line without an id can never be selected, even if the selected id is empty too.
  out.selected = !out.id.empty() && input.selectedDetailId && *input.selectedDetailId == out.id;
  out.state = lineStateOf(line);
  // A separator carries only its id, position, selection and state; the fields below keep their
  // defaults.
  if (out.separator) return out;

  out.qtyText = _formatQty(_parseQtyDouble(at(line, "count")));
  out.label = _ticketItemLabel(line, std::nullopt, input.display.showCode, input.useLan2,
                               l10n::languageCode(input.texts.language()).toStdString());
  // With a modifier selected the line still counts as selected, but its label is not bold.
  out.labelBold = out.selected && !selectedModPresent(input.selectedModId);
  out.discChip = percDiscChip(at(line, "perc_disc"));
  if (out.state == LineState::hold) {
    const Json& till = at(line, "hold_till");
    if (till.is_string())
      if (auto t = parseTicketDateTime(till.get<std::string>())) out.holdChip = clockIn(*t, input.texts).toStdString();
  }
  out.priceText = money(input.display.showUnitPrice ? _extractUnitPrice(line)
                                                    : _lineTotalForDetail(line, input.modsIndividual));

  const Json& subPrices = at(line, "sub_prices");
  const bool hasSubPrices =
      at(line, "has_sub_prices") == Json(true) || (subPrices.is_array() && !subPrices.empty());
  // Size choices appear only on the selected line, and not once it is placed or voided. The
  // has_sub_prices flag alone is not enough: without an array there is nothing to list.
  if (out.selected && hasSubPrices && out.state != LineState::voided && out.state != LineState::placed &&
      subPrices.is_array()) {
    const std::string current = textOf(at(line, "sub_price_id"));
    for (const auto& entry : subPrices) {
      if (!entry.is_object()) continue;
      SubPriceChip chip;
      chip.entry = entry;
      chip.id = textOf(at(entry, "id"));
      const std::string lan2 = textOf(at(entry, "lan2"));
      chip.text = input.useLan2 && !lan2.empty() ? lan2 : textOf(at(entry, "size"));
      const std::string price = textOf(at(entry, "price"));
      if (!price.empty()) {
        auto p = numberOf(at(entry, "price"));
        // A readable price gets two decimals, so 9.5 adds "  $9.50"; any other text follows the
        // dollar sign as stored.
        chip.text += "  $" + (p ? fixedText(*p, 2) : price);
      }
      chip.selected = chip.id == current;
      out.subPrices.push_back(std::move(chip));
    }
  }

  out.combinedMods = input.display.combinedMod;
  const Json& subs = at(line, "subs");
  if (subs.is_array()) {
    int i = 0;
    for (const auto& mod : subs) {
      ModRowContent row;
      row.id = textOf(at(mod, "id"));
      // Counts every entry, so the index stays the modifier's place in subs, which lineTapMap()
      // passes on.
      row.index = i++;
      const std::string lan2 = textOf(at(mod, "lan2"));
      row.name = input.useLan2 && !lan2.empty() ? lan2 : textOf(at(mod, "name"));
      const double count = _parseQtyDouble(at(mod, "count"));
      // A count of 1 or less shows no quantity; the small margin absorbs rounding errors just
      // above 1.
      if (count > 1.001) row.qtyText = _formatQty(count);
      row.priceText = _modifierPriceFromNode(mod);
      row.state = modStateOf(mod);
      row.selected = out.selected && !row.id.empty() && input.selectedModId && *input.selectedModId == row.id;
      out.mods.push_back(std::move(row));
    }
  }
  return out;
}

namespace {
void readBanners(const TicketBodyInput& input, TicketBodyContent& out) {
  if (input.snapshot && input.snapshot->is_object()) {
    const Json& snap = *input.snapshot;
    const Json& facts = at(snap, "facts");
    out.onHold = at(facts, "is_hold") == Json(true);
    out.holdText = holdText(facts, input.texts);
    out.taxFree = at(at(at(snap, "data"), "order"), "tax_free") == Json(true);
    const bool isVoid = at(facts, "order_voided") == Json(true) || at(snap, "voided") == Json(true);
    // VOID outranks PAID, so a paid order that was voided shows VOID.
    out.stamp = isVoid ? "VOID" : input.paid ? "PAID" : "";
  }
}
}  // namespace

TicketBodyContent buildTicketBody(const TicketBodyInput& input) {
  TicketBodyContent out;
  readBanners(input, out);
  if (input.lines && input.lines->is_array()) {
    out.lines.reserve(input.lines->size());
    int position = 0;
    for (const auto& line : *input.lines) out.lines.push_back(buildTicketLine(line, position++, input));
  }
  return out;
}

// Only unselected lines with an id are kept. Their rows depend on the line and the settings
// compared below, not on the selection. If buildTicketLine() starts to read another input, it must
// join that comparison, or old rows will be shown.
TicketBodyContent TicketLineCache::build(const TicketBodyInput& input) {
  TicketBodyContent out;
  readBanners(input, out);
  if (!(input.display == display_) || input.modsIndividual != modsIndividual_ || input.useLan2 != useLan2_ ||
      input.texts.language() != language_)
    held_.clear();
  display_ = input.display;
  modsIndividual_ = input.modsIndividual;
  useLan2_ = input.useLan2;
  language_ = input.texts.language();
  std::unordered_map<std::string, Held> next;
  if (input.lines && input.lines->is_array()) {
    out.lines.reserve(input.lines->size());
    next.reserve(input.lines->size());
    int position = 0;
    for (const auto& line : *input.lines) {
      const std::string id = textOf(at(line, "id"));
      const bool selected = !id.empty() && input.selectedDetailId && *input.selectedDetailId == id;
      if (id.empty() || selected) {
        out.lines.push_back(buildTicketLine(line, position++, input));
        continue;
      }
      auto found = held_.find(id);
      // The whole line is compared, so an edit to any field, modifiers included, rebuilds the row.
      if (found != held_.end() && found->second.line == line) {
        out.lines.push_back(found->second.row);
        // The line may have moved since the row was built, so the kept position is replaced.
        out.lines.back().position = position++;
        // Moves the entry over without copying it, after the row has been copied out. If two lines
        // share an id, the first one entered in next stays.
        next.insert(held_.extract(found));
        continue;
      }
      out.lines.push_back(buildTicketLine(line, position++, input));
      next.try_emplace(id, Held{line, out.lines.back()});
    }
  }
  // Drops the rows of lines that are gone. The selected line was not entered either, so it is
  // built afresh once it is deselected.
  held_ = std::move(next);
  return out;
}

// A tap on the line itself passes no modifier, and both modifier fields are then null rather than
// left out.
Json lineTapMap(const TicketLineContent& line, const ModRowContent* mod) {
  return Json{{"detailId", line.id},
              {"detailIdx", line.position},
              {"modId", mod ? Json(mod->id) : Json(nullptr)},
              {"modIdx", mod ? Json(mod->index) : Json(nullptr)}};
}

// With a modifier selected, tapping its line is a first tap on the line, not a second. A separator
// has no modifiers, so being selected is enough.
bool tapIsDoubleTap(const TicketLineContent& line, const std::optional<std::string>& selectedModId) {
  if (line.separator) return line.selected;
  return line.selected && !selectedModPresent(selectedModId);
}

}  // namespace kestrio
