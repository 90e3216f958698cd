#pragma once
// How the program's terminal library reaches the terminal, kept in the station's
// preferences ("TYPE", "TIMEOUT", "IP", "PORT", ...) and applied on the Set channels.
// One per open store; the card-payment service applies it and shakes hands before
// every PAX operation.
#include <optional>
#include <string>
#include <vector>

#include "app/poslink2/channels/channel_result.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/field_tables/sdk_view_model.h"

namespace kestrio {
class Preferences;
}

namespace kestrio::poslink {

// The stored "TYPE" is the index.
enum class CommSettingType { AIDL, TCP, HTTP, HTTPS, SSL, USB, UART, BT };
inline constexpr int kCommSettingTypeCount = 8;

// The terminal test console's tabs.
enum class CurrentTabEnum {
  TAB_COMM_SETTING,
  TAB_TRANSACTION,
  TAB_BATCH,
  TAB_MANAGE,
  TAB_FORM,
  TAB_DEVICE,
  TAB_PAYLOAD,
  TAB_PED,
  TAB_REPORT,
  TAB_LOG_SETTING,
  TAB_SEND_COMMAND,
};

class CommSettingViewModel final : public SdkViewModel {
  Q_OBJECT
 public:
  // Starts loading the stored values; listeners hear `changed` when it is done.
  CommSettingViewModel(BinaryMessenger& messenger, Preferences& preferences, QObject* parent = nullptr);

  // Plain writes of these do not notify: the screen that writes them redraws itself.
  std::int64_t timeout = 60000;
  std::optional<std::string> ip;
  std::string port = "10009";
  std::optional<std::string> channel;
  std::optional<std::string> serialPort;
  std::vector<std::optional<std::string>> uartDevices;
  std::string baudRate = "9600";
  std::optional<std::string> macAddress;
  std::optional<std::string> deviceName;
  std::optional<std::string> aidlHost;
  int clickCount = 0;
  std::optional<bool> showAidlHost = false;

  // The channels the link's screens reach the terminal host on (the Bluetooth search).
  BinaryMessenger& messenger() const { return messenger_; }

  CommSettingType type() const { return type_; }
  // Notifies; UART then fetches the device list and notifies again, USB applies
  // the in-memory USB setting at once.
  void setType(CommSettingType type);
  CurrentTabEnum currentTab() const { return currentTab_; }
  void setCurrentTab(CurrentTabEnum tab);

  // Reads the stored values into the properties; a stored "TYPE" outside the eight
  // kinds is taken as TCP, with a warning.
  QCoro::Task<ChannelResult<NoResult>> getLocalData();
  // Reloads the stored values, then applies the link of the stored kind.
  QCoro::Task<ChannelResult<NoResult>> setSetting();
  QCoro::Task<ChannelResult<bool>> handshake();
  QCoro::Task<ChannelResult<NoResult>> getUARTDevices();
  // Writes the eleven keys, then setSetting().
  QCoro::Task<ChannelResult<NoResult>> save();
  QCoro::Task<ChannelResult<NoResult>> cancel();
  // Lets the library drop its terminal, then shakes hands again.
  QCoro::Task<ChannelResult<bool>> refresh();
  // The twentieth save of the log settings reveals the Android-service host field.
  void clickSaved();

  QCoro::Task<ChannelResult<NoResult>> setAIDLSetting();
  QCoro::Task<ChannelResult<NoResult>> setTCPSetting();
  QCoro::Task<ChannelResult<NoResult>> setHTTPSetting();
  QCoro::Task<ChannelResult<NoResult>> setHTTPSSetting();
  QCoro::Task<ChannelResult<NoResult>> setSSLSetting();
  QCoro::Task<ChannelResult<NoResult>> setUSBSetting();
  QCoro::Task<ChannelResult<NoResult>> setUARTSetting();
  QCoro::Task<ChannelResult<NoResult>> setBTSetting();

 private:
  QCoro::Task<> loadAtStart();
  QCoro::Task<> refreshUartDevices();
  BinaryMessenger& messenger_;
  Preferences& preferences_;
  CommSettingType type_ = CommSettingType::TCP;
  CurrentTabEnum currentTab_ = CurrentTabEnum::TAB_COMM_SETTING;
};

}  // namespace kestrio::poslink
