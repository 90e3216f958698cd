#pragma once
// The "Cash Drawer" entry of the hardware page: which station this is and which
// receipt printer its drawer hangs on, and a test that opens the drawer once.
#include <QWidget>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;

namespace kestrio {

// The receipt printer as the panel names it: "<ip>:<port>", the printer name, or none.
std::optional<QString> cashDrawerPrinterText(const Json& printer);

class CashDrawerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CashDrawerPanel(DevicePanelDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> _testDrawer();
  bool testing() const { return testing_; }
  QLabel* stationValue() const { return station_; }
  QLabel* printerValue() const { return printer_; }
  QPushButton* testButton() const { return test_; }

 private:
  void rebuild();

  DevicePanelDeps deps_;
  bool testing_ = false;
  QLabel* station_;
  QLabel* printer_;
  QPushButton* test_;
  QWidget* progress_;
};

}  // namespace kestrio
