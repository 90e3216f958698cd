#pragma once
// A messenger for the view models' tests: records every message with its reply
// function, and answers through `answer` at once, or, while that is empty, not
// until the test calls the recorded reply itself.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "common/codec/standard_codec.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink::testing {

class RecordingMessenger final : public BinaryMessenger {
 public:
  struct Sent {
    QString channel;
    QByteArray message;
    std::function<void(const QByteArray&)> reply;
  };

  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString&) const override { return true; }
  void send(const QString& channel, const QByteArray& message,
            std::function<void(const QByteArray&)> onReply) override {
    sent.push_back({channel, message, onReply});
    if (answer) onReply(answer(channel, message));
  }

  std::function<QByteArray(const QString& channel, const QByteArray& message)> answer;
  std::vector<Sent> sent;
};

inline QByteArray encoded(const codec::StandardCodec& codec, const codec::Value& value) {
  const codec::Bytes bytes = codec.encodeMessage(value);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline codec::Value decoded(const codec::StandardCodec& codec, const QByteArray& bytes) {
  return codec.decodeMessage(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
}

}  // namespace kestrio::poslink::testing
