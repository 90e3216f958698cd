// The conventions the Manage, Form, Device, Ped and Payload tables share, as the
// generator applies them to data files that say nothing of them: the kIDs from the
// classes' names, timeouts in tenths of a second, flag records as closed bitmaps,
// edcType menus without Other, a button showing its caption; and the files it
// refuses for breaking them. The made-up group is named Manage so that all apply.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/table_test_support.h"
#include "kestrio/json.h"

namespace kestrio::poslink {
namespace {

constexpr GeneratorFixture kConventions{"test/conventions", "commands.json", "Manage", "manage.json"};

// Parses the whole prototypes text again at each call and returns the table's entries by value, so
// the result does not depend on the run staying alive.
Json entriesOf(const GeneratorRun& run, const std::string& table) {
  return Json::parse(run.prototypes).at("tables").at(table).at("entries");
}

// The result refers into entries, so it may be used only while that Json lives; with a temporary,
// that means within the same full expression.
const Json& entryOf(const Json& entries, const std::string& kID) {
  for (const Json& e : entries) {
    if (e.at("kID") == kID) return e;
  }
  throw std::out_of_range(kID);
}

// One entry to look up, by table and kID, and the complete JSON it must equal, so a key too many
// fails as much as a missing one.
struct ConventionCase {
  const char* name;
  const char* table;
  const char* kID;
  const char* expected;  // the entry as the prototype holds it
};

// Generates from the fixture's data files and compares single entries, each standing for one
// convention.
TEST(TableConventions, DataFilesThatSayNothingGetTheSharedShapes) {
  const GeneratorRun run = runGenerator(kConventions, "", "");
  // Stops here on failure, since the prototypes are of no use after a failed run; the generator's
  // output then tells the reason.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // A kID joins the whole path with underscores while name keeps its last part, and level counts
  // the depth: detail is 1, detail_timeout 2 and detail_flags_first 3. In kValue, $e is an
  // enumeration with a number. In data, $o names the enumeration a menu offers, and a second
  // element limits it to the listed values: ManageEdcType with 0, 1 and 2 leaves out Other, while
  // ManageKind has no such limit. A closed bitmap has both kGroupArrowOpen and kBitmapEnable false
  // and its flags hidden; an ordinary group is open and carries no kBitmapEnable at all.
  const ConventionCase cases[] = {
      {"CommandMenuAtTheDefault", "manage/alpha_request", "ManageCommand",
       R"({"type":"Menu","kID":"ManageCommand","name":"ManageCommand","level":1,"kEnable":true,"kShow":true,)"
       R"("kValue":{"$e":["ManageCommand",1]},"kMenuID":"ManageCommand_menubtn","data":{"$o":["ManageCommand"]}})"},
      {"TimeoutInTenthsOfASecond", "manage/alpha_request", "Manage_Request_AlphaRequest-timeout",
       R"({"type":"CellInput","kID":"Manage_Request_AlphaRequest-timeout","name":"timeout","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":"","kTextAttribute":1,"kUnit":"0.1s"})"},
      {"NestedTimeoutToo", "manage/alpha_request", "Manage_Request_AlphaRequest-detail_timeout",
       R"({"type":"CellInput","kID":"Manage_Request_AlphaRequest-detail_timeout","name":"timeout","level":2,)"
       R"("kEnable":true,"kShow":true,"kValue":"","kTextAttribute":1,"kUnit":"0.1s"})"},
      {"DigitsWithoutAUnit", "manage/alpha_request", "Manage_Request_AlphaRequest-amount",
       R"({"type":"CellInput","kID":"Manage_Request_AlphaRequest-amount","name":"amount","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":"","kTextAttribute":1,"kUnit":""})"},
      {"FreeText", "manage/alpha_request", "Manage_Request_AlphaRequest-detail_label",
       R"({"type":"CellInput","kID":"Manage_Request_AlphaRequest-detail_label","name":"label","level":2,)"
       R"("kEnable":true,"kShow":true,"kValue":"","kTextAttribute":2,"kUnit":""})"},
      {"EdcTypeWithoutOther", "manage/alpha_request", "Manage_Request_AlphaRequest-edcType",
       R"({"type":"Menu","kID":"Manage_Request_AlphaRequest-edcType","name":"edcType","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":{"$e":["ManageEdcType",0]},"kMenuID":"Manage_Request_AlphaRequest-edcType_menubtn",)"
       R"("data":{"$o":["ManageEdcType",[0,1,2]]}})"},
      {"AnotherMenuKeepsItsOther", "manage/alpha_request", "Manage_Request_AlphaRequest-kind",
       R"({"type":"Menu","kID":"Manage_Request_AlphaRequest-kind","name":"kind","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":{"$e":["ManageKind",0]},"kMenuID":"Manage_Request_AlphaRequest-kind_menubtn",)"
       R"("data":{"$o":["ManageKind"]}})"},
      {"FlagRecordAClosedBitmap", "manage/alpha_request", "Manage_Request_AlphaRequest-caps",
       R"({"type":"Group","kID":"Manage_Request_AlphaRequest-caps","name":"caps","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":"","kGroupArrowOpen":false,"kBitmapEnable":false})"},
      {"ItsFlagsHiddenAndFalse", "manage/alpha_request", "Manage_Request_AlphaRequest-caps_second",
       R"({"type":"Boolen","kID":"Manage_Request_AlphaRequest-caps_second","name":"second","level":2,)"
       R"("kEnable":true,"kShow":false,"kValue":false})"},
      {"AFlagRecordTwoDeep", "manage/alpha_request", "Manage_Request_AlphaRequest-detail_flags_first",
       R"({"type":"Boolen","kID":"Manage_Request_AlphaRequest-detail_flags_first","name":"first","level":3,)"
       R"("kEnable":true,"kShow":false,"kValue":false})"},
      {"OtherRecordsOpenGroups", "manage/alpha_request", "Manage_Request_AlphaRequest-detail",
       R"({"type":"Group","kID":"Manage_Request_AlphaRequest-detail","name":"detail","level":1,"kEnable":true,)"
       R"("kShow":true,"kValue":"","kGroupArrowOpen":true})"},
      {"ReplyCellBlank", "manage/alpha_response", "Manage_Response_AlphaResponse-responseCode",
       R"({"type":"CellInput","kID":"Manage_Response_AlphaResponse-responseCode","name":"responseCode","level":1,)"
       R"("kEnable":false,"kShow":true,"kValue":" "})"},
      {"ReplyEdcTypeWithoutOther", "manage/alpha_response", "Manage_Response_AlphaResponse-edcType",
       R"({"type":"Menu","kID":"Manage_Response_AlphaResponse-edcType","name":"edcType","level":1,"kEnable":false,)"
       R"("kShow":true,"kValue":{"$e":["ManageEdcType",0]},"kMenuID":"Manage_Response_AlphaResponse-edcType_menubtn",)"
       R"("data":{"$o":["ManageEdcType",[0,1,2]]}})"},
      {"ReplyBitmapClosed", "manage/alpha_response", "Manage_Response_AlphaResponse-status",
       R"({"type":"Group","kID":"Manage_Response_AlphaResponse-status","name":"status","level":1,"kEnable":false,)"
       R"("kShow":true,"kValue":"","kGroupArrowOpen":false,"kBitmapEnable":false})"},
      {"ReplyFlagHidden", "manage/alpha_response", "Manage_Response_AlphaResponse-status_first",
       R"({"type":"Boolen","kID":"Manage_Response_AlphaResponse-status_first","name":"first","level":2,)"
       R"("kEnable":false,"kShow":false,"kValue":false})"},
      {"ButtonShowsItsCaption", "manage/alpha_response", "Manage_Response_AlphaResponse-expandButton",
       R"({"type":"ExpandButton","kID":"Manage_Response_AlphaResponse-expandButton","name":"View Signature",)"
       R"("level":1,"kEnable":false,"kShow":true,"kValue":"View Signature"})"},
  };
  // Both sides are dumped from parsed Json, so the line breaks and spacing of the literals above
  // do not matter. EXPECT lets the remaining cases run after a mismatch, and the case name tells
  // which one failed.
  for (const ConventionCase& c : cases) {
    EXPECT_EQ(entryOf(entriesOf(run, c.table), c.kID).dump(), Json::parse(c.expected).dump()) << c.name;
  }
  // The kIDs follow the class names, whichever command shares the table.
  const Json prototypes = Json::parse(run.prototypes).at("tables");
  // The prefix is the class name split up: ManageAlphaRequest gives the group Manage, the side
  // Request and then AlphaRequest, closed by a hyphen.
  EXPECT_EQ(prototypes.at("manage/alpha_request").at("prefix"), "Manage_Request_AlphaRequest-");
  EXPECT_EQ(prototypes.at("manage/alpha_response").at("prefix"), "Manage_Response_AlphaResponse-");
  // With one entry in all, the beta table cannot have picked up the fields of alpha.
  EXPECT_EQ(prototypes.at("manage/beta_request").at("entries").size(), 1u);
  // Goes over each table the run produced, so one added to the fixture is checked here without a
  // case of its own.
  for (const auto& [name, table] : prototypes.items()) {
    const std::string prefix = table.at("prefix").get<std::string>();
    for (const Json& e : table.at("entries")) {
      const std::string kID = e.at("kID").get<std::string>();
      // ManageCommand is the one kID without a prefix. rfind from position 0 can match only at the
      // start, so the comparison tests for a leading prefix.
      if (kID != "ManageCommand") EXPECT_EQ(kID.rfind(prefix, 0), 0u) << name << ": " << kID;
    }
  }
}

// A file body that breaks a convention, and the message the generator must give for it.
struct RefusedCase {
  const char* name;
  const char* body;
  const char* message;
};

// A data file may repeat a convention but not contradict it: the refused bodies come first, then
// one that restates the conventions and is accepted.
TEST(TableConventions, RefusesAFileThatBreaksThem) {
  // Each body breaks a single rule, so the message can come from that rule alone. Both prefix
  // cases expect the same text, because the right prefix is worked out from the class and not from
  // what the file says.
  const RefusedCase cases[] = {
      {"PrefixOfAnotherCommand", R"({"class": "ManageAlphaRequest", "prefix": "Manage_Request_BetaRequest-"})",
       "manage/alpha_request.json: the prefix of a ManageAlphaRequest table is Manage_Request_AlphaRequest-"},
      {"PrefixOfTheOtherSide", R"({"class": "ManageAlphaRequest", "prefix": "Manage_Response_AlphaResponse-"})",
       "manage/alpha_request.json: the prefix of a ManageAlphaRequest table is Manage_Request_AlphaRequest-"},
      {"TimeoutInSeconds", R"({"class": "ManageAlphaRequest", "units": {"timeout": "s"}})",
       "manage/alpha_request.json: timeout: only a timeout shows a unit, and that is 0.1s"},
      {"UnitOnAnotherCell", R"({"class": "ManageAlphaRequest", "units": {"amount": "0.1s"}})",
       "manage/alpha_request.json: amount: only a timeout shows a unit, and that is 0.1s"},
      {"EdcTypeOfferingOther", R"({"class": "ManageAlphaRequest", "options": {"edcType": ["NotSet", "Other"]}})",
       "manage/alpha_request.json: edcType: an edcType menu never offers Other"},
  };
  for (const RefusedCase& c : cases) {
    // Each case runs the generator anew with its body as alpha_request.json, so one refusal cannot
    // affect the next.
    const GeneratorRun run = runGenerator(kConventions, "alpha_request.json", c.body);
    EXPECT_NE(run.exitCode, 0) << c.name;
    // Searches for the message instead of comparing the whole output, so other text around it does
    // not matter. The exit code is checked apart, as printing the message without failing would
    // not be a refusal.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
  }
  // Saying what the conventions say anyway is allowed.
  const GeneratorRun same = runGenerator(
      kConventions, "alpha_request.json",
      R"({"class": "ManageAlphaRequest", "prefix": "Manage_Request_AlphaRequest-", "units": {"timeout": "0.1s"}, )"
      R"("digits": ["timeout"], "options": {"edcType": ["NotSet", "Credit"]}, "bitmaps": {"caps": {"on": true}}})");
  // Also proves that the fixture still generates with a body passed in, so the refusals above come
  // from the content of their bodies.
  ASSERT_EQ(same.exitCode, 0) << same.output;
  const Json entries = entriesOf(same, "manage/alpha_request");
  // A file may narrow an edcType menu further: NotSet and Credit are values 0 and 2, so 1 drops
  // out of the default 0, 1, 2.
  EXPECT_EQ(entryOf(entries, "Manage_Request_AlphaRequest-edcType").at("data").dump(),
            R"({"$o":["ManageEdcType",[0,2]]})");
  // Switching the bitmap on in the data file turns both defaults round: the group gets
  // kBitmapEnable true and its flags are shown, where the first test had them false and hidden.
  EXPECT_EQ(entryOf(entries, "Manage_Request_AlphaRequest-caps").at("kBitmapEnable"), true);
  EXPECT_EQ(entryOf(entries, "Manage_Request_AlphaRequest-caps_first").at("kShow"), true);
}

}  // namespace
}  // namespace kestrio::poslink
