// The dispatch of a command's text form to its tables, for every group, and the
// stores' slots and response view models.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/transaction_field_tables.h"

namespace kestrio::poslink {
namespace {

// The number of entries in the tables that DoCreditRequest leads to. The response count is also
// what the response store must hold for the transaction group by default, so a row added to or
// removed from either table has to be matched here.
constexpr std::size_t kCreditRequestSize = 255;
constexpr std::size_t kCreditResponseSize = 230;

// Keeps apart two kinds of miss: nullopt means the text has no second part to look up, while 0
// means there was a second part but it named no command, which gives a present but empty table.
struct TextCase {
  const char* text;
  std::optional<std::size_t> request;  // nullopt: no table
  std::optional<std::size_t> response;
};

// The text is split at the dots and what stands before the first dot is ignored, so
// "ReportCommand.DoCreditRequest" still gives 255 request and 230 response entries. A trailing dot
// counts as a second part that is empty, and the match is case-sensitive.
TEST(CommandDispatch, TheSecondPartAloneChoosesTheTransactionTables) {
  const TextCase cases[] = {
      {"TransactionCommand.DoCreditRequest", kCreditRequestSize, kCreditResponseSize},
      {"x.DoCreditRequest.y", kCreditRequestSize, kCreditResponseSize},
      {"ReportCommand.DoCreditRequest", kCreditRequestSize, kCreditResponseSize},
      {"DoCreditRequest", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"TransactionCommand.", 0, 0},
      {"TransactionCommand.docreditrequest", 0, 0},
      {"TransactionCommand.NoSuchRequest", 0, 0},
  };
  for (const TextCase& c : cases) {
    const std::optional<Table> request = TransactionReqData::queryDataByString(c.text);
    const std::optional<Table> response = TransactionRspData::queryDataByString(c.text);
    // These two must be ASSERTs: once presence agrees on both sides, the guarded lines below can
    // dereference the expected value without a further check.
    ASSERT_EQ(request.has_value(), c.request.has_value()) << c.text;
    ASSERT_EQ(response.has_value(), c.response.has_value()) << c.text;
    if (request) EXPECT_EQ(request->size(), *c.request) << c.text;
    if (response) EXPECT_EQ(response->size(), *c.response) << c.text;
  }
  // Every call builds its own entries.
  EXPECT_NE(TransactionReqData::queryDataByString("a.DoCreditRequest")->front(),
            TransactionReqData::queryDataByString("a.DoCreditRequest")->front());
}

TEST(CommandDispatch, EachGroupsDispatchersFollowItsOwnCommands) {
  for (const GroupDispatch& g : everyGroupDispatch()) {
    const GroupTables& tables = groupTables(g.group);
    SCOPED_TRACE(tables.group);
    EXPECT_STREQ(tables.group, commandGroupName(g.group));
    const std::string name = tables.commands->name;
    EXPECT_EQ(name, std::string(tables.group) + "Command");
    // A bare command name has no dot, so the result is nullopt even though the name is a real one.
    EXPECT_FALSE(g.request(tables.commands->values[0]).has_value());
    EXPECT_TRUE(g.request(name + ".NoSuchRequest")->empty());
    // One extra letter on a real name must already miss, which shows that the whole name is
    // compared and not just its start.
    EXPECT_TRUE(g.response(name + "." + tables.commands->values[0] + "x")->empty());
    // Every command has both its tables, and its text form dispatches to them.
    for (const CommandTables& c : tables.entries) {
      ASSERT_NE(c.requestTable, nullptr) << c.command;
      ASSERT_NE(c.responseTable, nullptr) << c.command;
      // The tables are compared through describe because separate builds hold different entry
      // objects, so comparing pointers would fail even for equal content.
      EXPECT_EQ(describe(*g.request(name + "." + c.command)), describe(buildTable(tables, c.requestTable))) << c.command;
      EXPECT_EQ(describe(*g.response(name + "." + c.command)), describe(buildTable(tables, c.responseTable)))
          << c.command;
    }
  }
}

// A registry of the made-up group's tables under a real group's command names: the
// first command gets the alpha tables, the last the delta tables, the rest beta.
struct FixtureRegistry {
  std::vector<CommandTables> entries;
  GroupTables group;

