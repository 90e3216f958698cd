// The module's Transaction client → the program's messenger → the bridge's
// Transaction group → the simulated terminal, and back.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "common/codec/channel_name.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;
using codec::List;
using codec::Value;
using terminal::SimulatedTerminalLibrary;

// Both blocks are present in the request whatever the arguments are, and an empty amount or
// original reference goes in as a present empty text. A void passes the reference number of the
// sale in `original`; the ECR reference is "1" for every request built here.
TransactionDoCreditRequest credit(TransactionTransactionType type, const char* amount, const char* original = "") {
  TransactionDoCreditRequest request;
  request.transactionType = type;
  request.originalTransactionType = TransactionTransactionType::NotSet;
  request.amountInformation = TransactionAmountRequest();
  request.amountInformation->transactionAmount = amount;
  request.traceInformation = TransactionTraceRequest();
  request.traceInformation->ecrReferenceNumber = "1";
  request.traceInformation->originalReferenceNumber = original;
  return request;
}

// A value of a command menu by its name.
EnumValue commandValue(const char* enumeration, std::string_view name) {
  // Walks the enumeration by index and compares names, so the tests do not depend on the numeric
  // order of the commands.
  const codec::EnumerationInfo& commands = enumerationNamed(enumeration);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(commands.count); ++i) {
    if (std::string_view(EnumValue{&commands, i}.name()) == name) return EnumValue{&commands, i};
  }
  // A misspelt or missing name stops the test here rather than yielding some other command.
  throw std::out_of_range(std::string(name));
}

// Wires both ends of the channels in one process: the typed clients send through the messenger to
// the host objects, and these work on the simulated library. The members are built in the order
// declared, since each one that takes a reference needs its target to exist already. Both hosts
// share one session, which is how a handshake made through the Set client opens the way for
// Transaction calls.
class TransactionChannelsE2E : public ::testing::Test {
 protected:
  // Registers the hosts but opens no connection, so a test can also check what happens before a
  // handshake.
  void SetUp() override {
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  }
  // The TCP setting has to be in place before the handshake uses it. Tests that expect the
  // terminal to answer call this first.
  void connect() {
    ASSERT_TRUE(QCoro::waitFor(set.setTCPSetting(TCPSetting(60000, "10.0.0.5", "10009"))).ok());
    const auto opened = QCoro::waitFor(set.handshake());
    // Two things are checked: that the call came back without a channel error, and that the
    // handshake itself reported success.
    ASSERT_TRUE(opened.ok() && opened.value());
  }
  // Waits for the reply and returns it whatever the terminal's verdict was; declines and timeouts
  // pass through here too, since they are ordinary replies. A channel error marks the test as
  // failed and yields an empty response, so the caller's checks can still run. EXPECT is used
  // because a fatal ASSERT cannot return from a function with a result.
  TransactionDoCreditResponse approvedCredit(const TransactionDoCreditRequest& request) {
    const auto r = QCoro::waitFor(transaction.doCredit(request));
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : TransactionDoCreditResponse();
  }

  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkSetApi set{messenger};
  POSLinkTransactionApi transaction{messenger};
};

TEST_F(TransactionChannelsE2E, ASaleAndItsVoidReachTheTerminalAndComeBack) {
  connect();
  const TransactionDoCreditResponse sale = approvedCredit(credit(TransactionTransactionType::Sale, "1234"));
  EXPECT_EQ(sale.responseCode, "000000");
  // The blocks are optional and are dereferenced below, so the test has to stop here if one is
  // absent.
  ASSERT_TRUE(sale.hostInformation && sale.amountInformation && sale.accountInformation && sale.traceInformation);
  EXPECT_TRUE(sale.hostInformation->authorizationCode.has_value());
  EXPECT_EQ(sale.amountInformation->approvedAmount, "1234");
  EXPECT_EQ(sale.accountInformation->cardType, TransactionCardType::Visa);
  EXPECT_STREQ(valueName(*sale.accountInformation->cardType), "Visa");
  ASSERT_TRUE(sale.traceInformation->referenceNumber.has_value());
  // The approved sale is now the one transaction in the simulated batch; the void below has to
  // take it out again.
  EXPECT_EQ(library.batch().size(), 1u);

  // The void finds its sale by the reference number that came back in the reply, not by the ECR
  // reference, which is "1" in both requests.
  const TransactionDoCreditResponse voided =
      approvedCredit(credit(TransactionTransactionType::Void, "", sale.traceInformation->referenceNumber->c_str()));
  EXPECT_EQ(voided.responseCode, "000000");
  EXPECT_TRUE(library.batch().empty());
  // The void's empty amount reached the library as a present empty text.
  const auto calls = library.transactionCalls();
  ASSERT_EQ(calls.size(), 2u);
  // Index 1 is the void, as the library records its calls in order and the sale came first.
  EXPECT_EQ(calls[1].request->object("amountInformation")->value("transactionAmount"),
            terminal::PropertyValue(terminal::ComText()));
}

