#pragma once
// The console's small controls: the labelled tap button (its label is drawn in
// transparent text, so it stays present for tests and UI automation but unseen), the
// copyable read-only text, and the choice dialog.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <vector>

#include "app/poslink2/field_tables/field_table.h"

class QPropertyAnimation;
class QScrollArea;
class QTimer;

namespace kestrio::poslink {

// A 50 x 50 tap area; an icon, when given, is drawn under it, centred.
class StackButton : public QPushButton {
  Q_OBJECT
 public:
  StackButton(const QString& label, std::function<void()> onTap, const QString& icon = {},
              const QColor& iconColor = {}, QWidget* parent = nullptr);
};

// Read-only multi-line text; a long press copies it and says so.
class DisplayTextField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit DisplayTextField(const QString& text, QWidget* parent = nullptr);
  void copyText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer* longPress_;
};

// The text form of a value as a choice shows it: an enumeration value reads
// "<Enumeration>.<Member>".
QString menuTextForm(const FieldValue& value);
// The part after the first "." up to the next (the member of an enumeration value),
// or the whole text when it holds none.
QString _getShowMenuString(const QString& textForm);

// A list of choices over the screen; a tap on one reports it and closes, a tap
// outside closes without a choice.
class ShowMenuWidget : public QDialog {
  Q_OBJECT
 public:
  struct Height {
    int list;
    int box;
  };
  static constexpr int kMaxWidth = 340;
  static constexpr int kRowHeight = 40;
  static constexpr int kHeaderHeight = 50;
  static constexpr int kScrollStep = 480;
  static Height _getHeight(int choices, int screenHeight);

  ShowMenuWidget(std::vector<FieldValue> choices, const QString& title, std::function<void(const FieldValue&)> onSelected,
                 QWidget* parent);

  void choose(int index);
  // The hidden header tap: every second one scrolls the list down by 480 over a second.
  void tapHiddenScroll();
  QScrollArea* list() const { return list_; }
  QPropertyAnimation* scrollAnimation() const { return scroll_; }
  QWidget* _menuItem(int index) const;

 private:
  std::vector<FieldValue> choices_;
  std::function<void(const FieldValue&)> onSelected_;
  QScrollArea* list_;
  QPropertyAnimation* scroll_;
  std::vector<QWidget*> rows_;
  int taps_ = 0;
};

}  // namespace kestrio::poslink
