// The Manage tables of signatures, PIN configuration, SAF parameters and the Google
// Smart Tap and Apple Pay VAS commands: the requests built from them (always-built
// records, switchable flag records, text and record lists) and the replies filled
// into them.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/manage_field_tables.h"
#include "poslink/report_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkManage;
using Leaves = std::map<std::string, int>;

// The tests build a kID by adding a path to one of these prefixes. This one stops at the dash, so
// the path has to name the record as well, as in `haloPerCardType_visa`; the three below already
// run through their record and its underscore, so `serviceType_ppse` is enough after them.
constexpr const char* kSaf = "Manage_Request_SetSafParametersRequest-";
constexpr const char* kGoogle = "Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_";
constexpr const char* kApple = "Manage_Request_SetApplePayVasParametersRequest-applePayVasData_";
constexpr const char* kPush = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_";

// Position matters here: the order test adds an index in this list to the index of a group's first
// card cell. `extended` is at 15, so in the SAF request, where the ceilings start at 5, its cell
// is entry 20. Moving a name breaks that test even if the set of names stays the same.
constexpr const char* kCardTypes[] = {"visa",      "masterCard", "amex",      "diners",          "discover",
                                      "jcb",       "enRoute",    "visaFleet", "masterCardFleet", "fleetOne",
                                      "fleetwide", "fuelman",    "gascard",   "voyager",         "wrightExpress",
                                      "extended",  "interac",    "cup",       "maestro",         "sinclair"};

// The table without the entries under `path`.
Table without(Table table, const std::string& path) {
  // The group's own entry goes along with its cells: removing `haloPerCardType` takes out 21
  // entries, the group and its 20 cards. The table is taken by value, so the caller's list keeps
  // its length.
  std::erase_if(table, [&](const EntryPtr& e) { return underPath(*e, path); });
  return table;
}

// The table without the one entry `kID`.
Table withoutEntry(Table table, const std::string& kID) {
  // The kID has to match in full, so removing a group's entry leaves the cells below it in the
  // table. The case of flags without a group entry is made this way.
  std::erase_if(table, [&](const EntryPtr& e) { return e->kID() == kID; });
  return table;
}

// Takes the table by reference and changes it in place. The step is what a `parseRsp...Response`
// call returns for one reply, and it is applied to the table's entries.
void fill(Table& table, std::function<void(Entry&)> step) { fillTable(table, step, "Manage response table"); }

// ---- the tables' particular shapes

TEST(ManageVasTables, EveryTableMatchesItsReferenceEntryByEntry) {
  // Each row pairs a table builder with its reference file and the kID prefix used for the
  // comparison. Builders are kept as function pointers, so a table is built only when its row is
  // reached.
  const struct {
    Table (*build)();
    const char* file;
    const char* prefix;
  } tables[] = {
      {&ManageReqData::setSafParametersData, "manage_set_saf_parameters_request.txt",
       "Manage_Request_SetSafParametersRequest-"},
      {&ManageRspData::setSafParametersData, "manage_set_saf_parameters_response.txt",
       "Manage_Response_SetSafParametersResponse-"},
      {&ManageRspData::getSafParametersData, "manage_get_saf_parameters_response.txt",
       "Manage_Response_GetSafParametersResponse-"},
      {&ManageReqData::setGoogleSmartTapParametersData, "manage_set_google_smart_tap_parameters_request.txt",
       "Manage_Request_SetGoogleSmartTapParametersRequest-"},
      {&ManageRspData::setGoogleSmartTapParametersData, "manage_set_google_smart_tap_parameters_response.txt",
       "Manage_Response_SetGoogleSmartTapParametersResponse-"},
      {&ManageReqData::setApplePayVasParametersData, "manage_set_apple_pay_vas_parameters_request.txt",
       "Manage_Request_SetApplePayVasParametersRequest-"},
      {&ManageRspData::setApplePayVasParametersData, "manage_set_apple_pay_vas_parameters_response.txt",
       "Manage_Response_SetApplePayVasParametersResponse-"},
      {&ManageReqData::vasPushDataData, "manage_vas_push_data_request.txt", "Manage_Request_VasPushDataRequest-"},
      {&ManageRspData::vasPushDataData, "manage_vas_push_data_response.txt", "Manage_Response_VasPushDataResponse-"},
  };
  // The mismatches come back as text and are compared as text, so a failure prints what differs,
  // followed by the file concerned.
  for (const auto& t : tables) EXPECT_EQ(referenceMismatches(t.build(), t.file, t.prefix), "") << t.file;
}