// One scripted terminal behaviour and what the client has to receive for it. The name is printed
// when a check fails.
struct OutcomeCase {
  const char* name;
  SimulatedTerminalLibrary::TransactionScript script;
  const char* responseCode;
  const char* approvedAmount;  // nullptr: no amount block
};

TEST_F(TransactionChannelsE2E, ScriptedOutcomesArriveAsTheTerminalGaveThem) {
  connect();
  using Outcome = SimulatedTerminalLibrary::TransactionScript::Outcome;
  // All three start from the default script. Two change the outcome alone, the third changes the
  // result code alone.
  SimulatedTerminalLibrary::TransactionScript partial, decline, timeout;
  partial.outcome = Outcome::Partial;
  decline.outcome = Outcome::Decline;
  timeout.resultCode = 2;
  // Each case is a sale of "1000". The partial approval still carries the success code but
  // approves "500"; the decline has a code of its own and approves "0"; result code 2 arrives as a
  // text in the response code, with no amount block at all.
  const OutcomeCase cases[] = {
      {"Partial", partial, "000000", "500"},
      {"Decline", decline, "100000", "0"},
      {"ReceiveDataTimeout", timeout, "Receive Data Timeout", nullptr},
  };
  for (const OutcomeCase& c : cases) {
    // The script is set anew for each case, replacing the one before it.
    library.setTransactionScript(c.script);
    const TransactionDoCreditResponse r = approvedCredit(credit(TransactionTransactionType::Sale, "1000"));
    EXPECT_EQ(r.responseCode, c.responseCode) << c.name;
    // A null expectation means the block itself must be absent, which is different from a block
    // with an amount of "0".
    if (c.approvedAmount) {
      ASSERT_TRUE(r.amountInformation) << c.name;
      EXPECT_EQ(r.amountInformation->approvedAmount, c.approvedAmount) << c.name;
    } else {
      EXPECT_FALSE(r.amountInformation) << c.name;
    }
  }
}

// connect() is left out on purpose. The call still completes as a normal reply, which
// approvedCredit checks, and the failure shows in its response code; the library sees no
// transaction.
TEST_F(TransactionChannelsE2E, WithoutAHandshakeTheCallCompletesAsNoApproval) {
  const TransactionDoCreditResponse r = approvedCredit(credit(TransactionTransactionType::Sale, "100"));
  EXPECT_EQ(r.responseCode, "Unknown Error");
  EXPECT_TRUE(library.transactionCalls().empty());
}

TEST_F(TransactionChannelsE2E, WithoutAHostObjectEveryCommandFailsWithChannelError) {
  // Replaces the registration made in SetUp with one that has no host object behind it.
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, nullptr);
  // The requests are empty because the calls are expected to fail before any content matters. The
  // errors are copied out of the temporary results, so they can be compared after all the calls
  // are done.
  const std::vector<PlatformError> errors = {
      QCoro::waitFor(transaction.doCredit({})).error(),  QCoro::waitFor(transaction.doEbt({})).error(),
      QCoro::waitFor(transaction.doDebit({})).error(),   QCoro::waitFor(transaction.doCash({})).error(),
      QCoro::waitFor(transaction.getCardInformation({})).error(),
      QCoro::waitFor(transaction.doQrPayment({})).error(),
      QCoro::waitFor(transaction.doLoyalty({})).error(), QCoro::waitFor(transaction.doGift({})).error(),
  };
  for (const PlatformError& e : errors) {
    EXPECT_EQ(e.code, kChannelErrorCode);
    EXPECT_EQ(e.message, kChannelErrorMessage);
  }
}

