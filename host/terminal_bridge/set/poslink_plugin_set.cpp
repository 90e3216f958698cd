#include "host/terminal_bridge/set/poslink_plugin_set.h"

#include <cctype>
#include <limits>

#include "host/terminal_bridge/core/com_text.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/core/terminal_worker.h"

namespace POSLinkSet {

namespace terminal = kestrio::terminal;
using kestrio::host::TerminalSession;
using kestrio::host::utf8ToBstr;

namespace {

std::int32_t timeoutMs(const std::optional<std::int64_t>& timeout) {
  return timeout ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*timeout & 0xFFFFFFFF)) : -1;
}

ChannelError notCreated(std::string_view progId) {
  return {"terminal-library-error", "The terminal library could not create " + std::string(progId) + ".", {}};
}

ChannelError unsupported(const char* link) {
  return {"unsupported-link", std::string(link) + " links are not supported on this system.", {}};
}

template <typename Interface>
std::optional<ChannelError> storeIpSetting(TerminalSession& session, std::string_view progId,
                                           const std::optional<std::int64_t>& timeout,
                                           const std::optional<std::string>& ip,
                                           const std::optional<std::string>& port) {
  std::shared_ptr<Interface> object = session.create<Interface>(progId);
  // The setting the last call stored stays; the caller learns nothing was applied.
  if (!object) return notCreated(progId);
  object->setIp(utf8ToBstr(ip.value_or(std::string())));
  object->setPort(POSLinkPluginSet::portNumber(port));
  object->setTimeout(timeoutMs(timeout));
  session.setCommSetting(object);
  return std::nullopt;
}

}  // namespace

POSLinkPluginSet::POSLinkPluginSet(TerminalSession& session) : session_(session) {}

std::int32_t POSLinkPluginSet::portNumber(const std::optional<std::string>& text) {
  if (!text) return -1;
  const std::string& s = *text;
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + (s[i] - '0');
    // atoi's overflow is undefined; clamp, so a long digit run cannot wrap into a valid port.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max() + std::int64_t{negative ? 1 : 0};
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<ChannelError> POSLinkPluginSet::setAIDLSetting(const std::optional<std::string>&) {
  return unsupported("Android service (AIDL)");
}

std::optional<ChannelError> POSLinkPluginSet::setTCPSetting(const TCPSetting& s) {
  return storeIpSetting<terminal::TcpSetting>(session_, terminal::progid::kTcpSetting, s.timeout, s.ip, s.port);
}

std::optional<ChannelError> POSLinkPluginSet::setHttpSetting(const HttpSetting& s) {
  return storeIpSetting<terminal::HttpSetting>(session_, terminal::progid::kHttpSetting, s.timeout, s.ip, s.port);
}

std::optional<ChannelError> POSLinkPluginSet::setHttpsSetting(const HttpsSetting& s) {
  return storeIpSetting<terminal::HttpsSetting>(session_, terminal::progid::kHttpsSetting, s.timeout, s.ip, s.port);
}

std::optional<ChannelError> POSLinkPluginSet::setSslSetting(const SslSetting& s) {
  return storeIpSetting<terminal::SslSetting>(session_, terminal::progid::kSslSetting, s.timeout, s.ip, s.port);
}

std::optional<ChannelError> POSLinkPluginSet::setUsbSetting(const UsbSetting&) { return unsupported("USB"); }

std::optional<ChannelError> POSLinkPluginSet::setUartSetting(const UartSetting& s) {
  auto object = session_.create<terminal::UartSetting>(terminal::progid::kUartSetting);
  if (!object) return notCreated(terminal::progid::kUartSetting);
  object->setSerialPort(utf8ToBstr(s.serialPort.value_or(std::string())));
  object->setBaudRate(portNumber(s.baudRate));
  object->setTimeout(timeoutMs(s.timeout));
  session_.setCommSetting(object);
  return std::nullopt;
}

ErrorOr<std::vector<std::string>> POSLinkPluginSet::getUartDevices() { return std::vector<std::string>{}; }

std::optional<ChannelError> POSLinkPluginSet::setBTSetting(const BTSetting&) { return unsupported("Bluetooth"); }

std::optional<ChannelError> POSLinkPluginSet::cancel() {
  if (auto terminal = session_.currentTerminal()) terminal->cancel();
  return std::nullopt;
}

void POSLinkPluginSet::handshake(std::function<void(ErrorOr<bool>)> reply) {
  TerminalSession* session = &session_;
  kestrio::host::startTerminalWorker([session, reply = std::move(reply)] {
    // openTerminal
    const auto setting = session->currentCommSetting();
    const auto semi = session->posLinkSemi();
    std::shared_ptr<terminal::Terminal> opened;
    if (setting && semi) {
      // The old terminal goes before the library is asked for a new one; holding it
      // here would keep it alive past that call.
      session->clearTerminal();
      opened = semi->getTerminal(setting);
      session->setTerminal(opened);
    } else {
      opened = session->currentTerminal();
    }
    // What this handshake opened: a racing handshake may already have cleared the
    // session's terminal to ask for its own, which is no failure of this one.
    const bool answer = opened != nullptr;
    opened.reset();  // a replaced terminal goes now, not after the answer
    reply(answer);
  });
}

std::optional<ChannelError> POSLinkPluginSet::remove() {
  const auto semi = session_.posLinkSemi();
  const auto terminal = session_.currentTerminal();
  // The removed terminal stays current until the next handshake replaces it.
  if (semi && terminal) semi->removeTerminal(terminal);
  return std::nullopt;
}

}  // namespace POSLinkSet
