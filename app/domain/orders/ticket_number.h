#pragma once
// The number a ticket is called by. The shared daily number comes from the backend; a
// station that cannot reach it gives its paid kiosk orders a number of its own, in a form
// no shared number can take: "L", the station's count of the business day, and the
// station ("L3-Kiosk 1"). The letter in front keeps every integer reader from taking it
// for a daily number, the station keeps two stations' counts apart.
#include <cstdint>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// "L<count>-<station>", or "L<count>" for a station without a name.
std::string localTicketNumber(const std::string& station, std::int64_t count);
// Text of that form (surrounding blanks aside).
bool isLocalTicketNumber(const std::string& text);
// The order's shared daily number, when it has one (a number or numeric text above 0).
std::optional<std::int64_t> sharedTicketNumber(const Json& order);
// The local number to show for an order the backend has not numbered yet; none when it
// has its shared number or no local one.
std::optional<std::string> localNumberShown(const Json& order);

}  // namespace kestrio
