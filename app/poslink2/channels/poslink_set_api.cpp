/*
 * Turns calls on the Set group into channel messages along one route: callListChannel sends the
 * method's name with one argument or none, and the raw reply is narrowed to the caller's type.
 * Settings travel as shared records through sendSetting and bare commands through sendBare; both
 * end in withoutResult, so the caller learns success or failure and no value. The UART list and
 * the handshake need a value back and convert it themselves.
 */
#include "app/poslink2/channels/poslink_set_api.h"

namespace kestrio::poslink {

using codec::Value;

namespace {

const codec::StandardCodec& setCodec() { return POSLinkSet::POSLinkSetApiCodecSerializer::instance(); }

// Takes the setting by value so that it lives in the coroutine's frame: the public setters return
// this task without awaiting it, and their own parameter is gone by then. The messenger is held by
// reference and has to outlive the task.
template <typename R>
QCoro::Task<ChannelResult<NoResult>> sendSetting(BinaryMessenger& messenger, const char* method, R setting) {
  const auto raw = co_await callListChannel(messenger, setCodec(), "Set", method,
                                            Value(std::make_shared<R>(std::move(setting))), ResultKind::None);
  co_return withoutResult(raw);
}

QCoro::Task<ChannelResult<NoResult>> sendBare(BinaryMessenger& messenger, const char* method) {
  const auto raw = co_await callListChannel(messenger, setCodec(), "Set", method, std::nullopt, ResultKind::None);
  co_return withoutResult(raw);
}

}  // namespace

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setAIDLSetting(std::optional<std::string> aidlHost) {
  // Built before the await: g++ 12 destroys a conditional's temporary twice inside co_await.
  std::optional<Value> argument(Value{});
  // A missing host is still sent as an argument, a null one. That differs from sendBare, whose
  // std::nullopt means there is no argument at all.
  if (aidlHost) argument = Value(*aidlHost);
  const auto raw =
      co_await callListChannel(messenger_, setCodec(), "Set", "setAIDLSetting", std::move(argument), ResultKind::None);
  co_return withoutResult(raw);
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setTCPSetting(TCPSetting setting) {
  return sendSetting(messenger_, "setTCPSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setHttpSetting(HttpSetting setting) {
  return sendSetting(messenger_, "setHttpSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setHttpsSetting(HttpsSetting setting) {
  return sendSetting(messenger_, "setHttpsSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setSslSetting(SslSetting setting) {
  return sendSetting(messenger_, "setSslSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setUsbSetting(UsbSetting setting) {
  return sendSetting(messenger_, "setUsbSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setUartSetting(UartSetting setting) {
  return sendSetting(messenger_, "setUartSetting", std::move(setting));
}

QCoro::Task<ChannelResult<std::vector<std::optional<std::string>>>> POSLinkSetApi::getUartDevices() {
  const auto raw =
      co_await callListChannel(messenger_, setCodec(), "Set", "getUartDevices", std::nullopt, ResultKind::Required);
  co_return convertResult<std::vector<std::optional<std::string>>>(raw, [](const Value& v) {
    std::vector<std::optional<std::string>> names;
    // A null entry becomes an empty optional instead of being skipped, so positions and count
    // match the reply: a list of "a" and null gives two names, the second empty.
    for (const Value& item : v.as<codec::List>()) {
      names.push_back(item.isNull() ? std::nullopt : std::optional<std::string>(item.as<std::string>()));
    }
    return names;
  });
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::setBTSetting(BTSetting setting) {
  return sendSetting(messenger_, "setBTSetting", std::move(setting));
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::cancel() { return sendBare(messenger_, "cancel"); }

QCoro::Task<ChannelResult<bool>> POSLinkSetApi::handshake() {
  const auto raw =
      co_await callListChannel(messenger_, setCodec(), "Set", "handshake", std::nullopt, ResultKind::Required);
  // A false answer is still a successful call, so a caller has to look at the value as well as at
  // the result's success.
  co_return convertResult<bool>(raw, [](const Value& v) { return v.as<bool>(); });
}

QCoro::Task<ChannelResult<NoResult>> POSLinkSetApi::remove() { return sendBare(messenger_, "remove"); }

}  // namespace kestrio::poslink
