// The field-table generator over a made-up message table and one data file per
// departure from the plain shape: the entries it expands, key by key, and the
// files it refuses, each refusal naming the file and the path.
#include <gtest/gtest.h>

#include <QString>

#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/fixture_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkFixture;

// Finds by kID and throws when there is none, so a missing entry ends the test with its kID as the
// message. The reference points into an entry the table holds, so it is good only while something
// still owns that entry.
const Entry& entryOf(const Table& table, const std::string& kID) {
  for (const EntryPtr& e : table) {
    if (e->kID() == kID) return *e;
  }
  throw std::out_of_range(kID);
}

// One expected entry: build makes a new table, kID picks the entry in it, and expected is the
// whole text describe gives. Because the whole text is compared, an added, dropped or changed key
// fails the case, not just a wrong value.
struct ExpandedCase {
  const char* name;
  Table (*build)();
  const char* kID;
  const char* expected;
};

TEST(TableGenerator, ExpandsEachDepartureKeyByKey) {
  const ExpandedCase cases[] = {
      {"DigitsCellWithDefault", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-amount",
       "{type=CellInput, kID=\"Fixture_Request_AlphaRequest-amount\", name=\"amount\", level=1, kEnable=true, "
       "kShow=true, kValue=\"100\", kTextAttribute=1, kUnit=\"\"}"},
      {"Unit", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-timeout",
       "{type=CellInput, kID=\"Fixture_Request_AlphaRequest-timeout\", name=\"timeout\", level=1, kEnable=true, "
       "kShow=true, kValue=\"\", kTextAttribute=1, kUnit=\"0.1s\"}"},
      {"FileButton", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-fileName",
       "{type=CellInput, kID=\"Fixture_Request_AlphaRequest-fileName\", name=\"fileName\", level=1, kEnable=true, "
       "kShow=true, kValue=\"\", kTextAttribute=2, kUnit=\"\", kTextFieldButtonName=\"Select\"}"},
      {"MenuDefaultOtherThanTheFirst", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-kind",
       "{type=Menu, kID=\"Fixture_Request_AlphaRequest-kind\", name=\"kind\", level=1, kEnable=true, kShow=true, "
       "kValue=FixtureKind.Beta, kMenuID=\"Fixture_Request_AlphaRequest-kind_menubtn\", data=["
       "{data=FixtureKind.NotSet, kID=\"Fixture_Request_AlphaRequest-kind_NotSet\"}, "
       "{data=FixtureKind.Alpha, kID=\"Fixture_Request_AlphaRequest-kind_Alpha\"}, "
       "{data=FixtureKind.Beta, kID=\"Fixture_Request_AlphaRequest-kind_Beta\"}, "
       "{data=FixtureKind.Gamma, kID=\"Fixture_Request_AlphaRequest-kind_Gamma\"}]}"},
      {"SwitchedOffBitmap", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-flags",
       "{type=Group, kID=\"Fixture_Request_AlphaRequest-flags\", name=\"flags\", level=1, kEnable=true, kShow=true, "
       "kValue=\"\", kGroupArrowOpen=false, kBitmapEnable=false}"},
      {"HiddenTrueFlag", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-flags_second",
       "{type=Boolen, kID=\"Fixture_Request_AlphaRequest-flags_second\", name=\"second\", level=2, kEnable=true, "
       "kShow=false, kValue=true}"},
      {"HiddenFalseFlag", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-flags_third",
       "{type=Boolen, kID=\"Fixture_Request_AlphaRequest-flags_third\", name=\"third\", level=2, kEnable=true, "
       "kShow=false, kValue=false}"},
      {"TemplateWithMenuCellAndNestedList", &FixtureReqData::alphaData, "Fixture_Request_AlphaRequest-items",
       "{type=ModelList, kID=\"Fixture_Request_AlphaRequest-items\", name=\"items\", level=1, kEnable=true, "
       "kShow=true, kValue=[{type=CellInput, kID=\"Fixture_Request_AlphaRequest-items_label\", name=\"label\"}, "
       "{type=Menu, kID=\"Fixture_Request_AlphaRequest-items_kind\", name=\"kind\", kShow=true, level=1, "
       "kValue=FixtureKind.NotSet, data=[{data=FixtureKind.NotSet, kID=\"Fixture_Request_AlphaRequest-items_kind_NotSet\"}, "
       "{data=FixtureKind.Alpha, kID=\"Fixture_Request_AlphaRequest-items_kind_Alpha\"}, "
       "{data=FixtureKind.Beta, kID=\"Fixture_Request_AlphaRequest-items_kind_Beta\"}, "
       "{data=FixtureKind.Gamma, kID=\"Fixture_Request_AlphaRequest-items_kind_Gamma\"}]}, "
       "{kID=\"Fixture_Request_AlphaRequest-items_subItems\", type=ModelList, kClass=\"SubItem\", kShow=true, "
       "name=\"subItems\", kValue=[{type=CellInput, kID=\"Fixture_Request_AlphaRequest-items_subItems_code\", "
       "name=\"code\"}]}], kClass=\"Item\"}"},
      {"OddRowTemplate", &FixtureReqData::deltaData, "Fixture_Request_DeltaRequest-keyList",
       "{type=ModelList, kID=\"Fixture_Request_DeltaRequest-keyList\", name=\"keyList\", level=1, kEnable=true, "
       "kShow=true, kValue=[{type=Menu, kID=\"Fixture_Request_DeltaRequest-keyList\", name=\"keyList\", kShow=true, "
       "level=1, kValue=FixtureKey.NotSet, data=[{data=FixtureKey.NotSet, kID=\"Fixture_Request_DeltaRequest-keyList_NotSet\"}, "
       "{data=FixtureKey.Key0, kID=\"Fixture_Request_DeltaRequest-keyList_Key0\"}, "
       "{data=FixtureKey.Key1, kID=\"Fixture_Request_DeltaRequest-keyList_Key1\"}, "
       "{data=FixtureKey.Ok, kID=\"Fixture_Request_DeltaRequest-keyList_Ok\"}]}], kClass=\"Key\"}"},
      {"ResponseBitmapSwitchedOff", &FixtureRspData::alphaData, "Fixture_Response_AlphaResponse-status_first",
       "{type=Boolen, kID=\"Fixture_Response_AlphaResponse-status_first\", name=\"first\", level=2, kEnable=false, "
       "kShow=false, kValue=false}"},
      {"ExtraButton", &FixtureRspData::alphaData, "Fixture_Response_AlphaResponse-expandButton",
       "{type=ExpandButton, kID=\"Fixture_Response_AlphaResponse-expandButton\", name=\"View Signature\", level=1, "
       "kEnable=false, kShow=true, kValue=\"View Signature\"}"},
  };
  // The temporary table from build lives until the end of the full expression, so the entry is
  // still there while describe reads it. The case name is streamed because all cases share this
  // one line.
  for (const ExpandedCase& c : cases) EXPECT_EQ(describe(entryOf(c.build(), c.kID)), c.expected) << c.name;
}

