#pragma once
// The ticket edits of the order actions that do not come from the menu: notes,
// separators, open items, line edits, discounts, gratuity and tax exemption, and where
// the selection moves on a ticket. Pure steps on a ticket copy; the dispatcher runs
// each inside one locked edit of the order session.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDateTime>

#include "app/domain/orders/ticket_parts.h"
#include "kestrio/json.h"

namespace kestrio {

namespace order_ui_dispatcher {

// The line's "subs" (a list, empty when missing or null) and the position of the first
// modifier line whose id (as text) is `id`; -1 for none or no id.
Json _modsOf(const Json& line);
int _modIndexOf(const Json& mods, const std::optional<std::string>& id);

}  // namespace order_ui_dispatcher

// A selection on a ticket: a line, or one of its modifier lines.
struct LineSelection {
  std::string detailId;
  std::optional<std::string> modId;
  bool operator==(const LineSelection&) const = default;
};

// One step up or down through the lines and their modifier lines from the selection at
// `index` (with `modId` selected, or the line itself); none at either end, without a
// selection or when the next row has no id.
std::optional<LineSelection> selectionAbove(const Json& details, int index, const std::optional<std::string>& modId);
std::optional<LineSelection> selectionBelow(const Json& details, int index, const std::optional<std::string>& modId);
// After the line at `index` went away: the row that took its place, or the bottom row
// of the ticket (its last line's last modifier line) when it was the last; none when
// the ticket is empty or that line has no id.
std::optional<LineSelection> selectionAfterRemoval(const Json& details, int index);

// What the item editor returns, already read: price and quantity as typed, tax as a
// fraction (the editor's percent / 100).
struct EditedValues {
  std::string name;
  double price = 0;
  double qty = 1;
  double taxRate = 0;
};

// The menu document's printer or station list under data.settings.data (texts).
Json menuSettingsList(const Json& menuSettings, const char* key);

// New lines, named "<prefix>-<micros>". `line` is the order store's line template.
Json itemNoteLine(Json line, const std::string& orderId, std::int64_t micros, const EditedValues& v);
Json orderNoteLine(Json line, std::int64_t micros, const EditedValues& v, Json kitchen, Json kds);
Json separatorLine(std::int64_t micros);
Json openItemLine(bool bar, std::int64_t micros, const EditedValues& v, Json kitchen, Json kds);

// Inserts `line` after position `after` (-1: at the end), clamped to the list.
void insertLineAfter(Json& ticket, int after, Json line);
// Appends the note to the line's modifier lines; false when the line has gone.
bool appendItemNote(Json& ticket, const std::string& lineId, Json note);

// The line, or its modifier line when `modId` is given; null when either has gone.
Json* findTarget(Json& ticket, const std::string& lineId, const std::optional<std::string>& modId);
void applyItemEdit(Json& target, const EditedValues& v);

// Line discounts. A percentage of 0 takes both kinds off; an amount replaces the amount
// line ("DISC", kind DISC, type CREDIT), and 0 only removes it.
bool isDiscountLine(const Json& mod);
void applyLinePercent(Json& line, double percent);
void applyLineAmount(Json& line, double amount, const std::string& orderId, Json tmpl);


// The ticket's order discount and gratuity blocks, each kind independent of the other.
void applyOrderDiscount(Json& ticket, bool isPercent, double value);
void applyGratuity(Json& ticket, bool isPercent, double value);
void setTaxFree(Json& ticket, bool taxFree, const std::string& ein);

}  // namespace kestrio
