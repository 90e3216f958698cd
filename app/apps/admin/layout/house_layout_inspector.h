#pragma once
// The floor-plan editor's right-hand panel: the title, the add and batch controls of
// the view, and the inspector of what is selected on the canvas. Every change goes
// through the editor's operations; the panel keeps no document state of its own.
#include <QLineEdit>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace kestrio {

class HouseLayoutState;

namespace house_layout {
// A finite decimal with an optional sign, fraction and exponent, blanks around allowed.
// Anything else, an overflow to infinity included, is none: the document cannot hold it.
std::optional<double> readNumber(const QString& text);
// A whole number with an optional sign, blanks around allowed.
std::optional<long long> readWholeNumber(const QString& text);
// The add-rooms dialog's text split at commas, trimmed, empty parts dropped.
std::vector<std::string> splitRoomNames(const QString& text);
// Where the slider shows a stored rotation: values outside 0..360 at the nearest end.
double sliderRotation(double stored);
}  // namespace house_layout

// A text field that takes its text from the node only when its identity changes, so
// what the user typed stays while the same field is shown.
class LayoutField : public QLineEdit {
  Q_OBJECT
 public:
  explicit LayoutField(QWidget* parent = nullptr) : QLineEdit(parent) {}
  void showValue(const QString& identity, const QString& text);
  // A position the canvas moves: shown again once it no longer reads as the stored number,
  // while a typed text that reads as it (or is still being typed) stays.
  void followValue(const QString& identity, const QString& text);
  const QString& identity() const { return identity_; }

 private:
  QString identity_;
};

class RoomInspector : public QWidget {
  Q_OBJECT
 public:
  RoomInspector(HouseLayoutState& state, std::string id, const l10n::AppLocalizations& texts = l10n::AppLocalizations(),
                QWidget* parent = nullptr);
  void refresh();
  LayoutField* field(const QString& identity) const;

 private:
  HouseLayoutState& state_;
  std::string id_;
  std::vector<std::pair<std::string, LayoutField*>> fields_;  // key, field
};

class MultiRoomInspector : public QWidget {
  Q_OBJECT
 public:
  MultiRoomInspector(HouseLayoutState& state, const l10n::AppLocalizations& texts = l10n::AppLocalizations(),
                     QWidget* parent = nullptr);
  void refresh();
  LayoutField* field(const QString& identity) const;

 private:
  HouseLayoutState& state_;
  l10n::AppLocalizations texts_;
  QLabel* title_;
};

class ElementInspector : public QWidget {
  Q_OBJECT
 public:
  ElementInspector(HouseLayoutState& state, std::string id,
                   const l10n::AppLocalizations& texts = l10n::AppLocalizations(), QWidget* parent = nullptr);
  void refresh();
  LayoutField* field(const QString& identity) const;
  // The rotation's degree field, whose identity holds the whole-degree angle.
  LayoutField* rotationField() const { return rotationField_; }
  QSlider* rotationSlider() const { return slider_; }
  QComboBox* styleBox() const { return style_; }
  QComboBox* shapeBox() const { return shape_; }
  QWidget* radiusRow() const { return radiusRow_; }
  QList<QAbstractButton*> swatches() const { return swatches_; }

 private:
  void submitRotation();

  HouseLayoutState& state_;
  std::string id_;
  l10n::AppLocalizations texts_;
  QLabel* title_;
  QComboBox* style_;
  QComboBox* shape_;
  QWidget* radiusRow_;
  QLabel* rotationLabel_;
  LayoutField* rotationField_;
  QSlider* slider_;
  QList<QAbstractButton*> swatches_;
  bool settingSlider_ = false;
};

class MultiElementInspector : public QWidget {
  Q_OBJECT
 public:
  MultiElementInspector(HouseLayoutState& state, const l10n::AppLocalizations& texts = l10n::AppLocalizations(),
                        QWidget* parent = nullptr);
  void refresh();
  LayoutField* field(const QString& identity) const;
  QComboBox* shapeBox() const { return shape_; }

 private:
  HouseLayoutState& state_;
  l10n::AppLocalizations texts_;
  QLabel* title_;
  QComboBox* shape_;
};

class HouseInspectorPanel : public QWidget {
  Q_OBJECT
 public:
  HouseInspectorPanel(HouseLayoutState& state, l10n::AppLocalizations texts, QWidget* parent = nullptr);
  // Brings the panel up to the editor's state and document.
  void refresh();
  // The inspector shown now; null while a hint text stands in its place.
  QWidget* inspector() const { return inspector_; }
  QString hint() const;
  QPushButton* addRoomsButton() const { return addRooms_; }
  QCheckBox* roomBatchSwitch() const { return roomBatch_; }
  QCheckBox* tableBatchSwitch() const { return tableBatch_; }
  // Opens the add-rooms dialog over the panel; its "Add" adds the rooms named.
  QDialog* openAddRoomsDialog();

 private:
  void showSelection();

  HouseLayoutState& state_;
  l10n::AppLocalizations texts_;
  QLabel* title_;
  QWidget* houseControls_;
  QWidget* roomControls_;
  QPushButton* addRooms_;
  QCheckBox* roomBatch_;
  QCheckBox* tableBatch_;
  QVBoxLayout* selectionColumn_;
  QLabel* hint_;
  QWidget* inspector_ = nullptr;
  QString shownKey_;
};

}  // namespace kestrio
