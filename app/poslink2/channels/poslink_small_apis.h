#pragma once
// The module's clients of the LogSet, GetReportStatus and Android groups, and the
// generated ones of the Device, Ped and Payload groups. None holds state: every
// call makes its channel, sends once and awaits once. The program has no Android
// handlers, so those calls fail with "channel-error" there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/poslink2/channels/channel_call.h"
#include "poslink/android_messages.h"
#include "poslink/device_client.h"
#include "poslink/log_set_messages.h"
#include "poslink/payload_client.h"
#include "poslink/ped_client.h"

namespace kestrio::poslink {

class POSLinkLogSetApi {
 public:
  explicit POSLinkLogSetApi(BinaryMessenger& messenger) : messenger_(messenger) {}
  QCoro::Task<ChannelResult<NoResult>> setLogSetting(POSLinkLogSet::LogSetting setting);
  QCoro::Task<ChannelResult<POSLinkLogSet::UploadResult>> upload();

 private:
  BinaryMessenger& messenger_;
};

class POSLinkGetReportStatusApi {
 public:
  explicit POSLinkGetReportStatusApi(BinaryMessenger& messenger) : messenger_(messenger) {}
  // The terminal's report status code; waits for the answer without a time limit.
  QCoro::Task<ChannelResult<std::int64_t>> getReportStatus();

 private:
  BinaryMessenger& messenger_;
};

class POSLinkAndroidApi {
 public:
  explicit POSLinkAndroidApi(BinaryMessenger& messenger) : messenger_(messenger) {}
  QCoro::Task<ChannelResult<bool>> startSearchBluetooth();
  QCoro::Task<ChannelResult<bool>> stopSearchBluetooth();
  QCoro::Task<ChannelResult<std::vector<std::optional<POSLinkAndroid::BluetoothDevice>>>> getBluetoothDeviceList();
  QCoro::Task<ChannelResult<bool>> checkBluetoothEnable();
  // No result (std::nullopt) is a valid answer here.
  QCoro::Task<ChannelResult<std::optional<POSLinkAndroid::RawResponse>>> sendRawCommand(std::string command);

 private:
  QCoro::Task<ChannelResult<bool>> flag(const char* method);
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::poslink
