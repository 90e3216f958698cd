#pragma once
// The "Caller ID" entry of the hardware page: the serial port of this station's
// caller-ID modem (the "caller_id_port" preference), connecting and disconnecting the
// program's one reader, a test command and a live log of what the modem says.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace kestrio {

struct CallerIdData;

class CallerIdPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLogLimit = 100;
  // The port scan; the reader's own scan of the system's serial ports when empty.
  using PortScan = std::function<QCoro::Task<QStringList>()>;
  CallerIdPanel(DevicePanelDeps deps, PortScan scan = {}, QWidget* parent = nullptr);

  void _loadPort();
  void _savePort(const std::optional<QString>& port);
  QCoro::Task<> _refreshPorts();
  QCoro::Task<> _connect();
  void _disconnect();
  void _sendTest();
  void _addLog(const QString& message);
  void clearLog();

  const QStringList& ports() const { return ports_; }
  const std::optional<QString>& selected() const { return selected_; }
  const QStringList& log() const { return log_; }
  QLabel* pill() const { return pill_; }
  QPushButton* connectButton() const { return connect_; }
  QPushButton* disconnectButton() const { return disconnect_; }
  QComboBox* portBox() const { return portBox_; }
  QListWidget* logView() const { return logView_; }

 private:
  void rebuild();
  void select(const QString& port);
  void onCall(const CallerIdData& call);

  DevicePanelDeps deps_;
  PortScan scan_;
  QStringList ports_;
  std::optional<QString> selected_;
  bool connecting_ = false;
  QStringList log_;
  QLabel* pill_;
  QComboBox* portBox_;
  QToolButton* refresh_;
  QPushButton* connect_;
  QPushButton* disconnect_;
  QPushButton* test_;
  QListWidget* logView_;
};

}  // namespace kestrio
