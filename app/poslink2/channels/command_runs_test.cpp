// The command-group runners over a messenger that records what they send: one case
// per group, each run on the group's default command against response tables made
// from the reply classes.
#include "app/poslink2/channels/command_runs.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_form_api.h"
#include "app/poslink2/channels/poslink_manage_api.h"
#include "app/poslink2/channels/poslink_report_api.h"
#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/channels/test/recording_messenger.h"
#include "app/poslink2/channels/test/runner_tables.h"
#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "common/codec/channel_name.h"

namespace kestrio::poslink {
namespace {

using codec::List;
using codec::Value;
using testing::RecordingMessenger;

using Start = QCoro::Task<ChannelResult<NoResult>> (*)(BinaryMessenger&, ResponseDataBase&, Table);

template <typename Codec>
const codec::StandardCodec& codecOf() {
  return Codec::instance();
}

struct GroupCase {
  Command group;
  Start start;
  const codec::StandardCodec& (*codec)();
};

const GroupCase kGroups[] = {
    {Command::BATCH, &BatchViewModel::startBatch, &codecOf<POSLinkBatch::POSLinkBatchApiCodecSerializer>},
    {Command::MANAGE, &ManageViewModel::startManage, &codecOf<POSLinkManage::POSLinkManageApiCodecSerializer>},
    {Command::REPORT, &ReportViewModel::startReport, &codecOf<POSLinkReport::POSLinkReportApiCodecSerializer>},
    {Command::DEVICE, &DeviceViewModel::startDevice, &codecOf<POSLinkDevice::POSLinkDeviceApiCodecSerializer>},
    {Command::FORM, &FormViewModel::startForm, &codecOf<POSLinkForm::POSLinkFormApiCodecSerializer>},
    {Command::PAYLOAD, &PayloadViewModel::startPayload, &codecOf<POSLinkPayload::POSLinkPayloadApiCodecSerializer>},
    {Command::PED, &PedViewModel::startPed, &codecOf<POSLinkPed::POSLinkPedApiCodecSerializer>},
};

const CommandTables& defaultCommand(Command group) {
  const GroupTables& g = groupTables(group);
  return g.entries[static_cast<std::size_t>(g.defaultCommand)];
}

// A reply whose every top-level text field holds "<field>!" and every other field
// is absent.
codec::RecordPtr textsOnly(const MessageClass& cls) {
  std::shared_ptr<codec::Record> reply = cls.make();
  for (const MessageField& f : cls.fields) {
    if (f.access == FieldAccess::Text) f.write(*reply, {FieldValue(std::string(f.name) + "!"), {}, {}});
  }
  return reply;
}

// The kID path of the first text, flag or enumeration field of a request class,
// nested records included: a number is of the wrong kind for each.
std::string firstScalarPath(const MessageClass& cls) {
  for (const MessageField& f : cls.fields) {
    if (f.access == FieldAccess::Text || f.access == FieldAccess::Flag || f.access == FieldAccess::Enumeration) {
      return f.name;
    }
  }
  for (const MessageField& f : cls.fields) {
    if (f.access != FieldAccess::Record) continue;
    const std::string below = firstScalarPath(f.target());
    if (!below.empty()) return std::string(f.name) + "_" + below;
  }
  return {};
}

Table defaultResponseTable(Command group) { return defaultTable(testing::runnerTables(group), TableSide::Response); }

class CommandRuns : public ::testing::Test {
 protected:
  ChannelResult<codec::RecordPtr> run(Command group, const Table& request) {
    return QCoro::waitFor(runCommand(groupCalls(group), testing::runnerTables(group), messenger, responses, request));
  }
  Table defaultRequest(Command group) { return testing::commandOnly(group, defaultCommand(group).command); }

