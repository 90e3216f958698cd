// The Manage group on the terminal call runner: what the library was handed (its
// recorded puts), what was read from its objects, and the answers of calls it did
// not carry out.
#include <functional>
#include <string>
#include <vector>

#include "host/terminal_bridge/manage/manage_test_support.h"
#include "host/terminal_library/library_classes.h"

namespace POSLinkManage {
namespace {

using kestrio::host::ConverterObject;
using kestrio::terminal::ComText;
using kestrio::terminal::LibraryObject;
using kestrio::terminal::LibraryRecord;
using kestrio::terminal::ObjectArray;
using kestrio::terminal::PropertyValue;
using kestrio::terminal::SimulatedObject;
using kestrio::terminal::TextArray;
using MemberScript = kestrio::terminal::SimulatedTerminalLibrary::MemberScript;
using Put = SimulatedObject::Put;

class ManageCalls : public testing::ManageFixture {
 protected:
  void SetUp() override { openTerminal(); }
};

std::vector<int> placesOf(const SimulatedObject& object) {
  std::vector<int> places;
  for (const Put& p : object.puts()) places.push_back(p.place);
  return places;
}

std::shared_ptr<LibraryObject> objectPut(const SimulatedObject& object, int place) {
  for (const Put& p : object.puts()) {
    if (p.place != place) continue;
    if (const auto* o = std::get_if<std::shared_ptr<LibraryObject>>(&p.value)) return *o;
  }
  ADD_FAILURE() << "no object put at " << place;
  return nullptr;
}

const SimulatedObject& simulated(const std::shared_ptr<LibraryObject>& object) {
  return dynamic_cast<const SimulatedObject&>(*object);
}

// The library's Manage object takes its members by place in its interface, so the
// order is the library's, not the channels'.
TEST(ManageLibrary, TheGroupObjectsMembersAreInTheLibrarysOrder) {
  const kestrio::terminal::LibraryGroup* group = kestrio::terminal::findLibraryGroup("manage");
  ASSERT_NE(group, nullptr);
  const std::vector<std::string> expected = {
      "checkFile", "deleteImage", "doSignature", "getSafParameters", "getSignature", "getVariable", "init",
      "inputAccount", "reboot", "reprint", "clearCardBuffer", "resetScreen", "setSafParameters", "setVariable",
      "tokenAdministrative", "updateResourceFile", "vasPushData", "setApplePayVasParameters",
      "setGoogleSmartTapParameters", "printBatchReport", "updatePaymentParameters", "uploadLogs", "configurePin"};
  std::vector<std::string> members;
  std::vector<std::string> withoutRequest;
  for (std::size_t i = 0; i < group->count; ++i) {
    members.emplace_back(group->members[i].name);
    if (group->members[i].requestClass == nullptr) withoutRequest.emplace_back(group->members[i].name);
  }
  EXPECT_EQ(members, expected);
  EXPECT_EQ(withoutRequest, (std::vector<std::string>{"getSafParameters", "getSignature", "init", "reboot",
                                                      "clearCardBuffer", "resetScreen", "updatePaymentParameters"}));
}

// ---- Builders.

TEST_F(ManageCalls, TextsGoAsEmptyStringsWhenAbsentAndEnumerationsAsTheirIndex) {
  run(&POSLinkPluginManage::deleteImage, ManageDeleteImageRequest());
  ASSERT_EQ(lastRequest()->puts().size(), 1u);
  EXPECT_EQ(lastRequest()->puts()[0].value, PropertyValue(ComText()));

  ManageGetVariableRequest get;
  get.edcType = ManageEdcType::Credit;
  get.variableName1 = "a";
  get.variableName2 = "b";
  get.variableName4 = "d";
  get.variableName5 = "e";
  run(&POSLinkPluginManage::getVariable, get);
  const auto& puts = lastRequest()->puts();
  ASSERT_EQ(placesOf(*lastRequest()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(puts[0].value, PropertyValue(std::int32_t{2}));
  EXPECT_EQ(puts[1].value, PropertyValue(ComText(u"a")));
  EXPECT_EQ(puts[2].value, PropertyValue(ComText(u"b")));
  EXPECT_EQ(puts[3].value, PropertyValue(ComText()));
  EXPECT_EQ(puts[4].value, PropertyValue(ComText(u"d")));
  EXPECT_EQ(puts[5].value, PropertyValue(ComText(u"e")));

  struct Flag {
    ManageUploadFlag value;
    std::int32_t put;
  };
  for (const Flag f : {Flag{ManageUploadFlag::UploadToHost, 1}, Flag{ManageUploadFlag::NotUploadToHost, 0}}) {
    ManageDoSignatureRequest signature;
    signature.uploadFlag = f.value;
    run(&POSLinkPluginManage::doSignature, signature);
    ASSERT_FALSE(lastRequest()->puts().empty());
    EXPECT_EQ(lastRequest()->puts()[0].place, 1);
    EXPECT_EQ(lastRequest()->puts()[0].value, PropertyValue(f.put));
  }
}

TEST_F(ManageCalls, AnAbsentRecordIsANullObjectAndAPresentOneIsBuiltByItsOwnClass) {
  ManageSetApplePayVasParametersRequest apple;
  apple.vasMode = ManageVasMode::VasOrPayment;
  run(&POSLinkPluginManage::setApplePayVasParameters, apple);
  ASSERT_EQ(placesOf(*lastRequest()), (std::vector<int>{1, 2}));
  EXPECT_EQ(lastRequest()->puts()[0].value, PropertyValue(std::int32_t{3}));
  EXPECT_EQ(objectPut(*lastRequest(), 2), nullptr);

  ManageSetSafParametersRequest saf;
  saf.ceilingAmountPerCardType = ManageCardAmount();
  saf.ceilingAmountPerCardType->visa = "100";
  run(&POSLinkPluginManage::setSafParameters, saf);
  const auto ceiling = objectPut(*lastRequest(), 4);
  ASSERT_NE(ceiling, nullptr);
  EXPECT_STREQ(simulated(ceiling).libraryClass().name, "POSLinkAdmin.Util.CardAmount");
  EXPECT_EQ(simulated(ceiling).puts().size(), 20u);
  EXPECT_EQ(simulated(ceiling).value("visa"), PropertyValue(ComText(u"100")));
  EXPECT_EQ(simulated(ceiling).value("sinclair"), PropertyValue(ComText()));
  EXPECT_EQ(objectPut(*lastRequest(), 5), nullptr);
  EXPECT_EQ(objectPut(*lastRequest(), 10), nullptr);
}

TEST_F(ManageCalls, AListOfTextsIsPutOnlyWhenPresentInItsOrder) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::optional<std::string>>> keys;
    std::optional<TextArray> put;
  };
  const Case cases[] = {
      {"Absent", std::nullopt, std::nullopt},
      {"Empty", std::vector<std::optional<std::string>>{}, TextArray{}},
      {"Two", std::vector<std::optional<std::string>>{"key1", "key2"}, TextArray{ComText(u"key1"), ComText(u"key2")}},
      // An absent item is left out; the others keep their order.
      {"AbsentItems", std::vector<std::optional<std::string>>{std::nullopt, "key1", std::nullopt, "key2"},
       TextArray{ComText(u"key1"), ComText(u"key2")}},
      {"OnlyAbsentItems", std::vector<std::optional<std::string>>{std::nullopt}, TextArray{}},
  };
  for (const Case& c : cases) {
    ManageSetApplePayVasParametersRequest request;
    request.applePayVasData = ManageApplePayVas();
    request.applePayVasData->keyFileMapping = c.keys;
    run(&POSLinkPluginManage::setApplePayVasParameters, request);
    const auto vas = objectPut(*lastRequest(), 2);
    ASSERT_NE(vas, nullptr) << c.name;
    const std::vector<int> places = placesOf(simulated(vas));
    // merchantId and url are texts, put always; urlMode is absent.
    const std::vector<int> expected = c.put ? std::vector<int>{1, 3, 4} : std::vector<int>{1, 3};
    EXPECT_EQ(places, expected) << c.name;
    if (c.put) {
      EXPECT_EQ(simulated(vas).puts().back().value, PropertyValue(*c.put)) << c.name;
    }
  }
}

TEST_F(ManageCalls, FlagsArePutAsOneOrZeroAndListsOfRecordsKeepTheirOrder) {
  ManageSetGoogleSmartTapParametersRequest tap;
  tap.googleSmartTapData = ManageGoogleSmartTap();
  tap.googleSmartTapData->googleSmartTapCap = ManageGoogleSmartTapCapBitmap();
  tap.googleSmartTapData->googleSmartTapCap->standAlone = true;
  tap.googleSmartTapData->googleSmartTapCap->bioMetric = false;
  run(&POSLinkPluginManage::setGoogleSmartTapParameters, tap);
  const auto smartTap = objectPut(*lastRequest(), 2);
  ASSERT_NE(smartTap, nullptr);
  const auto cap = objectPut(simulated(smartTap), 1);
  ASSERT_NE(cap, nullptr);
  ASSERT_EQ(placesOf(simulated(cap)), (std::vector<int>{1, 26}));
  EXPECT_EQ(simulated(cap).puts()[0].value, PropertyValue(std::int32_t{1}));
  EXPECT_EQ(simulated(cap).puts()[1].value, PropertyValue(std::int32_t{0}));

  ManageServiceUsage first;
  first.usageId = "u1";
  ManageServiceUsage second;
  second.usageId = "u2";
  second.state = ManageServiceState::InvalidValue;
  ManageVasPushDataRequest push;
  push.googleSmartTapPushService = ManageGoogleSmartTapPushService();
  // A null item holds no record: the library gets the two that do.
  push.googleSmartTapPushService->googleServiceUsage =
      std::vector<std::optional<ManageServiceUsage>>{first, std::nullopt, second};
  run(&POSLinkPluginManage::vasPushData, push);
  const auto service = objectPut(*lastRequest(), 2);
  ASSERT_NE(service, nullptr);
  const std::vector<int> places = placesOf(simulated(service));
  EXPECT_EQ(places, (std::vector<int>{2, 3, 4}));  // no updates, no new services, enumerations absent
  const auto& usages = std::get<ObjectArray>(simulated(service).puts()[2].value);
  ASSERT_EQ(usages.size(), 2u);
  EXPECT_EQ(simulated(usages[0]).value("usageId"), PropertyValue(ComText(u"u1")));
  EXPECT_EQ(simulated(usages[1]).value("usageId"), PropertyValue(ComText(u"u2")));
  EXPECT_EQ(simulated(usages[1]).value("state"), PropertyValue(std::int32_t{4}));
}

// ---- Readers.

// A library object whose getters give fixed values: the library's own true
// (all bits set) as well as 1.
class FixedRecord final : public LibraryRecord {
 public:
  explicit FixedRecord(std::vector<PropertyValue> values) : values_(std::move(values)) {}
  void put(int, PropertyValue) override {}
  PropertyValue get(int place) const override {
    return place >= 1 && static_cast<std::size_t>(place) <= values_.size() ? values_[place - 1] : PropertyValue();
  }

