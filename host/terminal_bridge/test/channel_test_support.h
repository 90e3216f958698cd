#pragma once
// Sends raw messages through a messenger and waits for the reply, for tests.
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <optional>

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

// Encodes `request` with `codec`, sends it and decodes the reply with the same codec.
inline codec::Value call(BinaryMessenger& messenger, const codec::StandardCodec& codec, const std::string& group,
                         const std::string& method, const codec::Value& request) {
  const std::optional<QByteArray> reply = sendRaw(messenger, group, method, toQBytes(codec.encodeMessage(request)));
  if (!reply) return codec::Value("no reply");
  return codec.decodeMessage(reinterpret_cast<const std::uint8_t*>(reply->constData()),
                             static_cast<std::size_t>(reply->size()));
}

}  // namespace kestrio::host::testing
