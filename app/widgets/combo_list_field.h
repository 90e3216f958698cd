#pragma once
// An ordered list of choices, each picked from a drop-down, optionally behind an on/off
// box. Controlled: it shows what its owner passes and reports whole new lists.
#include <QFontMetrics>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/widgets/combo_list_rules.h"

class QCheckBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

// What the closed box of a choice shows in `width`: the whole label where it fits, else the
// choice's name when the label is that name with details ("Kitchen (Kitchen Printer)"),
// else the label as it is.
QString comboListClosedText(const QString& label, const QString& name, const QFontMetrics& metrics, int width);

class ComboListField : public QWidget {
  Q_OBJECT
 public:
  ComboListField(const QString& label, std::vector<combo_list::Entry> items, bool alwaysEnabled, bool offerRevert,
                 QWidget* parent = nullptr);
  void setValues(bool enabled, const QStringList& values, std::optional<bool> originalEnabled,
                 const QStringList& originalValues);
  bool editable() const { return enabled_ || alwaysEnabled_; }
  bool headerDirty() const;

  void setValue(int i, const QString& value);
  void move(int i, int step);
  void removeAt(int i);
  void addRow();

 signals:
  void enabledChanged(bool enabled);
  void changed(const QStringList& values);
  void revertRequested();

 private:
  void rebuild();

  QString label_;
  std::vector<combo_list::Entry> items_;
  bool alwaysEnabled_;
  bool enabled_ = false;
  QStringList values_, originalValues_;
  std::optional<bool> originalEnabled_;
  QLabel* labelWidget_;
  QToolButton* revert_;
  QCheckBox* box_ = nullptr;
  QToolButton* add_;
  QVBoxLayout* lines_;
};

}  // namespace kestrio
