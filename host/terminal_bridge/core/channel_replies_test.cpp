// The program's side of the channel convention, with raw bytes through the messenger.
#include "host/terminal_bridge/core/channel_replies.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <map>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::host {
namespace {

using codec::Bytes;
using codec::List;
using codec::Value;
using testing::call;
using testing::decodedReply;
using testing::sendRaw;
using testing::toQBytes;

// Type bytes are per group: 129 is an HttpSetting in the Set cases and an UploadResult in the
// LogSet ones. Replies are therefore decoded with the codec of the group that was called.
const auto& setCodec() { return POSLinkSet::POSLinkSetApiCodecSerializer::instance(); }

// Runs the Set channels against a simulated library, with no real terminal. The members depend on
// each other in declaration order: the session refers to the library and the plugin to the
// session. The messenger comes last, so it is destroyed first, while the plugin its handlers were
// registered with still exists.
class SetChannelConvention : public ::testing::Test {
 protected:
  void SetUp() override { POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &set); }

  // Sends bytes that did not come from an encoder, so a test can build messages no well-behaved
  // caller would produce. A missing reply becomes the text "no reply", which then fails the
  // caller's comparison instead of dereferencing an empty result.
  Value rawCall(const char* method, const Bytes& bytes) {
    const auto reply = sendRaw(messenger, "Set", method, toQBytes(bytes));
    if (!reply) return Value("no reply");
    return setCodec().decodeMessage(reinterpret_cast<const std::uint8_t*>(reply->constData()),
                                    static_cast<std::size_t>(reply->size()));
  }

  terminal::SimulatedTerminalLibrary library;
  TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet set{session};
  HostMessenger messenger;
};

