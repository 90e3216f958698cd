/*
 * Turns an order copy's JSON into the plain rows the customer display draws, without widgets or
 * kept state. _lineRows() walks data.details and gives each entry to _lineRow(), which prices the
 * line with _lineTotalForDetail() and its modifiers with _modifierPriceValue(). _buildSummary()
 * takes the ticket pane's finished rows and cuts them in two for the display's divider. An amount
 * that does not read falls through to the next source and at last to 0, so a poor copy still gives
 * rows.
 */
#include "app/apps/customer_display/cust_disp_lines.h"

#include "app/apps/orders/ticket/qty_format.h"
#include "app/apps/orders/ticket/ticket_summary_content.h"
#include "app/domain/orders/ticket_label.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::cust_disp {
namespace {

// A number, or a text that reads as one.
std::optional<double> custDispNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseDouble(value.get<std::string>());
  return std::nullopt;
}

// Other values are serialised, so a numeric mod_label of 2 becomes "2" in the label.
std::string custDispText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// Changes ASCII letters alone, so the bytes of UTF-8 text pass through untouched.
std::string custDispUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

Mark custDispMark(const Json& row) {
  const std::string status = custDispUpper(custDispText(jsonField(row, "status")));
  if (status == "VOID" || status == "TO_VOID") return Mark::voided;
  if (status == "PLACED") return Mark::placed;
  return Mark::none;
}

TotalRow custDispRow(const SummaryRow& row, bool large) {
  TotalRow out;
  out.label = row.label;
  out.value = row.value;
  out.tone = row.tone == SummaryRow::Tone::discount       ? TotalRow::Tone::discount
             : row.tone == SummaryRow::Tone::cashDiscount ? TotalRow::Tone::cashDiscount
                                                          : TotalRow::Tone::normal;
  out.large = large;
  return out;
}

}  // namespace

double _extractUnitPrice(const Json& line) {
  if (auto u = custDispNumber(jsonField(line, "unit_price"))) return *u;
  const Json& prices = jsonField(line, "prices");
  const Json& unit = jsonField(prices, "unit_price");
  // The price must sit inside an object: a bare number at prices.unit_price is not read and gives
  // 0.
  if (unit.is_object()) return custDispNumber(jsonField(unit, "price")).value_or(0.0);
  return 0.0;
}

double _modifierPriceValue(const Json& mod) {
  const Json& unit = jsonField(jsonField(mod, "prices"), "unit_price");
  // A nested "0.00" is passed over, so with a unit_price of "0.75" the result is 0.75.
  if (auto p = custDispNumber(jsonField(unit, "price")); p && *p != 0) return *p;
  if (auto u = custDispNumber(jsonField(mod, "unit_price"))) return *u;
  return 0.0;
}

double _lineTotalForDetail(const Json& line) {
  // A sub_total of 0 also reads and ends here; modifiers are not added on top of it.
  if (auto total = custDispNumber(jsonField(line, "sub_total"))) return *total;
  double sum = _extractUnitPrice(line) * _parseQtyDouble(jsonField(line, "count"));
  const Json& subs = jsonField(line, "subs");
  if (subs.is_array())
    for (const Json& mod : subs) sum += _modifierPriceValue(mod) * _parseQtyDouble(jsonField(mod, "count"));
  return sum;
}

LineRow _lineRow(const Json& line, const std::optional<std::string>& locale) {
  LineRow row;
  // The separator leaves with its texts empty, so a caller has to test the flag before drawing.
  if (custDispUpper(custDispText(jsonField(line, "kind"))) == "SEPARATOR") {
    row.separator = true;
    return row;
  }
  row.qty = _formatQty(_parseQtyDouble(jsonField(line, "count")));
  row.label = ticketItemLabelForContext(line, false, locale, custDispText(jsonField(line, "mod_label")));
  row.price = "$" + fixedText(_lineTotalForDetail(line), 2);
  row.mark = custDispMark(line);
  const bool lan2 = locale && *locale != "en";
  const Json& subs = jsonField(line, "subs");
  if (!subs.is_array()) return row;
  for (const Json& mod : subs) {
    ModRow m;
    const double q = _parseQtyDouble(jsonField(mod, "count"));
    // The margin over 1 keeps rounding noise from showing as a quantity; 1.5 gives "(1.5)".
    if (q > 1.001) m.qty = "(" + _formatQty(q) + ")";
    const std::string name = custDispText(jsonField(mod, "name"));
    const std::string second = custDispText(jsonField(mod, "lan2"));
    m.name = lan2 && !second.empty() ? second : name;
    const double price = _modifierPriceValue(mod);
    if (price != 0) m.price = "$" + fixedText(price, 2);
    m.mark = custDispMark(mod);
    row.mods.push_back(std::move(m));
  }
  return row;
}

std::vector<LineRow> _lineRows(const Json& orderCopy, const std::optional<std::string>& locale) {
  std::vector<LineRow> rows;
  const Json& details = jsonField(jsonField(orderCopy, "data"), "details");
  if (!details.is_array()) return rows;
  for (const Json& line : details) rows.push_back(_lineRow(line, locale));
  return rows;
}

Summary _buildSummary(const Json& orderCopy, const l10n::AppLocalizations& texts) {
  Summary summary;
  const Json& found = jsonField(jsonField(orderCopy, "data"), "order");
  // Named so that the reference below has something that lives to the end of the function.
  const Json empty = Json::object();
  const Json& order = found.is_object() ? found : empty;
  // The ticket pane's rows, in its order; the totals are the rows the ticket adds last.
  const std::vector<SummaryRow> all = buildTicketSummary(&orderCopy, texts);
  const std::vector<SummaryRow> totals = _buildTotalRows(order, texts);
  // _buildTotalRows() serves for its count: 6 rows with 1 total split at 5. The size check keeps
  // the unsigned subtraction from wrapping.
  const std::size_t split = all.size() >= totals.size() ? all.size() - totals.size() : 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i < split)
      summary.rows.push_back(custDispRow(all[i], false));
    else
      summary.totals.push_back(custDispRow(all[i], all[i].valueEmphasis));
  }
  return summary;
}

}  // namespace kestrio::cust_disp
