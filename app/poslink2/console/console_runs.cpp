#include "app/poslink2/console/console_runs.h"

#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/response_data_base.h"

namespace kestrio::poslink {
namespace {

using Run = ChannelResult<codec::RecordPtr>;

QCoro::Task<Run> withoutReply(QCoro::Task<ChannelResult<NoResult>> task) {
  const ChannelResult<NoResult> done = co_await std::move(task);
  if (!done) co_return Run::failureOf(done);
  co_return Run::success(nullptr);
}

// Not a coroutine: a runner that refuses its table throws before anything is sent.
QCoro::Task<Run> runGroup(BinaryMessenger& m, Command group, ResponseDataBase& r, Table t) {
  switch (group) {
    case Command::TRANSACTION: return TransactionViewModel::start(m, r, std::move(t));
    case Command::BATCH: return withoutReply(BatchViewModel::startBatch(m, r, std::move(t)));
    case Command::MANAGE: return withoutReply(ManageViewModel::startManage(m, r, std::move(t)));
    case Command::REPORT: return withoutReply(ReportViewModel::startReport(m, r, std::move(t)));
    case Command::DEVICE: return withoutReply(DeviceViewModel::startDevice(m, r, std::move(t)));
    case Command::FORM: return withoutReply(FormViewModel::startForm(m, r, std::move(t)));
    case Command::PAYLOAD: return withoutReply(PayloadViewModel::startPayload(m, r, std::move(t)));
    case Command::PED: return withoutReply(PedViewModel::startPed(m, r, std::move(t)));
  }
  throw std::logic_error("no such command group");
}

}  // namespace

ConsoleRuns consoleRuns(BinaryMessenger& messenger) {
  ConsoleRuns runs;
  runs.run = [&messenger](Command group, ResponseDataBase& responses, Table table) {
    return runGroup(messenger, group, responses, std::move(table));
  };
  runs.startPolling = [&messenger](ReportStatusViewModel& poll) {
    poll.setToastSink([](const QString& text) { ToastUtil::showToast(text); });
    poll.startPolling(messenger);
  };
  return runs;
}

}  // namespace kestrio::poslink
