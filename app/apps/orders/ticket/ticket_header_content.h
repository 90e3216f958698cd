#pragma once
// The texts of the strip above a ticket: number and split position, line count, what
// kind of order it is, creation time and server.
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

struct TicketHeaderContent {
  std::string title;      // "# 12 [2/3]" or "New"
  std::string lineCount;  // "3 items"
  std::string middle;     // provider, "Table 12 [4]" or the kind label
  std::string time;       // "" when there is none
  std::string server;
  bool operator==(const TicketHeaderContent&) const = default;
};

// The time of day of a date-time text ("3:07 PM", the language's short time outside
// English); a text that is no date-time as it is.
std::string _formatTime(const std::string& text, const l10n::AppLocalizations& texts = {});
// None when there is no ticket.
std::optional<TicketHeaderContent> buildTicketHeader(const Json* snapshot, const l10n::AppLocalizations& l10n);

}  // namespace kestrio