 private:
  std::vector<PropertyValue> values_;
};

TEST(ManageReaders, FlagsReadTrueForAnyValueButZero) {
  std::vector<PropertyValue> values(8, PropertyValue(std::int32_t{0}));
  values[0] = std::int32_t{-1};
  values[6] = std::int32_t{1};
  ConverterObject<ManageHardwareConfigurationBitmap> converter;
  const auto* bitmap =
      HardwareConfigurationBitmapConverter::FromCom(converter, std::make_shared<FixedRecord>(std::move(values)));
  ASSERT_NE(bitmap, nullptr);
  ManageHardwareConfigurationBitmap expected(true, false, false, false, false, false, true, false);
  EXPECT_EQ(*bitmap, expected);
  EXPECT_EQ(HardwareConfigurationBitmapConverter::FromCom(converter, nullptr), nullptr);
}

TEST_F(ManageCalls, ResponsesAreReadPropertyByProperty) {
  // A null serial number reads present and empty; the enumerations by index.
  auto init = library.makeObject("POSLinkAdmin.Manage.InitResponse");
  init->set("modelName", ComText(u"A920"));
  init->set("protocolFlag", std::int32_t{1});
  ConverterObject<ManageInitResponse> initConverter;
  const auto* identity = InitResponseConverter::FromCom(initConverter, init);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->sn, std::optional<std::string>(""));
  EXPECT_EQ(identity->modelName, "A920");
  EXPECT_EQ(identity->protocolFlag, ManageProtocolFlag::Visa1);
  EXPECT_EQ(identity->touchscreen, ManageTouchscreenStatus::NotSet);
  EXPECT_FALSE(identity->hardwareConfigurationBitmap.has_value());

