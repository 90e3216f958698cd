#pragma once
// The one-line label of a ticket line in the ticket panes and on the customer display.
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// The second language is used when a store locale is given and it is not "en".
std::string ticketItemLabelForContext(const Json& line, bool showCodes, const std::optional<std::string>& locale,
                                      const std::optional<std::string>& modLabel = std::nullopt);
// `language`: the store's catalogue code ("zh", "ko", ...), whose word marks a to-go line
// beside the second-language name.
std::string _ticketItemLabel(const Json& line, const std::optional<std::string>& modLabel, bool showCodes,
                             bool useLan2, const std::string& language);

}  // namespace kestrio