// Covers three faulty exchanges on one channel: a reply holding the wrong record class, a reply
// holding null, and a request that is null.
TEST_F(TransactionChannelsE2E, RepliesOfAnotherClassOrNoneFailTheCall) {
  const auto& codec = POSLinkTransaction::POSLinkTransactionApi::GetCodec();
  const auto answerWith = [&](Value reply) {
    // Takes over the doCredit channel from the host set up in SetUp. The reply is captured by
    // value because the handler runs later, after answerWith has returned and its parameter is
    // gone.
    host::setChannelHandler(messenger, "Transaction", "doCredit", codec,
                            [reply](const Value&, host::ChannelReply send) { send(reply); });
  };
  // The record is one the codec knows, so the bytes decode well; what fails is the check that the
  // record is the class this method returns.
  answerWith(Value(List{Value(std::make_shared<TransactionDoCashResponse>())}));
  const auto otherClass = QCoro::waitFor(transaction.doCredit({}));
  EXPECT_EQ(otherClass.outcome(), ChannelOutcome::DecodeFailure);
  EXPECT_EQ(otherClass.error().message, "expected a TransactionDoCreditResponse, got a TransactionDoCashResponse");

  // A list with one null item has the shape of a successful reply, but doCredit must return a
  // record, so the client reports the null error instead.
  answerWith(Value(List{Value()}));
  const auto none = QCoro::waitFor(transaction.doCredit({}));
  EXPECT_EQ(none.error().code, kNullErrorCode);

  // The program's answer to a null request reaches the caller as its code.
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  // The bytes go to the channel directly because the typed client takes a request object and has
  // no way to send null. The length 3 is given because the text ends in a zero byte, which would
  // otherwise be taken as the end of the string.
  const QByteArray bytes = QCoro::waitFor(sendMessage(
      messenger, QString::fromStdString(codec::terminalChannelName("Transaction", "doCredit")), QByteArray("\x0c\x01\x00", 3)));
  // Reads the raw answer with the reply reader instead of a client method, so that the error code
  // and message can be compared.
  const auto nullRequest = readListReply(codec, bytes, ResultKind::Required);
  EXPECT_EQ(nullRequest.error().code, "req_arg unexpectedly null.");
  EXPECT_EQ(nullRequest.error().message, "Error");
}

TEST_F(TransactionChannelsE2E, TheTransactionViewModelRunsTheTablesCommandIntoTheResponseStore) {
  connect();
  ResponseDataBase responses;
  // The table is used as it comes: its command entry and its amount of "100" are the defaults.
  Table request = TransactionReqData::doCreditData();
  const auto ran = QCoro::waitFor(TransactionViewModel::start(messenger, responses, request));
  ASSERT_TRUE(ran.ok());
  // The view model returns the general record type, so the test has to cast to see which reply
  // class it got.
  const auto* reply = dynamic_cast<const TransactionDoCreditResponse*>(ran.value().get());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->responseCode, "000000");
  ASSERT_TRUE(responses.holds(Command::TRANSACTION));  // the default table was made in the slot
  EXPECT_EQ((*findEntry(responses.transactionData(), "Transaction_Response_DoCreditResponse-responseCode"))["kValue"],
            FieldValue("000000"));
  ASSERT_EQ(library.transactionCalls().size(), 1u);
  EXPECT_EQ(library.transactionCalls()[0].request->object("amountInformation")->value("transactionAmount"),
            terminal::PropertyValue(terminal::ComText(u"100")));

  // A command of another group sends nothing.
  Table foreign = TransactionReqData::doCreditData();
  // The first entry is the command menu. It now holds a value of the transaction type enumeration,
  // which is not a command.
  foreign.front()->set("kValue", enumValueOf(TransactionTransactionType::Sale));
  // The exception is expected from the call itself, before a task is returned, so there is nothing
  // to wait for.
  try {
    (void)TransactionViewModel::start(messenger, responses, foreign);
    ADD_FAILURE() << "a foreign command ran";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "undefined function");
  }
  // Still the one call from the run above.
  EXPECT_EQ(library.transactionCalls().size(), 1u);

  // A failed call leaves the response table as it was.
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, nullptr);
  const auto failed = QCoro::waitFor(TransactionViewModel::start(messenger, responses, request));
  EXPECT_EQ(failed.error().code, kChannelErrorCode);
  // "000000" was put there by the first run, so finding it again shows that the failed run neither
  // cleared nor overwrote the table.
  EXPECT_EQ((*findEntry(responses.transactionData(), "Transaction_Response_DoCreditResponse-responseCode"))["kValue"],
            FieldValue("000000"));
}

