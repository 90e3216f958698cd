// Module clients → the program's messenger → the bridge's Set, LogSet,
// GetReportStatus, Device, Ped and Payload groups → the simulated terminal, and back.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/channels/poslink_small_apis.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/device/poslink_plugin_device.h"
#include "host/terminal_bridge/get_report_status/poslink_plugin_get_report_status.h"
#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"
#include "host/terminal_bridge/payload/poslink_plugin_payload.h"
#include "host/terminal_bridge/ped/poslink_plugin_ped.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink {
namespace {

using codec::Value;
using terminal::SimulatedTerminalLibrary;
namespace progid = terminal::progid;

// What the report-status worker showed; shared with workers that outlive a test.
struct ShownTexts {
  // Guards texts, which the status worker appends to while the test thread waits and reads.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<QString> texts;
  void add(const QString& text) {
    std::lock_guard lock(mutex);
    texts.push_back(text);
    changed.notify_all();
  }
  // Returns a copy taken under the lock once count texts are there, or whatever has arrived after
  // 10 s. A missing text therefore fails the caller's comparison instead of hanging the test.
  std::vector<QString> waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return texts.size() >= count; });
    return texts;
  }
};

// Gives the position of the first match, or -1 if there is none, so callers can test presence with
// >= 0 and order with <.
std::ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& event) {
  const auto it = std::find(events.begin(), events.end(), event);
  return it == events.end() ? -1 : it - events.begin();
}

class TerminalChannelsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, &logSetHost);
    POSLinkGetReportStatus::POSLinkGetReportStatusApi::SetUpChannels(messenger, &statusHost);
  }

  // A channel failure and an answer of false both come out as false. Tests that need to tell them
  // apart call handshake themselves.
  bool shakeHands() {
    const ChannelResult<bool> r = QCoro::waitFor(set.handshake());
    return r.ok() && r.value();
  }
  // The setting has to go first, because a handshake without one does not reach the library. A
  // failed assertion here leaves this helper but not the test that called it.
  void connectTcp() {
    ASSERT_TRUE(QCoro::waitFor(set.setTCPSetting(TCPSetting(60000, "10.0.0.5", "10009"))).ok());
    ASSERT_TRUE(shakeHands());
  }

  // The library is declared before the session that refers to it, and the session before the hosts
  // built on it, so each is still alive while its users are destroyed.
  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  std::shared_ptr<ShownTexts> shown = std::make_shared<ShownTexts>();
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkLogSet::POSLinkPluginLogSet logSetHost{session};
  // The callback holds its own share of the texts. A worker that finishes after the fixture is
  // gone still writes to a live object, which a captured this would not give it.
  POSLinkGetReportStatus::POSLinkPluginGetReportStatus statusHost{
      session, [shown = shown](const QString& text) { shown->add(text); }};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkSetApi set{messenger};
  POSLinkLogSetApi logSet{messenger};
  POSLinkGetReportStatusApi reportStatus{messenger};
};

// One row of the link test. The setters take different types, so each row wraps its own call in a
// function and names the setting the library should then have seen.
struct SettingCase {
  const char* name;
  std::function<QCoro::Task<ChannelResult<NoResult>>(POSLinkSetApi&)> send;
  SimulatedTerminalLibrary::CommSettingSeen seen;
};

