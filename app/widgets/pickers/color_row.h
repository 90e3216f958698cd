#pragma once
// Colour texts "#aarrggbb" in the inspectors: a text field plus a swatch that opens the
// picker. The picker offers a hex field, opacity, recent, theme and fixed colours.
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <optional>

#include "app/widgets/inspector/field_row.h"

class QLineEdit;
class QSlider;
class QLabel;
class QGridLayout;
class QHBoxLayout;

namespace kestrio {

// Where the station keeps its recently picked colours ("recent_colors_hex").
struct RecentColorStore {
  std::function<std::optional<QStringList>()> load;  // none: the store failed
  std::function<bool(const QStringList&)> save;      // false: the store failed
};
// The station's preferences store.
RecentColorStore preferencesRecentColors();

class SystemColorPickerButton : public QPushButton {
  Q_OBJECT
 public:
  SystemColorPickerButton(QColor color, RecentColorStore store, QWidget* parent = nullptr);
  void setColor(QColor color);

 signals:
  void picked(QColor color);

 private:
  QColor color_;
  RecentColorStore store_;
};

class ColorRow : public FieldRow {
  Q_OBJECT
 public:
  ColorRow(const QString& label, const QString& value, bool dirty, RecentColorStore store, QWidget* parent = nullptr);
  // The draft's colour text; the field keeps what was typed.
  void setValue(const QString& value);
  QLineEdit* edit() const { return edit_; }

 signals:
  void changed(const QString& hex);

 private:
  QLineEdit* edit_;
  SystemColorPickerButton* button_;
};

class SystemColorPickerDialog : public QDialog {
  Q_OBJECT
 public:
  SystemColorPickerDialog(QColor initial, RecentColorStore store, QWidget* parent = nullptr);
  QColor current() const { return cur_; }
  void apply(QColor c);
  // Records the colour among the recent ones, then closes with it.
  void useColor();

 private:
  void refresh();
  QWidget* swatchRow(const QList<QColor>& colours, int perRow);

  QColor cur_;
  RecentColorStore store_;
  QLabel* preview_;
  QLineEdit* hex_;
  QSlider* opacity_;
  QLabel* opacityText_;
  QWidget* recentBox_;
  QHBoxLayout* recentRow_;
  QList<QPushButton*> swatches_;
};

// The picked colour, or none when cancelled.
QCoro::Task<std::optional<QColor>> pickSystemColor(QWidget* host, QColor initial, RecentColorStore store);

}  // namespace kestrio