// The three ways a call of a request channel can be malformed, each answered with the
// terminal library's own text.
TEST(ChannelReplies, AMalformedRequestIsRefusedWithTheLibrarysTexts) {
  // `text` is compared with the exception's what(), so the cases fix the exact wording a caller
  // sees.
  struct Case {
    const char* name;
    Value request;
    std::string text;
  };
  // The first three cases already fail in requestArgument. The last two get past it: 7 is a list
  // element but no record, and an HttpSetting is a record whose cast to TCPSetting gives null.
  const Case cases[] = {
      {"not a list", Value(), "bad variant access"},
      {"a text, not a list", Value("x"), "bad variant access"},
      {"an empty list", Value(List{}), "invalid vector subscript"},
      {"no message in the list", Value(List{Value(7)}), "bad variant access"},
      {"a message of another class", Value(List{Value(std::make_shared<POSLinkSet::HttpSetting>())}), "Bad any_cast"},
  };
  // The null request is refused as "not a list" here; only a null inside a list is returned by
  // requestArgument as a null argument.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)requestRecord<POSLinkSet::TCPSetting>(requestArgument(c.request));
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

// One malformed message for either group's fixture; `request` holds the whole encoded message,
// including its outer list.
struct BadRequestCase {
  const char* name;
  const char* method;
  Bytes request;
  std::string code;  // the exception reply's first element
};

TEST_F(SetChannelConvention, BadRequestsGetTheExceptionReply) {
  // The cases fail at different depths: some bytes cannot be decoded at all, others decode but
  // carry the wrong thing. ShortFieldList announces 2 fields where a TCPSetting needs 3, while
  // Truncated announces 3 and stops early, so the two get different texts. The caller sees the
  // same reply shape for both.
  const BadRequestCase cases[] = {
      {"NullSetting", "setTCPSetting", {12, 1, 0}, "setting_arg unexpectedly null."},
      {"NotAList", "setTCPSetting", {0}, "bad variant access"},
      {"EmptyList", "setHttpSetting", {12, 0}, "invalid vector subscript"},
      {"OtherClass", "setTCPSetting", {12, 1, 129, 12, 3, 0, 0, 0}, "expected a TCPSetting, got a HttpSetting"},
      {"PlainText", "setUartSetting", {12, 1, 7, 1, 'x'}, "expected a UartSetting, got a text"},
      {"ShortFieldList", "setTCPSetting", {12, 1, 132, 12, 2, 0, 0}, "TCPSetting needs 3 fields, the message has 2"},
      {"WrongFieldKind", "setTCPSetting", {12, 1, 132, 12, 3, 7, 0, 0, 0}, "expected a integer, got a text"},
      {"Truncated", "setTCPSetting", {12, 1, 132, 12, 3, 3, 0}, "message ends before its list does"},
      {"TruncatedNumber", "setTCPSetting", {12, 1, 132, 12, 3, 3, 0, 0, 0, 0}, "message ends before its value does"},
      {"UnknownTypeByte", "setSslSetting", {12, 1, 140, 12, 0}, "corrupted message: unknown type byte 140"},
  };
  for (const BadRequestCase& c : cases) {
    // The whole reply is compared, so the "Error" in second place and the null details are checked
    // along with the text.
    EXPECT_EQ(rawCall(c.method, c.request), Value(List{Value(c.code), Value("Error"), Value()})) << c.name;
  }
  // A refused request must leave no trace: the library saw no setting and the session stored none,
  // not even from the messages that were partly readable.
  EXPECT_TRUE(library.settingsSeen().empty());
  EXPECT_EQ(session.currentCommSetting(), nullptr);
}

TEST_F(SetChannelConvention, AidlTakesAnythingButATextAsNoHost) {
  // This is the shape of ErrorReply, code first and message second, whereas an exception reply
  // carries its text in the code place. A null argument also gets it, unlike setTCPSetting, which
  // answers null with "setting_arg unexpectedly null.".
  const Value unsupported(List{Value("unsupported-link"),
                               Value("Android service (AIDL) links are not supported on this system."), Value()});
  EXPECT_EQ(rawCall("setAIDLSetting", {12, 1, 0}), unsupported);
  EXPECT_EQ(rawCall("setAIDLSetting", {12, 1, 3, 1, 0, 0, 0}), unsupported);
  EXPECT_EQ(rawCall("setAIDLSetting", {12, 1, 7, 1, 'h'}), unsupported);
}

TEST_F(SetChannelConvention, MethodsWithoutArgumentIgnoreTheMessage) {
  // The three messages are a bare text, no bytes at all and a null, none of them an argument list.
  // The replies also differ in kind: getUartDevices answers with a list holding an empty list, the
  // other two with a list holding null.
  EXPECT_EQ(rawCall("getUartDevices", {7, 3, 'a', 'n', 'y'}), Value(List{Value(List{})}));
  EXPECT_EQ(rawCall("cancel", {}), Value(List{Value()}));
  EXPECT_EQ(rawCall("remove", {0}), Value(List{Value()}));
}

TEST_F(SetChannelConvention, NoHostObjectRemovesEveryChannel) {
  // SetUp has already registered the handlers, so this second call with a null object has to take
  // them away again.
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, nullptr);
  for (const char* method :
       {"setAIDLSetting", "setTCPSetting", "setHttpSetting", "setHttpsSetting", "setSslSetting", "setUsbSetting",
        "setUartSetting", "getUartDevices", "setBTSetting", "cancel", "handshake", "remove"}) {
    const auto reply = sendRaw(messenger, "Set", method, QByteArray(1, '\0'));
    // A channel without a handler still answers, but with zero bytes; that differs both from no
    // reply and from an encoded null. The assertion comes first because the next line dereferences
    // the reply.
    ASSERT_TRUE(reply) << method;
    EXPECT_TRUE(reply->isEmpty()) << method;
  }
}