  // Property 6 without an object: absent, and the rest is still read.
  auto saf = library.makeObject("POSLinkAdmin.Manage.GetSafParametersResponse");
  saf->set("safMode", std::int32_t{3});
  auto halo = library.makeObject("POSLinkAdmin.Util.CardAmount");
  halo->set("amex", ComText(u"50"));
  saf->set("haloPerCardType", std::shared_ptr<LibraryObject>(halo));
  saf->set("safUploadIndicator", std::int32_t{3});
  auto offline = library.makeObject("POSLinkAdmin.Util.OfflineInformationResponse");
  offline->set("durationOfflineInDays", ComText(u"2"));
  saf->set("offlineInformation", std::shared_ptr<LibraryObject>(offline));
  ConverterObject<ManageGetSafParametersResponse> safConverter;
  const auto* parameters = GetSafParametersResponseConverter::FromCom(safConverter, saf);
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->safMode, ManageSafMode::OfflineTillBatch);
  EXPECT_FALSE(parameters->ceilingAmountPerCardType.has_value());
  ASSERT_TRUE(parameters->haloPerCardType);
  EXPECT_EQ(parameters->haloPerCardType->amex, "50");
  EXPECT_EQ(parameters->haloPerCardType->visa, "");
  EXPECT_EQ(parameters->safUploadIndicator, ManageSafUploadIndicator::All);
  ASSERT_TRUE(parameters->offlineInformation);
  EXPECT_EQ(parameters->offlineInformation->durationOfflineInDays, "2");
  EXPECT_EQ(saf->gets(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  MemberScript laser;
  laser.properties.emplace_back("entryMode", std::int32_t{4});
  library.setMemberScript("manage", "inputAccount", laser);
  EXPECT_EQ(run(&POSLinkPluginManage::inputAccount, ManageInputAccountRequest()).entryMode,
            ManageEntryMode::LaserScanner);

  // A two-field response reads its two properties and no more.
  EXPECT_EQ(run(&POSLinkPluginManage::reboot, ManageRebootRequest()).responseCode, "000000");
  EXPECT_EQ(library.groupCalls().back().response->gets(), (std::vector<int>{1, 2}));
}

// ---- The runner.

template <typename Response>
Response onlyMessage(const std::optional<std::string>& message) {
  Response r;
  r.responseMessage = message;
  return r;
}

TEST_F(ManageCalls, ACallTheLibraryDidNotCarryOutIsAnsweredWithTheMessageAlone) {
  MemberScript connectError;
  connectError.resultCode = 3;
  library.setMemberScript("manage", "checkFile", connectError);
  ManageCheckFileRequest check;
  check.fileName = "logo.bmp";
  EXPECT_EQ(run(&POSLinkPluginManage::checkFile, check), onlyMessage<ManageCheckFileResponse>("Connect Error"));
  ASSERT_TRUE(library.groupCalls().back().response);  // the library did give a response

  MemberScript noResponse;
  noResponse.noResponse = true;
  library.setMemberScript("manage", "reboot", noResponse);
  EXPECT_EQ(run(&POSLinkPluginManage::reboot, ManageRebootRequest()), onlyMessage<ManageRebootResponse>("OK"));

  MemberScript unknown;
  unknown.resultCode = -1;
  library.setMemberScript("manage", "tokenAdministrative", unknown);
  ManageTokenAdministrativeRequest token;
  token.tokenCommand = ManageTokenCommand::Delete;
  token.token = "SIMTOKEN0001";
  EXPECT_EQ(run(&POSLinkPluginManage::tokenAdministrative, token),
            onlyMessage<ManageTokenAdministrativeResponse>("Unknown Error"));
  // Not carried out: the token is still there.
  library.setMemberScript("manage", "tokenAdministrative", std::nullopt);
  token.tokenCommand = ManageTokenCommand::Lookup;
  EXPECT_EQ(run(&POSLinkPluginManage::tokenAdministrative, token).responseCode, "000000");
}

TEST_F(ManageCalls, TheSevenCommandsWithoutARequestCallTheirMemberAlikeWithOrWithoutClassId) {
  struct Command {
    const char* member;
    std::function<std::string(ManageCalls&, std::optional<std::string>)> run;
  };
  // The answer's dump, so two runs compare whole.
  const auto command = [](const char* member, auto operation, auto request) {
    return Command{member, [operation, request](ManageCalls& f, std::optional<std::string> classID) mutable {
                     request.classID = std::move(classID);
                     return f.run(operation, request).dump();
                   }};
  };
  const Command commands[] = {
      command("init", &POSLinkPluginManage::init, ManageInitRequest()),
      command("clearCardBuffer", &POSLinkPluginManage::clearCardBuffer, ManageClearCardBufferRequest()),
      command("getSafParameters", &POSLinkPluginManage::getSafParameters, ManageGetSafParametersRequest()),
      command("getSignature", &POSLinkPluginManage::getSignature, ManageGetSignatureRequest()),
      command("resetScreen", &POSLinkPluginManage::resetScreen, ManageResetScreenRequest()),
      command("updatePaymentParameters", &POSLinkPluginManage::updatePaymentParameters,
              ManageUpdatePaymentParametersRequest()),
      command("reboot", &POSLinkPluginManage::reboot, ManageRebootRequest()),
  };
  for (const Command& c : commands) {
    const std::string without = c.run(*this, std::nullopt);
    const std::string with = c.run(*this, "POSLinkAdmin.Manage.Anything");
    EXPECT_EQ(with, without) << c.member;
    EXPECT_NE(without.find("responseCode: \"000000\""), std::string::npos) << c.member << ": " << without;
    const auto calls = library.groupCalls();
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = calls.size() - 2; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].member, c.member);
      EXPECT_EQ(calls[i].request, nullptr) << c.member;
    }
  }
}

}  // namespace
}  // namespace POSLinkManage
