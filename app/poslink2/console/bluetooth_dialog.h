#pragma once
// The Bluetooth device list of the link tab's Search: searches while open, refreshes
// the list every second, and closes with the address of the row tapped. "Close" or a
// tap outside closes it without a result.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace kestrio {
class BinaryMessenger;
}

namespace kestrio::poslink {

struct FoundDevice {
  std::optional<std::string> name;
  std::optional<std::string> address;
};

class BluetoothDialog : public QDialog {
  Q_OBJECT
 public:
  BluetoothDialog(BinaryMessenger& messenger, QWidget* parent);

  // Set when a row was tapped.
  const std::optional<QString>& address() const { return address_; }
  const std::vector<FoundDevice>& devices() const { return devices_; }
  QTimer* timer() const { return _timer; }
  // One tick of the list timer.
  void refreshDevices();
  void chooseRow(int index);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showDevices();
  BinaryMessenger& messenger_;
  QTimer* _timer;
  QVBoxLayout* list_;
  std::vector<FoundDevice> devices_;
  std::optional<QString> address_;
  bool searching_ = false;
};

}  // namespace kestrio::poslink
