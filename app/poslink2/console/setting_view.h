#pragma once
// The console's Comm Setting tab, also the body of the register's PAX settings: the
// link type and the settings of that type, written into the store's shared link model
// as they are edited. Storing and applying are its host's.
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio::poslink {

class CommSettingViewModel;
class DropDownRow;
class LabelledField;
class BluetoothDialog;

class SettingView : public QWidget {
  Q_OBJECT
 public:
  // The type menu's labels, in order.
  static const QStringList& typeLabels();
  static const QStringList& baudRates();
  static const QStringList& aidlHosts();

  explicit SettingView(CommSettingViewModel* model, QWidget* parent = nullptr);
  ~SettingView() override;

  // Brings the four free-text fields in line with the model, touching only those that
  // differ (so the caret stays), then redraws.
  void _onViewModelChanged();
  // The MAC row's button: focuses an unfocused field, else looks for Bluetooth devices.
  void _search();

  DropDownRow* typeRow() const { return type_; }
  DropDownRow* aidlHostRow() const { return aidlHost_; }
  DropDownRow* serialPortChooser() const { return serialChooser_; }
  DropDownRow* baudRateRow() const { return baudRate_; }
  LabelledField* timeoutField() const { return timeout_; }
  LabelledField* ipField() const { return ip_; }
  LabelledField* portField() const { return port_; }
  LabelledField* serialPortField() const { return serialField_; }
  LabelledField* macField() const { return mac_; }
  QPushButton* searchButton() const { return search_; }
  // The device dialog while open.
  BluetoothDialog* bluetoothDialog() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void chooseType(int index);
  void searchBluetooth();
  CommSettingViewModel* model_;
  DropDownRow* type_;
  LabelledField* timeout_;
  DropDownRow* aidlHost_;
  LabelledField* ip_;
  LabelledField* port_;
  DropDownRow* serialChooser_;
  LabelledField* serialField_;
  DropDownRow* baudRate_;
  QWidget* macRow_;
  LabelledField* mac_;
  QPushButton* search_;
  bool macFocused_ = false;
};

}  // namespace kestrio::poslink
