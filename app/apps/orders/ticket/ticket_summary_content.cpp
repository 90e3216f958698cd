/*
 * Turns the amounts stored on a ticket into labelled text rows in the order they are shown.
 * buildTicketSummary finds the order and its detail lines in the snapshot, and the row builders
 * read their amounts by path. A builder whose row does not apply returns nothing and is skipped,
 * whereas the sub total, tax and final total rows are there for any snapshot that is an object.
 * Amounts are taken as stored, apart from the two delivery fees, which are added together; the
 * item count may come from the lines.
 */
#include "app/apps/orders/ticket/ticket_summary_content.h"

#include <algorithm>

#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// A missing path reads as 0, so callers cannot tell it from a stored zero; for optional rows both
// mean no row.
double amountAt(const Json& order, const JsonPath& path) {
  const Json* v = findIn(order, path);
  return v ? safeFloat(*v) : 0.0;
}

// Only the JSON value true turns a flag on; a missing entry or the text "true" leaves it off.
bool flagAt(const Json& order, const JsonPath& path) {
  const Json* v = findIn(order, path);
  return v && *v == Json(true);
}

// Lets an order carry its own wording; a missing, non-text or empty entry gives the fallback.
std::string textAt(const Json& order, const char* key, const std::string& fallback) {
  const Json* v = findIn(order, {key});
  if (v && v->is_string() && !v->get<std::string>().empty()) return v->get<std::string>();
  return fallback;
}

std::string word(const l10n::AppLocalizations& l10n, const char* entry) {
  return l10n.text(QString::fromLatin1(entry)).toStdString();
}

// Rates are stored as fractions: 0.18 becomes "18".
std::string percentText(double fraction) { return fixedText(fraction * 100, 0); }

// "[$a+$b@p%] <word>", "[$a] <word>", "[@p%] <word>" or "<word>".
std::string bracketLabel(double fixed, double percentAmount, double rate, const std::string& word) {
  // A fixed 2 and a percentage amount of 5.40 at rate 0.18 give "[$2.00+$5.40@18%]" before the
  // word. A percentage on its own shows just the rate, "[@18%]".
  if (fixed != 0 && percentAmount != 0)
    return "[" + money(fixed) + "+" + money(percentAmount) + "@" + percentText(rate) + "%] " + word;
  if (fixed != 0) return "[" + money(fixed) + "] " + word;
  if (percentAmount != 0) return "[@" + percentText(rate) + "%] " + word;
  return word;
}

}  // namespace

std::int64_t _partItemCount(const Json* details) {
  if (!details || !details->is_array()) return 0;
  std::int64_t items = 0;
  for (const Json& line : *details) {
    const Json* kind = findIn(line, {"kind"});
    const Json* status = findIn(line, {"status"});
    const std::string k = kind && kind->is_string() ? kind->get<std::string>() : std::string();
    const std::string st = status && status->is_string() ? status->get<std::string>() : std::string();
    // Separators, notes and lines voided or about to be voided are not items.
    if (k == "SEPARATOR" || k == "NOTE" || st == "VOID" || st == "TO_VOID") continue;
    const Json* count = findIn(line, {"count"});
    const double n = count ? safeFloat(*count, 1.0) : 1.0;
    // Written as a negation so that a count that is not a number is skipped along with zero and
    // negative ones.
    if (!(n > 0)) continue;
    // A part of an item counts as one: 0.5 gives 1, while 2.5 gives 2. The small addition keeps a
    // count stored as 2.9999999999 from being cut down to 2.
    items += std::max<std::int64_t>(1, static_cast<std::int64_t>(n + 1e-9));
  }
  return items;
}

SummaryRow _buildTaxRow(const Json& order, const l10n::AppLocalizations& l10n) {
  std::string label = word(l10n, "tax");
  // Tax free wins when both flags are set. The flags change the label alone; the amount is still
  // the stored tax total.
  if (flagAt(order, {"tax_free"}))
    label = word(l10n, "tax_free_row");
  else if (flagAt(order, {"tax_exempt", "status"}))
    label = word(l10n, "tax_exempt_row");
  return {label, money(amountAt(order, {"tax", "total"}))};
}

double _getFeeAmount(const Json& order, const char* kind) { return amountAt(order, {"fee", "data", kind, "amount"}); }

double _getDeliveryFee(const Json& order) {
  return _getFeeAmount(order, "delivery") + _getFeeAmount(order, "delivery2");
}

std::optional<SummaryRow> _buildOptionalRow(const std::string& label, double amount, bool negative,
                                            SummaryRow::Tone tone) {
  // Zero hides the row. For a negative row the sign is put in front of the formatted amount, so 3
  // reads "-$3.00".
  if (amount == 0) return std::nullopt;
  SummaryRow row{label, (negative ? "-" : "") + money(amount)};
  row.tone = tone;
  return row;
}

std::optional<SummaryRow> _buildFeeRow(const std::string& label, double amount) {
  return _buildOptionalRow(label, amount);
}