TEST_F(TerminalChannelsE2E, EachLinkSettingReachesTheLibraryAtTheHandshake) {
  // This is 4294967297, whose low 32 bits are 1. The bridge passes on those bits, so the library
  // sees a timeout of 1.
  const std::int64_t twoTo32PlusOne = (std::int64_t{1} << 32) + 1;
  // The rows fix how a port text becomes a number: leading digits count, so "10009abc" gives
  // 10009, and a text without digits or an empty one gives 0. An absent port or timeout gives -1,
  // and an absent address gives empty text. The Ssl row shows UTF-8 bytes C3 A9 arriving as the
  // single character U+00E9.
  const SettingCase cases[] = {
      {"Tcp",
       [](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting(60000, "10.0.0.5", "10009")); },
       {std::string(progid::kTcpSetting), u"10.0.0.5", 10009, 60000}},
      {"TcpPortWithLetters",
       [](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting(1, "h", "10009abc")); },
       {std::string(progid::kTcpSetting), u"h", 10009, 1}},
      {"TcpPortLettersOnly",
       [](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting(1, "h", "abc")); },
       {std::string(progid::kTcpSetting), u"h", 0, 1}},
      {"TcpPortEmpty",
       [](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting(1, "h", "")); },
       {std::string(progid::kTcpSetting), u"h", 0, 1}},
      {"TcpAllAbsent",
       [](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting()); },
       {std::string(progid::kTcpSetting), u"", -1, -1}},
      {"TcpTimeoutLow32Bits",
       [=](POSLinkSetApi& a) { return a.setTCPSetting(TCPSetting(twoTo32PlusOne, "h", "1")); },
       {std::string(progid::kTcpSetting), u"h", 1, 1}},
      {"Http",
       [](POSLinkSetApi& a) { return a.setHttpSetting(HttpSetting(30000, "192.168.1.9", "80")); },
       {std::string(progid::kHttpSetting), u"192.168.1.9", 80, 30000}},
      {"Https",
       [](POSLinkSetApi& a) { return a.setHttpsSetting(HttpsSetting(30000, "pax.local", "443")); },
       {std::string(progid::kHttpsSetting), u"pax.local", 443, 30000}},
      {"Ssl",
       [](POSLinkSetApi& a) { return a.setSslSetting(SslSetting(5, "caf\xC3\xA9", "10009")); },
       {std::string(progid::kSslSetting), u"caf\u00E9", 10009, 5}},
      {"Uart",
       [](POSLinkSetApi& a) { return a.setUartSetting(UartSetting(60000, "/dev/ttyUSB0", "9600")); },
       {std::string(progid::kUartSetting), u"/dev/ttyUSB0", 9600, 60000}},
      {"UartAbsent",
       [](POSLinkSetApi& a) { return a.setUartSetting(UartSetting()); },
       {std::string(progid::kUartSetting), u"", -1, -1}},
  };
  // All rows use the same session, so a new setting has to replace the one before it, and the last
  // one seen belongs to the current row.
  for (const SettingCase& c : cases) {
    EXPECT_TRUE(QCoro::waitFor(c.send(set)).ok()) << c.name;
    EXPECT_TRUE(shakeHands()) << c.name;
    ASSERT_FALSE(library.settingsSeen().empty());
    EXPECT_EQ(library.settingsSeen().back(), c.seen) << c.name;
  }
}

TEST_F(TerminalChannelsE2E, UnsupportedLinksFailAndLeaveTheStoredSetting) {
  // A working TCP setting is stored first, so that the handshake at the end can show that none of
  // the refused links replaced it.
  connectTcp();
  const auto usb = QCoro::waitFor(set.setUsbSetting(UsbSetting(1, "c", "d")));
  ASSERT_FALSE(usb.ok());
  EXPECT_EQ(usb.error().code, "unsupported-link");
  EXPECT_EQ(usb.error().message, "USB links are not supported on this system.");
  EXPECT_EQ(QCoro::waitFor(set.setBTSetting(BTSetting(1, "AA:BB"))).error().code, "unsupported-link");
  // An absent argument is legal for this setter, so it gets the same refusal as a text and not the
  // null-argument error of the next test.
  EXPECT_EQ(QCoro::waitFor(set.setAIDLSetting(std::nullopt)).error().code, "unsupported-link");
  EXPECT_EQ(QCoro::waitFor(set.setAIDLSetting("host")).error().code, "unsupported-link");
  ASSERT_TRUE(shakeHands());
  EXPECT_EQ(library.settingsSeen().back().progId, progid::kTcpSetting);
}

TEST_F(TerminalChannelsE2E, ANullSettingIsRejectedByTheProgram) {
  // The typed client cannot express a null setting, so the test calls the channel directly with an
  // empty value.
  const auto raw = QCoro::waitFor(callListChannel(messenger, POSLinkSet::POSLinkSetApiCodecSerializer::instance(),
                                                  "Set", "setTCPSetting", Value(), ResultKind::None));
  ASSERT_FALSE(raw.ok());
  // A failure raised while the arguments are read has its text in code and the plain word "Error"
  // in message. The link refusals above are the other way round, with a short code and a sentence
  // as message.
  EXPECT_EQ(raw.error().code, "setting_arg unexpectedly null.");
  EXPECT_EQ(raw.error().message, "Error");
  EXPECT_FALSE(raw.error().details.has_value());
}

TEST_F(TerminalChannelsE2E, HandshakeWithoutASettingAsksNothing) {
  // No setting was sent, so the answer is false and the library records no event at all.
  EXPECT_FALSE(shakeHands());
  EXPECT_TRUE(library.events().empty());
}

