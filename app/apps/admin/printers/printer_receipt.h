#pragma once
// The "Receipt Printer" panel: the receipt layout settings every station shares, and
// per station up to three receipt printers chosen from the pool, with a test receipt
// on this station's card.
#include <QMap>
#include <QWidget>
#include <functional>

#include "app/apps/admin/printers/printer_panel_frame.h"
#include "kestrio/json.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

// One chip or field of the receipt settings: its label and key.
struct ReceiptSettingControl {
  const char* label;
  const char* key;
};
const std::vector<ReceiptSettingControl>& receiptTipChips();
const std::vector<ReceiptSettingControl>& receiptFlagChips();
const std::vector<ReceiptSettingControl>& receiptFontSizes();
const std::vector<ReceiptSettingControl>& receiptNumbers();
const std::vector<const char*>& receiptTipQrKinds();
// A stored font size as the dropdown shows it: 1 or 2.
int receiptFontSize(const Json& value);
// A number field's text as stored: a whole number, else null.
Json receiptNumberValue(const QString& text);
// The grid's columns for the available width.
int receiptGridColumns(int width);

class ReceiptSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  // `snack` shows a refused write where the person is looking; none: only logged.
  explicit ReceiptSettingsPanel(PrintersSettingsSession& printers, QWidget* parent = nullptr,
                                std::function<void(const QString&)> snack = {},
                                l10n::AppLocalizations texts = l10n::AppLocalizations());

  QToolButton* sectionHeader(const QString& title) const;
  QWidget* sectionBody(const QString& title) const;
  QPushButton* chip(const std::string& key) const { return chips_.value(QString::fromStdString(key)); }
  QPushButton* kindChip(const QString& kind) const { return kinds_.value(kind); }
  QComboBox* sizeBox(const std::string& key) const { return sizes_.value(QString::fromStdString(key)); }
  QLineEdit* field(const std::string& key) const { return fields_.value(QString::fromStdString(key)); }
  QWidget* kindRow() const { return kindRow_; }
  int gridColumns() const { return columns_; }

  // Stores one changed key (the whole merged settings map is written).
  QCoro::Task<> store(std::string key, Json value);
  void _commit(const std::string& key);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  l10n::AppLocalizations texts_;
  QWidget* section(const QString& title, QVBoxLayout* into);
  QPushButton* makeChip(const QString& label, QWidget* parent);
  QLineEdit* makeField(const char* key, bool number, QWidget* parent);
  void follow();
  void layoutGrid();

  PrintersSettingsSession& printers_;
  std::function<void(const QString&)> snack_;
  QMap<QString, QToolButton*> headers_;
  QMap<QString, QWidget*> bodies_;
  QMap<QString, QPushButton*> chips_;
  QMap<QString, QPushButton*> kinds_;
  QMap<QString, QComboBox*> sizes_;
  QMap<QString, QLineEdit*> fields_;
  QMap<QString, bool> numeric_;
  // The stored value each field last showed, so outside changes reach untouched fields only.
  QMap<QString, QString> shown_;
  QWidget* kindRow_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QList<QWidget*> gridCells_;
  int columns_ = 0;
};

class PrintersReceiptPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PrintersReceiptPanel(PrinterPanelDeps deps, QWidget* parent = nullptr);

  PrinterPanelFrame* frame() const { return frame_; }
  ReceiptSettingsPanel* settings() const { return settings_; }
  // The station cards in station order; the notice card when there are no stations.
  QList<QWidget*> stationCards() const;
  QWidget* notice() const;
  // A station card's slot dropdown (0 Primary, 1 Secondary, 2 Tertiary).
  QComboBox* slotBox(const QString& station, int slot) const;
  QToolButton* testButton() const;

  QCoro::Task<> _testPrint(QString station);

 private:
  void refreshStations();
  QWidget* makeStationCard(const QString& station, const QStringList& poolIds, const Json& labels);

  PrinterPanelDeps deps_;
  PrinterPanelFrame* frame_;
  ReceiptSettingsPanel* settings_;
  QWidget* stationsHost_;
  QVBoxLayout* stations_;
  Json shownState_;
  bool testing_ = false;
};

}  // namespace kestrio
