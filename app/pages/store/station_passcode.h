#pragma once
// The station dialog's confirm rule: a chosen station and its passcode, checked against
// the users document, where passcodes are kept as salted hashes.
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

enum class StationPasscodeCheck { accepted, noStation, emptyPasscode, invalid };

// usersDocument: the whole "users" document (its `code_salt` and `data`). The passcode
// is trimmed; a station without a `code` accepts none.
StationPasscodeCheck checkStationPasscode(const Json& usersDocument, const std::optional<QString>& station,
                                          const QString& passcode);

// The text shown under the field; empty for accepted.
QString stationPasscodeError(StationPasscodeCheck check);

}  // namespace kestrio
