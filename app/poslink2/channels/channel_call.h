#pragma once
// One call on a terminal channel: frame the argument, send it with the group's
// codec, await the one reply and read it by the channel convention.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include "app/poslink2/channels/channel_result.h"
#include "common/codec/standard_codec.h"
#include "kestrio/host_api.h"

namespace kestrio::poslink {

// Sends one message and completes with the reply bytes (empty: no reply).
QCoro::Task<QByteArray> sendMessage(BinaryMessenger& messenger, QString channel, QByteArray message);

enum class ResultKind {
  None,      // complete on any success reply; its element is not read
  Required,  // a null result fails with "null-error"
  Optional,  // a null result completes as null
};

// A call on a list-reply channel: sends [argument] (or null when `argument` is
// absent) and completes with element 0 of a success reply.
QCoro::Task<ChannelResult<codec::Value>> callListChannel(BinaryMessenger& messenger, const codec::StandardCodec& codec,
                                                         std::string group, std::string method,
                                                         std::optional<codec::Value> argument, ResultKind kind);

// Reads the reply bytes of a list-reply channel (exposed for tests).
ChannelResult<codec::Value> readListReply(const codec::StandardCodec& codec, const QByteArray& reply, ResultKind kind);
// Reads the map reply of the GetReportStatus channel.
ChannelResult<std::int64_t> readReportStatusReply(const QByteArray& reply);

// Converts a successful raw result with `read`; a wrong kind becomes a decoding failure.
template <typename T, typename Read>
ChannelResult<T> convertResult(const ChannelResult<codec::Value>& raw, Read read) {
  if (!raw) return ChannelResult<T>::failureOf(raw);
  try {
    return ChannelResult<T>::success(read(raw.value()));
  } catch (const std::exception& e) {
    return ChannelResult<T>::decodeFailure(e.what());
  }
}

inline ChannelResult<NoResult> withoutResult(const ChannelResult<codec::Value>& raw) {
  return convertResult<NoResult>(raw, [](const codec::Value&) { return NoResult{}; });
}

// The record of class R (a shared record value) as a copy.
template <typename R>
R recordOf(const codec::Value& v) {
  return v.record<R>();
}

}  // namespace kestrio::poslink

namespace kestrio::poslink {

// A command whose argument and result are records of the group: sends [request]
// and completes with the response record.
template <typename Response, typename Request>
QCoro::Task<ChannelResult<Response>> callRecordChannel(BinaryMessenger& messenger, const codec::StandardCodec& codec,
                                                       const char* group, const char* method, Request request) {
  const auto raw =
      co_await callListChannel(messenger, codec, group, method,
                               codec::Value(std::make_shared<Request>(std::move(request))), ResultKind::Required);
  co_return convertResult<Response>(raw, &recordOf<Response>);
}

}  // namespace kestrio::poslink
