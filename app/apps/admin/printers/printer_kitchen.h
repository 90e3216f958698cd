#pragma once
// The "Kitchen Printer" panel, and what the package printer panel shares with it: the
// list of named printers as cards, the add and edit dialog with its option chips, size
// lists and number fields, delete and the test ticket.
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

// Each label is the catalogue entry its text is read from.
struct NamedPrinterOption {
  const char* label;
  const char* key;
  bool onUnlessFalse;  // reads as on unless stored as false; otherwise on only when true
};
struct NamedPrinterSize {
  const char* label;
  const char* key;
};
struct NamedPrinterNumber {
  const char* label;
  const char* key;
  int fallback;
};

// What differs between the kitchen and the package printers.
struct NamedPrinterForm {
  QString what;         // "Kitchen Printer"
  QString section;      // "kitchen": data.<section>.printers
  QString addTooltip;   // "Add kitchen printer"
  QString emptyText;    // "No kitchen printers configured"
  QString uploadId;     // "upload_kitchen"
  bool kitchen = true;  // the template rule and a copy of the pool entry; else fixed template, kinds, text
  std::vector<NamedPrinterOption> options;
  std::vector<NamedPrinterSize> sizes;
  std::vector<NamedPrinterNumber> numbers;
  std::vector<const char*> keyOrder;  // every key the dialog writes, in order
};
const NamedPrinterForm& kitchenPrinterForm();

// "<printer name> @ <printer station>", "(no printer)" without a printer map.
QString _printerLabel(const Json& entry, const l10n::AppLocalizations& texts);
// How a package printer names its pool printer: the name, else the USB name, else the address.
QString packPrinterReference(const Json& poolEntry);

class NamedPrinterDialog : public QDialog {
  Q_OBJECT
 public:
  NamedPrinterDialog(const NamedPrinterForm& form, PrintersSettingsSession& printers, const Json* existing,
                     std::function<void(const QString&)> snack, QWidget* parent,
                     l10n::AppLocalizations texts = l10n::AppLocalizations());

  QLineEdit* nameField() const { return name_; }
  QComboBox* printerBox() const { return printer_; }
  // The template list (kitchen, not TSPL); the fixed text otherwise.
  QComboBox* templateBox() const { return template_; }
  QLabel* templateText() const { return templateText_; }
  QPushButton* option(const std::string& key) const { return options_.value(QString::fromStdString(key)); }
  QPushButton* kind(const QString& kind) const { return kinds_.value(kind); }
  QComboBox* sizeBox(const std::string& key) const { return sizes_.value(QString::fromStdString(key)); }
  QLineEdit* numberField(const std::string& key) const { return numbers_.value(QString::fromStdString(key)); }
  QLineEdit* totalBalanceField() const { return totalBalance_; }
  QPushButton* saveButton() const { return save_; }
  QString templateValue() const { return templateValue_; }
  std::optional<QString> selectedPoolId() const { return selected_; }

  std::optional<QString> validate() const;
  Json buildEntry() const;
  QCoro::Task<> _submit();

 private:
  void selectPool(std::optional<QString> id);
  void applyTemplateRule();
  bool _isPoolPrinterTspl() const;
  const Json* poolEntry(const QString& id) const;
  QWidget* collapsible(const QString& title, QWidget* body, QVBoxLayout* into);

  const NamedPrinterForm& form_;
  PrintersSettingsSession& printers_;
  bool editing_;
  std::function<void(const QString&)> snack_;
  l10n::AppLocalizations texts_;
  Json pool_;
  QStringList choices_;
  std::optional<QString> selected_;
  QString templateValue_;
  QList<QString> kindOrder_;  // selected kinds in the order they were added
  QMap<QString, int> sizeValues_;
  QLineEdit* name_;
  QComboBox* printer_;
  QComboBox* template_ = nullptr;
  QLabel* templateText_ = nullptr;
  QMap<QString, QPushButton*> options_;
  QMap<QString, QPushButton*> kinds_;
  QMap<QString, QComboBox*> sizes_;
  QMap<QString, QLineEdit*> numbers_;
  QLineEdit* totalBalance_ = nullptr;
  QPushButton* save_;
  bool submitting_ = false;
};

// The list of one kind of named printer, its add control and upload.
class NamedPrintersPanel : public QWidget {
  Q_OBJECT
 public:
  NamedPrintersPanel(const NamedPrinterForm& form, PrinterPanelDeps deps, QWidget* parent = nullptr);

  PrinterPanelFrame* frame() const { return frame_; }
  QToolButton* addButton() const { return add_; }
  QList<QWidget*> cards() const;
  QString emptyText() const;
  NamedPrinterDialog* _showDialog(const Json* existing);
  NamedPrinterDialog* dialog() const { return dialog_; }
  QCoro::Task<> _delete(QString name);
  QCoro::Task<> _testPrint(Json entry);

 protected:
  // The test ticket's lines; kitchen lines name the entry's kitchen.
  Json testOrder(const QString& name) const;
  KitchenStation kitchenStation() const;
  // What a test print said, and whether it printed.
  struct TestResult {
    QString text;
    bool sent = false;
  };
  virtual QCoro::Task<TestResult> runTest(Json entry) = 0;
  virtual void decorateCard(QVBoxLayout* texts, const Json& entry) { (void)texts, (void)entry; }
  void message(const QString& text);
  // A failure kept on screen until dismissed.
  void failure(const QString& text);
  PrinterPanelDeps deps_;
  // The cards anew; a panel that decorates its cards builds them again once it is made.
  void rebuild();

 private:
  QWidget* makeCard(const Json& entry);
  Json entries() const;

  const NamedPrinterForm& form_;
  PrinterPanelFrame* frame_;
  QWidget* body_;
  QVBoxLayout* list_;
  QToolButton* add_;
  QPointer<NamedPrinterDialog> dialog_;
  QSet<QString> testing_;
};

class KitchenPrintersPanel : public NamedPrintersPanel {
  Q_OBJECT
 public:
  explicit KitchenPrintersPanel(PrinterPanelDeps deps, QWidget* parent = nullptr);
  NamedPrinterDialog* _showKitchenPrinterDialog(const Json* existing) { return _showDialog(existing); }

 protected:
  QCoro::Task<TestResult> runTest(Json entry) override;
};

}  // namespace kestrio