TEST_F(TerminalChannelsE2E, HandshakeIsFalseWhenNoTerminalAnswers) {
  library.setReachesTerminal(false);
  // Storing a setting succeeds although no terminal can be reached, because the terminal is first
  // asked for at the handshake.
  ASSERT_TRUE(QCoro::waitFor(set.setTCPSetting(TCPSetting(1, "h", "1"))).ok());
  EXPECT_FALSE(shakeHands());
  // With no terminal open, the status request fails as a channel error, unlike the handshake,
  // which answers false.
  EXPECT_EQ(QCoro::waitFor(reportStatus.getReportStatus()).error().code, "no-terminal");
}

TEST_F(TerminalChannelsE2E, SecondHandshakeReleasesTheFirstTerminalBeforeAskingAgain) {
  // connectTcp has already shaken hands once, so the next handshake is the second and asks for
  // terminal #2. The number in an event tells which terminal it belongs to.
  connectTcp();
  ASSERT_TRUE(shakeHands());
  const auto events = library.events();
  ASSERT_GE(indexOf(events, "getTerminal #2"), 0);
  EXPECT_LT(indexOf(events, "release terminal #1"), indexOf(events, "getTerminal #2"));
  // One live terminal after two handshakes confirms that the first was let go.
  EXPECT_EQ(library.liveTerminals(), 1);
}

TEST_F(TerminalChannelsE2E, CancelAndRemove) {
  // With no terminal open both calls succeed and do nothing, so callers need not shake hands
  // before cleaning up.
  EXPECT_TRUE(QCoro::waitFor(set.cancel()).ok());
  EXPECT_TRUE(QCoro::waitFor(set.remove()).ok());
  EXPECT_TRUE(library.events().empty());

  // The same calls now reach the terminal, and the events below carry its number.
  connectTcp();
  EXPECT_TRUE(QCoro::waitFor(set.cancel()).ok());
  EXPECT_TRUE(QCoro::waitFor(set.remove()).ok());
  // The removed terminal stays current until the next handshake.
  EXPECT_TRUE(QCoro::waitFor(reportStatus.getReportStatus()).ok());
  const auto events = library.events();
  EXPECT_GE(indexOf(events, "cancel #1"), 0);
  EXPECT_GE(indexOf(events, "remove #1"), 0);
  EXPECT_GE(indexOf(events, "reportedStatus #1"), 0);
}

TEST_F(TerminalChannelsE2E, UartDevicesAreAnEmptyList) {
  const auto devices = QCoro::waitFor(set.getUartDevices());
  ASSERT_TRUE(devices.ok());
  EXPECT_TRUE(devices.value().empty());
}

TEST(TerminalChannelsWithoutLibrary, SettingsFailAndHandshakeIsFalse) {
  SimulatedTerminalLibrary library;
  // This test builds its own objects instead of using the fixture, so that the library is already
  // unregistered when the session and the hosts are made over it.
  library.setRegistered(false);
  host::TerminalSession session(library);
  POSLinkSet::POSLinkPluginSet setHost(session);
  POSLinkLogSet::POSLinkPluginLogSet logSetHost(session);
  host::HostMessenger messenger;
  POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
  POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, &logSetHost);
  POSLinkSetApi set(messenger);

  const auto tcp = QCoro::waitFor(set.setTCPSetting(TCPSetting(1, "h", "1")));
  ASSERT_FALSE(tcp.ok());
  EXPECT_EQ(tcp.error().code, "terminal-library-error");
  EXPECT_EQ(tcp.error().message, "The terminal library could not create POSLinkCore.CommunicationSetting.TcpSetting.");
  // Even without a library the handshake answers with the value false and not an error, which is
  // why value() can be read directly.
  EXPECT_FALSE(QCoro::waitFor(set.handshake()).value());
  EXPECT_TRUE(QCoro::waitFor(set.remove()).ok());
  const auto log = QCoro::waitFor(POSLinkLogSetApi(messenger).setLogSetting(POSLinkLogSet::LogSetting()));
  EXPECT_EQ(log.error().message, "The terminal library is not available.");
  EXPECT_TRUE(library.events().empty());
}

