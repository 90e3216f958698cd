/*
 * Carries the LogSet, GetReportStatus and Android requests to their channels and turns the replies
 * into typed results. LogSet and Android calls go through callListChannel with their group's
 * codec, then through withoutResult or convertResult. The status request takes another path: it
 * encodes its own message, sends it with sendMessage and leaves the reply to
 * readReportStatusReply.
 */
#include "app/poslink2/channels/poslink_small_apis.h"

#include "common/codec/channel_name.h"

namespace kestrio::poslink {

using codec::Value;

// The setting is moved into a shared record because a Value carries records by shared pointer; the
// caller's copy is not touched after the call.
QCoro::Task<ChannelResult<NoResult>> POSLinkLogSetApi::setLogSetting(POSLinkLogSet::LogSetting setting) {
  const auto raw = co_await callListChannel(
      messenger_, POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance(), "LogSet", "setLogSetting",
      Value(std::make_shared<POSLinkLogSet::LogSetting>(std::move(setting))), ResultKind::None);
  co_return withoutResult(raw);
}

QCoro::Task<ChannelResult<POSLinkLogSet::UploadResult>> POSLinkLogSetApi::upload() {
  const auto raw = co_await callListChannel(messenger_, POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance(),
                                            "LogSet", "upload", std::nullopt, ResultKind::Required);
  co_return convertResult<POSLinkLogSet::UploadResult>(raw, &recordOf<POSLinkLogSet::UploadResult>);
}

QCoro::Task<ChannelResult<std::int64_t>> POSLinkGetReportStatusApi::getReportStatus() {
  // The body is a single encoded null, written with the plain standard codec and not with a
  // group's serializer.
  const codec::Bytes null = codec::StandardCodec::instance().encodeMessage(Value());
  // QByteArray copies the bytes, so the message does not lean on the local buffer. The size is
  // passed explicitly, so a zero byte inside the encoding does not cut it short.
  const QByteArray reply = co_await sendMessage(
      messenger_, QString::fromStdString(codec::terminalChannelName("GetReportStatus", "getReportStatus")),
      QByteArray(reinterpret_cast<const char*>(null.data()), static_cast<qsizetype>(null.size())));
  co_return readReportStatusReply(reply);
}

namespace {
const codec::StandardCodec& androidCodec() { return POSLinkAndroid::POSLinkAndroidApiCodecSerializer::instance(); }
}  // namespace

// Shared path of the three Bluetooth calls that answer with a bool. The method's name is also the
// channel's, so it has to match the handler's spelling exactly.
QCoro::Task<ChannelResult<bool>> POSLinkAndroidApi::flag(const char* method) {
  const auto raw =
      co_await callListChannel(messenger_, androidCodec(), "Android", method, std::nullopt, ResultKind::Required);
  co_return convertResult<bool>(raw, [](const Value& v) { return v.as<bool>(); });
}

QCoro::Task<ChannelResult<bool>> POSLinkAndroidApi::startSearchBluetooth() { return flag("startSearchBluetooth"); }

QCoro::Task<ChannelResult<bool>> POSLinkAndroidApi::stopSearchBluetooth() { return flag("stopSearchBluetooth"); }

QCoro::Task<ChannelResult<bool>> POSLinkAndroidApi::checkBluetoothEnable() { return flag("checkBluetoothEnable"); }

QCoro::Task<ChannelResult<std::vector<std::optional<POSLinkAndroid::BluetoothDevice>>>>
POSLinkAndroidApi::getBluetoothDeviceList() {
  const auto raw = co_await callListChannel(messenger_, androidCodec(), "Android", "getBluetoothDeviceList",
                                            std::nullopt, ResultKind::Required);
  co_return convertResult<std::vector<std::optional<POSLinkAndroid::BluetoothDevice>>>(raw, [](const Value& v) {
    std::vector<std::optional<POSLinkAndroid::BluetoothDevice>> devices;
    // The reply's order and length are kept: a device, a null and a device give three entries, the
    // middle one empty. Callers have to test an entry before reading it.
    for (const Value& item : v.as<codec::List>()) {
      if (item.isNull()) {
        devices.emplace_back();
      } else {
        devices.emplace_back(item.record<POSLinkAndroid::BluetoothDevice>());
      }
    }
    return devices;
  });
}

QCoro::Task<ChannelResult<std::optional<POSLinkAndroid::RawResponse>>> POSLinkAndroidApi::sendRawCommand(
    std::string command) {
  // The Optional kind goes with the null test in the conversion below. Calls whose conversion
  // reads the value straight away ask for Required instead.
  const auto raw = co_await callListChannel(messenger_, androidCodec(), "Android", "sendRawCommand",
                                            Value(std::move(command)), ResultKind::Optional);
  co_return convertResult<std::optional<POSLinkAndroid::RawResponse>>(
      raw, [](const Value& v) -> std::optional<POSLinkAndroid::RawResponse> {
        // Null has to be caught before record() is called, since there is no record to read in it.
        if (v.isNull()) return std::nullopt;
        return v.record<POSLinkAndroid::RawResponse>();
      });
}

}  // namespace kestrio::poslink