TEST(ManageVasTables, CardTypesKeepTheirRecordsOrderInEveryGroup) {
  const struct {
    Table table;
    const char* prefix;
    // Indexes of the first card cell, not of the group entry. In the request the 20 ceilings take
    // 5 to 24, the halo group's own entry is 25 and the halos start at 26. The reply has one more
    // entry in front, which shifts both starts by one.
    std::size_t ceilings, halos;
  } cases[] = {{ManageReqData::setSafParametersData(), kSaf, 5, 26},
               {ManageRspData::getSafParametersData(), "Manage_Response_GetSafParametersResponse-", 6, 27}};
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(kCardTypes); ++i) {
      EXPECT_EQ(c.table[c.ceilings + i]->kID(), std::string(c.prefix) + "ceilingAmountPerCardType_" + kCardTypes[i]);
      EXPECT_EQ(c.table[c.halos + i]->kID(), std::string(c.prefix) + "haloPerCardType_" + kCardTypes[i]);
      // The name is the bare card type, the same in both groups; only the kID tells a ceiling from
      // a halo.
      EXPECT_EQ(c.table[c.halos + i]->name(), kCardTypes[i]);
    }
  }
  // The report's SAF totals keep their own record order: `extended` right after `enRoute`.
  const Table saf = ReportRspData::safSummaryReportData();
  // Gives the entry's index, or the table's size when no entry has that kID.
  const auto at = [&](const std::string& kID) {
    const auto it = std::find_if(saf.begin(), saf.end(), [&](const EntryPtr& e) { return e->kID() == kID; });
    return it - saf.begin();
  };
  const std::string counts = "Report_Response_SafSummaryReportResponse-cardTotalCount_";
  EXPECT_EQ(at(counts + "extendedCount"), at(counts + "enRouteCount") + 1);
  // `interac` comes directly after `wrightExpress` here because `extended`, which stands between
  // them in `kCardTypes`, has moved up in the report.
  EXPECT_EQ(at(counts + "interacCount"), at(counts + "wrightExpressCount") + 1);
  // Needed because a missing entry gets the table's size as its index: had `enRouteCount` been the
  // last entry and `extendedCount` missing, the check for neighbours would still have held.
  EXPECT_LT(at(counts + "extendedCount"), static_cast<std::ptrdiff_t>(saf.size()));

  // The reply repeats the request's entries 1 to 53 under its own kIDs, read-only.
  const Table request = ManageReqData::setSafParametersData();
  const Table reply = ManageRspData::getSafParametersData();
  // Entry 0 of the request has no counterpart in the reply, so the loop starts at 1. From there
  // request entry i matches reply entry i + 1, up to 53 against 54. An entry inserted in just one
  // of the two tables shifts every later pair.
  for (std::size_t i = 1; i < request.size(); ++i) {
    EXPECT_EQ(reply[i + 1]->name(), request[i]->name()) << i;
    EXPECT_EQ(*reply[i + 1]->type(), *request[i]->type()) << i;
    EXPECT_EQ(reply[i + 1]->level(), request[i]->level()) << i;
  }
}