TEST_F(TerminalChannelsE2E, LogSettingPropertiesReachTheLibrary) {
  using POSLinkLogSet::LogLevel;
  ASSERT_TRUE(
      QCoro::waitFor(logSet.setLogSetting(POSLinkLogSet::LogSetting("POSLog", "", 30, true, LogLevel::DEBUG))).ok());
  ASSERT_EQ(library.logSettingsApplied().size(), 1u);
  const auto defaults = library.logSettingsApplied().back();
  EXPECT_EQ(defaults.fileName, u"POSLog");
  EXPECT_EQ(defaults.filePath, u"");
  EXPECT_EQ(defaults.days, 30);
  EXPECT_EQ(defaults.enable, true);
  EXPECT_EQ(defaults.level, 1);
  // setOrder records the properties in the order the bridge set them. That order differs from the
  // constructor's arguments, where the file name precedes the path and enable precedes level.
  EXPECT_EQ(defaults.setOrder, (std::vector<std::string>{"filePath", "fileName", "days", "level", "enable"}));

  POSLinkLogSet::LogSetting error;
  error.level = LogLevel::ERROR;
  // This is 4294967303, whose low 32 bits are 7, so the library sees 7 days.
  error.days = (std::int64_t{1} << 32) + 7;
  ASSERT_TRUE(QCoro::waitFor(logSet.setLogSetting(error)).ok());
  EXPECT_EQ(library.logSettingsApplied().back().level, 0);
  EXPECT_EQ(library.logSettingsApplied().back().days, 7);

  ASSERT_TRUE(QCoro::waitFor(logSet.setLogSetting(POSLinkLogSet::LogSetting())).ok());
  // A property that is absent is not set at all, so the library keeps its own value for it, yet
  // the setting still counts as applied.
  EXPECT_TRUE(library.logSettingsApplied().back().setOrder.empty());

  library.setCreatable(progid::kLogSetting, false);
  const auto failed = QCoro::waitFor(logSet.setLogSetting(POSLinkLogSet::LogSetting()));
  EXPECT_EQ(failed.error().code, "terminal-library-error");
  // The count stays at the three settings accepted above, since the refused one adds nothing.
  EXPECT_EQ(library.logSettingsApplied().size(), 3u);
}

// One row of the upload test. The script holds a success flag, two result codes and a serial
// number; the expected result holds the flag as a boolean, the serial number and a text for each
// code.
struct UploadCase {
  const char* name;
  SimulatedTerminalLibrary::UploadScript script;
  POSLinkLogSet::UploadResult expected;
};

TEST_F(TerminalChannelsE2E, UploadAnswersTheCodesAsTexts) {
  // The two codes have separate text tables: 1 means "Communication error" as the first code but
  // "SFTP connect error" as the second, and "No data to upload" is 3 in one and 6 in the other. A
  // code without a text gives an empty text, not an absent one, and so does a missing serial
  // number.
  const UploadCase cases[] = {
      {"Ok", {1, 0, 0, u"S1"}, {true, "S1", "OK", "OK"}},
      {"NoDataBothWays", {0, 3, 6, u"S1"}, {false, "S1", "No data to upload", "No data to upload"}},
      {"UnknownCodesArePresentAndEmpty", {0, 5, 7, u"S1"}, {false, "S1", "", ""}},
      {"AnyNonZeroFlagIsSuccess", {2, 1, 1, u"S1"}, {true, "S1", "Communication error", "SFTP connect error"}},
      {"NoSerialNumberIsEmpty",
       {1, 4, 5, std::nullopt},
       {true, "", "SFTP Communication Error", "SFTP parameter not received"}},
  };
  connectTcp();
  for (const UploadCase& c : cases) {
    library.setUploadResult(c.script);
    const auto result = QCoro::waitFor(logSet.upload());
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(result.value(), c.expected) << c.name;
  }
}

TEST_F(TerminalChannelsE2E, UploadWithoutTerminalOrResultHasEveryFieldAbsent) {
  const auto noTerminal = QCoro::waitFor(logSet.upload());
  ASSERT_TRUE(noTerminal.ok());
  // The call itself succeeds, with a result whose fields are all absent. That differs from the
  // empty texts for unknown codes in the test above.
  EXPECT_EQ(noTerminal.value(), POSLinkLogSet::UploadResult());
  connectTcp();
  // Here a terminal is open but its upload yields no result, which leads to the same absent
  // fields.
  library.setUploadResult(std::nullopt);
  EXPECT_EQ(QCoro::waitFor(logSet.upload()).value(), POSLinkLogSet::UploadResult());
}

// One row of the status test. shown has three cases: a text, an empty text that is shown all the
// same, and no value when nothing is shown.
struct StatusCase {
  std::int32_t code;
  std::optional<QString> shown;
};