// One command run from its tables. The paths in `filled` and `rows` are added to `prefix` to form
// a full kID: "Transaction_Response_DoDebitResponse-" and "responseCode" name one entry. The last
// members have defaults, so a case that needs no edit or extra check leaves them out.
struct TableRunCase {
  const char* command;
  Table (*request)();
  const char* member;             // the library member the terminal saw
  const char* prefix;             // the response table's kIDs
  std::vector<std::pair<const char*, FieldValue>> filled;  // path -> value after the run
  std::vector<std::pair<const char*, std::size_t>> rows;   // list path -> its rows after the run
  void (*edit)(Table&) = nullptr;                           // what the user typed first
  void (*sent)(const terminal::SimulatedObject&) = nullptr;  // what the terminal must have seen
};

// A QR line item with a tax row of its own.
void oneLineItem(Table& table) {
  // A cell inside a list row needs just its name and value here; it has no kID of its own.
  const auto cell = [](const char* name, FieldValue value) {
    return std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}});
  };
  auto taxes = std::make_shared<Entry>(Entry{{"name", "taxDetails"}, {"type", DataItemType::ModelList}});
  // The outer list holds the rows and each inner list the cells of one row, so this is one tax row
  // with one cell. The same shape is used for the line item below, which holds this whole list as
  // its third cell.
  taxes->set("data", FieldList{FieldList{cell("taxAmount", "7")}});
  findEntry(table, "Transaction_Request_DoQrPaymentRequest-commercialInformation_lineItemDetails")
      ->set("data", FieldList{FieldList{cell("productCode", "SKU-1"), cell("itemQuantity", "2"), taxes}});
}

// Checks that the nested lists of the table became nested objects on the terminal's side: one
// item, its product code, and one tax record inside it.
void sawOneLineItem(const terminal::SimulatedObject& request) {
  // Kept in a named variable because the pointer taken from it next points into it.
  const terminal::PropertyValue items = request.object("commercialInformation")->value("lineItemDetails");
  const auto* list = std::get_if<terminal::ObjectArray>(&items);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 1u);
  const auto item = std::dynamic_pointer_cast<const terminal::SimulatedObject>((*list)[0]);
  // An object of another type gives a null pointer in the cast above, so this also checks the
  // item's type.
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->value("productCode"), terminal::PropertyValue(terminal::ComText(u"SKU-1")));
  const terminal::PropertyValue taxes = item->value("taxDetails");
  ASSERT_NE(std::get_if<terminal::ObjectArray>(&taxes), nullptr);
  EXPECT_EQ(std::get_if<terminal::ObjectArray>(&taxes)->size(), 1u);
}

// Two EWIC items under the EBT request's list.
void twoEwicItems(Table& table) {
  // Builds one row of three cells. The two rows differ in product data and quantity, which lets
  // the test tell them apart when they come back.
  const auto item = [](const char* data, const char* qty) {
    FieldList row;
    for (const auto& [name, value] : {std::pair{"upcPluInd", "0"}, {"upcPluData", data}, {"upcQty", qty}})
      row.emplace_back(std::make_shared<Entry>(Entry{{"name", name}, {"kValue", value}}));
    return FieldValue(std::move(row));
  };
  findEntry(table, "Transaction_Request_DoEbtRequest-ewicInformation_ewicData")
      ->set("data", FieldList{item("012345678905", "1"), item("036000291452", "2")});
}

