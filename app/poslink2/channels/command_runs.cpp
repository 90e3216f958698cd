/*
 * Runs one terminal command from a filled request table and puts the reply into the response
 * store. runCommand() finds the command named in the table's first row, checks that its reply will
 * have a table to go to, builds the request record and hands it to the typed client method listed
 * for that name. The reply comes back as a generic record, which fillFromReply() writes into the
 * store before passing it on. Mismatched tables are thrown as exceptions, while terminal and
 * channel failures travel inside the ChannelResult.
 */
#include "app/poslink2/channels/command_runs.h"

#include <QPointer>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_form_api.h"
#include "app/poslink2/channels/poslink_manage_api.h"
#include "app/poslink2/channels/poslink_report_api.h"
#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

namespace {

using Run = QCoro::Task<ChannelResult<codec::RecordPtr>>;

// Takes a client method's type apart into client, reply and request. The general template has no
// body, so listing a method of another shape fails to compile.
template <typename Method>
struct ClientCall;
template <typename Api, typename Response, typename Request>
struct ClientCall<QCoro::Task<ChannelResult<Response>> (Api::*)(Request)> {
  using Client = Api;
  using Reply = Response;
  using Message = Request;
};

// Client and request live in the coroutine's frame, so both last until the reply arrives. The
// typed reply is moved into a shared record, which gives all commands one result type.
template <typename Api, typename Response, typename Request>
Run awaitReply(BinaryMessenger& messenger, QCoro::Task<ChannelResult<Response>> (Api::*method)(Request),
               Request request) {
  Api client(messenger);  // a fresh client for every command
  auto reply = co_await (client.*method)(std::move(request));
  if (!reply) co_return ChannelResult<codec::RecordPtr>::failureOf(reply);
  co_return ChannelResult<codec::RecordPtr>::success(std::make_shared<Response>(std::move(reply).value()));
}

// The client method over the request the registry built; a request of another class
// means the rows and the registry disagree, which no table can cause.
template <auto method>
Run send(BinaryMessenger& messenger, std::shared_ptr<codec::Record> built) {
  using Call = ClientCall<decltype(method)>;
  // The pointer looks into the record that built owns. The request is moved out into awaitReply's
  // own parameter before built goes away, so nothing refers to the record during the wait.
  auto* request = dynamic_cast<typename Call::Message*>(built.get());
  if (request == nullptr) throw std::logic_error(std::string("a ") + built->className() + " for the wrong call");
  return awaitReply(messenger, method, std::move(*request));
}

// Pairs a command's name in the menu with the client method that sends it. The name must match the
// menu's spelling exactly, or the command ends as "undefined function". The method must take the
// request class the registry builds for that name, or send() throws. Rows may stand in any order,
// but of two rows with one name only the first would be used.
constexpr CommandCall kTransactionCalls[] = {
    {"DoCreditRequest", &send<&POSLinkTransactionApi::doCredit>},
    {"DoEbtRequest", &send<&POSLinkTransactionApi::doEbt>},
    {"DoLoyaltyRequest", &send<&POSLinkTransactionApi::doLoyalty>},
    {"DoCashRequest", &send<&POSLinkTransactionApi::doCash>},
    {"DoGiftRequest", &send<&POSLinkTransactionApi::doGift>},
    {"DoDebitRequest", &send<&POSLinkTransactionApi::doDebit>},
    {"DoQrPaymentRequest", &send<&POSLinkTransactionApi::doQrPayment>},
    {"GetCardInformationRequest", &send<&POSLinkTransactionApi::getCardInformation>},
};
// Only this group's rows are searched for a Manage table, so a new command has to be added to the
// list of its own group.
constexpr CommandCall kManageCalls[] = {
    {"DeleteImageRequest", &send<&POSLinkManageApi::deleteImage>},
    {"GetSafParametersRequest", &send<&POSLinkManageApi::getSafParameters>},
    {"ClearCardBufferRequest", &send<&POSLinkManageApi::clearCardBuffer>},
    {"DoSignatureRequest", &send<&POSLinkManageApi::doSignature>},
    {"RebootRequest", &send<&POSLinkManageApi::reboot>},
    {"InitRequest", &send<&POSLinkManageApi::init>},
    {"CheckFileRequest", &send<&POSLinkManageApi::checkFile>},
    {"TokenAdministrativeRequest", &send<&POSLinkManageApi::tokenAdministrative>},
    {"ReprintRequest", &send<&POSLinkManageApi::reprint>},
    {"VasPushDataRequest", &send<&POSLinkManageApi::vasPushData>},
    {"SetApplePayVasParametersRequest", &send<&POSLinkManageApi::setApplePayVasParameters>},
    {"SetGoogleSmartTapParametersRequest", &send<&POSLinkManageApi::setGoogleSmartTapParameters>},
    {"ResetScreenRequest", &send<&POSLinkManageApi::resetScreen>},
    {"GetSignatureRequest", &send<&POSLinkManageApi::getSignature>},
    {"UpdateResourceFileRequest", &send<&POSLinkManageApi::updateResourceFile>},
    {"SetSafParametersRequest", &send<&POSLinkManageApi::setSafParameters>},
    {"SetVariableRequest", &send<&POSLinkManageApi::setVariable>},
    {"InputAccountRequest", &send<&POSLinkManageApi::inputAccount>},
    {"GetVariableRequest", &send<&POSLinkManageApi::getVariable>},
    {"PrintBatchReportRequest", &send<&POSLinkManageApi::printBatchReport>},
    {"UpdatePaymentParametersRequest", &send<&POSLinkManageApi::updatePaymentParameters>},
    {"UploadLogsRequest", &send<&POSLinkManageApi::uploadLogs>},
    {"ConfigurePinRequest", &send<&POSLinkManageApi::configurePin>},
};
constexpr CommandCall kBatchCalls[] = {
    {"SafUploadRequest", &send<&POSLinkBatchApi::safUpload>},
    {"BatchCloseRequest", &send<&POSLinkBatchApi::batchClose>},
    {"BatchClearRequest", &send<&POSLinkBatchApi::batchClear>},
    {"DeleteSafFileRequest", &send<&POSLinkBatchApi::deleteSafFile>},
    {"ForceBatchCloseRequest", &send<&POSLinkBatchApi::forceBatchClose>},
    {"DeleteTransactionRequest", &send<&POSLinkBatchApi::deleteTransaction>},
};
// Looking up "HistoryReportRequest" passes over five rows and returns the sixth.
constexpr CommandCall kReportCalls[] = {
    {"HostDetailReportRequest", &send<&POSLinkReportApi::hostDetailReport>},
    {"LocalTotalReportRequest", &send<&POSLinkReportApi::localTotalReport>},
    {"LocalDetailReportRequest", &send<&POSLinkReportApi::localDetailReport>},
    {"SafSummaryReportRequest", &send<&POSLinkReportApi::safSummaryReport>},
    {"LocalFailedReportRequest", &send<&POSLinkReportApi::localFailedReport>},
    {"HistoryReportRequest", &send<&POSLinkReportApi::historyReport>},
    {"HostReportRequest", &send<&POSLinkReportApi::hostReport>},
    {"GetBatchHistoryListRequest", &send<&POSLinkReportApi::getBatchHistoryList>},
};
constexpr CommandCall kDeviceCalls[] = {
    {"PrinterRequest", &send<&POSLinkDeviceApi::printer>},
    {"MifareCardRequest", &send<&POSLinkDeviceApi::mifareCard>},
    {"CameraScanRequest", &send<&POSLinkDeviceApi::cameraScan>},
    {"CardInsertDetectionRequest", &send<&POSLinkDeviceApi::cardInsertDetection>},
};
// Names are compared whole, so "ShowDialogRequest" and "ShowDialogFormRequest" cannot be taken for
// each other.
constexpr CommandCall kFormCalls[] = {
    {"ShowDialogRequest", &send<&POSLinkFormApi::showDialog>},
    {"ShowTextBoxRequest", &send<&POSLinkFormApi::showTextBox>},
    {"ShowMessageCenterRequest", &send<&POSLinkFormApi::showMessageCenter>},
    {"ShowItemRequest", &send<&POSLinkFormApi::showItem>},
    {"ClearMessageRequest", &send<&POSLinkFormApi::clearMessage>},
    {"ShowDialogFormRequest", &send<&POSLinkFormApi::showDialogForm>},
    {"RemoveCardRequest", &send<&POSLinkFormApi::removeCard>},
    {"InputTextRequest", &send<&POSLinkFormApi::inputText>},
    {"ShowMessageRequest", &send<&POSLinkFormApi::showMessage>},
};
// A group with a single command still needs its list, since the lookup scans rows the same way for
// every group.
constexpr CommandCall kPayloadCalls[] = {
    {"PayloadRequest", &send<&POSLinkPayloadApi::payload>},
};
constexpr CommandCall kPedCalls[] = {
    {"CustomDataEncryptionRequest", &send<&POSLinkPedApi::customDataEncryption>},
};

// In the order of Command.
const std::array<GroupCalls, kCommandCount> kGroups = {{
    {Command::TRANSACTION, kTransactionCalls},
    {Command::MANAGE, kManageCalls},
    {Command::BATCH, kBatchCalls},
    {Command::REPORT, kReportCalls},
    {Command::DEVICE, kDeviceCalls},
    {Command::FORM, kFormCalls},
    {Command::PAYLOAD, kPayloadCalls},
    {Command::PED, kPedCalls},
}};

// The first of the group's commands the table's command menu holds, or nullptr.
const CommandCall* matching(const GroupCalls& calls, const GroupTables& tables, const Table& request) {
  // The command menu is expected in the first row; an empty table or a null first row counts as no
  // match.
  if (request.empty() || request.front() == nullptr) return nullptr;
  const EnumValue* command = (*request.front())["kValue"].get<EnumValue>();
  // The menu must belong to this group's own enumeration. Without this test, a value from another
  // group's menu could match by name alone.
  if (command == nullptr || command->enumeration == nullptr ||
      std::string_view(command->enumeration->name) != tables.commands->name) {
    return nullptr;
  }
  for (const CommandCall& call : calls.calls) {
    if (std::string_view(call.command) == command->name()) return &call;
  }
  return nullptr;
}

// Returns a reference into the group's entries, so it is valid only as long as the tables are.
// Having no entry is an error in the tables, hence an exception and not an empty result.
const CommandTables& commandTables(const GroupTables& tables, std::string_view command) {
  for (const CommandTables& c : tables.entries) {
    if (command == c.command) return c;
  }
  throw std::logic_error("The " + std::string(tables.group) + " tables have no " + std::string(command) + ".");
}

// The store may close while the terminal works; then the reply only goes back.
Run fillFromReply(Run sending, QPointer<ResponseDataBase> store, Command group, const GroupTables* tables,
                  const char* responseTable) {
  // The tables and the response table's name are held as pointers across this wait, so they must
  // outlive the command. The store is watched through a QPointer instead.
  auto reply = co_await std::move(sending);
  // A failed reply leaves the store's earlier data untouched.
  if (!reply || !store) co_return reply;
  // fillTable() needs a table to write into, so a store with nothing for this group first gets the
  // default response table. Data already held is kept and filled over.
  if (!store->holds(group)) store->setData(group, defaultTable(*tables, TableSide::Response));
  fillTable(store->data(group), fillStep(*tables, responseTable, reply.value()),
            std::string(tables->group) + " response table");
  co_return reply;
}

}  // namespace

