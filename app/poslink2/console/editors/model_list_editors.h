#pragma once
// The editors of a model-list entry: the summary row, the page over the list model's
// rows (add from the template, swipe to delete, rows folded by the user), the row
// dialog and its text entry. Both ways of leaving the page hand the rows back.
#include <QDialog>
#include <QList>
#include <functional>

#include "app/poslink2/field_tables/field_table.h"

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace kestrio::poslink {

class ModelListViewModel;
class ModelListPages;

// A new row: per template entry, a new map with its type, kID, name, kValue, level
// and data.
FieldList newModelListRow(const FieldList& rowTemplate);

class ModelListItem : public QWidget {
  Q_OBJECT
 public:
  ModelListItem(FieldList rowTemplate, std::int64_t level, const QString& name, bool kEnable,
                std::optional<FieldList> rows, std::function<void(const FieldList&)> onChanged,
                QWidget* parent = nullptr);
  QString countText() const;
  ModelListPages* open();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  FieldList template_;
  QString name_;
  bool editable_;
  FieldList rows_;
  std::function<void(const FieldList&)> onChanged_;
  QLabel* count_;
};

class ModelListPageView {
 public:
  // Makes the list model over `rows` (the list itself when not empty) and opens the page.
  static ModelListPages* show(QWidget* parent, const QString& title, FieldList rowTemplate, FieldList rows,
                              bool editable, std::function<void(const FieldList&)> onChanged);
};

class ModelListPages : public QDialog {
  Q_OBJECT
 public:
  ModelListPages(ModelListViewModel* model, bool editable, const QString& title, FieldList rowTemplate,
                 std::function<void(const FieldList&)> onChanged, QWidget* parent);

  QStringList rowTitles() const;
  const QList<int>& collapsed() const { return collapsed_; }
  void setCollapsed(int position, bool collapsed);
  // A completed swipe on the row at `position` (editable lists only).
  void dismiss(int position);
  // The row dialog over a new row; the row joins the list when it closes with "1".
  class ModelListItemAddDialog* addAction();
  // A read-only row's tap.
  class ModelListItemAddDialog* openRow(int position);
  void _clickScrollL();
  void _clickScrollR();
  void back();
  void reject() override;
  ModelListViewModel* model() const { return model_; }

 private:
  void redraw();
  void scrollTap(int& counter);
  ModelListViewModel* model_;
  bool editable_;
  QString title_;
  FieldList template_;
  std::function<void(const FieldList&)> onChanged_;
  QList<int> collapsed_;
  int tapsL_ = 0;
  int tapsR_ = 0;
  bool left_ = false;
  QScrollArea* scroll_;
  QVBoxLayout* rows_;
  QPropertyAnimation* scrollAnimation_;
};

// One text entry of the row dialog.
class ModelListItemAddTextView : public QWidget {
  Q_OBJECT
 public:
  ModelListItemAddTextView(const QString& name, const QString& value, bool shown, bool editable, std::int64_t level,
                           std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_ = nullptr;
};

// The row dialog's body: a top row and the row's entries by kind. `close` ends the
// dialog with "1" (confirm) or "0" (cancel).
class ModelListItemAddDialogSubView : public QWidget {
  Q_OBJECT
 public:
  ModelListItemAddDialogSubView(FieldList row, bool editable, const QString& title, std::function<void(int)> close,
                                QWidget* parent);
  const FieldList& row() const { return row_; }
  QString titleText() const;
  // The text entry of the row entry named `name`.
  ModelListItemAddTextView* textEntry(const QString& name) const;
  QStringList notImplementedTexts() const;
  void _clickScrollL();
  void _clickScrollTop();

 private:
  void redraw();
  void foldGroup(Entry& group);
  FieldList row_;
  bool editable_;
  QLabel* titleLabel_;
  QScrollArea* scroll_;
  QVBoxLayout* items_;
  QPropertyAnimation* scrollAnimation_;
  int taps_ = 0;
};

// The row dialog over the screen: as wide as it and 200 less high; a tap outside
// closes it as a cancel.
class ModelListItemAddDialog : public QDialog {
  Q_OBJECT
 public:
  ModelListItemAddDialog(FieldList row, bool editable, const QString& title, QWidget* parent);
  ModelListItemAddDialogSubView* subView() const { return subView_; }
  const FieldList& row() const { return subView_->row(); }
  QString titleText() const { return subView_->titleText(); }
  ModelListItemAddTextView* textEntry(const QString& name) const { return subView_->textEntry(name); }
  QStringList notImplementedTexts() const { return subView_->notImplementedTexts(); }

 private:
  ModelListItemAddDialogSubView* subView_;
};

}  // namespace kestrio::poslink