TEST_F(TerminalChannelsE2E, ReportStatusAnswersTheCodeThenShowsItsText) {
  // Codes 0 and 9000000 share one text, while 2 and 9000002 differ in the capital S, so their
  // texts must not be merged. Code 7 has no text and shows an empty one, and -1 shows nothing.
  const StatusCase cases[] = {
      {0, QStringLiteral("Ready for card input.")},
      {9000000, QStringLiteral("Ready for card input.")},
      {2, QStringLiteral("Ready for signature.")},
      {9000002, QStringLiteral("Ready for Signature.")},
      {9040010, QStringLiteral("Re-insert card.")},
      {7, QString()},
      {-1, std::nullopt},
  };
  connectTcp();
  // The shown texts are not cleared between rows, so the expected list grows with them. After the
  // seven rows it holds six texts, because -1 adds none.
  std::vector<QString> expectedShown;
  for (const StatusCase& c : cases) {
    library.setReportedStatus(c.code);
    const auto status = QCoro::waitFor(reportStatus.getReportStatus());
    ASSERT_TRUE(status.ok()) << c.code;
    EXPECT_EQ(status.value(), c.code);
    if (c.shown) expectedShown.push_back(*c.shown);
    // The status reaches the caller before its text is shown by the worker, so the test has to
    // wait for the text.
    EXPECT_EQ(shown->waitFor(expectedShown.size()), expectedShown) << c.code;
  }
}

TEST_F(TerminalChannelsE2E, OverlappingReportStatusRequestsEachAnswer) {
  connectTcp();
  library.holdAnswers();
  auto first = reportStatus.getReportStatus();
  auto second = reportStatus.getReportStatus();
  // Two calls held at the same time prove that the second request did not queue behind the first.
  // The answers must be released before the waits below, which could not finish otherwise.
  ASSERT_TRUE(library.waitForHeldCalls(2));
  library.releaseAnswers();
  EXPECT_EQ(QCoro::waitFor(first).value(), 0);
  EXPECT_EQ(QCoro::waitFor(second).value(), 0);
  EXPECT_EQ(shown->waitFor(2).size(), 2u);
}

TEST_F(TerminalChannelsE2E, AndroidFailsWithChannelErrorWhileDevicePedAndPayloadAnswer) {
  // These hosts are registered for this test alone and share the fixture's session, so the
  // handshake made through set opens the terminal for them too.
  POSLinkDevice::POSLinkPluginDevice deviceHost{session};
  POSLinkPed::POSLinkPluginPed pedHost{session};
  POSLinkPayload::POSLinkPluginPayload payloadHost{session};
  POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &deviceHost);
  POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &pedHost);
  POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &payloadHost);
  // No host is registered for the Android group, so its calls fail in the channel with the same
  // code.
  POSLinkAndroidApi android(messenger);
  EXPECT_EQ(QCoro::waitFor(android.startSearchBluetooth()).error().code, "channel-error");
  EXPECT_EQ(QCoro::waitFor(android.stopSearchBluetooth()).error().code, "channel-error");
  EXPECT_EQ(QCoro::waitFor(android.checkBluetoothEnable()).error().code, "channel-error");
  EXPECT_EQ(QCoro::waitFor(android.getBluetoothDeviceList()).error().code, "channel-error");
  EXPECT_EQ(QCoro::waitFor(android.sendRawCommand("x")).error().code, "channel-error");
  // Before a handshake each is answered that no terminal is open; after it, by the terminal.
  const std::optional<std::string> noTerminal = "No terminal is open; shake hands first.";
  // Without a terminal these groups do not fail the call. The reply is an ordinary response record
  // that has the reason in responseMessage, so a caller has to look inside it and not just at
  // ok().
  EXPECT_EQ(QCoro::waitFor(POSLinkDeviceApi(messenger).printer({})).value().responseMessage, noTerminal);
  EXPECT_EQ(QCoro::waitFor(POSLinkPedApi(messenger).customDataEncryption({})).value().responseMessage, noTerminal);
  EXPECT_EQ(QCoro::waitFor(POSLinkPayloadApi(messenger).payload({})).value().responseMessage, noTerminal);
  connectTcp();
  // The same registered hosts now answer from the terminal, with nothing set up again after the
  // handshake.
  EXPECT_EQ(QCoro::waitFor(POSLinkDeviceApi(messenger).printer({})).value().responseCode, "000000");
  EXPECT_EQ(QCoro::waitFor(POSLinkPedApi(messenger).customDataEncryption({})).value().responseCode, "000000");
  EXPECT_EQ(QCoro::waitFor(POSLinkPayloadApi(messenger).payload({})).value().responseCode, "000000");
}

}  // namespace
}  // namespace kestrio::poslink