TEST(TableGenerator, SubsetsFieldsWithoutEntriesAndPlacement) {
  const Table request = FixtureReqData::alphaData();
  // Nine of ten EDC types, in enumeration order, without Other.
  const FieldList& edc = *entryOf(request, "Fixture_Request_AlphaRequest-edcType")["data"].get<FieldList>();
  // The count is asserted before back() is used, since back() on an empty list is undefined.
  ASSERT_EQ(edc.size(), 9u);
  EXPECT_EQ((**edc.back().get<EntryPtr>())["data"].get<EnumValue>()->textForm(), "FixtureEdcType.QrPayment");
  // The request class has a classID that gets no entry, so the search covers each kID in the table
  // rather than one expected place.
  for (const EntryPtr& e : request) EXPECT_EQ(e->kID().find("classID"), std::string::npos);
  // The button follows the entry it was put after, and ends the table.
  const Table response = FixtureRspData::alphaData();
  // Stops the test here if the table is too short: with one entry, size() - 2 would wrap round to
  // a huge index.
  ASSERT_GE(response.size(), 2u);
  EXPECT_EQ(response[response.size() - 2]->kID(), "Fixture_Response_AlphaResponse-signatureData");
  EXPECT_EQ(response.back()->kID(), "Fixture_Response_AlphaResponse-expandButton");
}