// The enum value is used as an unchecked index. Reordering kGroups or Command alone would hand out
// another group's calls.
const GroupCalls& groupCalls(Command group) { return kGroups[static_cast<std::size_t>(group)]; }

// Not a coroutine itself, so its exceptions reach the caller at once, before there is a task to
// await. The calls and the tables must be for the same group.
Run runCommand(const GroupCalls& calls, const GroupTables& tables, BinaryMessenger& messenger,
               ResponseDataBase& responses, const Table& request) {
  const CommandCall* call = matching(calls, tables, request);
  if (call == nullptr) throw std::runtime_error("undefined function");
  const CommandTables& command = commandTables(tables, call->command);
  // Refused before sending: a reply with no table to take it would be lost.
  const CommandTables& fallback = tables.entries[static_cast<std::size_t>(tables.defaultCommand)];
  // The default command's table matters only when the store holds nothing for the group, as that
  // is when fillFromReply() starts from the default. With data already held, the command's own
  // response table is enough.
  if (command.responseTable == nullptr || (!responses.holds(calls.group) && fallback.responseTable == nullptr)) {
    throw std::logic_error("The " + std::string(call->command) + " tables are not available yet.");
  }
  std::shared_ptr<codec::Record> built = formRequest(tables, command, request);
  // Sending starts only after all the checks and the building of the request have succeeded, so a
  // refused command never reaches the terminal.
  return fillFromReply(call->send(messenger, std::move(built)), QPointer<ResponseDataBase>(&responses), calls.group,
                       &tables, command.responseTable);
}

}  // namespace kestrio::poslink
