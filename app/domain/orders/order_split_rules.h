#pragma once
// The ticket edits of the split, merge, guest, table and server actions: pure rules over
// the order JSON. Ids and times are passed in.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::order_split {

// A quantity as the split actions read it: a number, or a trimmed decimal text; else 0.
double quantityOf(const Json& value);

// Modifiers priced once per line rather than per unit (the ticket's workflow setting or
// its order's own flag), as pricing reads them.
bool modsPricedPerLine(const Json& ticket);

// The line divided into n parts in place: the count and the line's dollar discount over n,
// " 1/<n>" after the name and after a non-empty second-language name. A modifier priced
// per unit keeps its count; a credit modifier, and every modifier when `modsPerLine`, is
// divided too, so the parts price to the whole line.
void divideLine(Json& line, int n, bool modsPerLine = false);

// Keeps `orig`, the copy of the ticket from before its first split, once set.
void ensureOrig(Json& ticket);
// At least n split tickets: new ones are empty copies of the ticket, priced; every split
// ticket gets its index, the count and its share of the order's fixed discount and tip,
// in whole cents with the remainder cents on the first tickets.
void ensureSplitTickets(Json& ticket, int n);

// Split tickets first..last, priced each on its own, come to the cent to what `lines` (the
// undivided lines they hold in parts) come to with all their charges on one ticket: the
// cents that rounding each on its own gained or lost go back, as `split_round` on their
// data.order, on the first of them.
void settleSplitRounding(Json& order, const Json& lines, int first, int last);

// Appends one divided copy of each master line to each of the last n split tickets (the
// last first), with ids (and uuids) from `makeId(ticket position, line position)`, settles their
// rounding so together they come to the master's lines to the cent, empties the master,
// and reprices those tickets as split tickets and then the whole order. A
// gift-card line is not divided: it goes whole onto the first of those tickets.
void distributeEvenly(Json& order, int n, const std::function<std::string(int t, int k)>& makeId);

// Divides the line with this id into n parts that stand one after the other; the first
// keeps the id, the copies take `makeId(position, copy number)` as id and uuid (their
// modifiers "<id>-m<k>"). False when no line has it
// or the line is a gift card.
bool splitLineInPlace(Json& ticket, const std::string& detailId, int n,
                      const std::function<std::string(int p, int i)>& makeId);

// Removes the split tickets with neither lines nor an approved payment, from the last.
void removeEmptySplits(Json& order);

// A payment still in force: approved, not voided by action or flag.
bool paymentInForce(const Json& payment);
// Any split ticket holds a payment in force.
bool splitsHavePaymentsInForce(const Json& order);
// A master payment in force that the copy taken before the first split does not hold,
// so restoring that copy would lose it.
bool masterHasPaymentsOutsideOrig(const Json& order);

// Folds every split's lines and payments into the master, in index order, and drops the
// split tickets.
void combineSplits(Json& order);
// Restores the master's data from `orig`, each restored payment as its current record
// (found by id on the master or a split ticket); without a usable `orig` the split lines
// come back to the master as a combine would bring them. Drops the split tickets.
void revertSplits(Json& order);

// The order's id as text: uuid, else id, else "".
std::string orderIdOf(const Json& order);
// An order may be merged into another: open, and no payment in force on it or its splits.
bool isMergeCandidate(const Json& order);
// The merged copy of a picked line: every key kept, the id and uuid replaced (its
// modifiers' too).
Json mergedLine(const Json& line, std::int64_t micros, std::size_t masterCount);

// Guest keys on the ticket's top level and its data.order; the automatic gratuity of
// `fees` follows on data.order.
void writeGuests(Json& ticket, int adults, int kids, const Json& fees);
// Table keys on the ticket's top level and its data.order, with the table's and room's
// names from the house data (`table_name`/`room_name` on top, `table`/`room_name` below).
void writeTable(Json& ticket, const std::string& tableId, const std::string& roomId, const Json& houseData);
// The name of a house node; the id when the node or its name is missing.
std::string houseName(const Json& houseData, const std::string& id);
// Server keys on the ticket's top level and its data.order: the id, the names of
// `employee` (the users entry; empty names without one) and `server {id, first_name,
// last_name}`.
void writeServer(Json& ticket, const std::string& employeeId, const Json& employee);

// The same edit on the order and on every split ticket, each split ticket priced again.
void onEveryTicket(Json& order, const std::function<void(Json&)>& edit);

}  // namespace kestrio::order_split
