#pragma once
// The rows of totals under a ticket, from what pricing last wrote into its data.order.
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

struct SummaryRow {
  enum class Tone { normal, discount, cashDiscount };  // discount: red; cashDiscount: green
  std::string label;
  std::string value;
  Tone tone = Tone::normal;
  bool labelSemiBold = false;
  bool valueEmphasis = false;  // body text, semi-bold
};

// The rows in display order; empty when there is no ticket.
// Labels in the catalogue's language.
std::vector<SummaryRow> buildTicketSummary(const Json* snapshot, const l10n::AppLocalizations& l10n = {});

// The row builders over a ticket's data.order.
// The items a ticket holds: each line its whole count, a line's part (a count below one) as
// one; notes, separators and voided lines left out.
std::int64_t _partItemCount(const Json* details);
SummaryRow _buildTaxRow(const Json& order, const l10n::AppLocalizations& l10n = {});
double _getDeliveryFee(const Json& order);
double _getFeeAmount(const Json& order, const char* kind);
std::optional<SummaryRow> _buildFeeRow(const std::string& label, double amount);
std::optional<SummaryRow> _buildGratuityRow(const Json& order, const l10n::AppLocalizations& l10n = {});
std::optional<SummaryRow> _buildDiscountRow(const Json& order, const l10n::AppLocalizations& l10n = {});
std::vector<SummaryRow> _buildTotalRows(const Json& order, const l10n::AppLocalizations& l10n = {});
// Hidden (none) when the amount is 0.
std::optional<SummaryRow> _buildOptionalRow(const std::string& label, double amount, bool negative = false,
                                            SummaryRow::Tone tone = SummaryRow::Tone::normal);

}  // namespace kestrio
