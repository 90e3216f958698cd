#include <QPointer>
#include <array>
#include <stdexcept>
#include <string_view>

#include "app/poslink2/channels/poslink_transaction_api.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {

namespace {

using namespace POSLinkTransaction;
using Run = QCoro::Task<ChannelResult<codec::RecordPtr>>;

// Sends the built request and fills the store's current table from the reply; an
// error of the fill ends the run and reaches the console.
template <typename Response, typename Request>
Run send(BinaryMessenger& messenger, QPointer<ResponseDataBase> store, Request request,
         QCoro::Task<ChannelResult<Response>> (POSLinkTransactionApi::*call)(Request),
         std::function<void(Entry&)> (*fill)(Response)) {
  POSLinkTransactionApi api(messenger);
  auto reply = co_await (api.*call)(std::move(request));
  if (!reply) co_return ChannelResult<codec::RecordPtr>::failureOf(reply);
  auto response = std::make_shared<Response>(std::move(reply).value());
  if (store) fillTable(store->transactionData(), fill(*response), "transaction response table");
  co_return ChannelResult<codec::RecordPtr>::success(std::move(response));
}

// A command: its builder runs at once (its errors reach the caller before anything
// is sent), then the call and the fill.
template <auto form, auto call, auto fill>
Run run(BinaryMessenger& messenger, QPointer<ResponseDataBase> store, const Table& table) {
  return send(messenger, store, form(table), call, fill);
}

struct CommandRun {
  std::string_view name;
  Run (*start)(BinaryMessenger&, QPointer<ResponseDataBase>, const Table&);
};

// The group's commands in the order they are compared.
constexpr std::array<CommandRun, 8> kCommands = {{
    {"DoCreditRequest", &run<&TransactionReqData::formDoCreditRequest, &POSLinkTransactionApi::doCredit,
                             &TransactionRspData::parseRspTransactionDoCreditResponse>},
    {"DoEbtRequest", &run<&TransactionReqData::formDoEbtRequest, &POSLinkTransactionApi::doEbt,
                          &TransactionRspData::parseRspTransactionDoEbtResponse>},
    {"DoLoyaltyRequest", &run<&TransactionReqData::formDoLoyaltyRequest, &POSLinkTransactionApi::doLoyalty,
                              &TransactionRspData::parseRspTransactionDoLoyaltyResponse>},
    {"DoCashRequest", &run<&TransactionReqData::formDoCashRequest, &POSLinkTransactionApi::doCash,
                           &TransactionRspData::parseRspTransactionDoCashResponse>},
    {"DoGiftRequest", &run<&TransactionReqData::formDoGiftRequest, &POSLinkTransactionApi::doGift,
                           &TransactionRspData::parseRspTransactionDoGiftResponse>},
    {"DoDebitRequest", &run<&TransactionReqData::formDoDebitRequest, &POSLinkTransactionApi::doDebit,
                            &TransactionRspData::parseRspTransactionDoDebitResponse>},
    {"DoQrPaymentRequest", &run<&TransactionReqData::formDoQrPaymentRequest, &POSLinkTransactionApi::doQrPayment,
                                &TransactionRspData::parseRspTransactionDoQrPaymentResponse>},
    {"GetCardInformationRequest",
     &run<&TransactionReqData::formGetCardInformationRequest, &POSLinkTransactionApi::getCardInformation,
          &TransactionRspData::parseRspTransactionGetCardInformationResponse>},
}};

}  // namespace

// Not a coroutine itself: what the table cannot give is thrown to the caller at
// once, before anything is sent.
QCoro::Task<ChannelResult<codec::RecordPtr>> TransactionViewModel::start(BinaryMessenger& messenger,
                                                                         ResponseDataBase& responses, Table request) {
  const EnumValue* command = request.empty() ? nullptr : (*request.front())["kValue"].get<EnumValue>();
  const bool ours = command != nullptr && command->enumeration != nullptr &&
                    std::string_view(command->enumeration->name) == "TransactionCommand";
  const CommandRun* found = nullptr;
  for (const CommandRun& candidate : kCommands) {
    if (ours && candidate.name == command->name()) found = &candidate;
  }
  if (found == nullptr) throw std::runtime_error("undefined function");
  return found->start(messenger, QPointer<ResponseDataBase>(&responses), request);
}

}  // namespace kestrio::poslink