// Runs the seven commands other than doCredit, which has its own test above, from request table to
// terminal and back into the response table.
TEST_F(TransactionChannelsE2E, TheViewModelRunsEachCommandsTablesThroughTheTerminal) {
  connect();
  // An expected FieldValue() means the entry must end up without a value. A row count of 0 means
  // the list must be present and empty, which differs from a list that was not filled: that one
  // has no row list to count.
  const TableRunCase cases[] = {
      {"DoDebitRequest", &TransactionReqData::doDebitData, "doDebit", "Transaction_Response_DoDebitResponse-",
       {{"responseCode", FieldValue("000000")},
        {"amountInformation_approvedAmount", FieldValue("100")},
        {"hostInformation_hostResponseMessage", FieldValue("APPROVED")},
        {"transactionType", FieldValue(enumValueOf(TransactionTransactionType::Sale))},
        {"paymentEmvTag_tc", FieldValue()}}},
      {"DoCashRequest", &TransactionReqData::doCashData, "doCash", "Transaction_Response_DoCashResponse-",
       {{"responseMessage", FieldValue("APPROVED")},
        {"traceInformation_ecrReferenceNumber", FieldValue("1")},
        {"amountInformation_approvedAmount", FieldValue("100")}}},
      {"GetCardInformationRequest", &TransactionReqData::getCardInformationData, "getCardInformation",
       "Transaction_Response_GetCardInformationResponse-",
       {{"responseCode", FieldValue("000000")},
        {"maskedPan", FieldValue("************4242")},
        {"accountInformation_cardType", FieldValue(enumValueOf(TransactionCardType::Visa))},
        {"fleetCard_odometer", FieldValue()}}},
      {"DoGiftRequest", &TransactionReqData::doGiftData, "doGift", "Transaction_Response_DoGiftResponse-",
       {{"responseCode", FieldValue("000000")},
        {"accountInformation_cardHolder", FieldValue("SIMULATED/CARD")},
        {"amountInformation_approvedAmount", FieldValue("100")}},
       {{"taxDetails", 0}}},
      {"DoEbtRequest", &TransactionReqData::doEbtData, "doEbt", "Transaction_Response_DoEbtResponse-",
       {{"responseMessage", FieldValue("APPROVED")},
        {"ewicInformation_earliestBenefitExpiryDate", FieldValue("20271231")}},
       {{"ewicInformation_ewicBalance", 1}, {"ewicInformation_ewicDetail", 2}},
       &twoEwicItems},
      {"DoLoyaltyRequest", &TransactionReqData::doLoyaltyData, "doLoyalty", "Transaction_Response_DoLoyaltyResponse-",
       {{"responseCode", FieldValue("000000")}, {"amountInformation_approvedAmount", FieldValue("100")}}},
      {"DoQrPaymentRequest", &TransactionReqData::doQrPaymentData, "doQrPayment",
       "Transaction_Response_DoQrPaymentResponse-",
       {{"responseMessage", FieldValue("APPROVED")}, {"traceInformation_ecrReferenceNumber", FieldValue("1")}},
       {{"taxDetails", 0}},
       &oneLineItem,
       &sawOneLineItem},
  };
  for (const TableRunCase& c : cases) {
    SCOPED_TRACE(c.command);
    // As the console installs a command: the request table names it, the response
    // table of the command is the store's current one.
    Table request = c.request();
    // The edit stands for user input, so it has to happen before the run reads the table.
    if (c.edit) c.edit(request);
    const std::string text = std::string("TransactionCommand.") + c.command;
    // Relies on the command menu being the first entry of every request table.
    request.front()->set("kValue", commandValue("TransactionCommand", c.command));
    // A new store for each case, so no value can be left over from the command before.
    ResponseDataBase responses;
    // The table is looked up by the full text of the command, such as
    // "TransactionCommand.DoEbtRequest". It has to be in the store before the run, because the
    // reply is written into the table found there.
    responses.setData(Command::TRANSACTION, *TransactionRspData::queryDataByString(text));
    // The library keeps the calls of all cases, so each case checks for one more than before.
    const std::size_t callsBefore = library.transactionCalls().size();

    const auto ran = QCoro::waitFor(TransactionViewModel::start(messenger, responses, request));
    ASSERT_TRUE(ran.ok());
    ASSERT_EQ(library.transactionCalls().size(), callsBefore + 1);
    // The newest call is the one just made; its member name shows that the command reached the
    // matching library method.
    EXPECT_EQ(library.transactionCalls().back().member, c.member);
    if (c.sent) c.sent(*library.transactionCalls().back().request);
    const Table& table = responses.transactionData();
    for (const auto& [path, value] : c.filled) {
      // findEntry gives null for a kID the table lacks, so a wrong path fails with its name
      // instead of being dereferenced.
      const EntryPtr e = findEntry(table, std::string(c.prefix) + path);
      ASSERT_NE(e, nullptr) << path;
      EXPECT_EQ((*e)["kValue"], value) << path;
    }
    for (const auto& [path, count] : c.rows) {
      const EntryPtr e = findEntry(table, std::string(c.prefix) + path);
      ASSERT_NE(e, nullptr) << path;
      // get returns a null pointer when the entry holds no list, which separates "not filled" from
      // "filled with no rows".
      ASSERT_NE((*e)["data"].get<FieldList>(), nullptr) << path;
      EXPECT_EQ((*e)["data"].get<FieldList>()->size(), count) << path;
    }
    // The edit function serves as the mark of the EBT case, the one that sent these items.
    if (c.edit == &twoEwicItems) {
      // The items reached the terminal and came back as its details, in order.
      const FieldList& details =
          *(*findEntry(table, std::string(c.prefix) + "ewicInformation_ewicDetail"))["data"].get<FieldList>();
      // Index 1 twice: the second detail row, then its second cell. The row is unpacked as a list
      // and the cell as a shared entry, and the two leading stars go through the pointer to the
      // variant's content and then through the entry pointer.
      const Entry& data = **(*details[1].get<FieldList>())[1].get<EntryPtr>();
      EXPECT_EQ(data.name(), "upcPluData");
      EXPECT_EQ(data["kValue"], FieldValue("036000291452"));
    }
  }

  // A command of another group is no Transaction command: nothing is sent.
  Table batch = TransactionReqData::doDebitData();
  // This value is a real command, but from the enumeration of another group, so the enumeration
  // has to be checked and not just the index.
  batch.front()->set("kValue", commandValue("BatchCommand", "BatchCloseRequest"));
  ResponseDataBase responses;
  const std::size_t callsBefore = library.transactionCalls().size();
  try {
    (void)TransactionViewModel::start(messenger, responses, batch);
    ADD_FAILURE() << "a batch command ran";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "undefined function");
  }
  // The refusal must come before anything is sent, so the count stays where it was.
  EXPECT_EQ(library.transactionCalls().size(), callsBefore);
}