  // Starts from the real group's values, so its name and command list stay real; only entries,
  // source and default command are replaced below, on this object alone.
  explicit FixtureRegistry(Command real) : group(groupTables(real)) {
    const GroupTables& fixture = generated::fixtureFixtureTables();
    const std::size_t count = group.commands->count;
    for (std::size_t i = 0; i < count; ++i) {
      // The test for the first command comes before the test for the last, so a group with a
      // single command gets the alpha tables. With four commands the picks are 0, 1, 1, 3. The
      // fixture must therefore have at least four entries, and its entry 2 is not used.
      const CommandTables& pick = fixture.entries[i == 0 ? 0 : i + 1 == count ? 3 : 1];
      // The values are matched to the fields by position, so this list has to follow the order in
      // which CommandTables declares them. Only the command name is taken from the real group.
      entries.push_back({group.commands->values[i], pick.requestTable, pick.responseTable, pick.requestClass,
                         pick.responseClass, pick.requestPrefix});
    }
    // Assigned after the loop, when the vector has its final size, so later growth cannot move the
    // elements.
    group.entries = entries;
    group.source = fixture.source;
    // Makes the first command the default, which is why defaultTable is expected to give the alpha
    // request table.
    group.defaultCommand = 0;
  }
};

TEST(CommandDispatch, EachGroupsRuleOverAFixtureRegistry) {
  for (const GroupDispatch& g : everyGroupDispatch()) {
    const FixtureRegistry registry(g.group);
    const GroupTables& tables = registry.group;
    SCOPED_TRACE(tables.group);
    const std::string name = tables.commands->name;
    const std::size_t count = tables.commands->count;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string text = name + "." + tables.commands->values[i];
      // Repeats the choice made in the FixtureRegistry constructor, including first before last;
      // the two have to change together.
      const char* request = i == 0 ? "fixture/alpha_request" : i + 1 == count ? "fixture/delta_request" : "fixture/beta_request";
      const char* response = i == 0 ? "fixture/alpha_response" : i + 1 == count ? "fixture/delta_response" : "fixture/beta_response";
      EXPECT_EQ(describe(*queryDataByString(tables, TableSide::Request, text)), describe(buildTable(tables, request))) << text;
      // The response side is asked with a foreign first part and an extra third part, so each
      // group also shows that only the second part counts.
      EXPECT_EQ(describe(*queryDataByString(tables, TableSide::Response, "Other." + std::string(tables.commands->values[i]) + ".x")),
                describe(buildTable(tables, response)))
          << text;
    }
    EXPECT_FALSE(queryDataByString(tables, TableSide::Request, tables.commands->values[0]).has_value());
    EXPECT_TRUE(queryDataByString(tables, TableSide::Request, name + ".")->empty());
    std::string lower = tables.commands->values[0];
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // This works only while the group's first command contains a capital letter; otherwise the
    // lowered text would equal the real name and find its table.
    EXPECT_TRUE(queryDataByString(tables, TableSide::Response, name + "." + lower)->empty());
    EXPECT_EQ(describe(defaultTable(tables, TableSide::Request)), describe(buildTable(tables, "fixture/alpha_request")));
  }
}

TEST(CommandDispatch, ACommandValueLeadsToItsGroupAndTables) {
  const codec::EnumerationInfo& batch = *groupTables(Command::BATCH).commands;
  // The enumeration pointer selects the group and the number selects the command within it: 2 in
  // the batch commands leads to BatchCloseRequest, and 6 in the transaction commands to the credit
  // request.
  const auto route = routeOf(EnumValue{&batch, 2});
  ASSERT_TRUE(route.has_value());
  EXPECT_STREQ(route->group->group, "Batch");
  EXPECT_STREQ(route->tables->command, "BatchCloseRequest");
  const auto credit = routeOf(EnumValue{groupTables(Command::TRANSACTION).commands, 6});
  ASSERT_TRUE(credit.has_value());
  EXPECT_STREQ(credit->tables->requestTable, "transaction/do_credit_request");
  // Text is not routed, even though the same string would find a table through queryDataByString.
  EXPECT_FALSE(routeOf(FieldValue("TransactionCommand.DoCreditRequest")).has_value());
}

// ---- the stores

TEST(FieldTableStores, EveryGroupBuildsItsDefaultTablesOnce) {
  RequestDataBase requests;
  ResponseDataBase responses;
  for (const GroupDispatch& g : everyGroupDispatch()) {
    const std::string name = commandGroupName(g.group);
    const GroupTables& tables = groupTables(g.group);
    // The casts give both stores one common pointer type, which the braced list needs in order to
    // be deduced.
    for (FieldTableSlots* store : {static_cast<FieldTableSlots*>(&requests), static_cast<FieldTableSlots*>(&responses)}) {
      // The first read builds the default command's table, later reads give that same list.
      Table& first = store->data(g.group);
      EXPECT_EQ(&store->data(g.group), &first) << name;
      const TableSide side = store == &requests ? TableSide::Request : TableSide::Response;
      EXPECT_EQ(describe(first), describe(defaultTable(tables, side))) << name;
    }
  }
  Table& first = requests.transactionData();
  EXPECT_EQ(&requests.transactionData(), &first);
  // Holding the entry keeps it alive, so a rebuilt table could not reuse its address and pass the
  // next check by chance.
  const EntryPtr firstEntry = first.front();
  EXPECT_EQ(requests.transactionData().front(), firstEntry);
  Table written{std::make_shared<Entry>(Entry{{"kID", "written"}})};
  requests.setData(Command::TRANSACTION, written);
  // Compares pointers, so the store has to hand back the very entry that was written and not an
  // equal copy.
  EXPECT_EQ(requests.transactionData().front(), written.front());
  // Writing the request slot leaves the response store on its default table.
  EXPECT_EQ(responses.transactionData().size(), kCreditResponseSize);
}

TEST(FieldTableStores, RefreshShowsTheShownEntriesOnTheGroupsModelOutsidePortrait) {
  ResponseDataBase responses;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const BaseViewModel* model = responses.viewModel(static_cast<Command>(i));
    ASSERT_NE(model, nullptr);
    // Before any refresh every model carries TRANSACTION, whichever group it was fetched for.
    EXPECT_EQ(model->command, Command::TRANSACTION);
    EXPECT_FALSE(model->dataSource().has_value());
  }
  const auto entry = [](const char* kID, bool shown) {
    return std::make_shared<Entry>(Entry{{"kID", kID}, {"kShow", shown}});
  };
  const Table table{entry("a", true), entry("b", false), entry("c", true)};
  responses.refresh(table, Command::PED);  // before the first layout: not portrait
  // A reference to the store's own model, so the checks further down see the effect of the later
  // refreshes.
  const BaseViewModel& ped = *responses.viewModel(Command::PED);
  ASSERT_EQ(ped.showList().size(), 2u);
  EXPECT_EQ(ped.showList()[0]->kID(), "a");
  EXPECT_EQ(ped.showList()[1]->kID(), "c");
  EXPECT_FALSE(responses.viewModel(Command::FORM)->dataSource().has_value());

