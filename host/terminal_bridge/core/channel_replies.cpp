/*
 * Wraps a host handler as a messenger callback and builds the lists that travel back. Incoming
 * bytes are decoded and passed to the handler with a send function, which encodes the reply.
 * Exceptions from decoding or from the handler become replies too, unless one was already sent.
 */
#include "host/terminal_bridge/core/channel_replies.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "common/codec/channel_name.h"

namespace kestrio::host {

using codec::List;
using codec::Value;

// Three elements mark a failure, while a success has one, so the receiver can tell them apart by
// length.
Value ErrorReply(const ChannelError& error) {
  return Value(List{Value(error.code), Value(error.message), error.details});
}

Value ExceptionReply(const std::string& text) { return Value(List{Value(text), Value("Error"), Value()}); }

Value SuccessReply(Value value) { return Value(List{std::move(value)}); }

// A malformed call is answered with the texts the terminal library's own channels give.
const Value& requestArgument(const Value& request) {
  if (!request.is<List>()) throw std::runtime_error(kWrongKindText);
  const List& args = request.as<List>();
  if (args.empty()) throw std::out_of_range("invalid vector subscript");
  // Refers into the request, so it is valid only as long as the request is.
  return args.front();
}

namespace {

// QByteArray copies the data here, so the result does not depend on the codec's buffer.
QByteArray toBytes(const codec::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Encodes a reply; a reply that cannot be encoded is answered with its error.
QByteArray encodeReply(const codec::StandardCodec& codec, ExceptionReplyShape shape, const Value& reply) {
  try {
    return toBytes(codec.encodeMessage(reply));
  } catch (const std::exception& e) {
    return toBytes(codec.encodeMessage(shape(e.what())));
  }
}

}  // namespace

void setChannelHandler(BinaryMessenger& messenger, const std::string& group, const std::string& method,
                       const codec::StandardCodec& codec, ChannelHandler handler, ExceptionReplyShape exceptionReply) {
  const QString channel = QString::fromStdString(codec::terminalChannelName(group, method));
  // An empty handler means removal.
  if (!handler) {
    messenger.setMessageHandler(channel, {});
    return;
  }
  // The codec is captured by reference and must outlive the registration.
  messenger.setMessageHandler(
      channel, [&codec, handler = std::move(handler), exceptionReply, channel](const QByteArray& message,
                                                                              BinaryReply reply) {
        // A handler may reply from a worker thread while its own frame still throws: the
        // first reply counts, and an exception after it is only logged.
        auto replied = std::make_shared<std::atomic<bool>>(false);
        // Holds copies of the reply function and the shared flag, so it still works after this
        // callback has returned.
        ChannelReply send = [&codec, exceptionReply, reply, replied](const Value& value) {
          // exchange returns the old value: the first caller sees false and replies, and later
          // ones see true and stop.
          if (replied->exchange(true)) return;
          reply(encodeReply(codec, exceptionReply, value));
        };
        auto fail = [&send, exceptionReply, replied, &channel](const std::string& text) {
          if (replied->load()) {
            qWarning("[Terminal] %s threw after its reply: %s", qUtf8Printable(channel), text.c_str());
            return;
          }
          // If a worker replies just after the check above, send's own exchange still drops this
          // second reply.
          send(exceptionReply(text));
        };
        try {
          // Decoding sits inside the try so that unreadable bytes are answered as well.
          const Value request = codec.decodeMessage(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                                    static_cast<std::size_t>(message.size()));
          handler(request, send);
        } catch (const std::exception& e) {
          fail(e.what());
        } catch (...) {
          fail("unknown exception");
        }
      });
}

}  // namespace kestrio::host
