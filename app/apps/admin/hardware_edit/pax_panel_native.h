#pragma once
// The "Pax" entry of the hardware page: every station's terminal connection in the
// "pax" document, the IP edit of one station (which also sets this station's own
// terminal link), the copy of this station's link into the document, and the upload.
#include <QPointer>
#include <QWidget>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

// A stored time-out as shown: whole seconds, halves away from zero; 60s when absent
// or unreadable.
QString _formatTimeout(const Json* value);

// One station's row as shown: the texts of its five cells.
struct PaxRowContent {
  QString station, commType, ip, port, timeout;
  bool bold = false;
  enum class Ground { none, odd, current, selected } ground = Ground::none;
};
PaxRowContent paxRowContent(const QString& station, const Json& entry, int index, const std::optional<QString>& current,
                            const std::optional<QString>& selected,
                            const l10n::AppLocalizations& texts = l10n::AppLocalizations());

class _AllStationsPaxPanel : public QWidget {
  Q_OBJECT
 public:
  explicit _AllStationsPaxPanel(DevicePanelDeps deps, QWidget* parent = nullptr);

  void _selectStation(const QString& station, const Json& entry);
  void clearSelection();
  QCoro::Task<> _saveIp();
  QCoro::Task<> _syncCurrentStation();
  QCoro::Task<> _uploadToServer();

  std::optional<QString> selected() const { return selected_; }
  bool uploading() const { return uploading_; }
  QLineEdit* ipField() const { return ip_; }
  // The rows shown, in order (empty with "No stations configured").
  const std::vector<PaxRowContent>& rows() const { return rows_; }

 private:
  void rebuild();

  DevicePanelDeps deps_;
  bool uploading_ = false;
  std::optional<QString> selected_;
  std::vector<PaxRowContent> rows_;
  QVBoxLayout* body_;
  QWidget* editBar_;
  QLabel* editTitle_;
  QLineEdit* ip_;
  QToolButton* upload_;
  QWidget* progress_;
};

class PaxPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PaxPanel(DevicePanelDeps deps, QWidget* parent = nullptr);
  _AllStationsPaxPanel* stations() const { return stations_; }

 private:
  _AllStationsPaxPanel* stations_;
};

}  // namespace kestrio
