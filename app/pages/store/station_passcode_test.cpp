#include "app/pages/store/station_passcode.h"

#include <gtest/gtest.h>

#include "app/state/code_hash.h"

namespace kestrio {
namespace {

struct PasscodeCase {
  const char* name;
  std::optional<QString> station;
  QString passcode;
  StationPasscodeCheck expected;
};

Json usersDocument() {
  const std::string salt = newCodeSalt();
  return Json{{"code_salt", salt},
              {"data",
               {{"front", {{"kind", "STATION"}, {"code", hashCode("4321", salt)}}},
                {"bar", {{"kind", "STATION"}, {"code", "1111"}}},
                {"patio", {{"kind", "STATION"}, {"code", 2468}}},
                {"back", {{"kind", "STATION"}}}}}};
}

TEST(StationPasscode, ChecksAgainstTheUsersDocument) {
  const Json users = usersDocument();
  const std::string hashedFront = users["data"]["front"]["code"].get<std::string>();
  const PasscodeCase cases[] = {
      {"hashed code, right passcode", "front", "4321", StationPasscodeCheck::accepted},
      {"hashed code, surrounding blanks trimmed", "front", "  4321 ", StationPasscodeCheck::accepted},
      {"hashed code, wrong passcode", "front", "1234", StationPasscodeCheck::invalid},
      {"the stored hash itself is no passcode", "front", QString::fromStdString(hashedFront),
       StationPasscodeCheck::invalid},
      {"code still in clear", "bar", "1111", StationPasscodeCheck::accepted},
      {"code in clear, wrong", "bar", "1112", StationPasscodeCheck::invalid},
      {"numeric code by its text", "patio", "2468", StationPasscodeCheck::accepted},
      {"another station's passcode", "bar", "4321", StationPasscodeCheck::invalid},
      {"station without code, empty", "back", "", StationPasscodeCheck::emptyPasscode},
      {"station without code, any passcode", "back", "0000", StationPasscodeCheck::invalid},
      {"no station chosen", std::nullopt, "4321", StationPasscodeCheck::noStation},
      {"blank passcode", "front", "   ", StationPasscodeCheck::emptyPasscode},
      {"unknown station", "cellar", "4321", StationPasscodeCheck::invalid},
  };
  for (const PasscodeCase& c : cases)
    EXPECT_EQ(checkStationPasscode(users, c.station, c.passcode), c.expected) << c.name;
}

TEST(StationPasscode, HashedCodeNeedsTheStoreSalt) {
  Json users = usersDocument();
  users.erase("code_salt");
  EXPECT_EQ(checkStationPasscode(users, QString("front"), "4321"), StationPasscodeCheck::invalid);
}

TEST(StationPasscode, ErrorTexts) {
  EXPECT_EQ(stationPasscodeError(StationPasscodeCheck::noStation), "Please select a station");
  EXPECT_EQ(stationPasscodeError(StationPasscodeCheck::emptyPasscode), "Please enter passcode");
  EXPECT_EQ(stationPasscodeError(StationPasscodeCheck::invalid), "Invalid passcode");
  EXPECT_TRUE(stationPasscodeError(StationPasscodeCheck::accepted).isEmpty());
}

}  // namespace
}  // namespace kestrio