// A list entry keeps the template of one row in `kValue`, while the rows themselves go into
// `data`. This test looks at the templates alone; the push request test further down fills in
// rows.
TEST(ManageVasTables, ThePushListsCarryTheirRowTemplates) {
  const Table table = ManageReqData::vasPushDataData();
  const struct {
    const char* list;
    const char* kClass;
    std::vector<std::string> cells;  // name, "*" for a menu
    // Number of choices in the row's menu cell. One number is enough because each of the three
    // templates has exactly one menu.
    std::size_t options;
  } cases[] = {{"googleServiceUsage", "ServiceUsage", {"usageId", "state*", "title", "describe"}, 5},
               {"googleServiceUpdate", "ServiceUpdate", {"updateId", "updateOperation*", "updatePayload"}, 7},
               {"googleNewService", "NewService", {"type*", "title", "url"}, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string kID = std::string(kPush) + c.list;
    const Entry& list = entryAt(table, kID);
    EXPECT_EQ(list["kClass"], FieldValue(c.kClass));
    const FieldList& cells = *list["kValue"].get<FieldList>();
    // Stops the test on a different cell count, since the loop below indexes the expected names by
    // the template's size.
    ASSERT_EQ(cells.size(), c.cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Entry& cell = **cells[i].get<EntryPtr>();
      // The star is a mark of this test and not part of the name: `state*` stands for a menu cell
      // called `state`, and the star is cut off before names and kIDs are compared.
      const bool menu = c.cells[i].back() == '*';
      const std::string name = menu ? c.cells[i].substr(0, c.cells[i].size() - 1) : c.cells[i];
      EXPECT_EQ(cell.name(), name);
      EXPECT_EQ(cell.kID(), kID + "_" + name);
      // A menu cell carries seven attributes and a text cell three, and neither kind has `kEnable`
      // or `kMenuID`. An attribute added to a template cell shows up here.
      EXPECT_EQ(cell.values().size(), menu ? 7u : 3u) << name;
      EXPECT_FALSE(cell.has("kEnable") || cell.has("kMenuID")) << name;
      if (!menu) continue;
      // A menu starts on `NotSet`, so a row whose menu was not touched still holds a value of the
      // right enumeration.
      EXPECT_STREQ(cell["kValue"].get<EnumValue>()->name(), "NotSet");
      const FieldList& options = *cell["data"].get<FieldList>();
      EXPECT_EQ(options.size(), c.options);
      // An option's kID is the list's kID, the cell's name and the name of the option's
      // enumeration value, joined by underscores. The last option is checked as a sample.
      EXPECT_EQ(
          (*options.back().get<EntryPtr>())->kID(),
          kID + "_" + name + "_" + (*options.back().get<EntryPtr>())->operator[]("data").get<EnumValue>()->name());
    }
  }
}

// ---- requests

TEST(ManageVasRequests, SignaturePinAndSafTablesUntouchedSendTheirStartsAndAbsentOverTheSharedTable) {
  // The request is formed straight from a newly built table. Enumeration fields then carry the
  // menu's starting value and text fields the cell's starting text, so they are present and not
  // absent.
  const ManageDoSignatureRequest signature = ManageReqData::formDoSignatureRequest(ManageReqData::doSignatureData());
  EXPECT_EQ(signature.uploadFlag, ManageUploadFlag::NotUploadToHost);
  EXPECT_EQ(signature.hostReferenceNumber, "");
  EXPECT_EQ(signature.timeout, "");
  EXPECT_EQ(signature.edcType, ManageEdcType::NotSet);
  EXPECT_EQ(signature.continuousScreen, ManageContinuousScreen::NotSet);
  EXPECT_EQ(ManageReqData::formConfigurePinRequest(ManageReqData::configurePinData()).configurePinType,
            ManageConfigurePinType::NotSet);

  const ManageSetSafParametersRequest saf =
      ManageReqData::formSetSafParametersRequest(ManageReqData::setSafParametersData());
  // The 50 leaves are 4 enumeration values and 46 texts: 20 ceilings, 20 halos, 3 offline fields
  // and 3 texts outside the records.
  EXPECT_EQ(leafCounts(saf.encode()), (Leaves{{"int:0", 4}, {"text:", 46}}));
  ASSERT_TRUE(saf.ceilingAmountPerCardType && saf.haloPerCardType && saf.offlineInformation);
  EXPECT_EQ(leafCounts(saf.haloPerCardType->encode()), (Leaves{{"text:", 20}}));
  EXPECT_EQ(leafCounts(saf.offlineInformation->encode()), (Leaves{{"text:", 3}}));

  // The shared table has no entries for these three commands, so each field comes out null. The
  // number of leaves does not shrink: SAF still gives 50, the same as the 4 + 46 above, because
  // its records are built regardless.
  const Table shared = ManageReqData::initData();
  EXPECT_EQ(leafCounts(ManageReqData::formDoSignatureRequest(shared).encode()), (Leaves{{"null", 5}}));
  EXPECT_EQ(leafCounts(ManageReqData::formConfigurePinRequest(shared).encode()), (Leaves{{"null", 1}}));
  EXPECT_EQ(leafCounts(ManageReqData::formSetSafParametersRequest(shared).encode()), (Leaves{{"null", 50}}));
}

TEST(ManageVasRequests, SafRecordsAreBuiltWithoutTheirEntriesAndEachCellReachesItsOwnField) {
  const Table table = without(without(ManageReqData::setSafParametersData(), "haloPerCardType"), "offlineInformation");
  // 54 entries less the halo group with its 20 cards and the offline group with its 3 cells leaves
  // 29. Checking the size first makes sure the entries really went before their absence is tested.
  ASSERT_EQ(table.size(), 54u - 21u - 4u);
  const ManageSetSafParametersRequest r = ManageReqData::formSetSafParametersRequest(table);
  ASSERT_TRUE(r.haloPerCardType && r.offlineInformation);
  // A record whose entries are gone is still sent, with a null for each field, whereas the
  // untouched ceilings below keep their texts. Absent cells must not make the record itself
  // absent.
  EXPECT_EQ(leafCounts(r.haloPerCardType->encode()), (Leaves{{"null", 20}}));
  EXPECT_EQ(leafCounts(r.offlineInformation->encode()), (Leaves{{"null", 3}}));
  EXPECT_EQ(leafCounts(r.ceilingAmountPerCardType->encode()), (Leaves{{"text:", 20}}));

  Table typed = ManageReqData::setSafParametersData();
  // Guards the writes by position that follow: if the table's order changed, the test would stop
  // here and not type into some other cell.
  ASSERT_EQ(typed[26]->kID(), std::string(kSaf) + "haloPerCardType_visa");
  typed[26]->set("kValue", "2500");
  typed[5]->set("kValue", "9000");
  entryAt(typed, std::string(kSaf) + "ceilingAmountPerCardType_extended").set("kValue", "77");
  const ManageSetSafParametersRequest s = ManageReqData::formSetSafParametersRequest(typed);
  EXPECT_EQ(s.haloPerCardType->visa, "2500");
  EXPECT_EQ(s.ceilingAmountPerCardType->visa, "9000");
  EXPECT_EQ(s.ceilingAmountPerCardType->extended, "77");
  // Only the ceiling's `extended` was typed, so the halo's must keep its start. The two groups
  // share their card names, and a lookup by name alone would mix them up.
  EXPECT_EQ(s.haloPerCardType->extended, "");
  EXPECT_EQ(leafCounts(s.haloPerCardType->encode()), (Leaves{{"text:", 19}, {"text:2500", 1}}));
}

TEST(ManageVasRequests, GoogleSmartTapFlagRecordsFollowTheirGroupsSwitch) {
  Table table = ManageReqData::setGoogleSmartTapParametersData();
  const ManageSetGoogleSmartTapParametersRequest fresh = ManageReqData::formSetGoogleSmartTapParametersRequest(table);
  EXPECT_EQ(fresh.vasMode, ManageVasMode::VasOnly);
  ASSERT_TRUE(fresh.googleSmartTapData);
  const ManageGoogleSmartTap& data = *fresh.googleSmartTapData;
  // Both flag groups are off in a new table, and an off group's record is left out entirely, not
  // sent as a row of false flags.
  EXPECT_FALSE(data.googleSmartTapCap || data.serviceType);
  EXPECT_EQ(data.collectId, "");
  EXPECT_EQ(data.storeLocalId, "");
  EXPECT_EQ(data.terminalId, "");
  EXPECT_EQ(data.merchantName, "");
  EXPECT_EQ(data.merchantCategory, "");
  EXPECT_EQ(data.security, ManageSecurity::Normal);
  EXPECT_EQ(data.endTap, ManageEndTap::NormalFlow);
  EXPECT_EQ(data.oseToPpse, ManageOseToPpse::NormalFlow);

  // Switched on with one flag set: all 26 go, that one true.
  switchBitmap(table, entryAt(table, std::string(kGoogle) + "googleSmartTapCap"), true);
  entryAt(table, std::string(kGoogle) + "googleSmartTapCap_online").set("kValue", true);
  // Held by value because the request it is taken from is a temporary that ends with this
  // statement. A reference into it would dangle.
  const ManageGoogleSmartTap on = *ManageReqData::formSetGoogleSmartTapParametersRequest(table).googleSmartTapData;
  ASSERT_TRUE(on.googleSmartTapCap);
  EXPECT_EQ(leafCounts(on.googleSmartTapCap->encode()), (Leaves{{"bool:true", 1}, {"bool:false", 25}}));
  EXPECT_EQ(on.googleSmartTapCap->online, true);
  // Each group has its own switch: turning on the capabilities leaves the service types out.
  EXPECT_FALSE(on.serviceType.has_value());

  // Only opened, not switched on: still sent; a missing group entry: sent too.
  const struct {
    // With the new table above, these rows give the rule: a flag record is left out when its group
    // entry is there and is neither switched on nor opened. Without a group entry there is no
    // switch to consult, and the flags are sent.
    const char* name;
    Table table;
  } sent[] = {
      {"Opened",
       [] {
         // The lambda is called on the spot, so the array can hold a table that was edited after
         // it was built. Only the arrow is changed; the switch stays off.
         Table t = ManageReqData::setGoogleSmartTapParametersData();
         entryAt(t, std::string(kGoogle) + "serviceType").set("kGroupArrowOpen", true);
         return t;
       }()},
      {"NoGroupEntry",
       withoutEntry(ManageReqData::setGoogleSmartTapParametersData(), std::string(kGoogle) + "serviceType")},
  };
  for (const auto& c : sent) {
    const auto r = ManageReqData::formSetGoogleSmartTapParametersRequest(c.table);
    ASSERT_TRUE(r.googleSmartTapData) << c.name;
    ASSERT_TRUE(r.googleSmartTapData->serviceType) << c.name;
  }
  // `sent[0]` is the opened table. None of its flags was set, so the record goes with all 10
  // false.
  EXPECT_EQ(leafCounts(ManageReqData::formSetGoogleSmartTapParametersRequest(sent[0].table)
                           .googleSmartTapData->serviceType->encode()),
            (Leaves{{"bool:false", 10}}));

  // A flag is tested even while its group is off.
  Table wrong = ManageReqData::setGoogleSmartTapParametersData();
  entryAt(wrong, std::string(kGoogle) + "serviceType_ppse").set("kValue", "yes");
  EXPECT_THROW(ManageReqData::formSetGoogleSmartTapParametersRequest(wrong), FieldTypeError);
}

TEST(ManageVasRequests, ApplePayKeyFileMappingsGoAsStoredAndAreAbsentWithoutData) {
  Table table = ManageReqData::setApplePayVasParametersData();
  // The mapping is read from the entry's `data`, and three states have to stay apart: no `data`
  // gives an absent field, an empty list gives a present but empty field, and texts are sent in
  // their order.
  const ManageSetApplePayVasParametersRequest fresh = ManageReqData::formSetApplePayVasParametersRequest(table);
  EXPECT_EQ(fresh.vasMode, ManageVasMode::VasOnly);
  ASSERT_TRUE(fresh.applePayVasData);
  EXPECT_EQ(fresh.applePayVasData->merchantId, "");
  EXPECT_EQ(fresh.applePayVasData->url, "");
  EXPECT_EQ(fresh.applePayVasData->urlMode, ManageUrlMode::NotSet);
  EXPECT_FALSE(fresh.applePayVasData->keyFileMapping.has_value());

  // Each mapping goes out as the one text it was stored as; nothing is split at the equals sign.
  entryAt(table, std::string(kApple) + "keyFileMapping")
      .set("data", FieldList{"pass.kestrio=keys/a.pem", "loyalty=keys/b.pem"});
  EXPECT_EQ(ManageReqData::formSetApplePayVasParametersRequest(table).applePayVasData->keyFileMapping,
            (std::vector<std::optional<std::string>>{"pass.kestrio=keys/a.pem", "loyalty=keys/b.pem"}));
  entryAt(table, std::string(kApple) + "keyFileMapping").set("data", FieldList{});
  EXPECT_EQ(ManageReqData::formSetApplePayVasParametersRequest(table).applePayVasData->keyFileMapping,
            std::vector<std::optional<std::string>>{});
  // A list element that is not text fails the whole request; it is neither converted nor skipped.
  entryAt(table, std::string(kApple) + "keyFileMapping").set("data", FieldList{FieldValue(3)});
  EXPECT_THROW(ManageReqData::formSetApplePayVasParametersRequest(table), FieldTypeError);
}

TEST(ManageVasRequests, PushListsBecomeItemsRowByRowAndStayAbsentWithoutRows) {
  Table table = ManageReqData::vasPushDataData();
  const ManageVasPushDataRequest fresh = ManageReqData::formVasPushDataRequest(table);
  EXPECT_EQ(fresh.vasMode, ManageVasMode::VasOnly);
  ASSERT_TRUE(fresh.googleSmartTapPushService);
  const ManageGoogleSmartTapPushService& push = *fresh.googleSmartTapPushService;
  EXPECT_EQ(push.security, ManageSecurity::Normal);
  // The flag record is absent because its group is off, the three lists because their entries have
  // no `data` yet.
  EXPECT_FALSE(push.googleSmartTapCap || push.googleServiceUsage || push.googleServiceUpdate || push.googleNewService);
  EXPECT_EQ(push.collectId, "");
  EXPECT_EQ(push.endTap, ManageEndTap::NormalFlow);

  // A reference into the table, so setting `data` through it changes the table that the request is
  // formed from later.
  Entry& updates = entryAt(table, std::string(kPush) + "googleServiceUpdate");
  // Each row starts from the list's template and overrides only the cells named. The second row
  // gives no operation, so it keeps the template's `NotSet`, as checked below.
  updates.set("data",
              FieldList{templateRow(updates, {{"updateId", "U1"},
                                              {"updateOperation", enumValueOf(ManageUpdateOperation::AddBalance)}}),
                        templateRow(updates, {{"updateId", "U2"}, {"updatePayload", "5.00"}})});
  // An empty list is not the same as no list: this one is sent as an empty field, while
  // `googleServiceUsage`, which was given no `data`, stays absent.
  entryAt(table, std::string(kPush) + "googleNewService").set("data", FieldList{});
  switchBitmap(table, entryAt(table, std::string(kPush) + "googleSmartTapCap"), true);
  const ManageGoogleSmartTapPushService r = *ManageReqData::formVasPushDataRequest(table).googleSmartTapPushService;
  ASSERT_TRUE(r.googleServiceUpdate);
  // Checked before the items are indexed; the rows must become items one for one and in order.
  ASSERT_EQ(r.googleServiceUpdate->size(), 2u);
  EXPECT_EQ((*r.googleServiceUpdate)[0]->updateId, "U1");
  EXPECT_EQ((*r.googleServiceUpdate)[0]->updateOperation, ManageUpdateOperation::AddBalance);
  EXPECT_EQ((*r.googleServiceUpdate)[1]->updateOperation, ManageUpdateOperation::NotSet);
  EXPECT_EQ((*r.googleServiceUpdate)[1]->updatePayload, "5.00");
  ASSERT_TRUE(r.googleNewService);
  EXPECT_TRUE(r.googleNewService->empty());
  EXPECT_FALSE(r.googleServiceUsage.has_value());
  ASSERT_TRUE(r.googleSmartTapCap);
  // Switching the group on is enough to send the record; no flag was set, so all 26 go as false.
  EXPECT_EQ(leafCounts(r.googleSmartTapCap->encode()), (Leaves{{"bool:false", 26}}));

  // A cell holding a value of another enumeration fails the build.
  Entry& usage = entryAt(table, std::string(kPush) + "googleServiceUsage");
  // `state` is given a value of the update operations' enumeration. It is an enumeration value
  // too, so the request has to check which enumeration it belongs to, not just that the cell holds
  // one.
  usage.set("data", FieldList{templateRow(usage, {{"state", enumValueOf(ManageUpdateOperation::Free)}})});
  EXPECT_THROW(ManageReqData::formVasPushDataRequest(table), FieldTypeError);
}

// ---- fills

TEST(ManageVasFills, TheSignatureFillsItsCellAndLeavesTheButtonAsBuilt) {
  const Table fresh = ManageRspData::getSignatureData();
  // The button's description is taken before any fill and compared after each one, so a change to
  // any attribute that `describe` covers is noticed.
  const std::string button = describe(*fresh[3]);
  for (const std::optional<std::string>& data :
       {std::optional<std::string>("10,20^30,40^0,65535~"), std::optional<std::string>()}) {
    Table table = ManageRspData::getSignatureData();
    fill(table, ManageRspData::parseRspManageGetSignatureResponse(
                    ManageGetSignatureResponse(std::string("000000"), std::string("OK"), data)));
    // A reply without signature data sets the cell to null; the fill does not leave the starting
    // value standing.
    EXPECT_EQ((*table[2])["kValue"], data ? FieldValue(*data) : FieldValue());
    EXPECT_EQ(describe(*table[3]), button);
    EXPECT_EQ(table[2]->name(), "signatureData");
  }
  // Asks the parser for the button's kID directly. Even with every text of the reply present it
  // yields a null value, so no reply field is tied to the button.
  EXPECT_TRUE(ManageRspData::_parseManageGetSignatureResponse("Manage_Response_GetSignatureResponse-expandButton",
                                                              allTexts<ManageGetSignatureResponse>("x"))
                  .value.isNull());

  Table pin = ManageRspData::configurePinData();
  // The second argument lists the field positions to leave absent. Here fields 2 to 4 are missing,
  // so entries 2 to 4 become null while the first two show the text.
  fill(pin, ManageRspData::parseRspManageConfigurePinResponse(allTexts<ManageConfigurePinResponse>("h", {2, 3, 4})));
  EXPECT_EQ((*pin[0])["kValue"], FieldValue("h"));
  EXPECT_EQ((*pin[1])["kValue"], FieldValue("h"));
  for (int i : {2, 3, 4}) EXPECT_TRUE((*pin[i])["kValue"].isNull()) << i;
}

TEST(ManageVasFills, SafParametersFillByRecordAndANullThroughAnAbsentOne) {
  // `haloPerCardType` is deliberately never set, so the parser has to get through a record that is
  // not there. The message is not set either.
  ManageGetSafParametersResponse reply;
  reply.responseCode = "000000";
  reply.safMode = ManageSafMode::StayOffline;
  reply.maxNumber = "50";
  reply.ceilingAmountPerCardType = allTexts<ManageCardAmount>("100");
  // The last card type gets its own amount, so a fill that is off by one at the end of the group
  // shows up at entry 25.
  reply.ceilingAmountPerCardType->sinclair = "7";
  reply.offlineInformation =
      ManageOfflineInformationResponse(std::string("20261217080000"), std::nullopt, std::string("1"));
  Table table = ManageRspData::getSafParametersData();
  fill(table, ManageRspData::parseRspManageGetSafParametersResponse(reply));
  EXPECT_EQ((*table[2])["kValue"], FieldValue(enumValueOf(ManageSafMode::StayOffline)));
  // The reply's ceilings are entries 6 to 25: the first 19 hold the common amount and the last one
  // holds the 7 of `sinclair`.
  for (int i = 6; i <= 24; ++i) EXPECT_EQ((*table[i])["kValue"], FieldValue("100")) << i;
  EXPECT_EQ((*table[25])["kValue"], FieldValue("7"));
  for (int i = 27; i <= 46; ++i) EXPECT_TRUE((*table[i])["kValue"].isNull()) << i;
  EXPECT_EQ((*table[52])["kValue"], FieldValue("20261217080000"));
  // The middle one of the three offline fields was given as absent. It becomes null on its own,
  // while its neighbours at 52 and 54 keep their values.
  EXPECT_TRUE((*table[53])["kValue"].isNull());
  EXPECT_EQ((*table[54])["kValue"], FieldValue("1"));
  EXPECT_TRUE((*table[1])["kValue"].isNull());
  EXPECT_TRUE((*table[47])["kValue"].isNull());
  // Group entries, not cells: they keep a text value, not null, and are marked open by the fill.
  // This holds for 26 as well, although the halo record behind it is absent.
  for (int i : {5, 26, 51}) {
    EXPECT_EQ((*table[i])["kValue"], FieldValue("")) << i;
    EXPECT_EQ((*table[i])["kGroupArrowOpen"], FieldValue(true)) << i;
  }

  Table set = ManageRspData::setSafParametersData();
  // Leaving out field 1 shows that the code is filled on its own and the missing message becomes
  // null.
  fill(set, ManageRspData::parseRspManageSetSafParametersResponse(allTexts<ManageSetSafParametersResponse>("c", {1})));
  EXPECT_EQ((*set[0])["kValue"], FieldValue("c"));
  EXPECT_TRUE((*set[1])["kValue"].isNull());
}

TEST(ManageVasFills, TheVasRepliesShowTheirCodeAndMessage) {
  const struct {
    const char* name;
    Table table;
    // The replies passed to the parsers below are temporaries that are gone before the loop runs,
    // so a step has to carry what it needs of the reply itself and must not refer back to it.
    std::function<void(Entry&)> step;
  } cases[] = {
      {"GoogleSmartTap", ManageRspData::setGoogleSmartTapParametersData(),
       ManageRspData::parseRspManageSetGoogleSmartTapParametersResponse(
           allTexts<ManageSetGoogleSmartTapParametersResponse>("r", {1}))},
      {"ApplePay", ManageRspData::setApplePayVasParametersData(),
       ManageRspData::parseRspManageSetApplePayVasParametersResponse(
           allTexts<ManageSetApplePayVasParametersResponse>("r", {1}))},
      {"PushData", ManageRspData::vasPushDataData(),
       ManageRspData::parseRspManageVasPushDataResponse(allTexts<ManageVasPushDataResponse>("r", {1}))},
      {"DoSignature", ManageRspData::doSignatureData(),
       ManageRspData::parseRspManageDoSignatureResponse(allTexts<ManageDoSignatureResponse>("r", {1}))},
  };
  for (const auto& c : cases) {
    // The case is const and `fill` needs a table it can change, so each case is filled through a
    // table of its own.
    Table table = c.table;
    fill(table, c.step);
    EXPECT_EQ((*table[0])["kValue"], FieldValue("r")) << c.name;
    EXPECT_TRUE((*table[1])["kValue"].isNull()) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::poslink
