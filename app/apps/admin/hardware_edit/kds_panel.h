#pragma once
// The "KDS" entry of the hardware page: the kitchen displays' global settings and one
// card per kitchen display station of the "kds" document. Edits stay in memory until
// Save writes the document locally.
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class KdsSettingsSession;

// "#" removed, "FF" put in front, read as one hexadecimal number whose low 32 bits are
// alpha, red, green, blue; the fallback when that is not a number.
QColor _parseColor(const QString& text, const QColor& fallback);
// The dialog's colour check: none when the text is "#RRGGBB".
std::optional<QString> kdsColorError(const QString& text,
                                     const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// The station entries of data.stations in plain string order; a list or any other
// value holds none.
std::vector<std::pair<std::string, Json>> kdsStations(const Json& stations);

class _StationDialog : public QDialog {
  Q_OBJECT
 public:
  // Adding when `stationId` is none.
  _StationDialog(DevicePanelDeps deps, std::optional<std::string> stationId, Json entry, QWidget* parent = nullptr);

  // Validates and writes the entry into the edited document; false leaves the dialog open.
  bool _save();

  QComboBox* stationBox() const { return station_; }
  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* descField() const { return desc_; }
  QLineEdit* colorField() const { return color_; }
  QCheckBox* enabledBox() const { return enabled_; }
  QComboBox* printerBox() const { return printer_; }
  QCheckBox* autoPrintBox() const { return autoPrint_; }
  QLabel* stationError() const { return stationError_; }
  QLabel* colorError() const { return colorError_; }
  QColor swatchColor() const { return swatchColor_; }

 private:
  void _buildPrinterDropdown(const std::optional<QString>& chosen);
  void refreshSwatch();

  DevicePanelDeps deps_;
  std::optional<std::string> stationId_;
  QComboBox* station_;
  QLineEdit* name_;
  QPlainTextEdit* desc_;
  QLineEdit* color_;
  QLabel* swatch_;
  QColor swatchColor_;
  QCheckBox* enabled_;
  QComboBox* printer_;
  QCheckBox* autoPrint_;
  QWidget* autoPrintRow_;
  QLabel* stationError_;
  QLabel* colorError_;
  // A stored printer id that names no pool entry is kept when nothing else is chosen.
  std::optional<QString> unknownPrinter_;
};

class KdsSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit KdsSettingsPanel(DevicePanelDeps deps, QWidget* parent = nullptr);

  QPushButton* saveButton() const { return save_; }
  QPushButton* addButton() const { return add_; }
  // Writes the document locally; the message follows the write.
  QCoro::Task<> saveDocument();
  _StationDialog* _showAddStationDialog();
  _StationDialog* _showEditStationDialog(const std::string& stationId);
  // Asks first; returns the confirmation (closed by the caller in tests).
  QDialog* _confirmDelete(const std::string& stationId, const QString& shownName);
  void removeStation(const std::string& stationId);
  // The stations' cards, in order.
  QList<QWidget*> cards() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void writeSetting(const std::string& key, Json value);

  DevicePanelDeps deps_;
  KdsSettingsSession& kds_;
  QVBoxLayout* settings_;
  QVBoxLayout* stations_;
  QPushButton* save_;
  QPushButton* add_;
  bool saving_ = false;
  bool migrated_ = false;
};

}  // namespace kestrio