// BetaRequest and GammaRequest share one table but not one builder. The test checks that looking
// up Gamma gives Beta's table unchanged, and that each builder then picks out only the entries
// under its own prefix.
TEST(TableGenerator, ASharedRequestTableServesItsCommandsWithTheirOwnBuilders) {
  const std::optional<Table> gamma = FixtureReqData::queryDataByString("FixtureCommand.GammaRequest");
  ASSERT_TRUE(gamma.has_value());
  EXPECT_EQ(describe(*gamma), describe(FixtureReqData::betaData()));
  ASSERT_EQ(gamma->size(), 1u);  // the command menu alone
  // The shared table is not adapted to the command that was looked up: asking for GammaRequest
  // still gives a menu whose value is BetaRequest.
  EXPECT_EQ((*gamma->front())["kValue"].get<EnumValue>()->textForm(), "FixtureCommand.BetaRequest");
  // Each command still builds its own message; a kID its table never has stays absent.
  Table withClassID = *gamma;
  // The entry is added to a copy, so *gamma keeps its single entry and can serve as the case
  // without a classID below.
  withClassID.push_back(std::make_shared<Entry>(
      Entry{{"kID", "Fixture_Request_GammaRequest-classID"}, {"kValue", "x"}, {"type", DataItemType::CellInput}}));
  EXPECT_EQ(FixtureReqData::formGammaRequest(*gamma).classID, std::nullopt);
  EXPECT_EQ(FixtureReqData::formGammaRequest(withClassID).classID, "x");
  // The added kID starts with Fixture_Request_GammaRequest-, so the Beta builder does not take it
  // for its own classID and the field stays absent.
  EXPECT_EQ(FixtureReqData::formBetaRequest(withClassID).classID, std::nullopt);
  EXPECT_EQ(describe(*FixtureRspData::queryDataByString("FixtureCommand.GammaRequest")),
            describe(FixtureRspData::gammaData()));
}

// The flags group starts with kBitmapEnable false. The builder then leaves the record out of the
// message but still checks the type of each flag's value, so a text in a flag is an error even
// while the group is off.
TEST(TableGenerator, TheBuilderLeavesOutASwitchedOffRecordButTestsItsFlags) {
  Table table = FixtureReqData::alphaData();
  EXPECT_FALSE(FixtureReqData::formAlphaRequest(table).flags.has_value());
  // entryOf gives a const reference, while the entries themselves are changed in place through the
  // table's pointers; the cast lets the test edit one without a second lookup function.
  const_cast<Entry&>(entryOf(table, "Fixture_Request_AlphaRequest-flags_first")).set("kValue", "yes");
  EXPECT_THROW(FixtureReqData::formAlphaRequest(table), FieldTypeError);
  // The flag gets a bool again before the group is switched on; otherwise the next build would
  // throw for the leftover text and never reach the checks on the record.
  const_cast<Entry&>(entryOf(table, "Fixture_Request_AlphaRequest-flags_first")).set("kValue", true);
  const_cast<Entry&>(entryOf(table, "Fixture_Request_AlphaRequest-flags")).set("kBitmapEnable", true);
  const FixtureAlphaRequest r = FixtureReqData::formAlphaRequest(table);
  ASSERT_TRUE(r.flags.has_value());
  EXPECT_EQ(r.flags->first, true);
  // Nothing here shows the flag or sets it: its kShow is still false and its true comes from the
  // table. Whether an entry is visible has no bearing on what goes into the message.
  EXPECT_EQ(r.flags->second, true);  // the hidden default
  EXPECT_EQ(r.kind, FixtureKind::Beta);
  EXPECT_EQ(r.amount, "100");
  ASSERT_TRUE(r.detail && r.detail->inner);  // plain records are always built
  // A list entry that has been given no "data" rows yields an absent field, not an empty list.
  EXPECT_FALSE(r.items.has_value());
  EXPECT_FALSE(r.notes.has_value());
}

// The text lists' item type, whichever the message classes use.
template <typename T>
std::optional<std::vector<std::optional<std::string>>> itemsOf(const std::optional<std::vector<T>>& list) {
  if (!list) return std::nullopt;
  // The range constructor converts item by item, so the same line serves a vector of plain strings
  // and one of optional strings, and the expectations can be written in one form.
  std::vector<std::optional<std::string>> out(list->begin(), list->end());
  return out;
}

