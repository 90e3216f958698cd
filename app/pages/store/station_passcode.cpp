/*
 * Checks a typed passcode against the code stored for a station in the users document, and gives
 * the text to show for each failure. A missing or malformed entry ends as invalid, just like a
 * wrong code, so the result does not tell them apart.
 */
#include "app/pages/store/station_passcode.h"

#include "app/services/access/store_access.h"

namespace kestrio {
namespace {

// The entry's `code`; a number is compared by its text, as the station editor shows it.
Json storedCode(const Json& usersDocument, const QString& station) {
  // Each level is checked before it is entered; a gap gives a null Json, which the caller's string
  // test turns into invalid.
  if (!usersDocument.is_object()) return Json();
  auto data = usersDocument.find("data");
  if (data == usersDocument.end() || !data->is_object()) return Json();
  auto entry = data->find(station.toStdString());
  if (entry == data->end() || !entry->is_object()) return Json();
  auto code = entry->find("code");
  if (code == entry->end()) return Json();
  // The integer 1234 becomes the string "1234"; left as a number it would fail the caller's string
  // test.
  if (code->is_number_integer()) return Json(std::to_string(code->get<long long>()));
  return *code;
}

}  // namespace

StationPasscodeCheck checkStationPasscode(const Json& usersDocument, const std::optional<QString>& station,
                                          const QString& passcode) {
  if (!station) return StationPasscodeCheck::noStation;
  // Spaces around the passcode do not count, so one made of spaces alone is reported as empty.
  const QString typed = passcode.trimmed();
  if (typed.isEmpty()) return StationPasscodeCheck::emptyPasscode;
  const Json stored = storedCode(usersDocument, *station);
  // An empty stored code is refused before matching, so an entry with a blank code accepts no
  // passcode.
  if (!stored.is_string() || stored.get_ref<const std::string&>().empty()) return StationPasscodeCheck::invalid;
  // Hashed codes match by digest under the store's salt, codes still in clear by text.
  const auto matches = storeCodeMatcher(usersDocument, typed);
  return matches(stored, typed) ? StationPasscodeCheck::accepted : StationPasscodeCheck::invalid;
}

QString stationPasscodeError(StationPasscodeCheck check) {
  switch (check) {
    case StationPasscodeCheck::accepted:
      return {};
    case StationPasscodeCheck::noStation:
      return QStringLiteral("Please select a station");
    case StationPasscodeCheck::emptyPasscode:
      return QStringLiteral("Please enter passcode");
    case StationPasscodeCheck::invalid:
      return QStringLiteral("Invalid passcode");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace kestrio
