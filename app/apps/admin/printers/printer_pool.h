#pragma once
// The "Printer Pool" panel: the store's physical printers as cards, the add and edit
// dialog, the test page or label and the label printer's HOME calibration.
#include <QDialog>
#include <QMap>
#include <QSet>
#include <QWidget>

#include "app/apps/admin/printers/printer_panel_frame.h"
#include "kestrio/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

// The card's title: the name, else the USB printer name or "(USB)", else the address or "(IP)".
QString printerPoolTitle(const Json& entry);
// "USB • <printer> • <station>", "Network • <ip>:<port> • <station>" and so on, with " [TSPL]".
QString _subtitleFor(const Json& entry, const l10n::AppLocalizations& texts);
// How the test page and label name the printer.
QString printerPoolDisplayName(const Json& entry);
// The test page's text with its commands, as the printer object sends it.
QString printerPoolTestPage(const Json& entry, const QDateTime& time);
// Trimmed; none when nothing is left.
std::optional<QString> _nz(const QString& text);

// The twelve label fields in the dialog's order, with their stored keys and defaults.
struct PoolLabelField {
  const char* key;
  const char* label;
  const char* fallback;  // the text shown for a new entry and the value of a field that does not parse
  bool real;             // a decimal number; otherwise a whole number
  const char* allowed;   // what may be typed
};
const std::vector<PoolLabelField>& poolLabelFields();

class PrinterPoolDialog : public QDialog {
  Q_OBJECT
 public:
  // `existing` null when adding.
  PrinterPoolDialog(PrintersSettingsSession& printers, std::vector<std::string> stationIds, const Json* existing,
                    const QString& initialType, std::function<void(const QString&)> snack, QWidget* parent);

  QComboBox* typeBox() const { return type_; }
  QComboBox* protocolBox() const { return protocol_; }
  QLineEdit* nameField() const { return name_; }
  // A choice when the users document has stations; a text field otherwise.
  QComboBox* stationBox() const { return stationBox_; }
  QLineEdit* stationField() const { return stationField_; }
  QLineEdit* usbField() const { return usb_; }
  QLineEdit* ipField() const { return ip_; }
  QLineEdit* portField() const { return port_; }
  QLineEdit* labelField(const std::string& key) const { return label_.value(QString::fromStdString(key)); }
  QPushButton* saveButton() const { return save_; }
  QWidget* labelBlock() const { return labelBlock_; }
  QWidget* usbRow() const { return usbRow_; }
  QWidget* networkRow() const { return networkRow_; }
  // The refusal of the document, shown in the dialog; empty when none.
  QString refusal() const;

  // The first failed check's message, none when the values may be saved.
  std::optional<QString> validate() const;
  // The entry the values make (only the keys of the chosen type and protocol).
  Json buildEntry() const;
  QCoro::Task<> _submit();

 private:
  void refreshRows();
  QString station() const;

  PrintersSettingsSession& printers_;
  std::optional<std::string> editId_;
  bool editing_;
  std::function<void(const QString&)> snack_;
  QComboBox* type_;
  QComboBox* protocol_;
  QLineEdit* name_;
  QComboBox* stationBox_ = nullptr;
  QLineEdit* stationField_ = nullptr;
  QString stationText_;
  QLineEdit* usb_;
  QLineEdit* ip_;
  QLineEdit* port_;
  QMap<QString, QLineEdit*> label_;
  QWidget* usbRow_;
  QWidget* networkRow_;
  QWidget* labelBlock_;
  QLabel* refusal_;
  QPushButton* save_;
  bool submitting_ = false;
};

class PrintersPoolPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PrintersPoolPanel(PrinterPanelDeps deps, QWidget* parent = nullptr);

  PrinterPanelFrame* frame() const { return frame_; }
  QToolButton* addButton() const { return add_; }
  // The cards in pool order.
  QList<QWidget*> cards() const;
  QString emptyText() const;

  PrinterPoolDialog* _showEditDialog(const Json* existing, const QString& initialType);
  PrinterPoolDialog* dialog() const { return dialog_; }
  QCoro::Task<> _testPrint(Json entry);
  QCoro::Task<> _sendHome(Json entry);
  QCoro::Task<> _delete(Json entry);

 private:
  void rebuild();
  QWidget* makeCard(const Json& entry, int index);
  void message(const QString& text);
  // A failure kept on screen until dismissed.
  void failure(const QString& text);
  static QString flagKey(const Json& entry, int index);

  PrinterPanelDeps deps_;
  PrinterPanelFrame* frame_;
  QWidget* body_;
  QVBoxLayout* list_;
  QToolButton* add_;
  QPointer<PrinterPoolDialog> dialog_;
  QSet<QString> testing_;
  QSet<QString> homing_;
};

}  // namespace kestrio
