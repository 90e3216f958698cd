#pragma once
// The "Customer Display" entry of the hardware page: for each station whether it
// drives a customer display, the station of the display device it is paired with, who
// takes the payment and the welcome message, in the "cust_disp" document. Edits stay
// in memory until Save; Upload saves first.
#include <QWidget>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "kestrio/json.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class CustDispSettingsSession;

class CustDispPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CustDispPanel(DevicePanelDeps deps, QWidget* parent = nullptr);

  // One key of one station's entry, set in memory; the other keys stay.
  void _updateStation(const std::string& station, const std::string& key, Json value);
  QCoro::Task<> saveDocument();
  QCoro::Task<> _uploadToServer();

  bool unsaved() const { return unsaved_; }
  bool uploading() const { return uploading_; }
  // The card of a station, none when it has none.
  QWidget* card(const QString& station) const;
  QPushButton* saveButton() const { return save_; }

 private:
  void rebuild();

  DevicePanelDeps deps_;
  CustDispSettingsSession& doc_;
  bool unsaved_ = false;
  bool uploading_ = false;
  bool typing_ = false;  // a welcome text edit: the field being typed in stays
  QVBoxLayout* cards_;
  QPushButton* save_;
  QToolButton* upload_;
  QWidget* progress_;
};

}  // namespace kestrio
