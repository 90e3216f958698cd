/*
 * Keeps one set of link fields in step with the preferences and turns them into calls on the Set
 * channel. getLocalData() copies preferences into the fields, save() goes the other way, and
 * setSetting() reloads before it dispatches on the kind, so what it applies is what was stored,
 * not what was last typed. Methods that touch members after a wait hold a QPointer to the object,
 * because it may be destroyed while the terminal side answers.
 */
#include "app/poslink2/channels/comm_setting_view_model.h"

#include <QPointer>

#include "app/platform/preferences.h"
#include "app/utils/log.h"

namespace kestrio::poslink {

namespace {

// A missing key stays nullopt, so the caller decides whether a default applies, as with "10009"
// for the port.
std::optional<std::string> text(const Preferences& p, const char* key) {
  const std::optional<QString> v = p.getString(QString::fromLatin1(key));
  return v ? std::optional<std::string>(v->toStdString()) : std::nullopt;
}

QString stored(const std::optional<std::string>& v) { return QString::fromStdString(v.value_or(std::string())); }

}  // namespace

// Both references are kept for the object's whole life, so the messenger and the preferences must
// outlive it.
CommSettingViewModel::CommSettingViewModel(BinaryMessenger& messenger, Preferences& preferences, QObject* parent)
    : SdkViewModel(parent), messenger_(messenger), preferences_(preferences) {
  loadAtStart();  // not awaited: readers see the construction values until it ends
}

// Touches no member after the wait, so it needs no guard of its own; getLocalData() does the
// guarding.
QCoro::Task<> CommSettingViewModel::loadAtStart() {
  const ChannelResult<NoResult> loaded = co_await getLocalData();
  if (!loaded) {
    logw("CommSettingViewModel", "stored link settings not loaded",
         QString::fromStdString(loaded.error().code + ": " + loaded.error().message.value_or(std::string())));
  }
}

// Changes only the kind in memory. A setSetting() without a save() goes back to the stored one:
// with TYPE stored as 1, setType(HTTP) followed by setSetting() applies TCP.
void CommSettingViewModel::setType(CommSettingType type) {
  type_ = type;
  emit changed();
  if (type == CommSettingType::UART) {
    refreshUartDevices();
  } else if (type == CommSettingType::USB) {
    setUSBSetting();
  }
}

QCoro::Task<> CommSettingViewModel::refreshUartDevices() {
  QPointer<CommSettingViewModel> self(this);
  const auto r = co_await getUARTDevices();
  if (self && r.ok()) emit self->changed();
}

void CommSettingViewModel::setCurrentTab(CurrentTabEnum tab) {
  currentTab_ = tab;
  emit changed();
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::getLocalData() {
  const Preferences& p = preferences_;
  int typeIndex = p.getInt(QStringLiteral("TYPE")).value_or(static_cast<int>(CommSettingType::TCP));
  // Valid indexes are 0 to 7. Casting 8 unchecked would give a kind that no case in setSetting()
  // matches, so no link would be applied.
  if (typeIndex < 0 || typeIndex >= kCommSettingTypeCount) {
    // One bad key must not keep the rest of the link, and every later apply, from loading.
    logw("CommSettingViewModel", "stored TYPE is not a link kind; using TCP", QString::number(typeIndex));
    typeIndex = static_cast<int>(CommSettingType::TCP);
  }
  type_ = static_cast<CommSettingType>(typeIndex);
  timeout = p.getInt(QStringLiteral("TIMEOUT")).value_or(60000);
  ip = text(p, "IP");
  port = text(p, "PORT").value_or("10009");
  channel = text(p, "CHANNEL");
  serialPort = text(p, "SERIAL_PORT");
  baudRate = text(p, "BAUDRATE").value_or("9600");
  deviceName = text(p, "DEVICE_NAME");
  // The one branch that waits; for the other kinds the load runs through without suspending.
  if (type_ == CommSettingType::UART) {
    QPointer<CommSettingViewModel> self(this);
    const auto devices = co_await getUARTDevices();
    if (!self) co_return ChannelResult<NoResult>::success({});
    // A failed device query ends the load here, with the fields below not read again and no
    // notification sent. setSetting() passes the failure on and applies nothing.
    if (!devices) co_return devices;
  }
  macAddress = text(p, "MAC_ADDR");
  aidlHost = text(p, "AIDL_HOST");
  showAidlHost = p.getBool(QStringLiteral("SHOW_AIDL_HOST"));
  emit changed();
  co_return ChannelResult<NoResult>::success({});
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setSetting() {
  QPointer<CommSettingViewModel> self(this);
  const auto loaded = co_await getLocalData();
  if (!loaded) co_return loaded;
  // Must come before the switch, which reads type_. The failure test above uses only a local, so
  // it may run first.
  if (!self) co_return ChannelResult<NoResult>::success({});
  switch (type_) {
    case CommSettingType::AIDL:
      co_return co_await setAIDLSetting();
    case CommSettingType::TCP:
      co_return co_await setTCPSetting();
    case CommSettingType::HTTP:
      co_return co_await setHTTPSetting();
    case CommSettingType::HTTPS:
      co_return co_await setHTTPSSetting();
    case CommSettingType::SSL:
      co_return co_await setSSLSetting();
    case CommSettingType::USB:
      co_return co_await setUSBSetting();
    case CommSettingType::UART:
      co_return co_await setUARTSetting();
    case CommSettingType::BT:
      co_return co_await setBTSetting();
  }
  // Reached only if type_ holds none of the eight kinds; nothing has been sent then.
  co_return ChannelResult<NoResult>::success({});
}

QCoro::Task<ChannelResult<bool>> CommSettingViewModel::handshake() { return POSLinkSetApi(messenger_).handshake(); }

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::getUARTDevices() {
  QPointer<CommSettingViewModel> self(this);
  auto devices = co_await POSLinkSetApi(messenger_).getUartDevices();
  // failureOf keeps the outcome and the error while changing the result type. The previous device
  // list stays in place.
  if (!devices) co_return ChannelResult<NoResult>::failureOf(devices);
  if (self) self->uartDevices = std::move(devices).value();
  co_return ChannelResult<NoResult>::success({});
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::save() {
  Preferences& p = preferences_;
  // All the keys have to be written before setSetting(), which overwrites the fields from them. An
  // unset text is stored as an empty string.
  p.setInt(QStringLiteral("TYPE"), static_cast<int>(type_));
  p.setInt(QStringLiteral("TIMEOUT"), static_cast<int>(timeout));
  p.setString(QStringLiteral("IP"), stored(ip));
  p.setString(QStringLiteral("PORT"), QString::fromStdString(port));
  p.setString(QStringLiteral("CHANNEL"), stored(channel));
  p.setString(QStringLiteral("SERIAL_PORT"), stored(serialPort));
  p.setString(QStringLiteral("BAUDRATE"), QString::fromStdString(baudRate));
  p.setString(QStringLiteral("MAC_ADDR"), stored(macAddress));
  p.setString(QStringLiteral("DEVICE_NAME"), stored(deviceName));
  p.setString(QStringLiteral("AIDL_HOST"), stored(aidlHost));
  p.setBool(QStringLiteral("SHOW_AIDL_HOST"), showAidlHost.value_or(false));
  co_return co_await setSetting();
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::cancel() { return POSLinkSetApi(messenger_).cancel(); }

QCoro::Task<ChannelResult<bool>> CommSettingViewModel::refresh() {
  // Taken before the wait so that the second call does not go through this object, which may be
  // gone by then.
  BinaryMessenger& messenger = messenger_;
  const auto removed = co_await POSLinkSetApi(messenger).remove();
  if (!removed) co_return ChannelResult<bool>::failureOf(removed);
  co_return co_await POSLinkSetApi(messenger).handshake();
}

void CommSettingViewModel::clickSaved() {
  // Calls 1 to 19 raise the count from 0 to 19; call 20 takes the other branch. The count then
  // stays at 19, so later calls set the flag again.
  if (clickCount < 19) {
    ++clickCount;
  } else {
    showAidlHost = true;
  }
  preferences_.setBool(QStringLiteral("SHOW_AIDL_HOST"), showAidlHost.value_or(false));
  emit changed();
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setAIDLSetting() {
  return POSLinkSetApi(messenger_).setAIDLSetting(aidlHost);
}

// TCP, HTTP, HTTPS and SSL share timeout, ip and port, so an address entered for one is also used
// for the others.
QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setTCPSetting() {
  return POSLinkSetApi(messenger_).setTCPSetting(TCPSetting(timeout, ip, port));
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setHTTPSetting() {
  return POSLinkSetApi(messenger_).setHttpSetting(HttpSetting(timeout, ip, port));
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setHTTPSSetting() {
  return POSLinkSetApi(messenger_).setHttpsSetting(HttpsSetting(timeout, ip, port));
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setSSLSetting() {
  return POSLinkSetApi(messenger_).setSslSetting(SslSetting(timeout, ip, port));
}

// setType() calls this without a reload, so it sends the fields as they stand in memory.
QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setUSBSetting() {
  return POSLinkSetApi(messenger_).setUsbSetting(UsbSetting(timeout, channel, deviceName));
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setUARTSetting() {
  return POSLinkSetApi(messenger_).setUartSetting(UartSetting(timeout, serialPort, baudRate));
}

QCoro::Task<ChannelResult<NoResult>> CommSettingViewModel::setBTSetting() {
  return POSLinkSetApi(messenger_).setBTSetting(BTSetting(timeout, macAddress));
}

}  // namespace kestrio::poslink