  RecordingMessenger messenger;
  ResponseDataBase responses;
};

TEST_F(CommandRuns, ACommandOfAnotherGroupFailsBeforeAnythingIsSent) {
  for (std::size_t i = 0; i < std::size(kGroups); ++i) {
    const GroupCase& c = kGroups[i];
    SCOPED_TRACE(commandGroupName(c.group));
    // The next group's default command, the Transaction group's, a menu holding no
    // command, and a table without entries.
    const Command other = kGroups[(i + 1) % std::size(kGroups)].group;
    Table notACommand = defaultRequest(c.group);
    notACommand.front()->set("kValue", FieldValue(std::string(defaultCommand(c.group).command)));
    const Table foreign[] = {defaultRequest(other), testing::commandOnly(Command::TRANSACTION, "DoCreditRequest"),
                             notACommand, Table{}};
    for (const Table& request : foreign) {
      try {
        (void)c.start(messenger, responses, request);
        ADD_FAILURE() << "a foreign command ran";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "undefined function");
      }
    }
    EXPECT_TRUE(messenger.sent.empty());
    EXPECT_FALSE(responses.holds(c.group));
  }
}

TEST_F(CommandRuns, TheReplyFillsTheGroupsDefaultTableInAnEmptySlot) {
  for (const GroupCase& c : kGroups) {
    SCOPED_TRACE(commandGroupName(c.group));
    const CommandTables& command = defaultCommand(c.group);
    const MessageClass& replyClass = testing::messageClass(command.responseClass);
    messenger.sent.clear();
    messenger.answer = [&](const QString&, const QByteArray&) {
      return testing::encoded(c.codec(), Value(List{Value(textsOnly(replyClass))}));
    };
    ASSERT_FALSE(responses.holds(c.group));

    const auto ran = run(c.group, defaultRequest(c.group));
    ASSERT_TRUE(ran.ok()) << ran.error().code;
    EXPECT_STREQ(ran.value()->className(), command.responseClass);

    // One request of the command's class, on the channel of the method of its name.
    ASSERT_EQ(messenger.sent.size(), 1u);
    EXPECT_EQ(messenger.sent[0].channel.toStdString(),
              codec::terminalChannelName(groupTables(c.group).group, testing::methodOf(command.command)));
    const Value request = testing::decoded(c.codec(), messenger.sent[0].message);
    EXPECT_STREQ(request.as<List>().at(0).as<codec::RecordPtr>()->className(), command.requestClass);

    ASSERT_TRUE(responses.holds(c.group));
    const Table& table = responses.data(c.group);
    const std::string prefix = testing::responsePrefix(groupTables(c.group).group, command.command);
    // Nothing added: the reply's first field, which has no entry, is dropped.
    ASSERT_EQ(table.size(), defaultResponseTable(c.group).size());
    const std::string first = std::string(replyClass.fields[0].name) + "!";
    EXPECT_EQ(describe(table).find(first), std::string::npos);

    int texts = 0;
    for (const EntryPtr& e : table) {
      SCOPED_TRACE(e->kID());
      const MessageField* field = e->level() == 1 ? replyClass.field(e->name()) : nullptr;
      switch (*e->type()) {
        case DataItemType::CellInput:
          if (field != nullptr && field->access == FieldAccess::Text) {
            EXPECT_EQ((*e)["kValue"], FieldValue(e->name() + "!"));
            ++texts;
          } else {
            EXPECT_TRUE((*e)["kValue"].isNull());  // a number, a field under an absent record, or no field
          }
          break;
        case DataItemType::Menu:
          EXPECT_TRUE((*e)["kValue"].isNull());
          break;
        case DataItemType::Boolen:
          EXPECT_TRUE((*e)["kValue"].isNull());
          EXPECT_EQ((*e)["kShow"], FieldValue(true));
          break;
        case DataItemType::ModelList:
        case DataItemType::StringList:
          EXPECT_EQ((*e)["data"], FieldValue(FieldList{}));
          break;
        default:
          break;
      }
    }
    int replyTexts = 0;
    for (const MessageField& f : replyClass.fields) replyTexts += f.access == FieldAccess::Text ? 1 : 0;
    EXPECT_EQ(texts, replyTexts - (replyClass.fields[0].access == FieldAccess::Text ? 1 : 0));
    EXPECT_EQ(responses.data(c.group).front()->kID().rfind(prefix, 0), 0u);
  }
}

TEST_F(CommandRuns, AFailureLeavesTheResponseTableAsItWasAndReachesTheCaller) {
  for (const GroupCase& c : kGroups) {
    SCOPED_TRACE(commandGroupName(c.group));
    const CommandTables& command = defaultCommand(c.group);
    responses.setData(c.group, defaultResponseTable(c.group));
    const std::string before = describe(responses.data(c.group));

    // The terminal's failure answer, and no answer at all.
    messenger.answer = [&](const QString&, const QByteArray&) {
      return testing::encoded(c.codec(), Value(List{Value("E42"), Value("terminal busy"), Value("detail")}));
    };
    const auto refused = run(c.group, defaultRequest(c.group));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, "E42");
    EXPECT_EQ(refused.error().message, "terminal busy");
    EXPECT_EQ(refused.error().details, Value("detail"));
    messenger.answer = [](const QString&, const QByteArray&) { return QByteArray(); };
    EXPECT_EQ(run(c.group, defaultRequest(c.group)).error().code, kChannelErrorCode);
    EXPECT_EQ(describe(responses.data(c.group)), before);

    // A number where the builder reads another kind: its error, and nothing sent.
    const std::size_t sent = messenger.sent.size();
    Table typed = defaultRequest(c.group);
    const std::string path = firstScalarPath(testing::messageClass(command.requestClass));
    ASSERT_FALSE(path.empty());
    typed.push_back(std::make_shared<Entry>(Entry{{"type", DataItemType::CellInput},
                                                  {"kID", std::string(command.requestPrefix) + path},
                                                  {"kValue", FieldValue(7)}}));
    EXPECT_THROW((void)run(c.group, typed), FieldTypeError);
    EXPECT_EQ(messenger.sent.size(), sent);
    EXPECT_EQ(describe(responses.data(c.group)), before);
  }
}

TEST_F(CommandRuns, ACommandWhoseReplyWouldFindNoTableIsRefusedBeforeSending) {
  messenger.answer = [](const QString&, const QByteArray&) { return QByteArray(); };
  // Manage, with its default command's response table missing, and then also the
  // response table of the command run.
  const GroupTables& full = testing::runnerTables(Command::MANAGE);
  std::vector<CommandTables> entries(full.entries.begin(), full.entries.end());
  const std::size_t fallback = static_cast<std::size_t>(full.defaultCommand);
  entries[fallback].responseTable = nullptr;
  GroupTables partial = full;
  partial.entries = entries;
  const Table request = testing::commandOnly(Command::MANAGE, "RebootRequest");

  EXPECT_THROW((void)runCommand(groupCalls(Command::MANAGE), partial, messenger, responses, request), std::logic_error);
  EXPECT_TRUE(messenger.sent.empty());
  // A table in the slot takes the reply, so the default is not needed.
  responses.setData(Command::MANAGE, defaultResponseTable(Command::MANAGE));
  (void)QCoro::waitFor(runCommand(groupCalls(Command::MANAGE), partial, messenger, responses, request));
  EXPECT_EQ(messenger.sent.size(), 1u);

  for (CommandTables& c : entries) {
    if (std::string_view(c.command) == "RebootRequest") c.responseTable = nullptr;
  }
  EXPECT_THROW((void)runCommand(groupCalls(Command::MANAGE), partial, messenger, responses, request), std::logic_error);
  EXPECT_EQ(messenger.sent.size(), 1u);
}

}  // namespace
}  // namespace kestrio::poslink