// Text lists reach the message in two shapes. keyList is a ModelList whose rows each hold one menu
// cell, and the chosen option's name becomes the text; notes takes its texts straight from the
// entry's data.
TEST(TableGenerator, TextListsFromRowsAndFromTheirEntrysData) {
  Table table = FixtureReqData::deltaData();
  Entry& keys = const_cast<Entry&>(entryOf(table, "Fixture_Request_DeltaRequest-keyList"));
  EXPECT_FALSE(FixtureReqData::formDeltaRequest(table).keyList.has_value());
  // The unfilled entry keeps its row template in kValue; the rows a user would add go into data,
  // which is what the builder reads.
  const FieldList& tpl = *keys["kValue"].get<FieldList>();
  FieldList rows;
  // The numbers are places in the enumeration NotSet, Key0, Key1, Ok, so 2, 3, 0 must come out as
  // Key1, Ok, NotSet. The 0 shows that a row left at NotSet is still sent and not dropped.
  for (int key : {2, 3, 0}) {
    // Each row needs its own copy of the template cell. With one shared cell the last set would
    // win, and all three rows would read NotSet.
    EntryPtr cell = deepCopy(*tpl.front().get<EntryPtr>());
    // Only the index changes; the enumeration is carried over from the template cell, since an
    // index means nothing without it.
    cell->set("kValue", EnumValue{(*cell)["kValue"].get<EnumValue>()->enumeration, key});
    rows.emplace_back(FieldList{cell});
  }
  keys.set("data", rows);
  EXPECT_EQ(itemsOf(FixtureReqData::formDeltaRequest(table).keyList),
            (std::vector<std::optional<std::string>>{"Key1", "Ok", "NotSet"}));

  Table alpha = FixtureReqData::alphaData();
  Entry& notes = const_cast<Entry&>(entryOf(alpha, "Fixture_Request_AlphaRequest-notes"));
  notes.set("data", FieldList{FieldValue("a"), FieldValue("b")});
  EXPECT_EQ(itemsOf(FixtureReqData::formAlphaRequest(alpha).notes), (std::vector<std::optional<std::string>>{"a", "b"}));
  // One item of the wrong type is enough to refuse the whole build, even after a good one: the 7
  // is neither skipped nor turned into "7".
  notes.set("data", FieldList{FieldValue("a"), FieldValue(7)});
  EXPECT_THROW(FixtureReqData::formAlphaRequest(alpha), FieldTypeError);
}

// Fills a table from a sparse reply first, then feeds the same fill step tables with one bad entry
// in the middle, and last a table that grows during the walk. The step is tied to the reply and
// not to a table, so it can be reused throughout.
TEST(TableGenerator, TheFillAndItsWalkStopAtTheFirstBadEntry) {
  FixtureAlphaResponse reply;
  reply.responseCode = "000000";
  reply.responseMessage = "OK";
  // A detail without its inner record: the path detail_inner_depth then breaks off halfway, and
  // its entry must end up null rather than fail.
  reply.detail = FixtureDetail();
  reply.replyItems = std::vector<std::optional<FixtureReplyItem>>{FixtureReplyItem(FixtureKind::Gamma, "5")};
  const auto fill = FixtureRspData::parseRspFixtureAlphaResponse(reply);
  Table table = FixtureRspData::alphaData();
  fillTable(table, fill, "Fixture response table");
  // The reply sets no status at all, yet the fill switches the group on and shows its flags. Only
  // the flags' values tell that nothing came: they are null, where the unfilled table had false.
  EXPECT_EQ(entryOf(table, "Fixture_Response_AlphaResponse-status")["kBitmapEnable"], FieldValue(true));
  EXPECT_EQ(entryOf(table, "Fixture_Response_AlphaResponse-status_first")["kShow"], FieldValue(true));
  EXPECT_TRUE(entryOf(table, "Fixture_Response_AlphaResponse-status_first")["kValue"].isNull());
  // The button has no field in the reply, so its caption must survive the fill.
  EXPECT_EQ(entryOf(table, "Fixture_Response_AlphaResponse-expandButton")["kValue"], FieldValue("View Signature"));
  EXPECT_TRUE(entryOf(table, "Fixture_Response_AlphaResponse-detail_inner_depth")["kValue"].isNull());
  // The fill builds a row's cells anew: their kIDs join the list's kID and the field name with
  // "-", where the template cells of a request list use "_". They are not enabled, like the rest
  // of a response table.
  const FieldList& rows = *entryOf(table, "Fixture_Response_AlphaResponse-replyItems")["data"].get<FieldList>();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(describe(rows[0]),
            "[{kID=\"Fixture_Response_AlphaResponse-replyItems-kind\", kValue=FixtureKind.Gamma, type=Menu, kEnable=false, "
            "level=1, name=\"kind\", kShow=true}, {kID=\"Fixture_Response_AlphaResponse-replyItems-amount\", kValue=\"5\", "
            "type=CellInput, kEnable=false, level=1, name=\"amount\", kShow=true}]");

  // Makes the smallest entry a fill can work on. Its kValue is a single blank, a mark that tells
  // an untouched entry from one that was filled. Both arguments are FieldValue so that a case can
  // pass a value of the wrong type.
  const auto entry = [](FieldValue type, FieldValue kID) {
    return std::make_shared<Entry>(Entry{{"type", std::move(type)}, {"kID", std::move(kID)}, {"kValue", " "}});
  };
  const std::string code = "Fixture_Response_AlphaResponse-responseCode";
  const std::string message = "Fixture_Response_AlphaResponse-responseMessage";
  // Each case spoils one thing: a type given as text, a kID given as a number, a list type at a
  // text field, and a text-list type at a record.
  struct BadCase {
    const char* name;
    EntryPtr bad;
  };
  const BadCase cases[] = {
      {"KindAsText", entry(FieldValue("CellInput"), FieldValue(message))},
      {"NumberKID", entry(FieldValue(DataItemType::CellInput), FieldValue(7))},
      {"ListAtATextField", entry(FieldValue(DataItemType::ModelList), FieldValue(message))},
      {"TextsAtARecord", entry(FieldValue(DataItemType::StringList), FieldValue("Fixture_Response_AlphaResponse-detail"))},
  };
  for (const BadCase& c : cases) {
    // The bad entry sits between two good ones, so one walk shows both what was done before the
    // error and what was not done after it.
    Table walk{entry(FieldValue(DataItemType::CellInput), FieldValue(code)), c.bad,
               entry(FieldValue(DataItemType::CellInput), FieldValue(message))};
    EXPECT_THROW(fillTable(walk, fill, "Fixture response table"), FieldTypeError) << c.name;
    // An error does not undo the walk: the first entry keeps its new value and the last keeps its
    // blank. A caller that catches the error is left with a partly filled table.
    EXPECT_EQ((*walk[0])["kValue"], FieldValue("000000")) << c.name;
    EXPECT_EQ((*walk[2])["kValue"], FieldValue(" ")) << c.name;
  }
  Table growing{entry(FieldValue(DataItemType::CellInput), FieldValue(code))};
  try {
    // The step appends to the very table being walked. The walk has to notice the change and throw
    // instead of carrying on over a list whose storage may have moved.
    fillTable(growing, [&](Entry&) { growing.push_back(std::make_shared<Entry>()); }, "Fixture response table");
    ADD_FAILURE() << "a growing table was walked";
  } catch (const ConcurrentModificationError& e) {
    // A try block is used in place of EXPECT_THROW because the text is checked too: it has to
    // contain the table name passed to fillTable.
    EXPECT_NE(std::string(e.what()).find("Fixture response table"), std::string::npos);
  }
}

