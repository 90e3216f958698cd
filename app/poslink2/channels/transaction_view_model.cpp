#include <QPointer>
#include <array>
#include <stdexcept>
#include <string_view>

#include "app/poslink2/channels/poslink_transaction_api.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {

namespace {

// The group's commands in the order they are compared.
constexpr std::array<std::string_view, 8> kCommands = {
    "DoCreditRequest", "DoEbtRequest",   "DoLoyaltyRequest",   "DoCashRequest",
    "DoGiftRequest",   "DoDebitRequest", "DoQrPaymentRequest", "GetCardInformationRequest"};

QCoro::Task<ChannelResult<codec::RecordPtr>> sendCredit(BinaryMessenger& messenger, QPointer<ResponseDataBase> store,
                                                        POSLinkTransaction::TransactionDoCreditRequest credit) {
  auto reply = co_await POSLinkTransactionApi(messenger).doCredit(std::move(credit));
  if (!reply) co_return ChannelResult<codec::RecordPtr>::failureOf(reply);
  auto response = std::make_shared<POSLinkTransaction::TransactionDoCreditResponse>(std::move(reply).value());
  if (store) {
    Table& table = store->transactionData();
    fillResponseTable(table, TransactionRspData::parseRspTransactionDoCreditResponse(*response));
  }
  co_return ChannelResult<codec::RecordPtr>::success(std::move(response));
}

}  // namespace

// Not a coroutine itself: what the table cannot give is thrown to the caller at
// once, before anything is sent.
QCoro::Task<ChannelResult<codec::RecordPtr>> TransactionViewModel::start(BinaryMessenger& messenger,
                                                                         ResponseDataBase& responses, Table request) {
  const EnumValue* command = request.empty() ? nullptr : (*request.front())["kValue"].get<EnumValue>();
  const bool ours = command != nullptr && command->enumeration != nullptr &&
                    std::string_view(command->enumeration->name) == "TransactionCommand";
  std::string_view name;
  for (std::string_view candidate : kCommands) {
    if (ours && candidate == command->name()) name = candidate;
  }
  if (name.empty()) throw std::runtime_error("undefined function");
  if (name != "DoCreditRequest") {
    throw std::logic_error("The Transaction " + std::string(name) + " tables are not available yet.");
  }
  return sendCredit(messenger, QPointer<ResponseDataBase>(&responses),
                    TransactionReqData::formDoCreditRequest(request));
}

}  // namespace kestrio::poslink