TEST_F(SetChannelConvention, AReplyAfterShutdownIsDropped) {
  // A setting is in place before the handshake is sent. The step is asserted, since the rest of
  // the test builds on it.
  ASSERT_EQ(call(messenger, setCodec(), "Set", "setTCPSetting",
                 Value(List{Value(std::make_shared<POSLinkSet::TCPSetting>(1000, "h", "1"))})),
            Value(List{Value()}));
  // Holding must start before the handshake is sent, or the call could finish before the messenger
  // shuts down and the test would prove nothing.
  library.holdAnswers();
  bool replied = false;
  messenger.send(QString::fromStdString(codec::terminalChannelName("Set", "handshake")), QByteArray(1, '\0'),
                 [&](const QByteArray&) { replied = true; });
  // Waits until the call is inside the library, so that the shutdown below happens with a reply
  // still outstanding.
  ASSERT_TRUE(library.waitForHeldCalls(1));
  // Shutdown comes before the release; the other way round, the reply could still arrive through a
  // working messenger.
  messenger.shutdown();
  library.releaseAnswers();
  // The worker answers into a messenger that has gone; let any queued delivery run.
  for (int i = 0; i < 100 && library.liveTerminals() == 0; ++i) QThread::msleep(10);
  // Without this, a delivery queued for this thread would never run and the check below would pass
  // for the wrong reason. The wait above is bounded at 100 rounds of 10 ms, about one second.
  QCoreApplication::processEvents();
  EXPECT_FALSE(replied);
}

// The LogSet counterpart of the fixture above, with its own plugin and codec; the order of the
// members matters in the same way.
class LogSetChannelConvention : public ::testing::Test {
 protected:
  void SetUp() override { POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, &logSet); }

  Value rawCall(const char* method, const Bytes& bytes) {
    const auto reply = sendRaw(messenger, "LogSet", method, toQBytes(bytes));
    if (!reply) return Value("no reply");
    return POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance().decodeMessage(
        reinterpret_cast<const std::uint8_t*>(reply->constData()), static_cast<std::size_t>(reply->size()));
  }

  terminal::SimulatedTerminalLibrary library;
  TerminalSession session{library};
  POSLinkLogSet::POSLinkPluginLogSet logSet{session};
  HostMessenger messenger;
};

// [LogSetting: fileName "f", filePath null, days 7, enable true, level <level>]
Bytes logSettingWithLevel(std::initializer_list<std::uint8_t> level) {
  // The list already announces five fields, so `level` has to supply exactly the last one with its
  // type byte. Passing {3, 1} leaves the value incomplete and gives a truncated message.
  Bytes b{12, 1, 128, 12, 5, 7, 1, 'f', 0, 3, 7, 0, 0, 0, 1};
  for (std::uint8_t byte : level) b.push_back(byte);
  return b;
}

TEST_F(LogSetChannelConvention, UnreadableLogSettingsGetTheExceptionReply) {
  // The level is checked at both ends. The bytes {3, 2, 0, 0, 0} read low byte first as 2, one
  // past the last value, and four 0xFF bytes read as -1.
  const BadRequestCase cases[] = {
      {"ShortFieldList",
       "setLogSetting",
       {12, 1, 128, 12, 4, 0, 0, 0, 0},
       "LogSetting needs 5 fields, the message has 4"},
      {"EmptyFieldList", "setLogSetting", {12, 1, 128, 12, 0}, "LogSetting needs 5 fields, the message has 0"},
      {"LevelPastTheEnd", "setLogSetting", logSettingWithLevel({3, 2, 0, 0, 0}), "LogLevel has no value 2"},
      {"NegativeLevel", "setLogSetting", logSettingWithLevel({3, 0xFF, 0xFF, 0xFF, 0xFF}), "LogLevel has no value -1"},
      // A level in the 64-bit form is a value of another kind, whether or not in range.
      {"HugeLevel", "setLogSetting", logSettingWithLevel({4, 0, 0, 0, 0, 1, 0, 0, 0}), "bad variant access"},
      {"LevelInRangeAs64Bits", "setLogSetting", logSettingWithLevel({4, 1, 0, 0, 0, 0, 0, 0, 0}),
       "bad variant access"},
      {"LevelAsText", "setLogSetting", logSettingWithLevel({7, 1, '1'}), "expected a integer, got a text"},
      {"TruncatedLevel", "setLogSetting", logSettingWithLevel({3, 1}), "message ends before its value does"},
      {"UploadResultInstead",
       "setLogSetting",
       {12, 1, 129, 12, 4, 0, 0, 0, 0},
       "expected a LogSetting, got a UploadResult"},
      {"NullSetting", "setLogSetting", {12, 1, 0}, "log_setting_arg unexpectedly null."},
  };
  for (const BadRequestCase& c : cases) {
    EXPECT_EQ(rawCall(c.method, c.request), Value(List{Value(c.code), Value("Error"), Value()})) << c.name;
  }
  // None of the refused settings reached the library, so the count of one further down belongs to
  // the valid call alone.
  EXPECT_TRUE(library.logSettingsApplied().empty());

  // The same bytes with a level in range are applied.
  EXPECT_EQ(rawCall("setLogSetting", logSettingWithLevel({3, 1, 0, 0, 0})), Value(List{Value()}));
  // Asserted before front(), which is undefined on an empty container.
  ASSERT_EQ(library.logSettingsApplied().size(), 1u);
  EXPECT_EQ(library.logSettingsApplied().front().level, 1);
}

