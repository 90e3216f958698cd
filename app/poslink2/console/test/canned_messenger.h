#pragma once
// A messenger that answers each terminal channel from a canned reply, at once; a
// channel without one gets no answer, as when no host serves it.
#include <QHash>
#include <QStringList>

#include "common/codec/channel_name.h"
#include "common/codec/standard_codec.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink::testing {

inline QString channel(const char* group, const char* method) {
  return QString::fromStdString(codec::terminalChannelName(group, method));
}

inline QByteArray encoded(const codec::StandardCodec& codec, const codec::Value& value) {
  const codec::Bytes bytes = codec.encodeMessage(value);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class CannedMessenger final : public BinaryMessenger {
 public:
  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString& name) const override { return replies.contains(name); }
  void send(const QString& name, const QByteArray&, std::function<void(const QByteArray&)> onReply) override {
    sent << name;
    onReply(replies.value(name));
  }
  // [result] on `group`.`method`.
  void answer(const codec::StandardCodec& codec, const char* group, const char* method, const codec::Value& result) {
    replies.insert(channel(group, method), encoded(codec, codec::Value(codec::List{result})));
  }
  QHash<QString, QByteArray> replies;
  QStringList sent;
};

}  // namespace kestrio::poslink::testing
