#pragma once
// The editors of a string-list entry: the summary row of a pane, the page that edits a
// working copy of the texts, and its add dialog. Leaving the page with "admback" hands
// the texts back; a platform back drops the page's edits.
#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QVBoxLayout;

namespace kestrio::poslink {

// "<name> -  <position + 1>".
QString _itemTitle(const QString& name, int position);

class StringListItem : public QWidget {
  Q_OBJECT
 public:
  StringListItem(std::int64_t level, const QString& name, QStringList texts, int editMode,
                 std::function<void(const QStringList&)> onChanged, QWidget* parent = nullptr);

  // Edit mode 1: "item count: N". Edit mode 2: the texts joined with ",\n".
  QString shownText() const;
  static QString _appendData(const QStringList& texts);
  // Edit mode 1: opens the page.
  class StringListPage* open();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString name_;
  QStringList texts_;
  int editMode_;
  std::function<void(const QStringList&)> onChanged_;
  QLabel* count_ = nullptr;
  QPlainTextEdit* lines_ = nullptr;
};

class StringListPage : public QDialog {
  Q_OBJECT
 public:
  StringListPage(const QString& name, QStringList texts, std::function<void(const QStringList&)> onChanged,
                 QWidget* parent);

  const QStringList& _dataSource() const { return data_; }
  // The cards' titles, in order.
  QStringList cardTitles() const;
  // A completed sideways swipe of the card at `position`.
  void dismiss(int position);
  void addAction();
  // "admback": hands the texts back, then closes.
  void back();

 private:
  void redraw();
  QString name_;
  QStringList data_;
  std::function<void(const QStringList&)> onChanged_;
  QVBoxLayout* cards_;
};

class StringListItemAddDialog : public QDialog {
  Q_OBJECT
 public:
  StringListItemAddDialog(std::function<void()> onConfirm, const QString& name, QVariantMap* scratch,
                          QWidget* parent);
  QLineEdit* field() const { return field_; }
  void confirm();

 private:
  std::function<void()> onConfirm_;
  QVariantMap* scratch_;
  QLineEdit* field_;
};

}  // namespace kestrio::poslink
