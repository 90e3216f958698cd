// The module's Transaction client → the program's messenger → the bridge's
// Transaction group → the simulated terminal, and back.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/channels/poslink_transaction_api.h"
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

class TransactionChannelsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  }
  void connect() {
    ASSERT_TRUE(QCoro::waitFor(set.setTCPSetting(TCPSetting(60000, "10.0.0.5", "10009"))).ok());
    const auto opened = QCoro::waitFor(set.handshake());
    ASSERT_TRUE(opened.ok() && opened.value());
  }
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
  ASSERT_TRUE(sale.hostInformation && sale.amountInformation && sale.accountInformation && sale.traceInformation);
  EXPECT_TRUE(sale.hostInformation->authorizationCode.has_value());
  EXPECT_EQ(sale.amountInformation->approvedAmount, "1234");
  EXPECT_EQ(sale.accountInformation->cardType, TransactionCardType::Visa);
  EXPECT_STREQ(valueName(*sale.accountInformation->cardType), "Visa");
  ASSERT_TRUE(sale.traceInformation->referenceNumber.has_value());
  EXPECT_EQ(library.batch().size(), 1u);

  const TransactionDoCreditResponse voided =
      approvedCredit(credit(TransactionTransactionType::Void, "", sale.traceInformation->referenceNumber->c_str()));
  EXPECT_EQ(voided.responseCode, "000000");
  EXPECT_TRUE(library.batch().empty());
  // The void's empty amount reached the library as a present empty text.
  const auto calls = library.transactionCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].request->object("amountInformation")->value("transactionAmount"),
            terminal::PropertyValue(terminal::ComText()));
}

struct OutcomeCase {
  const char* name;
  SimulatedTerminalLibrary::TransactionScript script;
  const char* responseCode;
  const char* approvedAmount;  // nullptr: no amount block
};

TEST_F(TransactionChannelsE2E, ScriptedOutcomesArriveAsTheTerminalGaveThem) {
  connect();
  using Outcome = SimulatedTerminalLibrary::TransactionScript::Outcome;
  SimulatedTerminalLibrary::TransactionScript partial, decline, timeout;
  partial.outcome = Outcome::Partial;
  decline.outcome = Outcome::Decline;
  timeout.resultCode = 2;
  const OutcomeCase cases[] = {
      {"Partial", partial, "000000", "500"},
      {"Decline", decline, "100000", "0"},
      {"ReceiveDataTimeout", timeout, "Receive Data Timeout", nullptr},
  };
  for (const OutcomeCase& c : cases) {
    library.setTransactionScript(c.script);
    const TransactionDoCreditResponse r = approvedCredit(credit(TransactionTransactionType::Sale, "1000"));
    EXPECT_EQ(r.responseCode, c.responseCode) << c.name;
    if (c.approvedAmount) {
      ASSERT_TRUE(r.amountInformation) << c.name;
      EXPECT_EQ(r.amountInformation->approvedAmount, c.approvedAmount) << c.name;
    } else {
      EXPECT_FALSE(r.amountInformation) << c.name;
    }
  }
}

TEST_F(TransactionChannelsE2E, WithoutAHandshakeTheCallCompletesAsNoApproval) {
  const TransactionDoCreditResponse r = approvedCredit(credit(TransactionTransactionType::Sale, "100"));
  EXPECT_EQ(r.responseCode, "Unknown Error");
  EXPECT_TRUE(library.transactionCalls().empty());
}

TEST_F(TransactionChannelsE2E, WithoutAHostObjectEveryCommandFailsWithChannelError) {
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, nullptr);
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

TEST_F(TransactionChannelsE2E, RepliesOfAnotherClassOrNoneFailTheCall) {
  const auto& codec = POSLinkTransaction::POSLinkTransactionApi::GetCodec();
  const auto answerWith = [&](Value reply) {
    host::setChannelHandler(messenger, "Transaction", "doCredit", codec,
                            [reply](const Value&, host::ChannelReply send) { send(reply); });
  };
  answerWith(Value(List{Value(std::make_shared<TransactionDoCashResponse>())}));
  const auto otherClass = QCoro::waitFor(transaction.doCredit({}));
  EXPECT_EQ(otherClass.outcome(), ChannelOutcome::DecodeFailure);
  EXPECT_EQ(otherClass.error().message, "expected a TransactionDoCreditResponse, got a TransactionDoCashResponse");

  answerWith(Value(List{Value()}));
  const auto none = QCoro::waitFor(transaction.doCredit({}));
  EXPECT_EQ(none.error().code, kNullErrorCode);

  // The program's answer to a null request reaches the caller as its code.
  POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
  const QByteArray bytes = QCoro::waitFor(sendMessage(
      messenger, QString::fromStdString(codec::terminalChannelName("Transaction", "doCredit")), QByteArray("\x0c\x01\x00", 3)));
  const auto nullRequest = readListReply(codec, bytes, ResultKind::Required);
  EXPECT_EQ(nullRequest.error().code, "req_arg unexpectedly null.");
  EXPECT_EQ(nullRequest.error().message, "Error");
}

}  // namespace
}  // namespace kestrio::poslink
