#include "app/poslink2/channels/command_runs.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

namespace {

QCoro::Task<ChannelResult<NoResult>> withoutReply(QCoro::Task<ChannelResult<codec::RecordPtr>> run) {
  const auto reply = co_await std::move(run);
  if (!reply) co_return ChannelResult<NoResult>::failureOf(reply);
  co_return ChannelResult<NoResult>::success({});
}

// Not a coroutine itself: what the table cannot give is thrown to the caller at
// once, before anything is sent.
QCoro::Task<ChannelResult<codec::RecordPtr>> start(Command group, BinaryMessenger& messenger,
                                                   ResponseDataBase& responses, const Table& request) {
  return runCommand(groupCalls(group), groupTables(group), messenger, responses, request);
}

}  // namespace

QCoro::Task<ChannelResult<codec::RecordPtr>> TransactionViewModel::start(BinaryMessenger& messenger,
                                                                         ResponseDataBase& responses, Table request) {
  return poslink::start(Command::TRANSACTION, messenger, responses, request);
}

QCoro::Task<ChannelResult<NoResult>> BatchViewModel::startBatch(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                                Table request) {
  return withoutReply(poslink::start(Command::BATCH, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> DeviceViewModel::startDevice(BinaryMessenger& messenger,
                                                                  ResponseDataBase& responses, Table request) {
  return withoutReply(poslink::start(Command::DEVICE, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> FormViewModel::startForm(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                              Table request) {
  return withoutReply(poslink::start(Command::FORM, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> ManageViewModel::startManage(BinaryMessenger& messenger,
                                                                  ResponseDataBase& responses, Table request) {
  return withoutReply(poslink::start(Command::MANAGE, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> PayloadViewModel::startPayload(BinaryMessenger& messenger,
                                                                    ResponseDataBase& responses, Table request) {
  return withoutReply(poslink::start(Command::PAYLOAD, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> PedViewModel::startPed(BinaryMessenger& messenger, ResponseDataBase& responses,
                                                            Table request) {
  return withoutReply(poslink::start(Command::PED, messenger, responses, request));
}

QCoro::Task<ChannelResult<NoResult>> ReportViewModel::startReport(BinaryMessenger& messenger,
                                                                  ResponseDataBase& responses, Table request) {
  return withoutReply(poslink::start(Command::REPORT, messenger, responses, request));
}

}  // namespace kestrio::poslink
