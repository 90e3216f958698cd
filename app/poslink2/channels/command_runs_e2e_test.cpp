// Every command of the Manage, Batch, Report, Device, Form, Payload and PED groups,
// and of the Transaction group whose runner they share, from its request table
// through the view model's start, the program's messenger and bridge to the
// simulated terminal, and back into the response store.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <mutex>

#include "app/poslink2/channels/command_runs.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/channels/test/runner_tables.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "common/codec/channel_name.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/device/poslink_plugin_device.h"
#include "host/terminal_bridge/form/poslink_plugin_form.h"
#include "host/terminal_bridge/manage/poslink_plugin_manage.h"
#include "host/terminal_bridge/payload/poslink_plugin_payload.h"
#include "host/terminal_bridge/ped/poslink_plugin_ped.h"
#include "host/terminal_bridge/report/poslink_plugin_report.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink {
namespace {

// The program's messenger, with every handler's answer recorded by its channel;
// answers may come from the commands' worker threads.
class AnswerRecorder final : public BinaryMessenger {
 public:
  void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
    if (!handler) return inner.setMessageHandler(channel, {});
    inner.setMessageHandler(channel, [this, channel, handler](const QByteArray& message, BinaryReply reply) {
      handler(message, [this, channel, reply](const QByteArray& answer) {
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          answered_.push_back(channel.toStdString());
        }
        reply(answer);
      });
    });
  }
  bool hasHandler(const QString& channel) const override { return inner.hasHandler(channel); }
  void send(const QString& channel, const QByteArray& message,
            std::function<void(const QByteArray&)> onReply) override {
    inner.send(channel, message, std::move(onReply));
  }
  std::vector<std::string> answered() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
  }

  host::HostMessenger inner;

 private:
  std::mutex mutex_;
  std::vector<std::string> answered_;
};

using Start = QCoro::Task<ChannelResult<NoResult>> (*)(BinaryMessenger&, ResponseDataBase&, Table);

struct GroupStart {
  Command group;
  Start start;
};

QCoro::Task<ChannelResult<NoResult>> startTransaction(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                      Table request) {
  const auto reply = co_await TransactionViewModel::start(messenger, responses, std::move(request));
  if (!reply) co_return ChannelResult<NoResult>::failureOf(reply);
  co_return ChannelResult<NoResult>::success({});
}

const GroupStart kStarts[] = {
    {Command::TRANSACTION, &startTransaction},           {Command::BATCH, &BatchViewModel::startBatch},
    {Command::MANAGE, &ManageViewModel::startManage},    {Command::REPORT, &ReportViewModel::startReport},
    {Command::DEVICE, &DeviceViewModel::startDevice},    {Command::FORM, &FormViewModel::startForm},
    {Command::PAYLOAD, &PayloadViewModel::startPayload}, {Command::PED, &PedViewModel::startPed},
};

std::vector<std::string> kIDs(const Table& table) {
  std::vector<std::string> ids;
  for (const EntryPtr& e : table) ids.push_back(e->kID());
  return ids;
}

class CommandRunsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
    POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
    POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, &manageHost);
    POSLinkReport::POSLinkReportApi::SetUpChannels(messenger, &reportHost);
    POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &deviceHost);
    POSLinkForm::POSLinkFormApi::SetUpChannels(messenger, &formHost);
    POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &payloadHost);
    POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &pedHost);
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }

  terminal::SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  POSLinkManage::POSLinkPluginManage manageHost{session};
  POSLinkReport::POSLinkPluginReport reportHost{session};
  POSLinkDevice::POSLinkPluginDevice deviceHost{session};
  POSLinkForm::POSLinkPluginForm formHost{session};
  POSLinkPayload::POSLinkPluginPayload payloadHost{session};
  POSLinkPed::POSLinkPluginPed pedHost{session};
  AnswerRecorder messenger;  // last: shut down first, so late replies are dropped
};

// A command's own request table as the console installs it: its menu on the command
// (a table is built showing the group's default).
Table requestOf(Command group, const std::string& text, const std::string& command) {
  Table request = *queryDataByString(groupTables(group), TableSide::Request, text);
  request.front()->set("kValue", (*testing::commandOnly(group, command).front())["kValue"]);
  return request;
}

TEST_F(CommandRunsE2E, EveryCommandReachesTheClientMethodOfItsName) {
  std::size_t rows = 0;
  for (const GroupStart& g : kStarts) {
    const GroupTables& tables = groupTables(g.group);
    for (const CommandCall& call : groupCalls(g.group).calls) {
      const std::string command = call.command;
      const std::string text = std::string(tables.commands->name) + "." + command;
      SCOPED_TRACE(text);
      ++rows;

      // An empty store: the reply lands in the group's default response table.
      const std::size_t before = messenger.answered().size();
      ResponseDataBase responses;
      const auto ran = QCoro::waitFor(g.start(messenger, responses, requestOf(g.group, text, command)));
      ASSERT_TRUE(ran.ok()) << ran.error().code << " " << ran.error().message.value_or("");
      const std::vector<std::string> answered = messenger.answered();
      ASSERT_EQ(answered.size(), before + 1);
      EXPECT_EQ(answered.back(), codec::terminalChannelName(tables.group, testing::methodOf(command)));
      ASSERT_TRUE(responses.holds(g.group));
      EXPECT_EQ(kIDs(responses.data(g.group)), kIDs(defaultTable(tables, TableSide::Response)));

      // The command's own response table in the slot: the terminal's response message
      // replaces the table's own value.
      responses.setData(g.group, *queryDataByString(tables, TableSide::Response, text));
      const EntryPtr message =
          findEntry(responses.data(g.group), testing::responsePrefix(tables.group, command) + "responseMessage");
      ASSERT_NE(message, nullptr);
      const FieldValue built = (*message)["kValue"];
      ASSERT_TRUE(QCoro::waitFor(g.start(messenger, responses, requestOf(g.group, text, command))).ok());
      ASSERT_NE((*message)["kValue"].get<std::string>(), nullptr);
      EXPECT_NE((*message)["kValue"], built);
    }
  }
  EXPECT_EQ(rows, 52u + 8u);  // the seven groups' 6 + 23 + 8 + 4 + 9 + 1 + 1, and the Transaction group's 8
}

}  // namespace
}  // namespace kestrio::poslink
