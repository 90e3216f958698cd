/*
 * Carries one call from its argument to a result that holds either a value or an error.
 * callListChannel() encodes the argument, waits in sendMessage() and hands the bytes to
 * readListReply(); readReportStatusReply() does the reading for a reply that is a map and not a
 * list. Standard exceptions from encoding and decoding are caught here and come out as a decode
 * failure.
 */
#include "app/poslink2/channels/channel_call.h"

#include <coroutine>
#include <memory>

#include "common/codec/channel_name.h"

namespace kestrio::poslink {

using codec::List;
using codec::Map;
using codec::Value;

namespace {

// Resumes the awaiting coroutine from the messenger's reply callback, which may
// also run before send() returns.
class ReplyAwaiter {
 public:
  ReplyAwaiter(BinaryMessenger& messenger, QString channel, QByteArray message)
      : messenger_(messenger),
        channel_(std::move(channel)),
        message_(std::move(message)),
        state_(std::make_shared<State>()) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> handle) {
    state_->handle = handle;
    // The callback captures the shared state and not this awaiter, which lives in the coroutine's
    // frame.
    std::shared_ptr<State> state = state_;
    messenger_.send(channel_, message_, [state](const QByteArray& reply) {
      state->reply = reply;
      state->done = true;
      if (state->suspended) state->handle.resume();
    });
    // If the reply came during send(), `suspended` was still false and the callback did not
    // resume; returning false lets the coroutine go on at once. Otherwise the flag is set and the
    // later callback resumes it. Resuming from within send() could destroy this awaiter while
    // await_suspend() is still using it.
    if (state_->done) return false;
    state_->suspended = true;
    return true;
  }
  QByteArray await_resume() { return std::move(state_->reply); }

 private:
  struct State {
    std::coroutine_handle<> handle;
    QByteArray reply;
    bool done = false;
    bool suspended = false;
  };
  BinaryMessenger& messenger_;
  QString channel_;
  QByteArray message_;
  std::shared_ptr<State> state_;
};

Value decode(const codec::StandardCodec& codec, const QByteArray& bytes) {
  return codec.decodeMessage(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
}

PlatformError channelError() { return {kChannelErrorCode, std::string(kChannelErrorMessage), std::nullopt}; }
PlatformError nullError() { return {kNullErrorCode, std::string(kNullErrorMessage), std::nullopt}; }

std::optional<std::string> optionalText(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return v.as<std::string>();
}

std::optional<Value> optionalDetails(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return v;
}

}  // namespace

// Channel and message are taken by value so that they live in the coroutine's frame. The messenger
// is only referred to and must outlive the call.
QCoro::Task<QByteArray> sendMessage(BinaryMessenger& messenger, QString channel, QByteArray message) {
  co_return co_await ReplyAwaiter(messenger, std::move(channel), std::move(message));
}

// The length of the list tells the shapes apart: [5] is a success with result 5, while ["E1",
// "bad"] and ["E1", "bad", details] are error replies. No bytes, or a null in place of the list,
// is a channel error.
ChannelResult<Value> readListReply(const codec::StandardCodec& codec, const QByteArray& reply, ResultKind kind) {
  if (reply.isEmpty()) return ChannelResult<Value>::failure(channelError());
  try {
    const Value decoded = decode(codec, reply);
    if (decoded.isNull()) return ChannelResult<Value>::failure(channelError());
    const List& items = decoded.as<List>();
    if (items.size() > 1) {
      // The code must be a text; a null code is a type failure, not a platform error.
      PlatformError error{items[0].as<std::string>(), optionalText(items[1]),
                          items.size() > 2 ? optionalDetails(items[2]) : std::nullopt};
      return ChannelResult<Value>::failure(std::move(error));
    }
    // Checked only after the error shape, so a command without a result still reports its
    // failures.
    if (kind == ResultKind::None) return ChannelResult<Value>::success(Value());
    // An empty list counts as a null result, which completes for Optional and is a null-error for
    // Required.
    const Value result = items.empty() ? Value() : items[0];
    if (result.isNull() && kind == ResultKind::Required) return ChannelResult<Value>::failure(nullError());
    return ChannelResult<Value>::success(result);
  } catch (const std::exception& e) {
    return ChannelResult<Value>::decodeFailure(e.what());
  }
}

ChannelResult<std::int64_t> readReportStatusReply(const QByteArray& reply) {
  if (reply.isEmpty()) return ChannelResult<std::int64_t>::failure(channelError());
  try {
    const Value decoded = decode(codec::StandardCodec::instance(), reply);
    if (decoded.isNull()) return ChannelResult<std::int64_t>::failure(channelError());
    const Map& map = decoded.as<Map>();
    // Looked at before the result, so an error wins when the map holds both. An error entry that
    // is null counts as absent.
    const Value& error = codec::mapValue(map, "error");
    if (!error.isNull()) {
      const Map& fields = error.as<Map>();
      PlatformError failure{codec::mapValue(fields, "code").as<std::string>(),
                            optionalText(codec::mapValue(fields, "message")),
                            optionalDetails(codec::mapValue(fields, "details"))};
      return ChannelResult<std::int64_t>::failure(std::move(failure));
    }
    const Value& result = codec::mapValue(map, "result");
    if (result.isNull()) return ChannelResult<std::int64_t>::failure(nullError());
    return ChannelResult<std::int64_t>::success(result.as<std::int64_t>());
  } catch (const std::exception& e) {
    return ChannelResult<std::int64_t>::decodeFailure(e.what());
  }
}

QCoro::Task<ChannelResult<Value>> callListChannel(BinaryMessenger& messenger, const codec::StandardCodec& codec,
                                                  std::string group, std::string method, std::optional<Value> argument,
                                                  ResultKind kind) {
  QByteArray message;
  try {
    // An absent argument is sent as a bare null and a present one as a list of one element, so an
    // argument that is itself null goes out as [null].
    const codec::Bytes bytes = codec.encodeMessage(argument ? Value(List{*argument}) : Value());
    message = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  } catch (const std::exception& e) {
    // Encoding failed before the send, so no message has left and there is no reply to wait for.
    co_return ChannelResult<Value>::decodeFailure(e.what());
  }
  const QByteArray reply = co_await sendMessage(
      messenger, QString::fromStdString(codec::terminalChannelName(group, method)), std::move(message));
  co_return readListReply(codec, reply, kind);
}

}  // namespace kestrio::poslink
