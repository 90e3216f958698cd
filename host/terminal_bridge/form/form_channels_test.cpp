// The program's side of the nine Form channels, with bytes through the messenger.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/form/form_test_support.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_bridge/test/codec_round_trip.h"
#include "poslink/form_samples.h"

namespace POSLinkForm {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::testing::call;
using kestrio::host::testing::sendRaw;
using kestrio::host::testing::toQBytes;

// Returned by reference to the codec of the channels themselves, so replies are decoded with the
// same type bytes they were written with.
const auto& codec() { return POSLinkFormApi::ChannelCodec(); }

using kestrio::host::testing::emptyRequest;
using kestrio::host::testing::exceptionReply;
using Method = kestrio::host::testing::ChannelMethod;

// The nine methods in slot order, with the type bytes of their request and response.
constexpr Method kMethods[] = {
    {"showMessageCenter", 142, 143, 6}, {"inputText", 130, 131, 7},       {"clearMessage", 128, 129, 1},
    {"showItem", 140, 141, 7},          {"showMessage", 144, 145, 10},    {"showDialog", 138, 139, 7},
    {"showTextBox", 146, 147, 17},      {"showDialogForm", 136, 137, 12}, {"removeCard", 133, 134, 5},
};

// SetUp connects the channels to the plugin but opens no terminal, so a test that expects calls to
// reach the library has to open one first.
class FormChannels : public testing::FormFixture {
 protected:
  void SetUp() override { POSLinkFormApi::SetUpChannels(messenger, &plugin); }
  // Sends the bytes just as given, with no encoding step in between, which is what allows
  // malformed messages to be tried.
  std::optional<QByteArray> raw(const Method& m, const Bytes& bytes) {
    return sendRaw(messenger, "Form", m.name, toQBytes(bytes));
  }
  Value decoded(const std::optional<QByteArray>& reply) { return kestrio::host::testing::decodedReply(codec(), reply); }

  kestrio::host::HostMessenger messenger;
};

// The terminal is opened although no call should reach it; otherwise the empty record at the end
// could be put down to the missing handshake.
TEST_F(FormChannels, EveryMethodRefusesBadRequestsWithoutReachingTheTerminal) {
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    // In these messages 12 starts a list, followed by its length, and 0 is null. The three cases
    // are a list holding one null, a list with no argument, and a bare text where a list is
    // expected.
    EXPECT_EQ(decoded(raw(m, {12, 1, 0})), exceptionReply("req_arg unexpectedly null."));
    EXPECT_EQ(decoded(raw(m, {12, 0})), exceptionReply("invalid vector subscript"));
    EXPECT_EQ(decoded(raw(m, {7, 1, 'x'})), exceptionReply("bad variant access"));
    // A show-item request on any other channel, and a dialog request on show item.
    const bool isShowItem = m.request == 140;
    // The bytes are valid and decode into a real request, just of another class, so the refusal
    // comes from the cast in the handler and not from the codec.
    EXPECT_EQ(decoded(raw(m, isShowItem ? emptyRequest(138, 7) : emptyRequest(140, 7))), exceptionReply("Bad any_cast"));
    // A request that cannot be decoded is answered, not left open: the integer 40 as
    // its first field, a text everywhere but in the input request, whose title
    // prompt has 32 values.
    Bytes outside = emptyRequest(m);
    // The five bytes before this index are the argument list with its length, the request's type
    // byte, and the field list with its length. One null byte is replaced by the five bytes of a
    // 32-bit integer, least significant byte first; the field count still holds because one value
    // took the place of another.
    outside.erase(outside.begin() + 5);
    outside.insert(outside.begin() + 5, {3, 40, 0, 0, 0});
    const Value refused = decoded(raw(m, outside));
    // A refusal has three parts. Only the second and third are compared; the first is left open.
    ASSERT_TRUE(refused.is<List>());
    ASSERT_EQ(refused.as<List>().size(), 3u);
    EXPECT_EQ(refused.as<List>()[1], Value("Error"));
    EXPECT_EQ(refused.as<List>()[2], Value());
  }
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(FormChannels, EveryMethodAnswersWithItsResponseAndIgnoresExtraElements) {
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    Bytes request = emptyRequest(m);
    // Byte 1 is the number of arguments. It has to rise together with the added text, or the
    // message would no longer match its own length.
    request[1] = 2;  // a second argument, the text "x"
    request.insert(request.end(), {7, 1, 'x'});
    const auto reply = raw(m, request);
    ASSERT_TRUE(reply);
    // Guards the three reads below. A successful reply is a list of one element, against three for
    // an error, and that element starts with the type byte of the response class.
    ASSERT_GE(reply->size(), 3);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[0]), 12);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[1]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[2]), m.response);
  }
  const auto calls = library.groupCalls();
  // The calls were sent in table order, so call i must belong to method i. The size is asserted
  // first because the loop indexes up to 8.
  ASSERT_EQ(calls.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(calls[i].member, kMethods[i].name);
}

