#pragma once
// Sends raw messages through a messenger and waits for the reply, for tests.
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/codec/channel_name.h"
#include "common/codec/standard_codec.h"
#include "kestrio/host_api.h"

namespace kestrio::host::testing {

inline QByteArray toQBytes(const codec::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The reply, or nullopt when none came within 10 s (a hung call fails the test
// instead of hanging it).
inline std::optional<QByteArray> sendRaw(BinaryMessenger& messenger, const std::string& group,
                                         const std::string& method, const QByteArray& message) {
  std::optional<QByteArray> reply;
  QEventLoop loop;
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  messenger.send(QString::fromStdString(codec::terminalChannelName(group, method)), message,
                 [&](const QByteArray& bytes) {
                   reply = bytes;
                   loop.quit();
                 });
  if (!reply) loop.exec();
  return reply;
}

// The exception reply of a channel: the text, "Error" and no details; the answer a
// channel handler gives a request it cannot take.
inline codec::Value exceptionReply(const std::string& text) {
  return codec::Value(codec::List{codec::Value(text), codec::Value("Error"), codec::Value()});
}

// A method of a group: its name and the type bytes of its request and response.
struct ChannelMethod {
  const char* name;
  std::uint8_t request;
  std::uint8_t response;
  std::size_t requestFields;
};

// An argument list holding one request of that type byte with every field absent,
// and `extra` elements past the class's last.
inline codec::Bytes emptyRequest(std::uint8_t typeByte, std::size_t fields, std::size_t extra = 0) {
  codec::Bytes bytes{12, 1, typeByte, 12, static_cast<std::uint8_t>(fields + extra)};
  bytes.resize(bytes.size() + fields + extra, 0);
  return bytes;
}

// The method's argument list holding its own request with every field absent.
inline codec::Bytes emptyRequest(const ChannelMethod& m, std::size_t extra = 0) {
  return emptyRequest(m.request, m.requestFields, extra);
}

// A raw reply decoded with the channel's codec; no reply reads as the text "no reply".
inline codec::Value decodedReply(const codec::StandardCodec& codec, const std::optional<QByteArray>& reply) {
  if (!reply) return codec::Value("no reply");
  return codec.decodeMessage(reinterpret_cast<const std::uint8_t*>(reply->constData()),
                             static_cast<std::size_t>(reply->size()));
}

// Encodes `request` with `codec`, sends it and decodes the reply with the same codec.
inline codec::Value call(BinaryMessenger& messenger, const codec::StandardCodec& codec, const std::string& group,
                         const std::string& method, const codec::Value& request) {
  return decodedReply(codec, sendRaw(messenger, group, method, toQBytes(codec.encodeMessage(request))));
}

}  // namespace kestrio::host::testing