TEST(ChannelReplies, AHandlerExceptionOfAnyKindIsAnswered) {
  HostMessenger messenger;
  // The thrown int is not a std::exception and has no what() to report, so the reply falls back to
  // a fixed text. The handler is registered with the plain standard codec, which the call below
  // must use as well.
  setChannelHandler(messenger, "Set", "boom", codec::StandardCodec::instance(),
                    [](const Value&, ChannelReply) { throw 42; });
  const Value reply = call(messenger, codec::StandardCodec::instance(), "Set", "boom", Value());
  EXPECT_EQ(reply, Value(List{Value("unknown exception"), Value("Error"), Value()}));
}

// Keeps the handlers and counts every reply a call gets, also those a real messenger
// would drop.
class ChannelRepliesCountingMessenger : public BinaryMessenger {
 public:
  void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
    handlers_[channel] = std::move(handler);
  }
  bool hasHandler(const QString& channel) const override { return handlers_.count(channel) > 0; }
  void send(const QString& channel, const QByteArray& message,
            std::function<void(const QByteArray&)> onReply) override {
    // Runs the handler on the caller's thread before returning and passes `onReply` on without any
    // guard, so a second reply would reach the test. An unregistered channel throws from at().
    handlers_.at(channel)(message, std::move(onReply));
  }

 private:
  std::map<QString, BinaryMessageHandler> handlers_;
};

TEST(ChannelReplies, AHandlerThatThrowsAfterItsReplyIsAnsweredOnce) {
  const auto& codec = codec::StandardCodec::instance();
  // `raise` is a function so that each case can throw a different type, one derived from
  // std::exception and one not.
  struct Case {
    const char* name;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {"StandardException", [] { throw std::runtime_error("late failure"); }},
      {"OtherException", [] { throw 42; }},
  };
  for (const Case& c : cases) {
    ChannelRepliesCountingMessenger messenger;
    // `c` is captured by reference; it outlives the messenger, which is made anew in each round.
    setChannelHandler(messenger, "Set", "late", codec, [&c](const Value&, ChannelReply reply) {
      // The reply goes out first and the exception follows, so the wrapper's exception reply would
      // be the second one and has to be dropped.
      reply(SuccessReply(Value("done")));
      c.raise();
    });
    std::vector<Value> replies;
    messenger.send(QString::fromStdString(codec::terminalChannelName("Set", "late")),
                   toQBytes(codec.encodeMessage(Value(List{}))), [&](const QByteArray& bytes) {
                     replies.push_back(decodedReply(codec, bytes));
                   });
    // A size of 2 would mean the exception reply got through as well. The check on the content
    // then shows that the handler's own reply was the one kept.
    ASSERT_EQ(replies.size(), 1u) << c.name;
    EXPECT_EQ(replies.front(), Value(List{Value("done")})) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::host