// The generator run by hand over a copy of the fixture in which one file is changed
// (and, when given, the command file).
struct RunResult {
  int exitCode;
  QString output;
};

// Runs the generator with alphaRequest as the content of alpha_request.json. An empty commands
// text means the command file is left as it is, so only tests about groups and layouts pass one.
RunResult generate(const QString& alphaRequest, const QString& commands = {}) {
  const GeneratorRun run = runGenerator({"test", "fixture_commands.json", "Fixture", "fixture.json"},
                                        "alpha_request.json", alphaRequest.toStdString(), commands.toStdString());
  return {run.exitCode, QString::fromStdString(run.output)};
}

// A refused input and the text expected somewhere in the generator's output. The layouts test
// further down reuses the type, with body holding the command file's layouts object instead of
// table sections.
struct RefusedCase {
  const char* name;
  const char* body;  // the alpha request file's sections after class and prefix
  const char* message;
};

// Each case completes the same opening text with one faulty section. The refusal must give a
// nonzero exit code and name the file, then the path or name at fault, then the reason.
TEST(TableGenerator, RefusesAFileNamingItAndThePath) {
  // The object is left open on purpose: each body supplies the closing brace along with its
  // sections.
  const QString head =
      R"({"class": "FixtureAlphaRequest", "prefix": "Fixture_Request_AlphaRequest-", "switchable": ["flags"], )";
  // The opening text with a valid section must pass first. Without this, a mistake in the shared
  // opening would make each case below fail to generate for the wrong reason.
  ASSERT_EQ(generate(head + R"("digits": ["amount"]})").exitCode, 0);
  const RefusedCase cases[] = {
      {"PathTheClassLacks", R"("digits": ["detail_nosuch"]})",
       "fixture/alpha_request.json: detail_nosuch: no such field in FixtureAlphaRequest"},
      {"PathOfAnotherKind", R"("units": {"kind": "0.1s"}})", "fixture/alpha_request.json: kind: not a field that takes units"},
      {"DefaultOutsideItsEnumeration", R"("defaults": {"kind": "Zeta"}})",
       "fixture/alpha_request.json: kind: the default Zeta is not a value of FixtureKind"},
      {"DefaultOutsideTheSubset", R"("defaults": {"edcType": "Other"}, "options": {"edcType": ["NotSet", "All"]}})",
       "fixture/alpha_request.json: edcType: the default Other is not one of the options offered"},
      {"SubsetOptionTheEnumerationLacks", R"("options": {"edcType": ["NotSet", "Paper"]}})",
       "fixture/alpha_request.json: edcType: the option Paper is not a value of FixtureEdcType"},
      {"TwoEntriesWithOneKID", R"("extra": [{"path": "amount", "type": "ExpandButton", "kValue": "Go"}]})",
       "fixture/alpha_request.json: amount: two entries with the kID Fixture_Request_AlphaRequest-amount"},
      {"FlagTheBitmapLacks", R"("bitmaps": {"flags": {"on": true, "values": {"fourth": true}}}})",
       "fixture/alpha_request.json: flags_fourth: no such flag in FixtureFlags"},
      {"UnknownSection", R"("digit": ["amount"]})", "fixture/alpha_request.json: digit: not a section of a table file"},
      {"SharedWithACommandOfItsOwn", R"("commands": ["AlphaRequest"]})",
       "fixture/alpha_request.json: AlphaRequest has a request table of its own"},
      {"SharedWithANameTheMenuLacks", R"("commands": ["ZetaRequest"]})",
       "fixture/alpha_request.json: ZetaRequest is not a value of FixtureCommand"},
  };
  for (const RefusedCase& c : cases) {
    const RunResult r = generate(head + c.body);
    EXPECT_NE(r.exitCode, 0) << c.name;
    // Matches a part of the output, so other lines the generator prints do not matter. On failure
    // the full output is shown, which tells a different refusal from none.
    EXPECT_TRUE(r.output.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.output.toStdString();
  }
}

// A group can name a layout that lists the keys each kind of entry holds. The cases go one step
// further each time: no such layout, no command menu in it, a key too few, a key too many, and
// last a correct menu but no layout for the first field.
TEST(TableGenerator, RefusesAnEntryItsGroupsLayoutDoesNotDescribe) {
  // Class and prefix only, with no further sections, so that a refusal can come only from the
  // layout.
  const QString request = R"({"class": "FixtureAlphaRequest", "prefix": "Fixture_Request_AlphaRequest-"})";
  const QString group =
      R"({"group": "Fixture", "enum": "FixtureCommand", "values": ["AlphaRequest", "BetaRequest", "GammaRequest", )"
      R"("DeltaRequest", "EpsilonRequest"], "layout": "strict"})";
  // The command menu's keys except "data". Leaving it out here lets one case omit it and the
  // others add it, with the rest of the list written once.
  const QString menu = R"("kEnable", "level", "name", "kID", "kMenuID", "type", "kShow", "kValue")";
  const RefusedCase cases[] = {
      {"NoSuchLayout", R"({"other": {}})", "no layout strict for the Fixture group"},
      {"NoCommandMenu", R"({"strict": {"request": {}}})",
       "fixture/alpha_request.json: FixtureCommand: the Fixture layout has no command menu entry"},
      {"KeyTheEntryHoldsAndTheLayoutLacks", R"({"strict": {"command": [MENU]}})",
       "fixture/alpha_request.json: FixtureCommand: the Fixture layout has no data"},
      {"KeyTheLayoutWantsAndTheEntryLacks", R"({"strict": {"command": [MENU, "data", "kUnit"]}})",
       "fixture/alpha_request.json: FixtureCommand: the Fixture layout wants a kUnit"},
      {"KindWithoutALayout", R"({"strict": {"command": [MENU, "data"], "request": {}}})",
       "fixture/alpha_request.json: Fixture_Request_AlphaRequest-amount: the Fixture layout has no CellInput entry"},
  };
  for (const RefusedCase& c : cases) {
    // MENU is a placeholder in the case bodies and is swapped for the key list before the command
    // file is put together.
    const QString layouts = QString::fromUtf8(c.body).replace("MENU", menu);
    const RunResult r = generate(request, R"({"groups": [)" + group + R"(], "layouts": )" + layouts + "}");
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_TRUE(r.output.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.output.toStdString();
  }
}

}  // namespace
}  // namespace kestrio::poslink