// No handshake is made, as the handler set below answers in place of the host and the session is
// not involved.
TEST_F(TransactionChannelsE2E, AFillThatFailsOnTheReplyEndsTheRunWithItsError) {
  // The bridge drops the library's null items, so a program answering with one
  // stands in for the terminal here.
  auto reply = std::make_shared<TransactionDoGiftResponse>();
  reply->responseCode = "000000";
  // One valid record followed by an absent one: the fill has to fail on the second item even
  // though the first is fine.
  reply->taxDetails = std::vector<std::optional<TransactionTaxDetail>>{TransactionTaxDetail(), std::nullopt};
  reply->transactionBehavior.emplace();
  // This field comes after the list in the table. Its value differs from the table's NotSet, so a
  // fill that went on past the error would show.
  reply->transactionBehavior->pinStatusNumber = TransactionPinEntryStatus::PinVerified;
  host::setChannelHandler(messenger, "Transaction", "doGift", POSLinkTransaction::POSLinkTransactionApi::GetCodec(),
                          [reply](const Value&, host::ChannelReply send) { send(Value(List{Value(reply)})); });
  Table request = TransactionReqData::doGiftData();
  request.front()->set("kValue", commandValue("TransactionCommand", "DoGiftRequest"));
  ResponseDataBase responses;
  // The gift table goes in first, so that the entries checked at the end are those the run worked
  // on.
  responses.setData(Command::TRANSACTION, TransactionRspData::doGiftData());
  // waitFor never returns from a task that throws: catch inside a task of our own.
  const auto typeErrorOf = [](QCoro::Task<ChannelResult<codec::RecordPtr>> run) -> QCoro::Task<std::string> {
    try {
      co_await std::move(run);
    } catch (const FieldTypeError& e) {
      co_return e.what();
    }
    // An empty text means that the run ended without the error, and the comparison below then
    // fails.
    co_return "";
  };
  EXPECT_EQ(QCoro::waitFor(typeErrorOf(TransactionViewModel::start(messenger, responses, request))),
            "Transaction_Response_DoGiftResponse-taxDetails: an absent item in a list of records");
  // The entries before the list took the reply, the list and those after kept theirs.
  const Table& table = responses.transactionData();
  EXPECT_EQ((*findEntry(table, "Transaction_Response_DoGiftResponse-responseCode"))["kValue"], FieldValue("000000"));
  // Not even the valid first item was stored: the list is set as a whole or not at all.
  EXPECT_FALSE(findEntry(table, "Transaction_Response_DoGiftResponse-taxDetails")->has("data"));
  EXPECT_EQ((*findEntry(table, "Transaction_Response_DoGiftResponse-transactionBehavior_pinStatusNumber"))["kValue"],
            FieldValue(enumValueOf(TransactionPinEntryStatus::NotSet)));
}

}  // namespace
}  // namespace kestrio::poslink
