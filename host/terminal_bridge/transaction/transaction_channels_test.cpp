// The program's side of the Transaction channels, with bytes through the messenger.
#include <gtest/gtest.h>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_bridge/test/codec_round_trip.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "poslink/transaction_samples.h"

namespace POSLinkTransaction {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::testing::call;
using kestrio::host::testing::sendRaw;
using kestrio::host::testing::toQBytes;

const auto& codec() { return POSLinkTransactionApi::GetCodec(); }

using kestrio::host::testing::exceptionReply;

// Sends encoded requests through a messenger to a real plugin on a simulated terminal library. The
// member order matters: each object uses the ones declared before it, and destruction runs
// backwards, so the messenger, whose handlers point at the plugin, goes first.
class TransactionChannels : public ::testing::Test {
 protected:
  // Only the channels are set up here. The session has no terminal until a test gives it one.
  void SetUp() override { POSLinkTransactionApi::SetUpChannels(messenger, &plugin); }
  Value rawCall(const char* method, const Bytes& bytes) {
    const auto reply = sendRaw(messenger, "Transaction", method, toQBytes(bytes));
    // A text value equals none of the expected exception replies, so a missing reply shows up as a
    // failed comparison and the empty result is not dereferenced.
    if (!reply) return Value("no reply");
    return codec().decodeMessage(reinterpret_cast<const std::uint8_t*>(reply->constData()),
                                 static_cast<std::size_t>(reply->size()));
  }

  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginTransaction plugin{session};
  kestrio::host::HostMessenger messenger;
};

// One malformed message: the bytes sent to `method`, and the text its exception reply must carry.
struct BadRequest {
  const char* name;
  const char* method;
  Bytes request;
  std::string code;
};

// The table's cases fail at different depths: some while the codec decodes the message, some when
// the argument is taken from it, and the null ones at the handler's own check. Each must still
// produce an exception reply.
TEST_F(TransactionChannels, BadRequestsAreAnsweredAndNeverReachTheTerminal) {
  const BadRequest cases[] = {
      {"NullRequest", "doCredit", {12, 1, 0}, "req_arg unexpectedly null."},
      {"NullCashRequest", "doCash", {12, 1, 0}, "req_arg unexpectedly null."},
      {"NotAList", "doCash", {0}, "bad variant access"},
      {"EmptyList", "doCash", {12, 0}, "invalid vector subscript"},
      {"AResponseAsTheRequest", "doCredit", {12, 1, 145, 12, 0}, "TransactionDoCreditResponse needs 26 fields, the message has 0"},
      {"ShortRequest", "getCardInformation", {12, 1, 169, 12, 2, 0, 0},
       "TransactionGetCardInformationRequest needs 3 fields, the message has 2"},
      {"EnumerationOutOfRange", "getCardInformation", {12, 1, 169, 12, 3, 0, 0, 3, 3, 0, 0, 0},
       "TransactionEnableCardUniqueIdentifier has no value 3"},
      {"TaggedNestedRecord", "getCardInformation", {12, 1, 169, 12, 3, 0, 131, 12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "expected a list, got a TransactionAmountRequest"},
  };
  for (const BadRequest& c : cases) EXPECT_EQ(rawCall(c.method, c.request), exceptionReply(c.code)) << c.name;
  // A whole response of another class where the request belongs.
  const Value response(List{Value(std::make_shared<TransactionDoCreditResponse>())});
  // Unlike AResponseAsTheRequest above, which already fails on its field count, this response is
  // complete and decodes well. It is stopped only by the class check in the handler.
  EXPECT_EQ(call(messenger, codec(), "Transaction", "doCredit", response),
            exceptionReply("Bad any_cast"));
  EXPECT_TRUE(library.transactionCalls().empty());
}

TEST_F(TransactionChannels, EachCommandAnswersWithItsResponseClass) {
  const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
  // The commands need a current terminal to reach the library, so one is set before the first
  // request.
  session.setTerminal(session.posLinkSemi()->getTerminal(setting));
  struct Row {
    const char* method;
    Value request;
    std::uint8_t responseByte;
  };
  // Keep these rows in the same order as `members` below, which is compared with the recorded
  // calls by index.
  const Row rows[] = {
      {"doCredit", Value(std::make_shared<TransactionDoCreditRequest>()), 145},
      {"doEbt", Value(std::make_shared<TransactionDoEbtRequest>()), 149},
      {"doDebit", Value(std::make_shared<TransactionDoDebitRequest>()), 147},
      {"doCash", Value(std::make_shared<TransactionDoCashRequest>()), 143},
      {"getCardInformation", Value(std::make_shared<TransactionGetCardInformationRequest>()), 170},
      {"doQrPayment", Value(std::make_shared<TransactionDoQrPaymentRequest>()), 155},
      {"doLoyalty", Value(std::make_shared<TransactionDoLoyaltyRequest>()), 153},
      {"doGift", Value(std::make_shared<TransactionDoGiftRequest>()), 151},
  };
  for (const Row& row : rows) {
    // Each reply is in hand before the next request goes out, so the calls are recorded in row
    // order although every command has a worker of its own.
    const auto reply = sendRaw(messenger, "Transaction", row.method, toQBytes(codec().encodeMessage(Value(List{row.request}))));
    ASSERT_TRUE(reply) << row.method;
    // [response]: list of one, then the response's type byte
    ASSERT_GE(reply->size(), 3) << row.method;
    // The cast is needed because the reply holds plain chars: where char is signed, 145 would read
    // as -111 and never match.
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[2]), row.responseByte) << row.method;
  }
  const auto calls = library.transactionCalls();
  ASSERT_EQ(calls.size(), 8u);
  const char* members[] = {"doCredit", "doEbt", "doDebit", "doCash", "getCardInformation", "doQrPayment", "doLoyalty",
                           "doGift"};
  // This catches a command wired to the wrong library member, which the compiler accepts and which
  // the response's type byte alone may not reveal.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(calls[i].member, members[i]);
}

TEST_F(TransactionChannels, WithoutAHostObjectNoChannelHasAHandler) {
  // Takes away the handlers that SetUp registered.
  POSLinkTransactionApi::SetUpChannels(messenger, nullptr);
  for (const char* method :
       {"doCredit", "doEbt", "doDebit", "doCash", "getCardInformation", "doQrPayment", "doLoyalty", "doGift"}) {
    // With a handler in place, these same bytes bring the reply "req_arg unexpectedly null." from
    // doCredit.
    const auto reply = sendRaw(messenger, "Transaction", method, toQBytes(Bytes{12, 1, 0}));
    ASSERT_TRUE(reply) << method;
    // A reply that is present but empty is how the messenger answers for a channel without a
    // handler. An exception reply would have content.
    EXPECT_TRUE(reply->isEmpty()) << method;
  }
}

TEST(TransactionCodec, EveryClassWithEveryFieldCrossesBothWays) {
  // The program reads the record and sends it back as its reply.
  kestrio::host::testing::expectEveryClassCrossesBothWays(codec(), "Transaction", samples::everyClass(5),
                                                          samples::everyClassEmpty(), 69u);
}

}  // namespace
}  // namespace POSLinkTransaction
