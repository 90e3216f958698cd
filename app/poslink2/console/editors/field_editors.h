#pragma once
// The row editors of a field table: each is made from the values the pane reads from
// one entry and reports the user's edit through its callback; none writes a table.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/poslink2/field_tables/field_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrio::poslink {

class ShowMenuWidget;

class InputItem : public QWidget {
  Q_OBJECT
 public:
  struct Values {
    QString kID;
    std::int64_t level = 0;
    QString name;
    QString value;
    std::optional<bool> kEnable;
    std::optional<QString> buttonName;  // kTextFieldButtonName
    int textAttribute = 2;              // kTextAttribute; 1 is digits only
    QString unit;                       // kUnit
  };
  // The platform's file-open dialog for one file; empty when cancelled. Tests put
  // their own here.
  using FileChooser = std::function<QString(QWidget* parent)>;
  static void setFileChooser(FileChooser chooser);

  InputItem(Values values, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

  bool editable() const { return editable_; }
  QLineEdit* field() const { return field_; }
  QLabel* label() const { return label_; }
  QLabel* suffix() const { return suffix_; }
  QPushButton* fileButton() const { return button_; }
  void chooseFile();

 private:
  void _refreshTextEditController(const QString& value);
  void report(const QString& text);
  Values values_;
  std::function<void(const QString&)> onChanged_;
  bool editable_;
  QLabel* label_;
  QLineEdit* field_;
  QLabel* suffix_ = nullptr;
  QPushButton* button_ = nullptr;
};

class BoolenItem : public QWidget {
  Q_OBJECT
 public:
  struct Values {
    bool value = false;
    int editMode = 2;  // 1 editable
    std::int64_t level = 0;
    QString name;
  };
  BoolenItem(Values values, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

  QString valueText() const;
  // Opens the ON/OFF choice; edit mode 2 has none.
  ShowMenuWidget* clickAction();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Values values_;
  std::function<void(bool)> onChanged_;
  QLabel* value_;
};

class GroupItem : public QWidget {
  Q_OBJECT
 public:
  struct Values {
    QString kID;
    std::optional<bool> open;  // kGroupArrowOpen
    QString name;
    std::int64_t level = 0;
    int editMode = 2;
    std::optional<bool> bitmapEnable;  // kBitmapEnable; absent: no switch
  };
  static int _getPadding(std::int64_t level, std::optional<bool> switchState);

  GroupItem(Values values, std::function<void()> onTap, std::function<void(bool)> onSwitch = {},
            QWidget* parent = nullptr);

  // The arrow is read from the entry at every redraw.
  void setOpen(std::optional<bool> open);
  bool arrowShown() const;
  bool arrowDown() const;
  int leftInset() const { return _reqLeftPadding; }
  std::optional<bool> switchState() const { return switch_; }
  QPushButton* switchTapArea() const { return tapArea_; }
  void tapSwitch();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();
  Values values_;
  std::function<void()> onTap_;
  std::function<void(bool)> onSwitch_;
  std::optional<bool> switch_;
  int _reqLeftPadding = 0;
  int _rightPadding = 0;
  QLabel* arrow_;
  QLabel* title_;
  QCheckBox* switchView_ = nullptr;
  QPushButton* tapArea_ = nullptr;
};

class MenuItemView : public QWidget {
  Q_OBJECT
 public:
  struct Values {
    QString kID;
    FieldValue value;      // kValue
    QString name;
    FieldValue::List data;  // the entry's options: maps whose "data" is one choice
    std::int64_t level = 0;
    int side = 2;  // 1 on the request pane
  };
  MenuItemView(Values values, std::function<void(const FieldValue&)> onChanged, QWidget* parent = nullptr);

  QString shownText() const { return shown_; }
  std::vector<FieldValue> choices() const;
  // Side 1: the choice dialog. Side 2: the alert with the value, closed only by "OK".
  QWidget* clickAction();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Values values_;
  std::function<void(const FieldValue&)> onChanged_;
  QString shown_;
  QLabel* value_;
};

}  // namespace kestrio::poslink