std::optional<SummaryRow> _buildGratuityRow(const Json& order, const l10n::AppLocalizations& l10n) {
  const double total = amountAt(order, {"grat", "total"});
  const double tip = amountAt(order, {"grat", "data", "tip", "amount"});
  const double fee = amountAt(order, {"grat", "data", "service_fee", "amount"});
  const double rate = amountAt(order, {"grat", "data", "service_fee", "value"});
  // A tip without any total or service fee shows nothing.
  if (total == 0 && fee == 0) return std::nullopt;
  // A tip alone (a guest's, or one typed at the station) is a tip, not a gratuity.
  if (fee == 0 && tip != 0) return SummaryRow{word(l10n, "tip"), money(total)};
  // Reached with a service fee, or with a total that has neither part, which gets the plain word.
  // A fee whose total is 0 still shows its label, with the value left blank.
  return SummaryRow{bracketLabel(tip, fee, rate, word(l10n, "grat")), total == 0 ? std::string() : money(total)};
}

std::optional<SummaryRow> _buildDiscountRow(const Json& order, const l10n::AppLocalizations& l10n) {
  const double total = amountAt(order, {"disc", "total"});
  if (total == 0) return std::nullopt;
  const double fixed = amountAt(order, {"disc", "data", "dollar_disc", "amount"});
  const double percent = amountAt(order, {"disc", "data", "percentage_disc", "amount"});
  const double rate = amountAt(order, {"disc", "data", "percentage_disc", "value"});
  // The discount total is stored as a positive amount, so the minus sign is added here.
  SummaryRow row{bracketLabel(fixed, percent, rate, word(l10n, "disc")), "-" + money(total)};
  row.tone = SummaryRow::Tone::discount;
  return row;
}

std::vector<SummaryRow> _buildTotalRows(const Json& order, const l10n::AppLocalizations& l10n) {
  const double cd = amountAt(order, {"cd_dollar"});
  // Both the flag and a positive amount are needed; otherwise the single grand total row is
  // returned.
  if (flagAt(order, {"enable_cd"}) && cd > 0) {
    const std::string cash = money(amountAt(order, {"pay_by_cash"}));
    const std::string credit = money(amountAt(order, {"pay_by_credit"}));
    SummaryRow payCredit{word(l10n, "pay_by_credit"), credit, SummaryRow::Tone::normal, true, true};
    // The same difference is told in two ways. With cash 97, credit 100 and a difference of 3,
    // this branch lists -$3.00, cash $97.00, credit $100.00; the other lists cash $97.00, a fee of
    // $3.00, credit $100.00.
    if (flagAt(order, {"is_cd2"})) {
      return {SummaryRow{textAt(order, "cd_text", word(l10n, "cash_discount")), "-" + money(cd),
                         SummaryRow::Tone::cashDiscount},
              SummaryRow{textAt(order, "cd_cash_text", word(l10n, "pay_by_cash")), cash, SummaryRow::Tone::cashDiscount,
                         true, true},
              payCredit};
    }
    return {SummaryRow{textAt(order, "cd_cash_text", word(l10n, "pay_by_cash")), cash, SummaryRow::Tone::normal, true,
                       true},
            SummaryRow{textAt(order, "cd_fee_text", word(l10n, "credit_card_fee")), money(cd)}, payCredit};
  }
  return {SummaryRow{word(l10n, "grand_total"), money(amountAt(order, {"grand_total"})), SummaryRow::Tone::normal,
                     false, true}};
}

std::vector<SummaryRow> buildTicketSummary(const Json* snapshot, const l10n::AppLocalizations& l10n) {
  std::vector<SummaryRow> rows;
  if (!snapshot || !snapshot->is_object()) return rows;
  const Json* found = findIn(*snapshot, {"data", "order"});
  // Stands in when the order part is missing, so the fixed rows appear with zero amounts. It must
  // outlive o, which may refer to it.
  const Json empty = Json::object();
  const Json& o = found && found->is_object() ? *found : empty;

  const Json* count = findIn(o, {"item_count"});
  const Json* details = findIn(*snapshot, {"data", "details"});
  // The larger count wins: a stored 0 with three single lines shows 3, and a stored 5 with the
  // same lines shows 5.
  const std::int64_t items = std::max(count ? safeInt(*count, 0) : 0, _partItemCount(details));
  rows.push_back({"[" + std::to_string(items) + "] " + word(l10n, "sub_total"), money(amountAt(o, {"sub_total"})),
                  SummaryRow::Tone::normal, false, true});
  // The cents an even split's ticket gives or takes so the tickets come to the check.
  if (const double round = amountAt(o, {"split_round"}); round != 0)
    rows.push_back({word(l10n, "split_rounding"), money(round)});
  rows.push_back(_buildTaxRow(o, l10n));
  // The list order is the display order. Elements of a braced list are const, so each row is
  // copied into the loop variable, and that copy can be moved from.
  for (auto row : {_buildFeeRow(word(l10n, "delivery_fee"), _getDeliveryFee(o)),
                   _buildFeeRow(word(l10n, "pickup_fee"), _getFeeAmount(o, "pickup")),
                   _buildFeeRow(word(l10n, "online_fee"), _getFeeAmount(o, "fee")), _buildGratuityRow(o, l10n),
                   _buildDiscountRow(o, l10n)})
    if (row) rows.push_back(std::move(*row));
  for (auto& row : _buildTotalRows(o, l10n)) rows.push_back(std::move(row));
  return rows;
}

}  // namespace kestrio
