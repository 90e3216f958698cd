#pragma once
// The small controls the console's settings tabs share: a drop-down row (bold label,
// value, arrow; its menu drops 30 below the row, entries 48 high), a labelled field,
// the blue button, and the console's dialogs.
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

class QPushButton;
class QDialog;
class QVBoxLayout;

namespace kestrio::poslink {

struct PlatformError;

// What the console shows of a channel failure: its message, else its code.
QString errorText(const PlatformError& error);

class DropDownRow : public QWidget {
  Q_OBJECT
 public:
  explicit DropDownRow(const QString& objectName, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setValue(const QString& value);
  void setChoices(const QStringList& choices) { choices_ = choices; }
  QString label() const;
  QString value() const;
  const QStringList& choices() const { return choices_; }

  // Drops the menu down below the row; null while closed.
  void open();
  QMenu* menu() const { return menu_; }

 signals:
  void chosen(int index);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* label_;
  QLabel* value_;
  QStringList choices_;
  QPointer<QMenu> menu_;
};

// A text field with its label above it.
class LabelledField : public QWidget {
  Q_OBJECT
 public:
  LabelledField(const QString& objectName, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QString label() const;
  QLineEdit* edit() const { return edit_; }

 private:
  QLabel* label_;
  QLineEdit* edit_;
};

// Blue with white text; `width` and `height` 0 to follow the layout.
QPushButton* blueButton(const QString& text, const QString& objectName, QWidget* parent, int width = 0,
                        int height = 0);

// The console's message dialog: `text` and one button, `button` or else the console's
// "Confirm" in its language. A tap outside closes it too. Opens without waiting,
// centred on the window; deleted when closed.
QDialog* showConsoleMessage(QWidget* parent, const QString& text, const QString& objectName,
                            const QString& button = {});
// A tab's body: one vertical scrolling column, 20 from the left and right edges.
QVBoxLayout* scrollingColumn(QWidget* tab);

// Replaces the text only when it differs, so the caret stays.
void setIfDifferent(QLineEdit* edit, const QString& value);

// Every change, and again the confirmation of the entry, goes to `write`.
void onEdit(QLineEdit* edit, QObject* context, std::function<void(const QString&)> write);

// Centres a popup dialog on `parent`'s window.
void centreOnWindow(QWidget* dialog, const QWidget* parent);

}  // namespace kestrio::poslink