  responses.setPortrait(true);
  responses.refresh(Table{entry("d", true)}, Command::PED);
  // In portrait the refresh leaves the model alone: the list still has a and c, where the new
  // table would have left one entry.
  EXPECT_EQ(ped.showList().size(), 2u);
  responses.setPortrait(false);
  responses.refresh(Table{entry("d", true)}, Command::PED);
  ASSERT_EQ(ped.showList().size(), 1u);
  EXPECT_EQ(ped.showList()[0]->kID(), "d");
}

TEST(FieldTableStores, TheConsolesCommandSwitchAndResetServeEveryGroup) {
  RequestDataBase requests;
  ResponseDataBase responses;
  for (const GroupDispatch& g : everyGroupDispatch()) {
    const GroupTables& tables = groupTables(g.group);
    BaseViewModel pane;
    pane.command = g.group;
    EXPECT_EQ(commandGroupOf(EnumValue{tables.commands, 0}), g.group);
    // Every command of the group switches to its own tables, its value in the command menu.
    for (std::size_t i = 0; i < tables.entries.size(); ++i) {
      const CommandTables& c = tables.entries[i];
      const EnumValue value{tables.commands, static_cast<std::int32_t>(i)};
      // pane.command, set above, names the group whose slots in both stores are to be replaced.
      pane.checkCmd(requests, responses, value, nullptr);
      // The first request entry is the command menu, and it must hold the chosen command as an
      // enumeration value, not as text.
      EXPECT_EQ(requests.data(g.group).front()->operator[]("kValue"), FieldValue(value)) << c.command;
      EXPECT_EQ(describe(responses.data(g.group)), describe(buildTable(tables, c.responseTable))) << c.command;
    }
    // After the loop the stores hold the last command's tables. Only the request store is passed
    // here, and its slot must be back on the group's default table.
    pane.forceRefresh(requests);
    EXPECT_EQ(describe(requests.data(g.group)), describe(defaultTable(tables, TableSide::Request))) << tables.group;
  }
}

}  // namespace
}  // namespace kestrio::poslink