// A host object whose every operation reports the same error at once.
class FailingForm final : public POSLinkFormApi {
 public:
  explicit FailingForm(kestrio::host::ChannelError error) : error_(std::move(error)) {}
// A macro because the nine overrides differ only in name and types. The reply is invoked inside
// the call itself, so the answer is ready before the method returns.
#define FORM_FAILS(method, Request, Response) \
  void method(const Request&, Reply<Response> reply) override { reply(error_); }
  FORM_FAILS(showMessageCenter, FormShowMessageCenterRequest, FormShowMessageCenterResponse)
  FORM_FAILS(inputText, FormInputTextRequest, FormInputTextResponse)
  FORM_FAILS(clearMessage, FormClearMessageRequest, FormClearMessageResponse)
  FORM_FAILS(showItem, FormShowItemRequest, FormShowItemResponse)
  FORM_FAILS(showMessage, FormShowMessageRequest, FormShowMessageResponse)
  FORM_FAILS(showDialog, FormShowDialogRequest, FormShowDialogResponse)
  FORM_FAILS(showTextBox, FormShowTextBoxRequest, FormShowTextBoxResponse)
  FORM_FAILS(showDialogForm, FormShowDialogFormRequest, FormShowDialogFormResponse)
  FORM_FAILS(removeCard, FormRemoveCardRequest, FormRemoveCardResponse)
#undef FORM_FAILS

 private:
  // Handed to each reply without being moved from, so one object can answer all nine methods with
  // the same error.
  kestrio::host::ChannelError error_;
};

TEST(FormChannelErrors, AReportedErrorIsItsThreePartsWithItsDetailsAsTheyAre) {
  // One error has null details and one a list of a text and an integer, so details turned into
  // text on the way would be noticed.
  const kestrio::host::ChannelError errors[] = {
      {"E42", "The terminal is busy", Value()},
      {"E7", "Bad key", Value(List{Value("KEY1"), Value(std::int64_t{2})})},
  };
  for (const auto& error : errors) {
    kestrio::host::HostMessenger messenger;
    FailingForm failing(error);
    POSLinkFormApi::SetUpChannels(messenger, &failing);
    for (const Method& m : kMethods) {
      SCOPED_TRACE(m.name);
      const auto reply = sendRaw(messenger, "Form", m.name, toQBytes(emptyRequest(m)));
      ASSERT_TRUE(reply);
      EXPECT_EQ(kestrio::host::testing::decodedReply(codec(), reply),
                Value(List{Value(error.code), Value(error.message), error.details}));
    }
  }
}

// SetUp has already installed the handlers, so this checks that passing a null host object removes
// them, not merely that none were added.
TEST_F(FormChannels, WithoutAHostObjectNoChannelHasAHandler) {
  POSLinkFormApi::SetUpChannels(messenger, nullptr);
  for (const Method& m : kMethods) {
    EXPECT_FALSE(messenger.hasHandler(QString::fromStdString(kestrio::codec::terminalChannelName("Form", m.name))))
        << m.name;
  }
}

// Uses the codec of the channels, so a field lost here would be lost in a request or response as
// well.
TEST(FormCodec, EveryClassCrossesBothWaysSetAbsentAndEmpty) {
  kestrio::host::testing::expectEveryClassCrossesBothWays(codec(), "Form", samples::everyClass(5),
                                                          samples::everyClassEmpty(), 21u);
}

}  // namespace
}  // namespace POSLinkForm
