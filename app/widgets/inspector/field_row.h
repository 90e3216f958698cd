#pragma once
// Labelled rows of the admin inspectors. A changed row shows its label red and its
// control framed red, and offers "Revert <label>" when the owner gives a revert.
#include <QWidget>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace kestrio {

class FieldRow : public QWidget {
  Q_OBJECT
 public:
  // labelWidth: 110 for text and colour rows, 170 for checkbox rows.
  FieldRow(const QString& label, QWidget* control, bool dirty = false, int labelWidth = 110,
           std::function<void()> onRevert = {}, QWidget* parent = nullptr);
  void setDirty(bool dirty);
  bool dirty() const { return dirty_; }
  QWidget* control() const { return control_; }

 private:
  QString label_;
  bool dirty_ = false;
  QLabel* labelWidget_;
  QToolButton* revert_;
  QFrame* frame_;
  QWidget* control_;
};

class CheckboxRow : public FieldRow {
  Q_OBJECT
 public:
  CheckboxRow(const QString& label, bool value, bool dirty = false, std::function<void()> onRevert = {},
              QWidget* parent = nullptr);
  void setValue(bool value);
  QCheckBox* checkBox() const { return box_; }

 signals:
  void changed(bool value);

 private:
  QCheckBox* box_;
};

// A titled group of rows: a card with the title in bold, a divider, then the rows.
QFrame* section(const QString& title, const QList<QWidget*>& rows, QWidget* parent = nullptr);

}  // namespace kestrio
